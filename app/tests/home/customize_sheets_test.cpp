/*
 * Drives the two sheets that customize the home page: one picks which flagged tests are shown, the
 * other orders and hides the body systems. A show function hands back the user's choice when its
 * sheet closes, so what is done inside the sheet has to be set up with onNextRoute before that
 * call. A handler that presses neither "Done" nor "Save" stands for a dismissal, and the result is
 * then nullopt. Both sheets work on a copy of the preferences they are given.
 */
#include "features/home/customize_sheets.h"
#include "home_fixture.h"
#include "widgets/toggle_switch.h"

#include <QApplication>

using namespace corvane;

namespace {

class CustomizeSheetsTest : public HomeFixture
{
protected:
    // The base class sets up the window first; the empty widget is then shown in it as the page
    // the sheets open over.
    void SetUp() override
    {
        HomeFixture::SetUp();
        show(new QWidget);
    }

    static QList<OrganSummary> systems(const QStringList &codes)
    {
        QList<OrganSummary> summaries;
        for (const QString &code : codes)
            summaries.append({ .code = code, .name = code.toUpper() });
        return summaries;
    }

    // One high and one low result, so both are flagged. Their order here is the order of the
    // sheet's rows: switch 0 is chol, switch 1 is hdl.
    QList<ObservationRecord> flagged()
    {
        addReport(QStringLiteral("Lipids"), at(2025, 3, 1), { high(QStringLiteral("chol")), low(QStringLiteral("hdl")) });
        return store->observations();
    }
};

} // namespace

TEST_F(CustomizeSheetsTest, TheAttentionSheetReturnsTheHiddenTestsOnDoneAndNothingWhenDismissed)
{
    const QList<ObservationRecord> items = flagged();
    const AttentionPrefs prefs { { QStringLiteral("hdl") } };

    onNextRoute([](Route *route) {
        auto *sheet = qobject_cast<CustomizeAttentionSheet *>(route);
        ASSERT_NE(sheet, nullptr);
        // A hidden test keeps its row, switched off.
        const QStringList texts = textsOf(sheet);
        EXPECT_TRUE(texts.contains(QStringLiteral("Hidden from Needs attention")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Shown on Needs attention")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Latest 250 mg/dL · 1 Mar")));
        ASSERT_EQ(sheet->switches().size(), 2);
        EXPECT_TRUE(sheet->switches().at(0)->isChecked());
        EXPECT_FALSE(sheet->switches().at(1)->isChecked());
        // The two clicks swap the states: chol goes off and hdl on, so the hidden set changes from
        // hdl to chol.
        sheet->switches().at(0)->click();
        sheet->switches().at(1)->click();
        press(route, QStringLiteral("Done"));
    });
    const std::optional<AttentionPrefs> done = showCustomizeAttentionSheet(window.get(), items, prefs);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->hidden, QSet<QString> { QStringLiteral("chol") });

    // The change is made but never confirmed, so nothing comes back and the caller's preferences
    // still hide hdl.
    onNextRoute([](Route *route) { qobject_cast<CustomizeAttentionSheet *>(route)->setShown(QStringLiteral("chol"), false); });
    EXPECT_EQ(showCustomizeAttentionSheet(window.get(), items, prefs), std::nullopt);
    EXPECT_EQ(prefs.hidden, QSet<QString> { QStringLiteral("hdl") });

    // Without flagged values: the text, and "Done" gives back the set unchanged.
    onNextRoute([](Route *route) {
        EXPECT_TRUE(textsOf(route).contains(QStringLiteral("No flagged values yet.")));
        press(route, QStringLiteral("Done"));
    });
    // hdl has no row in this empty sheet and must still be in the result; a hidden test is not
    // forgotten because it is not flagged at the moment.
    EXPECT_EQ(showCustomizeAttentionSheet(window.get(), {}, prefs), prefs);
}

// The attention list takes 55% of the window's height below a width of 900 and 42% from 900 on:
// 42% of 1000 is 420, of 900 it is 378. The body list takes 48% on both sides of that width: 480
// and 432.
TEST_F(CustomizeSheetsTest, ListHeightsFollowTheWindow)
{
    const struct
    {
        QSize window;
        int attention;
        int body;
    } cases[] = {
        { { 899, 1000 }, 550, 480 },
        { { 900, 1000 }, 420, 480 },
        { { 1440, 900 }, 378, 432 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CustomizeAttentionSheet::listHeightFor(c.window), c.attention) << c.window.width();
        EXPECT_EQ(CustomizeBodySheet::listHeightFor(c.window), c.body) << c.window.width();
    }
}

TEST_F(CustomizeSheetsTest, TheBodySheetReordersHidesAndResetsItsCopy)
{
    const QList<OrganSummary> summaries = systems({ "heart", "kidney", "liver", "metabolic", "thyroid" });
    const BodyPanelPrefs prefs { { "heart", "kidney", "liver", "metabolic", "thyroid" }, {} };
    // Built directly and never opened, so its methods can be called without a route or clicks.
    CustomizeBodySheet sheet(summaries, prefs);

    // The target 5 is one past the last of the five rows and puts the system at the end.
    sheet.move(0, 5);
    EXPECT_EQ(sheet.order(), (QStringList { "kidney", "liver", "metabolic", "thyroid", "heart" }));
    sheet.move(4, 0);
    EXPECT_EQ(sheet.order(), prefs.order);

    EXPECT_TRUE(textsOf(&sheet).contains(QStringLiteral("List only"))); // "metabolic" has no silhouette of its own
    // Four and not five, because the row of "metabolic" reads "List only" instead.
    EXPECT_EQ(textsOf(&sheet).count(QStringLiteral("Shown on body map")), 4);

    for (const QString &code : prefs.order)
        sheet.setShown(code, false);
    // With every system hidden there is nothing left to show, so saving is blocked until one is
    // switched on again.
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    sheet.setShown(QStringLiteral("liver"), true);
    EXPECT_TRUE(sheet.saveButton()->isEnabled());

    sheet.move(2, 0);
    // By now liver is at the top and four systems are hidden; the reset has to undo both.
    sheet.reset();
    EXPECT_EQ(sheet.order(), prefs.order);
    EXPECT_TRUE(sheet.hidden().isEmpty());
    // A code without a summary is shown as the code itself.
    EXPECT_EQ(sheet.nameOf(QStringLiteral("gone")), QStringLiteral("gone"));
}

