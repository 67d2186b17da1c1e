/*
 * Checks that alerts are rebuilt from stored data after a restart, a store change or a failed
 * read. Each AlertRun has its own scheduler, while the store and the preferences file outlive it,
 * so an alert pending after restart() must have been armed again by the new run. Store changes
 * lead to a queued pass that needs the event loop, whereas rearmNow() makes its pass at once.
 * Tests compare alert ids computed by the same static functions the program uses.
 */
#include "features/medicines/dose_wait_controller.h"
#include "notifications/alert_rearm.h"
#include "notifications/reminder_notifications.h"
#include "platform/fake_alert_scheduler.h"
#include "platform/preferences.h"
#include "support/debug_capture.h"
#include "support/store_fixture.h"

#include <QCoreApplication>

#include <memory>
#include <utility>

namespace corvane {
namespace {

using namespace std::chrono_literals;

// The alert objects of one run of the application on the fixture's vault;
// a restart throws them away and makes new ones, as a new process would.
struct AlertRun
{
    // The initialisers follow the member order: the scheduler exists before the notifications that
    // use it, and those before the dose wait and the re-arming object. init() runs before anything
    // is scheduled.
    AlertRun(LocalStore &store, Clock &clock, const QString &preferencesFile)
        : notifications(scheduler, clock)
        , preferences(preferencesFile)
        , doseWait(preferences, clock, notifications)
        , rearm(AlertRearm::of(store, notifications))
    {
        notifications.init();
    }

    // What start-up does once the store is open.
    void start()
    {
        // The saved countdown is read first, because rearmAlert() at the end works from it. The
        // pass in between covers the alerts that come from the store.
        doseWait.load();
        rearm.rearmNow();
        doseWait.rearmAlert();
    }

    bool pending(int id) const { return scheduler.pendingAlert(id).has_value(); }

    FakeAlertScheduler scheduler;
    ReminderNotifications notifications;
    Preferences preferences;
    DoseWaitController doseWait;
    // Only a reference, so an AlertRun must not be used once the store it was built on has been
    // replaced.
    AlertRearm &rearm; // the store's
};

class AlertRearmTest : public StoreFixture
{
protected:
    AlertRun &restart()
    {
        // The old run goes before reopen() because it refers to an object that belongs to the old
        // store. The new run gets the same prefs.ini path, which is how a countdown survives. Any
        // AlertRun reference returned earlier dangles after this call.
        run.reset();
        reopen();
        run = std::make_unique<AlertRun>(*store, clock, root.filePath(QStringLiteral("prefs.ini")));
        run->start();
        return *run;
    }

    // A medicine with an 08:00 dose and a restock day, and a habit with a
    // 07:30 reminder: one alert of each of those kinds.
    std::pair<QString, QString> addDoseRestockAndHabit(const QString &profileId)
    {
        const QString medicine = store->addMedication(profileId,
                                                      { .name = QStringLiteral("Metformin"),
                                                        .kind = QStringLiteral("allopathic"),
                                                        .restockOn = QStringLiteral("2024-03-25") });
        store->addMedicationSchedule(medicine, { QStringLiteral("08:00") });
        const QString habit = store->addHabit(profileId,
                                              { .title = QStringLiteral("Walk"),
                                                .kind = QStringLiteral("yes_no"),
                                                .daysMask = QStringLiteral("1111111"),
                                                .reminderEnabled = true,
                                                .reminderHm = QStringLiteral("07:30") });
        return { medicine, habit };
    }

    // Restock alerts use this too: their restockAlertId() is passed in as if it were the id of a
    // reminder.
    static int due(const QString &reminderId)
    {
        return ReminderNotifications::reminderAlertId(reminderId, QStringLiteral("due"));
    }

