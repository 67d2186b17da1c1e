/*
 * Checks reminders from both ends: the dialog that adds one, and the screen that lists them, moves
 * repeating ones forward and completes them. The dialog tests run scripted steps while the dialog
 * is open, then compare the returned record with the store and the recorded alerts. The screen
 * tests store their reminders first, open the page, and follow the list, the selection and the
 * right pane together. Expected dates are worked out from the fixture's clock, so a test that
 * needs another day sets the clock before opening.
 */
#include "care_pages_fixture.h"

#include "features/medicines/dose_wait_controller.h"
#include "features/visits/reminder_form.h"
#include "features/visits/reminders_screen.h"
#include "platform/preferences.h"
#include "support/keyboard_check.h"
#include "widgets/buttons.h"

#include <QApplication>

namespace corvane {
namespace {

class ReminderFormTest : public CarePagesFixture
{
public:
    void SetUp() override
    {
        CarePagesFixture::SetUp();
        // An empty page that serves as the parent the dialog opens over.
        host = new QWidget;
        show(host);
    }

    // Runs the steps against the open dialog and returns the saved reminder, or nothing when the
    // dialog was cancelled. Alerts go to the recording scheduler.
    std::optional<ReminderRecord> open(const std::function<void(Route *)> &steps,
                                       const ReminderFormOptions &options = {})
    {
        return onRoute(steps, [&] { return showAddReminderDialog(host, *store, options, notifications); });
    }

    QWidget *host = nullptr;
};

// The default due time is 30 days ahead at 9:00: 5 January plus 30 days is 4 February. Surrounding
// blanks are cut from the title, and notes of blanks alone are stored as null.
TEST_F(ReminderFormTest, DefaultsStoreACustomOneOffReminderAndConfirmIt)
{
    const std::optional<ReminderRecord> saved = open([this](Route *route) {
        // The buttons carry their current value in their accessible name, so finding one by name
        // also checks the value.
        EXPECT_NE(named<QAbstractButton>(route, QStringLiteral("Due: 4 Feb 2026")), nullptr);
        EXPECT_NE(named<QAbstractButton>(route, QStringLiteral("Time: 9:00 AM")), nullptr);
        EXPECT_TRUE(buttonNamed(route, QStringLiteral("Once"))->isChecked());
        type(route, QStringLiteral("Title"), QStringLiteral("  Call the lab "));
        type(route, QStringLiteral("Notes (optional)"), QStringLiteral("   "));
        click(route, QStringLiteral("Save"));
    });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, QStringLiteral("Call the lab"));
    EXPECT_EQ(saved->kind, QStringLiteral("custom"));
    EXPECT_EQ(saved->targetCode, std::nullopt);
    EXPECT_EQ(saved->notes, std::nullopt);
    EXPECT_EQ(saved->dueAt, QDateTime(QDate(2026, 2, 4), QTime(9, 0)));
    // Compares whole records, so what the dialog returned must equal what the store reads back.
    EXPECT_EQ(store->listReminders(profileId), QList<ReminderRecord> { *saved });
    // The alert id is derived from the reminder's id and the word "due", so it can be worked out
    // again without keeping it.
    EXPECT_TRUE(scheduler.pendingAlert(ReminderNotifications::reminderAlertId(saved->id, QStringLiteral("due"))));
    EXPECT_EQ(snackText(), QStringLiteral("Reminder saved. Alert at 4 Feb 2026 · 9:00 AM."));
}

TEST_F(ReminderFormTest, ARetestOpensWithItsTitleKindAndCode)
{
    const std::optional<ReminderRecord> saved = open(
        [this](Route *route) {
            EXPECT_EQ(field(route, QStringLiteral("Title"))->text(), QStringLiteral("Retest HbA1c"));
            click(route, QStringLiteral("Every 3 months"));
            // Picking Weekly releases Every 3 months, and the second press falls on a chip that is
            // already checked, which has to stay checked so that one choice is always in force.
            click(route, QStringLiteral("Weekly"));
            click(route, QStringLiteral("Weekly"));
            EXPECT_TRUE(buttonNamed(route, QStringLiteral("Weekly"))->isChecked()) << "a chip cannot be cleared";
            EXPECT_FALSE(buttonNamed(route, QStringLiteral("Every 3 months"))->isChecked());
            click(route, QStringLiteral("Save"));
        },
        { .initialTitle = QStringLiteral("Retest HbA1c"), .kind = QStringLiteral("retest"),
          .targetCode = QStringLiteral("hba1c"), .initialDay = QDate(2026, 4, 1) });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->kind, QStringLiteral("retest"));
    EXPECT_EQ(saved->targetCode, QStringLiteral("hba1c"));
    EXPECT_EQ(saved->rrule, QStringLiteral("FREQ=WEEKLY"));
    // The given day replaces the default of 30 days ahead, while the time stays at 9:00.
    EXPECT_EQ(saved->dueAt, QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
}

TEST_F(ReminderFormTest, ABlankTitleKeepsTheDialogOpenWithWhatWasTyped)
{
    const std::optional<ReminderRecord> saved = open([this](Route *route) {
        type(route, QStringLiteral("Notes (optional)"), QStringLiteral("fasting"));
        click(route, QStringLiteral("Save"));
        EXPECT_FALSE(route->isFinished());
        EXPECT_EQ(field(route, QStringLiteral("Title"))->error(), QStringLiteral("Enter a title for the reminder."));
        TextArea *notes = area(route, QStringLiteral("Notes (optional)"));
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->text(), QStringLiteral("fasting"));
        EXPECT_EQ(notes->shownLines(), 1);
        // It grows to three lines, then scrolls.
        for (int line = 0; line < 4; ++line)
            QTest::keyClick(notes->edit(), Qt::Key_Return);
        // Four Returns after "fasting" make five lines of text, two more than the field will show.
        EXPECT_EQ(notes->shownLines(), 3);
        click(route, QStringLiteral("Cancel"));
    });
    // Cancel returns nothing and leaves the store empty, even though text had been typed.
    EXPECT_FALSE(saved);
    EXPECT_TRUE(store->listReminders(profileId).isEmpty());
}

