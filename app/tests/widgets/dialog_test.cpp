/*
 * Exercises modal dialogs, option sheets and date pickers on a navigator that holds the open
 * routes. The calls that show a route return only once it has closed, so a test first queues its
 * user actions with later() and then makes the call; the queued step runs during the wait and
 * finds the route as navigator->top(). Closing the route from that step is what lets the call
 * return its result. Other tests open a dialog directly and inspect it without waiting.
 */
#include "kit_fixture.h"

#include "desktop.h"
#include "theme/lumenary_brand.h"
#include "theme/lumenary_colors.h"
#include "widgets/buttons.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/text_label.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>

using namespace corvane;

namespace {

// Builds fresh buttons on each call, so one builder can serve many dialogs. Cancel ends the dialog
// without a value, Save ends it with the text saved.
LumenaryDialog::ActionsBuilder cancelAndSave()
{
    return [](LumenaryDialog &dialog) -> QList<QWidget *> {
        auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
        auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
        // The dialog is also the context object of the connection, so the connection goes when the
        // dialog does and the captured reference is not used after that.
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.dismiss(); });
        QObject::connect(save, &QPushButton::clicked, &dialog,
                         [&dialog] { dialog.finish(QStringLiteral("saved")); });
        return { cancel, save };
    };
}

// Gives the first button whose text matches exactly, or null. The callers use the result
// unchecked, so the label has to be present in the route they pass.
QAbstractButton *buttonNamed(QWidget *root, const QString &text)
{
    for (auto *button : root->findChildren<QAbstractButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

using DialogTest = KitFixture;

// The cap is the window width less 80, so a 400 wide window gives 320, and 520 just fits the full
// 440. Where nothing is left, as with 80 or 60, the cap is dropped and the requested width stands,
// so the result does not become zero or negative.
TEST_F(DialogTest, WidthIsTheRequestCappedByTheWindowLessEighty)
{
    const struct
    {
        int windowWidth;
        int requested;
        int expected;
    } cases[] = {
        { 400, 440, 320 }, { 1000, 440, 440 }, { 520, 440, 440 }, { 80, 440, 440 }, { 60, 300, 300 },
    };
    for (const auto &c : cases) {
        QWidget w;
        w.resize(c.windowWidth, 300);
        EXPECT_EQ(lumenaryDialogWidth(&w, c.requested), c.expected) << c.windowWidth;
    }
}

TEST_F(DialogTest, ResultComesFromTheActionOrIsEmptyWhenDismissed)
{
    enum class Close { Save, Cancel, Barrier, Escape };
    const struct
    {
        Close how;
        QVariant expected;
    } cases[] = {
        { Close::Save, QStringLiteral("saved") },
        { Close::Cancel, QVariant() },
        { Close::Barrier, QVariant() },
        { Close::Escape, QVariant() },
    };
    for (const auto &c : cases) {
        // Queued before the dialog is shown, because the call below blocks. Capturing by reference
        // works since the step runs within the same turn of the loop.
        later([&] {
            Route *route = navigator->top();
            ASSERT_NE(route, nullptr);
            switch (c.how) {
            case Close::Save:
                buttonNamed(route, QStringLiteral("Save"))->click();
                break;
            case Close::Cancel:
                buttonNamed(route, QStringLiteral("Cancel"))->click();
                break;
            case Close::Barrier:
                // A point near the corner of the route lies outside the centred panel, so it hits
                // the barrier.
                QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
                break;
            case Close::Escape:
                // Sent to the focused widget, as a real key press would be, so Escape has to work
                // from inside the dialog's content.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            }
        });
        const QVariant result
            = showLumenaryDialog(home, QStringLiteral("Edit"), std::nullopt, new QLineEdit, cancelAndSave());
        EXPECT_EQ(result, c.expected) << static_cast<int>(c.how);
        // Lets pending events run before the list of routes is checked.
        QApplication::processEvents();
        EXPECT_TRUE(navigator->routes().isEmpty());
    }
}

// The wait of a modal route survives the widgets around it going: the
// navigator (and with it the route) is deleted while exec() waits.
TEST_F(DialogTest, ARouteDeletedWhileItsCallerWaitsEndsTheWaitAsADismissal)
{
    // Becomes null when home is destroyed, which proves below that the widget passed as context
    // really went during the wait.
    QPointer<QWidget> context(home);
    later([this] { delete navigator; });

    const QVariant result
        = showLumenaryDialog(home, QStringLiteral("Edit"), std::nullopt, new QLineEdit, cancelAndSave());

    // An invalid QVariant is also what Cancel, the barrier and Escape give, so a caller needs no
    // separate case for a route that was deleted.
    EXPECT_FALSE(result.isValid());
    EXPECT_TRUE(context.isNull());
    // The object is already gone; clearing the member keeps the fixture from holding a dangling
    // pointer.
    navigator = nullptr;
}

TEST_F(DialogTest, LayoutFollowsLockupSubtitleAndActions)
{
    const struct
    {
        bool lockup;
        std::optional<QString> subtitle;
        bool actions;
    } cases[] = {
        { true, QStringLiteral("Sub"), true },
        { false, std::nullopt, false },
        { true, std::nullopt, false },
    };
    for (const auto &c : cases) {
        // A builder that returns an empty list stands for a dialog without actions, and such a
        // dialog is expected to have no action row at all.
        auto *dialog = new LumenaryDialog(
            QStringLiteral("Title"), c.subtitle, new QLabel(QStringLiteral("Body")),
            c.actions ? cancelAndSave()
                      : LumenaryDialog::ActionsBuilder([](LumenaryDialog &) { return QList<QWidget *>(); }),
            440, c.lockup);
        dialog->open(home);
        EXPECT_EQ(dialog->panel()->findChildren<LumenaryLockup *>().size(), c.lockup ? 1 : 0);
        EXPECT_EQ(dialog->actionRow() != nullptr, c.actions);
        // Direct children only, so that labels nested deeper in the panel do not add to the count.
        const auto labels = dialog->panel()->findChildren<TextLabel *>(Qt::FindDirectChildrenOnly);
        // Without the lock-up the title is the first line of the dialog.
        const QLabel *first = nullptr;
        // Looks for the topmost label by its y position. Children that are not labels leave the
        // candidate as it was, so an input or a row of buttons cannot be taken for the title.
        for (QWidget *child : dialog->panel()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!first || child->y() < first->y())
                first = qobject_cast<QLabel *>(child) ? qobject_cast<QLabel *>(child) : first;
        }
        if (!c.lockup)
            EXPECT_EQ(first, dialog->titleLabel());
        // The title is one label and a subtitle adds a second; the body is a plain QLabel and is
        // not matched.
        EXPECT_EQ(labels.size(), 1 + (c.subtitle ? 1 : 0));
        EXPECT_EQ(dialog->panel()->width(), 440);
        dialog->dismiss();
    }
}

TEST_F(DialogTest, KeyboardStaysInsideTheTopRoute)
{
    auto *outside = new QLineEdit(home);
    outside->show();
    // Focus starts outside the dialog so that the last check can tell whether it is given back.
    outside->setFocus();
    auto *dialog = new LumenaryDialog(QStringLiteral("Title"), std::nullopt, new QLineEdit, cancelAndSave());
    dialog->open(home);
    // Eight presses are more than the line edit and the two buttons can take up, so the focus has
    // to wrap round inside the dialog.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
    }
    dialog->dismiss();
    EXPECT_EQ(QApplication::focusWidget(), outside);
}

TEST_F(DialogTest, OptionSheetSelectsEveryOptionEqualToCurrentAndReturnsTheRecord)
{
    // The first and last options share the value m, so a match by value marks both rows, while x
    // matches none.
    const QList<LumenarySelectOption<QString>> options {
        { QStringLiteral("m"), QStringLiteral("Male") },
        { QStringLiteral("f"), QStringLiteral("Female") },
        { QStringLiteral("m"), QStringLiteral("Also male") },
    };
    const struct
    {
        QString current;
        QList<bool> checked;
    } cases[] = {
        { QStringLiteral("m"), { true, false, true } },
        { QStringLiteral("x"), { false, false, false } },
    };
    for (const auto &c : cases) {
        // Filled while the sheet is open and compared afterwards, when the rows may no longer
        // exist.
        QList<bool> seen;
        later([&] {
            auto *sheet = qobject_cast<OptionSheet *>(navigator->top());
            ASSERT_NE(sheet, nullptr);
            // The current option is the selected item of the list.
            for (auto *row : sheet->rows())
                seen.append(QAccessible::queryAccessibleInterface(row)->state().selected);
            // The click also ends the wait. The row index matches the option index, so row 1 must
            // return the second record, value and label together.
            sheet->rows().at(1)->click();
        });
        const auto chosen
            = showLumenarySelectOption<QString>(home, options, c.current, QStringLiteral("Sex"));
        EXPECT_EQ(seen, c.checked);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, options.at(1));
    }
}

