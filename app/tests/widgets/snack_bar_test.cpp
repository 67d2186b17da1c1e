#include "kit_fixture.h"

#include "widgets/buttons.h"
#include "widgets/fit_scroll_area.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace corvane;
using namespace std::chrono_literals;

using SnackBarTest = KitFixture;

TEST_F(SnackBarTest, ShowsForFourSecondsByDefaultAndGoesAwayWhenItsTimeIsUp)
{
    SnackBar *standard = SnackBar::show(home, QStringLiteral("Saved 2 panels"));
    EXPECT_EQ(standard->duration(), 4000ms);
    EXPECT_TRUE(standard->isVisible());
    EXPECT_EQ(standard->parentWidget(), navigator);
    EXPECT_EQ(standard->text(), QStringLiteral("Saved 2 panels"));

    // A newer message replaces the one showing.
    QPointer<SnackBar> shortOne = SnackBar::show(home, QStringLiteral("Not tested"), 40ms);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(navigator->findChildren<SnackBar *>().size(), 1);
    EXPECT_TRUE(shortOne->isShowing());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shortOne.isNull();
        },
        2000));
}

TEST_F(SnackBarTest, StaysAboveRoutesPushedAfterIt)
{
    SnackBar *snack = SnackBar::show(home, QStringLiteral("Reminder saved"));
    auto *dialog = new LumenaryDialog(QStringLiteral("Title"), std::nullopt, nullptr, {});
    dialog->open(home);
    const QObjectList children = navigator->children();
    EXPECT_GT(children.indexOf(snack), children.indexOf(dialog));
    EXPECT_TRUE(snack->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(snack->textFormat(), Qt::PlainText);
}

namespace {

// What of the route a person reads or presses shows on screen under the
// area, in the navigator's terms: a widget in a scrolling column shows only
// where its viewport does.
QStringList readUnder(const QRect &area, const Route &route, const Navigator &navigator)
{
    QStringList covered;
    for (QWidget *w : route.findChildren<QWidget *>()) {
        const auto *button = qobject_cast<QAbstractButton *>(w);
        const auto *label = qobject_cast<QLabel *>(w);
        const auto *field = qobject_cast<QLineEdit *>(w);
        if (!w->isVisible() || !(button || (label && !label->text().isEmpty()) || field))
            continue;
        QRect shown(w->mapTo(&navigator, QPoint()), w->size());
        for (const QWidget *up = w->parentWidget(); up && up != &navigator; up = up->parentWidget())
            shown &= QRect(up->mapTo(&navigator, QPoint()), up->size());
        if (shown.intersects(area))
            covered.append(button ? button->text() : label ? label->text() : field->text());
    }
    return covered;
}

bool centredAtTheFoot(const SnackBar &snack, const Navigator &navigator)
{
    return snack.geometry().bottom() == navigator.height() - 24 - 1
        && qAbs(snack.geometry().center().x() - navigator.width() / 2) <= 1;
}

// A form taller than the window, in a scrolling column, with a field and
// the actions at the dialog's foot, as the medicine editor has them.
LumenaryDialog *tallForm()
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->addWidget(new QLineEdit(QStringLiteral("Metformin")));
    for (int i = 0; i < 30; ++i)
        column->addWidget(new LumenaryButton(ButtonKind::Text, QStringLiteral("Option %1").arg(i + 1)));
    auto *scroll = new FitScrollArea;
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    return new LumenaryDialog(QStringLiteral("Edit medicine"), std::nullopt, scroll, [](LumenaryDialog &) {
        return QList<QWidget *> { new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel")),
                                  new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save")) };
    });
}

} // namespace

// A message shown over a dialog or a sheet covers none of its buttons, its
// title or its fields, so that after a refusal the user still sees what was
// refused, Cancel and Save; where the foot of the window is clear it stays
// there.
TEST_F(SnackBarTest, AMessageOverADialogOrASheetCoversNothingOneReadsOrPresses)
{
    const QString text = QStringLiteral("Two doses are at 8:00 AM. Change the time of one, or remove it.");
    const struct
    {
        const char *name;
        std::function<Route *()> make;
        bool atTheFoot;
    } cases[] = {
        { "a form taller than the window", &tallForm, false },
        { "a short question",
          [] {
              return new LumenaryDialog(QStringLiteral("Remove file?"), std::nullopt, nullptr,
                                        [](LumenaryDialog &) {
                                            return QList<QWidget *> { new LumenaryButton(
                                                ButtonKind::Danger, QStringLiteral("Remove")) };
                                        });
          },
          true },
        { "an option sheet",
          [] {
              QStringList labels;
              for (int i = 0; i < 12; ++i)
                  labels.append(QStringLiteral("Form %1").arg(i + 1));
              return new OptionSheet(QStringLiteral("Form"), labels, QList<bool>(12, false));
          },
          false },
    };
    for (const QSize size : { QSize(1100, 700), QSize(1440, 900) }) {
        window.resize(size);
        navigator->setGeometry(window.rect());
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.width()));
            Route *route = c.make();
            route->open(home);
            QApplication::processEvents();
            SnackBar *snack = SnackBar::show(route->panel(), text);
            EXPECT_EQ(readUnder(snack->geometry(), *route, *navigator), QStringList {});
            EXPECT_EQ(centredAtTheFoot(*snack, *navigator), c.atTheFoot);
            // When the route closes, the message goes back to the foot.
            route->dismiss();
            QApplication::processEvents();
            EXPECT_TRUE(centredAtTheFoot(*snack, *navigator));
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