    std::unique_ptr<AlertRun> run;
};

TEST_F(AlertRearmTest, AFollowUpMergedWithoutAnyPageOpenGetsItsReminderAndAlert)
{
    const ProfileRecord profile = addProfile(QStringLiteral("Asha"));
    AlertRun &first = restart();
    // As a sync merge writes it: the visit alone, then one reload.
    store->addVisit(profile.id,
                    { .visitedAt = clock.now().addDays(-1),
                      .reason = QStringLiteral("Knee"),
                      .followUpDate = QStringLiteral("2024-03-20") });
    store->reload();
    // The reload only queues the pass, so it has to be run here before the reminder can be looked
    // for.
    QCoreApplication::processEvents();

    const std::optional<ReminderRecord> reminder = [&]() -> std::optional<ReminderRecord> {
        for (const ReminderRecord &r : store->listReminders(profile.id))
            if (r.kind == QLatin1String("visit"))
                return r;
        return std::nullopt;
    }();
    ASSERT_TRUE(reminder);
    EXPECT_EQ(reminder->title, QStringLiteral("Follow-up: Knee"));
    EXPECT_TRUE(first.pending(due(reminder->id)));
}

TEST_F(AlertRearmTest, EveryAlertKindComesBackAfterARestart)
{
    const ProfileRecord profile = addProfile(QStringLiteral("Asha"));
    const auto [medicine, habit] = addDoseRestockAndHabit(profile.id);
    // The reference from this restart() is used at once and not kept, since the next restart()
    // destroys that run.
    restart().doseWait.startCountdown(30min);

    AlertRun &again = restart();

    EXPECT_TRUE(again.pending(due(AlertRearm::restockAlertId(medicine))));
    EXPECT_TRUE(again.pending(ReminderNotifications::doseAlertId(medicine, QStringLiteral("08:00"))));
    EXPECT_TRUE(again.pending(ReminderNotifications::habitAlertId(habit)));
    const std::optional<AlertRequest> wait
        = again.scheduler.pendingAlert(ReminderNotifications::kDoseWaitAlertId);
    ASSERT_TRUE(wait);
    // The clock has not moved between the two runs, so the end is still exactly 30 minutes ahead.
    // Milliseconds since the epoch compare the instant alone, whatever time zone each value is
    // held in.
    EXPECT_EQ(wait->when.toMSecsSinceEpoch(), clock.now().addSecs(30 * 60).toMSecsSinceEpoch());
}

TEST_F(AlertRearmTest, ACountdownThatEndedWhileClosedAlertsAtOnceAfterTheRestart)
{
    restart().doseWait.startCountdown(10min);
    // Closes the run before the clock moves, so that the end passes with no dose wait object alive
    // to notice it. The 10-minute countdown is then 5 minutes overdue at the next start.
    run.reset();
    clock.advanceMs(std::chrono::milliseconds(15min).count());

    AlertRun &again = restart();

    const std::optional<AlertRequest> wait
        = again.scheduler.pendingAlert(ReminderNotifications::kDoseWaitAlertId);
    ASSERT_TRUE(wait);
    EXPECT_EQ(wait->title, QStringLiteral("Dose wait is over"));
    // The alert is set for the present moment, not for the end that went by 5 minutes ago.
    EXPECT_EQ(wait->when.toMSecsSinceEpoch(), clock.now().toMSecsSinceEpoch());
    // Only once: a later start has nothing left to announce.
    EXPECT_FALSE(restart().pending(ReminderNotifications::kDoseWaitAlertId));
}

TEST_F(AlertRearmTest, AlertsWhoseSourceHasEndedAreWithdrawnAtTheNextPass)
{
    const ProfileRecord profile = addProfile(QStringLiteral("Asha"));
    // A course whose last day is today: it rings today, not tomorrow.
    const QString course = store->addMedication(profile.id,
                                                { .name = QStringLiteral("Amoxicillin"),
                                                  .kind = QStringLiteral("allopathic"),
                                                  .endDate = QStringLiteral("2024-03-11") });
    store->addMedicationSchedule(course, { QStringLiteral("20:00") });
    const QString deleted = store->addMedication(profile.id,
                                                 { .name = QStringLiteral("Iron"),
                                                   .kind = QStringLiteral("allopathic"),
                                                   .restockOn = QStringLiteral("2024-03-30") });
    store->addMedicationSchedule(deleted, { QStringLiteral("09:30") });
    const VisitRecord visit = store->addVisit(
        profile.id, { .visitedAt = clock.now(), .followUpDate = QStringLiteral("2024-03-20") });
    AlertRun &alerts = restart();
    const int courseDose = ReminderNotifications::doseAlertId(course, QStringLiteral("20:00"));
    const int deletedDose = ReminderNotifications::doseAlertId(deleted, QStringLiteral("09:30"));
    // Looked up after restart(), whose pass arms the alerts that the assertions below require.
    // Without them, the checks at the end would hold even if nothing had ever been armed.
    const std::optional<ReminderRecord> followUp = store->findVisitFollowUpReminder(profile.id, visit.id);
    ASSERT_TRUE(followUp);
    ASSERT_TRUE(alerts.pending(courseDose));
    ASSERT_TRUE(alerts.pending(deletedDose));
    ASSERT_TRUE(alerts.pending(due(AlertRearm::restockAlertId(deleted))));
    ASSERT_TRUE(alerts.pending(due(followUp->id)));

    store->softDeleteMedication(deleted);
    store->completeReminder(followUp->id);
    // The follow-up day no longer reads as a day; the completed reminder
    // must stay silent all the same.
    openUserDb().execute(QStringLiteral("UPDATE visit SET follow_up_date = 'soon' WHERE id = ?"),
                         { visit.id });
    // One second into the day after the course's end date of 11 March, so its 20:00 dose has no
    // day left to ring on. The other three alerts lose their source through the deletion and the
    // completed reminder, not through the date.
    clock.setNow(QDateTime(QDate(2024, 3, 12), QTime(0, 0, 1)));
    alerts.rearm.rearmNow();

    EXPECT_FALSE(alerts.pending(courseDose));
    EXPECT_FALSE(alerts.pending(deletedDose));
    EXPECT_FALSE(alerts.pending(due(AlertRearm::restockAlertId(deleted))));
    EXPECT_FALSE(alerts.pending(due(followUp->id)));
}

TEST_F(AlertRearmTest, AKindWhoseReadFailsKeepsWhatIsArmedForItAndSaysSo)
{
    const ProfileRecord profile = addProfile(QStringLiteral("Asha"));
    const auto [medicine, habit] = addDoseRestockAndHabit(profile.id);
    const ReminderRecord reminder = store->addReminder(profile.id, QStringLiteral("custom"),
                                                       QStringLiteral("Refill"), clock.now().addDays(2),
                                                       std::nullopt);
    const int dose = ReminderNotifications::doseAlertId(medicine, QStringLiteral("08:00"));
    const int restock = due(AlertRearm::restockAlertId(medicine));
    const int habitAlert = ReminderNotifications::habitAlertId(habit);
    const int reminderAlert = due(reminder.id);
    // Each case names the table whose reads fail and the alerts that depend on it. A dose needs
    // both medication and medication_schedule, so it is listed under both; the restock day needs
    // medication alone.
    const struct
    {
        const char *table;
        QList<int> kept; // armed before, and armed still, though the read failed
    } cases[] = {
        { "reminder", { reminderAlert } },
        { "medication", { dose, restock } },
        { "medication_schedule", { dose } },
        { "habit", { habitAlert } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        AlertRun &alerts = restart();
        // Shows that the restart armed everything while the tables were readable, so what is
        // pending later was kept and not missing from the start.
        for (const int id : { dose, restock, habitAlert, reminderAlert })
            ASSERT_TRUE(alerts.pending(id));

        failReadsOf(QString::fromLatin1(c.table));
        // Capturing starts just before the pass, so the line found below comes from this pass and
        // not from the restart.
        DebugCapture log;
        // The failure must reach the caller as well as the log, and the alerts must still be there
        // after the throw.
        EXPECT_ANY_THROW(alerts.rearm.rearmNow());
        for (const int id : c.kept)
            EXPECT_TRUE(alerts.pending(id)) << id;
        EXPECT_FALSE(log.linesWith({ QStringLiteral("could not be read; their alerts stay as they were") }).isEmpty());
        // arg() fills both places of %1 with the table name, for example habit_unreadable back to
        // habit. Without this the next case's restart() would fail in its own pass.
        openUserDb().execute(QStringLiteral("ALTER TABLE %1_unreadable RENAME TO %1").arg(QString::fromLatin1(c.table)));
    }
}

TEST_F(AlertRearmTest, ABurstOfStoreChangesMakesOnePass)
{
    addProfile(QStringLiteral("Asha"));
    AlertRun &alerts = restart();
    // The start has already made a pass, so the count is compared with this value and not with
    // zero.
    const int before = alerts.rearm.passes();

    for (int i = 0; i < 50; ++i)
        store->reload();
    EXPECT_EQ(alerts.rearm.passes(), before);
    QCoreApplication::processEvents();
    // A second round gives any further queued pass the chance to run and be counted; with one
    // round it could go unseen.
    QCoreApplication::processEvents();

    EXPECT_EQ(alerts.rearm.passes(), before + 1);
}

} // namespace
} // namespace corvane