TEST_F(DialogTest, SelectFieldReportsAChoiceAndNothingWhenDismissed)
{
    const QList<LumenarySelectOption<int>> options { { 1, QStringLiteral("One") },
                                                     { 2, QStringLiteral("Two") } };
    QList<int> changes;
    LumenarySelectField<int> field(
        QStringLiteral("Count"), QStringLiteral("One"), 1, options,
        [&](const int &value) { changes.append(value); }, home);
    field.show();

    // The sheet opens from the click itself, so the step that closes it has to be queued first.
    later([&] { navigator->top()->dismiss(); });
    QTest::mouseClick(&field, Qt::LeftButton);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(field.value(), 1);

    later([&] {
        auto *sheet = qobject_cast<OptionSheet *>(navigator->top());
        ASSERT_NE(sheet, nullptr);
        // The sheet takes its accessible name from the label of the field.
        EXPECT_EQ(sheet->accessibleName(), QStringLiteral("Count"));
        QTest::keyClick(sheet->rows().at(1), Qt::Key_Return);
    });
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_Return);
    // A single entry shows that the dismissed sheet added nothing and that the choice was reported
    // once.
    EXPECT_EQ(changes, QList<int> { 2 });
    // The owner sets the new value; the field does not change itself.
    EXPECT_EQ(field.valueLabel(), QStringLiteral("One"));
}