TEST_F(ReminderFormTest, ANewDayKeepsTheTimeAndANewTimeKeepsTheDay)
{
    const std::optional<ReminderRecord> saved = open([this](Route *route) {
        type(route, QStringLiteral("Title"), QStringLiteral("Scan"));
        // Queued before the click that opens the time picker. When the step runs, top() is the
        // picker, lying above the reminder dialog.
        later([this] {
            auto *edit = top()->findChild<QTimeEdit *>();
            ASSERT_NE(edit, nullptr);
            edit->setTime(QTime(19, 30));
            click(top(), QStringLiteral("OK"));
        });
        click(route, QStringLiteral("Time: 9:00 AM"));
        // The day button is still found under its first date, which shows that changing the time
        // left the day alone.
        pickDate(named<QAbstractButton>(route, QStringLiteral("Due: 4 Feb 2026")), QDate(2026, 3, 10));
        // The opposite check: after the new day is picked the time is still 19:30, shown as 7:30
        // PM.
        EXPECT_NE(named<QAbstractButton>(route, QStringLiteral("Time: 7:30 PM")), nullptr);
        click(route, QStringLiteral("Save"));
    });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->dueAt, QDateTime(QDate(2026, 3, 10), QTime(19, 30)));
}

// These functions work from their arguments alone, so no window, store or clock is set up.
TEST(ReminderFormTexts, ConfirmationsAndDefaults)
{
    // Midnight is the edge of the 12-hour clock and must read 12:00 AM.
    const QDateTime due(QDate(2026, 2, 5), QTime(0, 0));
    EXPECT_EQ(reminderSavedText(due, std::nullopt, true), QStringLiteral("Reminder saved. Alert at 5 Feb 2026 · 12:00 AM."));
    EXPECT_EQ(reminderSavedText(due, QStringLiteral("FREQ=MONTHLY;INTERVAL=3"), true),
              QStringLiteral("Reminder saved (Every 3 months). Next alert 5 Feb 2026 · 12:00 AM."));
    // With alerts off the text is the same for repeating and single reminders; the rule is not
    // mentioned.
    EXPECT_EQ(reminderSavedText(due, QStringLiteral("FREQ=WEEKLY"), false),
              QStringLiteral("Reminder saved on this device. Enable notifications in system settings to get alerts."));
    // 31 January plus 30 days runs through the 28 days of February 2026 to 2 March. The time of
    // day passed in is dropped in favour of 9:00.
    EXPECT_EQ(defaultReminderDue(QDateTime(QDate(2026, 1, 31), QTime(23, 59))),
              QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
}

TEST_F(ReminderFormTest, AnAlertThatFailsStillStoresAndSaysAlertsAreOff)
{
    // Calls onRoute() itself because open() always passes the working notifications.
    const std::optional<ReminderRecord> saved = onRoute(
        [this](Route *route) {
            type(route, QStringLiteral("Title"), QStringLiteral("Refill"));
            click(route, QStringLiteral("Save"));
        },
        [&] { return showAddReminderDialog(host, *store, {}, *failingServices().alerts); });
    // The reminder is returned and stored although scheduling throws; the failure shows only in
    // the wording of the message.
    ASSERT_TRUE(saved);
    EXPECT_EQ(store->listReminders(profileId).size(), 1);
    EXPECT_EQ(snackText(),
              QStringLiteral("Reminder saved on this device. Enable notifications in system settings to get alerts."));
}

class RemindersPageTest : public CarePagesFixture
{
public:
    // Reminders have to be in the store before this call. The dose wait controller is kept in the
    // fixture because the screen is given only a plain pointer to it.
    RemindersScreen *open(const CareServices &with)
    {
        doseWait = std::make_unique<DoseWaitController>(preferences, clock, notifications);
        page = new RemindersScreen(*store, [this] { ++changes; }, true, with, doseWait.get());
        show(page);
        return page;
    }
    RemindersScreen *open() { return open(services()); }

    // Goes straight to the store without the dialog. The empty value before the rule is the target
    // code, which these custom reminders do not have.
    ReminderRecord remind(const QString &title, const QDateTime &due, const std::optional<QString> &rule = std::nullopt)
    {
        return store->addReminder(profileId, QStringLiteral("custom"), title, due, std::nullopt, rule);
    }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    std::unique_ptr<DoseWaitController> doseWait;
    RemindersScreen *page = nullptr;
    int changes = 0;
};

TEST_F(RemindersPageTest, OverdueRepeatingRemindersMoveToTheirNextTime)
{
    // Monday 5 January 2026 09:30: a weekly one three weeks overdue.
    const ReminderRecord weekly = remind(QStringLiteral("Weigh in"), QDateTime(QDate(2025, 12, 15), QTime(8, 0)),
                                         QStringLiteral("FREQ=WEEKLY"));
    // Has no rule and so no next time to move to; it stays in the list although it is overdue.
    const ReminderRecord once = remind(QStringLiteral("Old"), QDateTime(QDate(2025, 12, 1), QTime(8, 0)));
    open();
    ASSERT_EQ(page->reminders().size(), 2);
    EXPECT_EQ(page->reminders().at(0).id, once.id) << "the store's order stays";
    // Weekly steps from 15 December give 22 December, 29 December and 5 January at 8:00. That last
    // one is already past at 09:30, so the next time is 12 January.
    EXPECT_EQ(page->reminders().at(1).dueAt, QDateTime(QDate(2026, 1, 12), QTime(8, 0)));
    // The new time is written to the store, not just worked out for display.
    EXPECT_EQ(store->listReminders(profileId).at(1).dueAt, QDateTime(QDate(2026, 1, 12), QTime(8, 0)));
    EXPECT_EQ(page->list()->items().at(1).lines, QStringList { QStringLiteral("Due 12 Jan 2026 · 8:00 AM · Weekly") });
    EXPECT_TRUE(scheduler.pendingAlert(ReminderNotifications::reminderAlertId(weekly.id, QStringLiteral("due"))));
    // With no reminder picked, the right side opens on today's doses.
    EXPECT_EQ(page->pane(), RemindersScreen::RightPane::doses);
}

TEST_F(RemindersPageTest, CompletingOneOffAndRepeatingReminders)
{
    // Set before the page opens, because loading compares due times with the clock. 2024 is a leap
    // year, so February ends on the 29th.
    clock.setNow(QDateTime(QDate(2024, 2, 10), QTime(9, 0)));
    const ReminderRecord monthly = remind(QStringLiteral("Pills"), QDateTime(QDate(2024, 1, 31), QTime(9, 0)),
                                          QStringLiteral("FREQ=MONTHLY"));
    const ReminderRecord once = remind(QStringLiteral("Lab"), QDateTime(QDate(2024, 2, 20), QTime(9, 0)));
    open();
    // Rolled forward on load: 31 January steps to the last day of February.
    EXPECT_EQ(page->reminders().at(0).dueAt, QDateTime(QDate(2024, 2, 29), QTime(9, 0)));

    clickCard(page->list(), monthly.id);
    EXPECT_EQ(page->pane(), RemindersScreen::RightPane::reminder);
    click(page->detail(), QStringLiteral("Done this time"));
    EXPECT_EQ(changes, 1);
    // Completing a repeating reminder moves it on but keeps it selected.
    EXPECT_EQ(page->selectedId(), monthly.id);
    // The next step starts from the stored 29 February, not from the original 31st, so it gives 29
    // March and not 31 March. The reminder now follows the one due on 20 February; it came first
    // before because the order was the one read while it was still due on 31 January.
    EXPECT_EQ(page->reminders().at(1).dueAt, QDateTime(QDate(2024, 3, 29), QTime(9, 0)));
    EXPECT_NE(buttonNamed(page->detail(), QStringLiteral("Done this time")), nullptr);

    page->selectReminder(once.id);
    const int due = ReminderNotifications::reminderAlertId(once.id, QStringLiteral("due"));
    EXPECT_TRUE(scheduler.pendingAlert(due));
    click(page->detail(), QStringLiteral("Done"));
    ASSERT_EQ(page->reminders().size(), 1);
    EXPECT_EQ(page->reminders().constFirst().id, monthly.id);
    // A completed one-off leaves the list, which clears the selection, turns the right side to the
    // timer and withdraws its pending alert.
    EXPECT_EQ(page->selectedId(), std::nullopt);
    EXPECT_EQ(page->pane(), RemindersScreen::RightPane::timer);
    EXPECT_FALSE(scheduler.pendingAlert(due));
}

// A visit with a follow-up date gets a reminder titled from its reason. Completing it has to be
// remembered, since the visit still holds the date that gave rise to it.
TEST_F(RemindersPageTest, ACompletedFollowUpStaysCompletedUntilItsDayChanges)
{
    const VisitRecord visit = addVisit(QDateTime(QDate(2026, 1, 2), QTime(10, 0)), QStringLiteral("Knee"),
                                       std::nullopt, QStringLiteral("2026-01-20"));
    open();
    ASSERT_EQ(titlesOf(page->list()), QStringList { QStringLiteral("Follow-up: Knee") });
    page->selectReminder(page->reminders().constFirst().id);
    click(page->detail(), QStringLiteral("Done"));
    EXPECT_TRUE(page->reminders().isEmpty());
    // The visit still says 20 January, so this load would bring the reminder back if its
    // completion were not taken into account.
    page->load();
    EXPECT_TRUE(page->reminders().isEmpty());

    // The time and reason are passed again unchanged, so the follow-up day is the one difference
    // that can make the reminder return.
    store->updateVisit(visit.id, profileId,
                       { .visitedAt = visit.visitedAt, .reason = visit.reason, .followUpDate = QStringLiteral("2026-02-01") });
    page->load();
    EXPECT_EQ(titlesOf(page->list()), QStringList { QStringLiteral("Follow-up: Knee") });
}

TEST_F(RemindersPageTest, ToolsBannerAndTestAlert)
{
    const ReminderRecord reminder = remind(QStringLiteral("Lab"), QDateTime(QDate(2026, 2, 20), QTime(9, 0)));
    open();
    EXPECT_FALSE(page->alertsBanner()->isVisible());
    // A reminder is selected first, so that the check below can show that opening a tool clears
    // the list's selection.
    page->selectReminder(reminder.id);
    page->openTool(DoseWaitMode::stopwatch);
    EXPECT_EQ(page->pane(), RemindersScreen::RightPane::stopwatch);
    EXPECT_EQ(page->list()->selectedKey(), std::nullopt);
    EXPECT_NE(page->detail()->findChild<QWidget *>(), nullptr);
    page->openTool(DoseWaitMode::countdown);
    EXPECT_EQ(page->pane(), RemindersScreen::RightPane::timer);

    click(page, QStringLiteral("Test alert in 15s"));
    // The expected count is read after the click, so the number in the message has to be the one
    // that holds once the test alert is scheduled.
    EXPECT_EQ(snackText(), QStringLiteral("Test alert in ~15s · %1 pending on this device").arg(scheduler.pendingCount()));
    EXPECT_TRUE(scheduler.pendingAlert(ReminderNotifications::kTestAlertId));

    // Alerts not set up: the banner after a load, and Enable explains.
    ReminderNotifications off(scheduler, clock);
    // init() is never called on off, which is what puts this second screen in its alerts-off
    // state.
    CareServices offServices { &off, files.services() };
    auto *refused = new RemindersScreen(*store, [] { }, true, offServices, doseWait.get());
    navigator->setHome(refused);
    EXPECT_TRUE(refused->alertsBanner()->isVisible());
    click(refused, QStringLiteral("Enable"));
    EXPECT_EQ(
        snackText(),
        QStringLiteral("Turn on notifications for Corvane in System Settings, then click Enable again."));
    click(refused, QStringLiteral("Test alert in 15s"));
    EXPECT_EQ(snackText(), QStringLiteral("Notifications are off for Corvane. Enable them in System Settings."));
    // Puts another page in place before off, a local that the refused screen was built with, goes
    // out of scope.
    navigator->setHome(new QWidget);
}

TEST_F(RemindersPageTest, AddingSelectsTheNewReminder)
{
    open();
    // Queued first, because add() opens the dialog that these steps fill in and save.
    later([this] {
        type(top(), QStringLiteral("Title"), QStringLiteral("Dentist"));
        click(top(), QStringLiteral("Save"));
    });
    page->add();
    ASSERT_EQ(page->reminders().size(), 1);
    EXPECT_EQ(page->pane(), RemindersScreen::RightPane::reminder);
    EXPECT_EQ(page->selectedId(), page->reminders().constFirst().id);
    // The list and the page each keep a selection, and after an add both have to name the new
    // reminder.
    EXPECT_EQ(page->list()->selectedKey(), page->selectedId());
    EXPECT_EQ(changes, 1);
}

// By keyboard alone: Tab goes round every control of the page with today's
// doses showing, and Space on a dose's Taken marks that dose.
TEST_F(RemindersPageTest, TabReachesEveryControlAndSpaceMarksADoseTaken)
{
    const QString metformin = store->addMedication(profileId,
                                                   { .name = QStringLiteral("Metformin"),
                                                     .kind = QStringLiteral("allopathic"),
                                                     .strength = QStringLiteral("500 mg") });
    // Two times a day give two slots, so the test can check that only the chosen one is marked.
    store->addMedicationSchedule(metformin, { "08:00", "20:00" });
    // Gives the list a card, so that the Tab round covers the list as well as the doses.
    remind(QStringLiteral("Dentist"), clock.now().addDays(3));
    open();
    page->showDoses();
    // Lets pending show and layout events run before focus is moved from control to control.
    QApplication::processEvents();
    expectTabGoesRoundEveryControl(page, "Reminders with today's doses");

    const QString taken = QStringLiteral("Taken Metformin at 8:00 PM");
    // The limit of 40 presses ends the search when the button cannot be reached, so the assertion
    // below fails and the test does not run for ever.
    for (int press = 0; press < 40 && QApplication::focusWidget()->accessibleName() != taken; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget()->accessibleName(), taken);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    const QList<MedicationDoseSlot> slots = store->listTodaysDoses(profileId);
    ASSERT_EQ(slots.size(), 2);
    // The 8:00 AM slot has no status, so the mark went to the 8:00 PM dose alone.
    EXPECT_EQ(slots.at(0).status, std::nullopt);
    EXPECT_EQ(slots.at(1).status, QStringLiteral("taken"));
}

} // namespace
} // namespace corvane
