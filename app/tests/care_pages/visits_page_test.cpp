/*
 * Checks the page that lists visits beside a pane for the selected one, mostly by changing the
 * store and then loading or showing the page. Loading also brings follow-up reminders and their
 * alerts into step with the visits, so several tests look at the scheduler as well as the list. A
 * failing alert service must not keep the data from showing, and a failing store must end in a
 * message, not an endless spinner. The last test edits through the pane and follows the change
 * back to the page.
 */
#include "care_pages_fixture.h"

#include "features/visits/care_screen.h"
#include "features/visits/reminders_screen.h"
#include "widgets/text_label.h"

namespace corvane {
namespace {

class VisitsPageTest : public CarePagesFixture
{
public:
    CareScreen *open(const CareServices &with)
    {
        page = new CareScreen(*store, [this] { ++changes; }, true, with);
        show(page);
        return page;
    }
    CareScreen *open() { return open(services()); }

    // Takes the labels not hidden within the pane, so text in a hidden part can't satisfy a check.
    // It needs a pane, which means a visit must be selected first.
    QStringList paneTexts() const
    {
        QStringList texts;
        for (QLabel *label : page->pane()->findChildren<QLabel *>()) {
            if (label->isVisibleTo(page->pane()))
                texts.append(label->text());
        }
        return texts;
    }

    CareScreen *page = nullptr;
    int changes = 0;
};

TEST_F(VisitsPageTest, VisitsAreGroupedByMonthNewestFirstAndTheNewestIsSelected)
{
    // The follow-up is written without leading zeros on purpose: the pane still has to read it as
    // a day and show "5 Mar 2024".
    const VisitRecord march5 = addVisit(QDateTime(QDate(2024, 3, 5), QTime(10, 0)), QStringLiteral("Cough"),
                                        QStringLiteral("Dr Rao"), QStringLiteral("2024-3-5"));
    addVisit(QDateTime(QDate(2024, 3, 20), QTime(10, 0)), std::nullopt);
    const VisitRecord future = addVisit(QDateTime(QDate(2026, 2, 1), QTime(8, 0)), QStringLiteral("Scan"),
                                        std::nullopt, QStringLiteral("soon"));
    open();
    ASSERT_FALSE(page->isLoading());
    // A "# " marks a month heading. The visit of 20 March has no reason and is listed as "Visit".
    EXPECT_EQ(titlesOf(page->list()),
              (QStringList { "# February 2026", "Scan", "# March 2024", "Visit", "Cough" }));
    EXPECT_EQ(page->list()->items().constLast().lines, QStringList { QStringLiteral("5 Mar 2024 · Dr Rao") });
    EXPECT_EQ(page->selectedId(), future.id);
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("soon"))) << "a follow-up of another shape shows unchanged";

    clickCard(page->list(), march5.id);
    EXPECT_EQ(page->selectedId(), march5.id);
    ASSERT_NE(page->pane(), nullptr);
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("5 Mar 2024")));
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("Dr Rao")));

    // Deleted elsewhere: the newest visit takes the selection. Its doctor deleted: "—".
    store->db().execute(QStringLiteral("UPDATE visit SET deleted = 1 WHERE id = ?"), { march5.id });
    page->load();
    EXPECT_EQ(page->selectedId(), future.id);
    const VisitRecord withDoctor = addVisit(QDateTime(QDate(2025, 6, 1), QTime(8, 0)), QStringLiteral("Rash"),
                                            QStringLiteral("Dr Gone"));
    store->softDeleteProvider(*withDoctor.providerId);
    page->load();
    page->select(withDoctor.id);
    // The list now holds February 2026, Scan, June 2025, Rash, March 2024 and Visit. Three from
    // the end of six is index 3, Rash, whose line shows the day alone since its doctor is gone.
    EXPECT_EQ(page->list()->items().at(page->list()->items().size() - 3).lines,
              QStringList { QStringLiteral("1 Jun 2025") });
    EXPECT_EQ(paneTexts().count(QStringLiteral("—")), 5);
}