TEST_F(DialogTest, DatePickerClampsTheInitialDateAndOpensOnTheYears)
{
    const QDate first(2000, 1, 1);
    const QDate last(2024, 6, 30);
    const struct
    {
        QDate initial;
        QDate expected;
    } cases[] = {
        { QDate(1990, 5, 5), first },
        { QDate(2030, 1, 1), last },
        { QDate(2010, 3, 4), QDate(2010, 3, 4) },
    };
    // A date outside the range moves to the nearer end: 1990 becomes 1 January 2000 and 2030
    // becomes 30 June 2024.
    for (const auto &c : cases) {
        DatePickerDialog picker(first, c.initial, last);
        EXPECT_EQ(picker.selected(), c.expected);
        EXPECT_EQ(picker.mode(), DatePickerDialog::Mode::Years);
        // Both end years count, so 2000 to 2024 makes 25 buttons.
        EXPECT_EQ(picker.yearButtons().size(), 25);
    }
}

TEST_F(DialogTest, DatePickerPicksAYearThenADayInsideTheRange)
{
    const QDate first(2000, 1, 15);
    const QDate last(2024, 6, 30);
    later([&] {
        auto *picker = qobject_cast<DatePickerDialog *>(navigator->top());
        ASSERT_NE(picker, nullptr);
        // Picking a year is what moves the picker from the years to the days.
        for (auto *button : picker->yearButtons()) {
            if (button->text() == QLatin1String("2024"))
                button->click();
        }
        EXPECT_EQ(picker->mode(), DatePickerDialog::Mode::Days);
        // Asked for December 2024, past the last date: the last month is shown.
        picker->showMonth(QDate(2024, 12, 1));
        // The month shown is held as its first day.
        EXPECT_EQ(picker->shownMonth(), QDate(2024, 6, 1));
        // The last date is 30 June, so all 30 days of that month can be picked.
        int enabled = 0;
        for (auto *button : picker->dayButtons())
            enabled += button->isEnabled() ? 1 : 0;
        EXPECT_EQ(enabled, 30);
        // The buttons count from zero, so index 11 is day 12.
        picker->dayButtons().at(11)->click(); // the 12th
        buttonNamed(picker, QStringLiteral("OK"))->click();
    });
    const auto picked
        = pickLumenaryDate(home, first, QDate(2020, 6, 1), last, QStringLiteral("Date of birth"));
    EXPECT_EQ(picked, QDate(2024, 6, 12));

    // Cancel gives no date, and the initial date is not returned in its place.
    later([&] { buttonNamed(navigator->top(), QStringLiteral("Cancel"))->click(); });
    EXPECT_EQ(pickLumenaryDate(home, first, QDate(2020, 6, 1), last), std::nullopt);
}

