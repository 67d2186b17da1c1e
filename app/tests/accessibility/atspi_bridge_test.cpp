#include "accessibility/atspi_client.h"
#include "features/family/family_screen.h"
#include "features/medicines/medicine_editor.h"
#include "features/medicines/medicines_screen.h"
#include "features/today/today_screen.h"
#include "platform/preferences.h"
#include "support/screen_fixture.h"
#include "widgets/lumenary_dialog.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace corvane;

namespace {

// The app read through Qt's own Linux accessibility bridge by a client of
// the AT-SPI registry, the way a screen reader reads it: what our
// accessible interfaces say only counts where the bridge carries it. Runs
// inside with_atspi_bus.sh (ctest's AtSpiBridge), which gives it a display,
// the accessibility bus and the reader; skipped anywhere else.
class AtSpiBridge : public ScreenFixture
{
protected:
    void SetUp() override
    {
        if (!atspi_client::available())
            GTEST_SKIP() << "needs the accessibility bus: run through with_atspi_bus.sh";
        ScreenFixture::SetUp();
    }

    // Every node of the application as the reader met it.
    static QList<QJsonObject> readTree()
    {
        QProcess process;
        atspi_client::start(process, qEnvironmentVariable("CORVANE_ATSPI_READER"));
        return atspi_client::linesWhenDone(process);
    }

    static QList<QJsonObject> nodes(const QList<QJsonObject> &tree, const QString &role, const QString &name)
    {
        QList<QJsonObject> found;
        for (const QJsonObject &node : tree) {
            if (node.value(QLatin1String("role")).toString() == role
                && node.value(QLatin1String("name")).toString() == name)
                found.append(node);
        }
        return found;
    }