TEST_F(CustomizeSheetsTest, TheBodySheetSavesItsOrderAndHiddenSet)
{
    const QList<OrganSummary> summaries = systems({ "heart", "kidney", "thyroid" });
    // This order differs from that of the summaries, so the check in the handler shows that the
    // saved order decides the rows.
    const BodyPanelPrefs prefs { { "thyroid", "heart", "kidney" }, { "kidney" } };
    onNextRoute([](Route *route) {
        auto *sheet = qobject_cast<CustomizeBodySheet *>(route);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->order(), (QStringList { "thyroid", "heart", "kidney" }));
        sheet->switches().at(0)->click(); // thyroid off
        // Moves kidney from the end to the top: thyroid, heart, kidney becomes kidney, thyroid,
        // heart. Hidden systems are kept by code, so kidney stays hidden wherever it goes.
        sheet->move(2, 0);
        press(route, QStringLiteral("Save"));
    });
    const std::optional<BodyPanelPrefs> saved = showCustomizeBodySheet(window.get(), summaries, prefs);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->order, (QStringList { "kidney", "thyroid", "heart" }));
    EXPECT_EQ(saved->hidden, (QSet<QString> { "kidney", "thyroid" }));

    // Does nothing in the sheet, so it closes without "Save".
    onNextRoute([](Route *) {});
    EXPECT_EQ(showCustomizeBodySheet(window.get(), summaries, prefs), std::nullopt);
}

TEST_F(CustomizeSheetsTest, DraggingAHandleMovesItsRow)
{
    const QList<OrganSummary> summaries = systems({ "heart", "kidney", "liver", "metabolic", "thyroid" });
    const BodyPanelPrefs prefs { { "heart", "kidney", "liver", "metabolic", "thyroid" }, {} };
    onNextRoute([](Route *route) {
        auto *sheet = qobject_cast<CustomizeBodySheet *>(route);
        ASSERT_NE(sheet, nullptr);
        // The rows shown now; those of the last rebuild wait hidden for deletion.
        const auto rowOf = [sheet](const QString &code) -> QWidget * {
            for (QWidget *row : sheet->findChildren<QWidget *>(code)) {
                if (row->isVisible())
                    return row;
            }
            return nullptr;
        };
        // Looks the handle up anew on each call, because a change rebuilds the rows and a handle
        // fetched earlier may belong to an old one.
        const auto grip = [rowOf](const QString &code) {
            return rowOf(code)->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
        };
        // The first row's handle, dropped below the last row.
        QAbstractButton *first = grip(QStringLiteral("heart"));
        QWidget *last = rowOf(QStringLiteral("thyroid"));
        ASSERT_NE(first, nullptr);
        // The release is sent to the handle that was pressed, so the drop point has to be in that
        // handle's coordinates. It lies 2 px above the lower edge of the last row, which counts as
        // below that row.
        const QPoint below = first->mapFromGlobal(last->mapToGlobal(QPoint(10, last->height() - 2)));
        QTest::mousePress(first, Qt::LeftButton, {}, QPoint(5, 5));
        // No mouse move is sent in between, so the position of the release has to be enough to
        // place the row.
        QTest::mouseRelease(first, Qt::LeftButton, {}, below);
        EXPECT_EQ(sheet->order(), (QStringList { "kidney", "liver", "metabolic", "thyroid", "heart" }));

        // Alt+Up on a handle moves its row one up.
        QAbstractButton *thyroid = grip(QStringLiteral("thyroid"));
        thyroid->setFocus();
        QTest::keyClick(thyroid, Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(sheet->order(), (QStringList { "kidney", "liver", "thyroid", "metabolic", "heart" }));
        // The focus has to pass to the handle of the moved row, or a second Alt+Up would no longer
        // reach it.
        EXPECT_EQ(QApplication::focusWidget(), grip(QStringLiteral("thyroid")));

        // A switch toggled from the keyboard keeps it, for the next toggle.
        ToggleSwitch *liver = sheet->switches().at(1);
        liver->setFocus();
        QTest::keyClick(liver, Qt::Key_Space);
        EXPECT_EQ(sheet->hidden(), QSet<QString> { QStringLiteral("liver") });
        // The switches are fetched again after the toggle, and the next key goes to whatever has
        // the focus, as a user's would. Both fail if the focus is lost when the rows change.
        ASSERT_EQ(QApplication::focusWidget(), sheet->switches().at(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_TRUE(sheet->hidden().isEmpty());
        press(route, QStringLiteral("Save"));
    });
    const std::optional<BodyPanelPrefs> saved = showCustomizeBodySheet(window.get(), summaries, prefs);
    ASSERT_TRUE(saved);
    // The result holds both moves, the one by mouse and the one by keyboard.
    EXPECT_EQ(saved->order, (QStringList { "kidney", "liver", "thyroid", "metabolic", "heart" }));
}