TEST_F(DialogTest, TheBarrierDimsTheCardsBeneathInBothThemes)
{
    // A page of cards: in dark mode they are near black, and only a dark
    // barrier dims them further.
    home->setAttribute(Qt::WA_StyledBackground);
    home->setProperty("surface", QStringLiteral("surface"));
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        applyLumenaryTheme(brightness);
        // Style rules are worked out when a widget is polished, so home is polished again to take
        // on the new theme and its surface property.
        home->style()->unpolish(home);
        home->style()->polish(home);
        // Taken before the dialog opens, at a point the panel will not cover, so both samples
        // compare the same spot.
        const QColor before = window.grab().toImage().pixelColor(5, 5);
        QColor under;
        later([&] {
            // Has to be grabbed before Cancel is clicked, while the barrier is still up.
            under = window.grab().toImage().pixelColor(5, 5);
            buttonNamed(navigator->top(), QStringLiteral("Cancel"))->click();
        });
        showLumenaryDialog(home, QStringLiteral("Edit"), std::nullopt, new QLineEdit, cancelAndSave());
        const bool dark = brightness == Brightness::dark;
        EXPECT_EQ(before, LumenaryColors::surface()) << dark;
        EXPECT_LT(under.lightness(), before.lightness()) << dark;
    }
    // The theme outlives the test, so light is put back for those that follow.
    applyLumenaryTheme(Brightness::light);
}

TEST_F(DialogTest, DatePickerWeekStartsOnMonday)
{
    // June 2024 begins on a Saturday: five cells before the 1st.
    later([&] {
        auto *picker = qobject_cast<DatePickerDialog *>(navigator->top());
        ASSERT_NE(picker, nullptr);
        picker->chooseYear(2024);
        picker->showMonth(QDate(2024, 6, 1));
        QPushButton *first = picker->dayButtons().at(0);
        // The day buttons are reached through their parent's grid, since the column there is what
        // shows the weekday.
        auto *grid = qobject_cast<QGridLayout *>(first->parentWidget()->layout());
        ASSERT_NE(grid, nullptr);
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(first), &row, &column, &rows, &columns);
        // Columns count from zero at Monday, so Saturday is column 5.
        EXPECT_EQ(column, 5);
        // Row 0 holds the weekday letters, and its first cell must be Monday's for the column
        // above to mean Saturday.
        auto *head = qobject_cast<QLabel *>(grid->itemAtPosition(0, 0)->widget());
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(head->text(), QStringLiteral("M"));
        EXPECT_EQ(first->accessibleName(), QStringLiteral("Saturday, 1 June 2024"));
        buttonNamed(picker, QStringLiteral("Cancel"))->click();
    });
    pickLumenaryDate(home, QDate(2000, 1, 1), QDate(2024, 6, 10), QDate(2024, 12, 31));
}