    static bool has(const QJsonObject &node, const char *list, const char *entry)
    {
        return node.value(QLatin1String(list)).toArray().contains(QLatin1String(entry));
    }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
};

TEST_F(AtSpiBridge, AReaderHearsEachDropDownsChosenValueUnderItsLabelAndEachChoiceChipsState)
{
    addProfile(QStringLiteral("Ann"));
    show(new QWidget);
    later([this] {
        Route *dialog = top();
        ASSERT_NE(dialog, nullptr);
        choose(dialog, QStringLiteral("Form"), QStringLiteral("Syrup"));
        const QList<QJsonObject> tree = readTree();
        ASSERT_FALSE(tree.isEmpty());

        const QList<QJsonObject> form = nodes(tree, QStringLiteral("combo box"), QStringLiteral("Form"));
        ASSERT_EQ(form.size(), 1) << "the drop-down keeps its label as its name";
        EXPECT_EQ(form.first().value(QLatin1String("value")).toString(), QStringLiteral("Syrup"));
        EXPECT_EQ(form.first().value(QLatin1String("text")).toString(), QStringLiteral("Syrup"));
        EXPECT_TRUE(has(form.first(), "interfaces", "Text"));
        EXPECT_TRUE(has(form.first(), "interfaces", "Action"));

        int fields = 0;
        for (SelectFieldBase *field : dialog->findChildren<SelectFieldBase *>()) {
            if (!field->isVisible())
                continue;
            ++fields;
            // Its label, and on a row that repeats it, its row's name after it ("Time dose 1").
            const QString name = nameOf(field);
            EXPECT_TRUE(name == field->label() || name.startsWith(field->label() + QLatin1Char(' ')))
                << name.toStdString();
            const QList<QJsonObject> found = nodes(tree, QStringLiteral("combo box"), name);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            EXPECT_EQ(found.first().value(QLatin1String("value")).toString(), field->valueLabel())
                << name.toStdString();
        }
        EXPECT_GE(fields, 2);

        // A chip of a one-of-several choice says which one is on.
        int chips = 0;
        for (QAbstractButton *chip : dialog->findChildren<QAbstractButton *>()) {
            if (!chip->isVisible() || !chip->isCheckable())
                continue;
            const QString name = nameOf(chip);
            QList<QJsonObject> found = nodes(tree, QStringLiteral("radio button"), name)
                + nodes(tree, QStringLiteral("check box"), name);
            if (found.size() != 1)
                continue; // a name shared by several: not told apart here
            ++chips;
            EXPECT_EQ(has(found.first(), "states", "checked"), chip->isChecked()) << name.toStdString();
        }
        EXPECT_GE(chips, 3);
        dialog->dismiss();
    });
    showMedicineEditorDialog(window.get(), *store, {});
}

// The family page's buttons repeat on every member's card: a reader hears
// each with the member's name, as the devices page's "Forget Hana desktop".
TEST_F(AtSpiBridge, AReaderHearsTheButtonsARowRepeatsWithTheRowsName)
{
    addProfile(QStringLiteral("Ann"));
    addProfile(QStringLiteral("Ben"));
    show(new FamilyScreen(*store, {}));
    const QList<QJsonObject> tree = readTree();
    ASSERT_FALSE(tree.isEmpty());
    for (const char *name : { "Edit profile Ann", "Edit profile Ben", "Delete member Ann", "Delete member Ben" })
        EXPECT_EQ(nodes(tree, QStringLiteral("push button"), QString::fromUtf8(name)).size(), 1) << name;
    EXPECT_TRUE(nodes(tree, QStringLiteral("push button"), QStringLiteral("Edit profile")).isEmpty());
}

// What the reader met of the object at the path in its walk; empty when it
// met none there.
static QJsonObject nodeAt(const QList<QJsonObject> &tree, const QString &path)
{
    for (const QJsonObject &node : tree) {
        if (node.value(QLatin1String("path")).toString() == path)
            return node;
    }
    return {};
}

// A sheet covers what lies beneath it for a screen reader as it does for the
// mouse, and leaves it as it was. A reader keeps a whole (a page or a dialog)
// and a control in it. While the sheet is open the same objects answer, as
// neither showing nor enabled, a press on the control opens nothing, the
// reader's walk meets nothing beneath and the focus stays in the sheet; once
// the sheet closes the same objects read and work as before.
TEST_F(AtSpiBridge, WhatASheetCoversStaysTheSameObjectsInertUntilItClosesThenReadsAsBefore)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    store->addHabit(ann,
                    { .title = QStringLiteral("Stretch"),
                      .kind = QStringLiteral("yes_no"),
                      .daysMask = QStringLiteral("1111111") });
    // Given the whole and a control in it.
    using Steps = std::function<void(QWidget *, QWidget *)>;
    const struct
    {
        const char *name;
        // Shows the whole and runs the steps over it.
        std::function<void(const Steps &)> over;
        // Opens the sheet over the whole; returns once it has closed.
        std::function<void(QWidget *whole, QWidget *control)> open;
        // The option chosen on the sheet, which the control then reads; the
        // other sheets are dismissed.
        const char *chosen = nullptr;
    } cases[] = {
        { "a confirm over a page",
          [this](const Steps &steps) {
              auto *page = new TodayScreen(
                  *store, preferences, {}, true, [] {}, [] {});
              show(page);
              press(page, QStringLiteral("Mark done Stretch"));
              steps(page, named<QAbstractButton>(page, QStringLiteral("Undo Stretch")));
          },
          [](QWidget *page, QWidget *) { press(page, QStringLiteral("Undo Stretch")); } },
        { "an editor over a page",
          [this](const Steps &steps) {
              // The narrow layout, whose button floats over the list.
              auto *page = new MedicinesScreen(
                  *store, [] {}, false);
              show(page);
              steps(page, named<QAbstractButton>(page, QStringLiteral("Add medicine")));
          },
          [](QWidget *page, QWidget *) { press(page, QStringLiteral("Add medicine")); } },
        { "a select field's options over its dialog",
          [this](const Steps &steps) {
              show(new QWidget);
              later([this, steps] {
                  Route *dialog = top();
                  ASSERT_NE(dialog, nullptr);
                  steps(dialog, named<SelectFieldBase>(dialog, QStringLiteral("Form")));
                  dialog->dismiss();
              });
              showMedicineEditorDialog(window.get(), *store, {});
          },
          [](QWidget *, QWidget *field) { QTest::mouseClick(field, Qt::LeftButton); }, "Syrup" },
    };