TEST_F(VisitsPageTest, EachLoadKeepsFollowUpsInStepAndAHiddenPageWaitsUntilShown)
{
    const VisitRecord visit = addVisit(QDateTime(QDate(2026, 1, 2), QTime(10, 0)), QStringLiteral(" Knee "),
                                       std::nullopt, QStringLiteral("2026-01-20"));
    open();
    const std::optional<ReminderRecord> reminder = store->findVisitFollowUpReminder(profileId, visit.id);
    ASSERT_TRUE(reminder);
    EXPECT_EQ(reminder->title, QStringLiteral("Follow-up: Knee"));
    EXPECT_TRUE(scheduler.pendingAlert(ReminderNotifications::reminderAlertId(reminder->id, QStringLiteral("due"))));

    page->hide();
    addVisit(QDateTime(QDate(2026, 1, 3), QTime(10, 0)), QStringLiteral("Later"));
    // While the page is hidden a rebuild just marks it stale: the list still has one visit, and
    // showing the page loads the second.
    page->rebuild();
    EXPECT_TRUE(page->isStale());
    EXPECT_EQ(page->visits().size(), 1);
    page->show();
    EXPECT_FALSE(page->isStale());
    EXPECT_EQ(page->visits().size(), 2);
}

TEST_F(VisitsPageTest, BothPagesListTheirDataWhenEveryAlertCallFails)
{
    addVisit(QDateTime(QDate(2026, 1, 2), QTime(10, 0)), QStringLiteral("Knee"), std::nullopt,
             QStringLiteral("2026-01-20"));
    store->addReminder(profileId, QStringLiteral("custom"), QStringLiteral("Refill"),
                       QDateTime(QDate(2026, 1, 9), QTime(9, 0)), std::nullopt, QStringLiteral("FREQ=WEEKLY"));
    open(failingServices());
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->visits().size(), 1);

    auto *reminders = new RemindersScreen(*store, [] { }, true, failingServices());
    navigator->setHome(reminders);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_FALSE(reminders->isLoading());
    // Ordered by due day, 9 January before 20 January. The follow-up reminder is there although
    // its alert could not be set.
    EXPECT_EQ(titlesOf(reminders->list()), (QStringList { "Refill", "Follow-up: Knee" }));
}

TEST_F(VisitsPageTest, AFailingStoreIsReportedAndThePageLeavesItsSpinner)
{
    store->db().execute(QStringLiteral("ALTER TABLE visit RENAME TO visit_gone"));
    open();
    EXPECT_FALSE(page->isLoading());
    // Only the start is compared, because the rest of the message is the database's own wording.
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not load visits: "))) << snackText().toStdString();
    EXPECT_EQ(page->hint(), QStringLiteral("Select a visit to see details and remarks."));
}

TEST_F(VisitsPageTest, AnEditShowsAtOnceAndThePaneKeepsItsCopyAcrossReloads)
{
    const VisitRecord visit = addVisit(QDateTime(QDate(2026, 1, 2), QTime(10, 0)), QStringLiteral("Knee"));
    open();
    onRoute(
        [this](Route *route) {
            type(route, QStringLiteral("Diagnosis / findings (optional)"), QStringLiteral("Sprain"));
            // Two lines of findings and three of remarks when editing.
            ASSERT_NE(area(route, QStringLiteral("Diagnosis / findings (optional)")), nullptr);
            EXPECT_EQ(area(route, QStringLiteral("Diagnosis / findings (optional)"))->shownLines(), 2);
            ASSERT_NE(area(route, QStringLiteral("Notes / remarks (optional)")), nullptr);
            EXPECT_EQ(area(route, QStringLiteral("Notes / remarks (optional)"))->shownLines(), 3);
            click(route, QStringLiteral("Save"));
        },
        [this] {
            page->pane()->edit();
            // The edit's outcome is read from the pane afterwards; this value merely gives onRoute
            // something to return.
            return 0;
        });
    // No load is called in between, so the new diagnosis must have reached the pane's own copy of
    // the visit through the edit itself.
    EXPECT_EQ(page->pane()->visit().diagnosis, QStringLiteral("Sprain"));
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("Sprain")));
    EXPECT_EQ(changes, 2) << "the dialog and the pane each report the change";
    EXPECT_EQ(page->selectedId(), visit.id);
}

} // namespace
} // namespace corvane
