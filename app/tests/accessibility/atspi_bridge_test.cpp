#include "accessibility/atspi_client.h"
#include "features/family/family_screen.h"
#include "features/medicines/medicine_editor.h"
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

// A sheet covers its page for a screen reader as it does for the mouse.
// While "Clear today's log?" is open, the page's "Undo" that the reader met
// before is neither showing nor enabled, pressing it opens nothing (the
// sheets do not stack), the reader's walk meets nothing of the page and the
// focus stays in the sheet; once the sheet closes, "Undo" reads and works
// as before.
TEST_F(AtSpiBridge, WhatASheetCoversIsInertForAReaderUntilItCloses)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    store->addHabit(ann, { .title = QStringLiteral("Stretch"),
                           .kind = QStringLiteral("yes_no"),
                           .daysMask = QStringLiteral("1111111") });
    auto *page = new TodayScreen(*store, preferences, {}, true, [] {}, [] {});
    show(page);
    press(page, QStringLiteral("Mark done Stretch"));
    const QString undoName = QStringLiteral("Undo Stretch");
    const auto undoIn = [&undoName](const QList<QJsonObject> &tree) {
        const QList<QJsonObject> found = nodes(tree, QStringLiteral("push button"), undoName);
        return found.isEmpty() ? QJsonObject() : found.constFirst();
    };

    atspi_client::Probe probe(atspi_client::script(QStringLiteral("atspi_probe.py")));
    ASSERT_TRUE(probe.ready());
    const QJsonObject undo = undoIn(probe.nodes(QStringLiteral("walk")));
    ASSERT_FALSE(undo.isEmpty());
    EXPECT_TRUE(has(undo, "states", "showing"));
    EXPECT_TRUE(has(undo, "states", "enabled"));
    const QString undoPath = undo.value(QLatin1String("path")).toString();

    bool checked = false;
    onNextRoute([&](Route *sheet) {
        // A route that opens over the sheet is counted and closed, so that a
        // press that gets through cannot hold the test in its wait.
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

        const QList<QJsonObject> kept = probe.nodes(QStringLiteral("read ") + undoPath);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_FALSE(has(kept.constFirst(), "states", "showing"));
        EXPECT_FALSE(has(kept.constFirst(), "states", "enabled"));
        probe.press(undoPath);
        atspi_client::serveUntil([&stacked] { return stacked > 0; }, 500);
        EXPECT_EQ(stacked, 0) << "pressing the covered Undo opened another sheet";

        const QList<QJsonObject> tree = probe.nodes(QStringLiteral("walk"));
        EXPECT_TRUE(undoIn(tree).isEmpty()) << "the reader's walk reached the covered page";
        EXPECT_EQ(nodes(tree, QStringLiteral("push button"), QStringLiteral("Keep")).size(), 1);
        EXPECT_EQ(nodes(tree, QStringLiteral("push button"), QStringLiteral("Clear")).size(), 1);
        EXPECT_TRUE(sheet->isAncestorOf(sheet->window()->focusWidget()));
        checked = true;
    });
    press(page, undoName);
    ASSERT_TRUE(checked);

    const QJsonObject back = undoIn(probe.nodes(QStringLiteral("walk")));
    ASSERT_FALSE(back.isEmpty());
    EXPECT_TRUE(has(back, "states", "showing"));
    EXPECT_TRUE(has(back, "states", "enabled"));
    bool opened = false;
    onNextRoute([&opened](Route *) { opened = true; });
    EXPECT_TRUE(probe.press(back.value(QLatin1String("path")).toString()).contains(QLatin1String("pressed")));
    EXPECT_TRUE(atspi_client::serveUntil([&opened] { return opened; }, 5000));
}

} // namespace