    // The app joins the accessibility bus with its first window shown.
    show(new QWidget);
    atspi_client::Probe probe(atspi_client::script(QStringLiteral("atspi_probe.py")));
    ASSERT_TRUE(probe.ready());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool ran = false;
        c.over([&](QWidget *whole, QWidget *control) {
            ASSERT_NE(control, nullptr);
            const QList<QJsonObject> before = probe.nodes(QStringLiteral("walk"));
            const QList<QJsonObject> kept = { nodeAt(before, atspi_client::pathOf(whole)),
                                              nodeAt(before, atspi_client::pathOf(control)) };
            QStringList paths;
            for (const QJsonObject &node : kept) {
                ASSERT_FALSE(node.isEmpty()) << "the reader meets the whole and the control";
                paths << node.value(QLatin1String("path")).toString();
            }
            // What the kept references answer now: the same names and roles,
            // showing and enabled or neither. Empty when one no longer answers.
            const auto readKept = [&](bool shown) {
                const QList<QJsonObject> now = probe.nodes(QStringLiteral("read ") + paths.join(u' '));
                for (qsizetype i = 0; i < kept.size(); ++i) {
                    const QJsonObject node = now.value(i);
                    if (node.isEmpty()) {
                        ADD_FAILURE() << paths.at(i).toStdString() << " no longer answers";
                        return QList<QJsonObject>();
                    }
                    EXPECT_EQ(node.value(QLatin1String("name")), kept.at(i).value(QLatin1String("name")));
                    EXPECT_EQ(node.value(QLatin1String("role")), kept.at(i).value(QLatin1String("role")));
                    EXPECT_EQ(has(node, "states", "showing"), shown) << paths.at(i).toStdString();
                    EXPECT_EQ(has(node, "states", "enabled"), shown) << paths.at(i).toStdString();
                }
                return now;
            };

            ASSERT_FALSE(readKept(true).isEmpty());

            bool checked = false;
            onNextRoute([&](Route *sheet) {
                // A route that opens over the sheet is counted and closed, so
                // that a press that gets through cannot hold the test in its wait.
                int stacked = 0;
                QTimer guard;
                guard.setInterval(2);
                QObject::connect(&guard, &QTimer::timeout, [&] {
                    if (Route *over = top(); over && over != sheet) {
                        ++stacked;
                        over->dismiss();
                    }
                });
                guard.start();

                ASSERT_FALSE(readKept(false).isEmpty());
                const QPointer<Route> beneath = qobject_cast<Route *>(whole);
                probe.press(paths.last());
                atspi_client::serveUntil([&stacked] { return stacked > 0; }, 500);
                EXPECT_EQ(stacked, 0) << "pressing the covered control opened another route";
                EXPECT_TRUE(!beneath || !beneath->isFinished())
                    << "pressing the covered control closed its dialog";

                const QList<QJsonObject> tree = probe.nodes(QStringLiteral("walk"));
                for (const QString &path : std::as_const(paths))
                    EXPECT_TRUE(nodeAt(tree, path).isEmpty())
                        << "the reader's walk reached " << path.toStdString();
                EXPECT_FALSE(nodeAt(tree, atspi_client::pathOf(sheet)).isEmpty())
                    << "the walk meets the sheet";
                EXPECT_TRUE(sheet->isAncestorOf(sheet->window()->focusWidget()));
                checked = true;
                if (auto *options = qobject_cast<OptionSheet *>(sheet); options && c.chosen) {
                    for (QAbstractButton *row : options->rows()) {
                        if (row->text() == QLatin1String(c.chosen))
                            row->click();
                    }
                }
            });
            c.open(whole, control);
            ASSERT_TRUE(checked);

            const QList<QJsonObject> after = readKept(true);
            ASSERT_FALSE(after.isEmpty());
            if (c.chosen) {
                EXPECT_EQ(after.constLast().value(QLatin1String("text")).toString(), QLatin1String(c.chosen));
            }
            bool opened = false;
            onNextRoute([&opened](Route *) { opened = true; });
            EXPECT_TRUE(probe.press(paths.last()).contains(QLatin1String("pressed")));
            EXPECT_TRUE(atspi_client::serveUntil([&opened] { return opened; }, 5000));
            ran = true;
        });
        EXPECT_TRUE(ran);
    }
}

} // namespace
