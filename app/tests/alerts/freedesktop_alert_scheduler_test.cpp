/*
 * Tests the scheduler that delivers alerts over D-Bus, both alone and beneath
 * ReminderNotifications. Most tests move a FakeClock and call deliverDue() themselves; one uses
 * the real clock and waits for the timer. The bus is either missing, running without a
 * notification service, or running with a fake one that records notices and sends actions back.
 * Where no notice can be shown, the debug line with the alert id is the sign that delivery was
 * tried.
 */
#include "notification_bus.h"
#include "notifications/reminder_notifications.h"
#include "platform/clock.h"
#include "platform/freedesktop_alert_scheduler.h"
#include "support/debug_capture.h"
#include "support/qt_printers.h"
#include "support/time_zone_override.h"

#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

const QDateTime kStart(QDate(2024, 3, 11), QTime(9, 0));

MedicationScheduleInfo metformin()
{
    // The time is left unpadded on purpose of the checks: it is read as 08:05, while the alert id
    // and the action callback carry the text 8:5 unchanged.
    return { .medicationId = QStringLiteral("m1"),
             .medName = QStringLiteral("Metformin"),
             .medKind = QStringLiteral("allopathic"),
             .times = { QStringLiteral("8:5") } };
}

DbRow walkAt(const QString &hm)
{
    return { { QStringLiteral("id"), QStringLiteral("h1") },
             { QStringLiteral("title"), QStringLiteral("Walk") },
             { QStringLiteral("reminder_enabled"), 1 },
             { QStringLiteral("reminder_hm"), hm } };
}

TEST(FreedesktopAlertScheduler, WithoutABusDeliveryFailsWithADebugLineOnly)
{
    // The expected fire time below is written in UTC, so the local zone has to be UTC too.
    const TimeZoneOverride zone("UTC");
    const MissingSessionBus bus;
    FakeClock clock(kStart);
    FreedesktopAlertScheduler scheduler(clock);
    ReminderNotifications notifications(scheduler, clock);
    notifications.init();

    notifications.rescheduleAllDoses({ metformin() });
    EXPECT_TRUE(notifications.scheduleTestIn());
    EXPECT_EQ(notifications.pendingCount(), 2);

    // On 11 March at 09:00 the 08:05 dose has already gone by, so its first alert falls on 12
    // March. The clock now reads 10:00 that day, and both the dose and the test alert are due.
    clock.setNow(kStart.addDays(1).addSecs(60 * 60));
    const DebugCapture debug;
    scheduler.deliverDue();

    const int doseId = ReminderNotifications::doseAlertId("m1", "8:5");
    EXPECT_EQ(debug.lines().size(), 2) << debug.lines().join('\n').toStdString();
    EXPECT_EQ(
        debug.linesWith({ QStringLiteral("Corvane: alert delivery failed id=%1: ").arg(doseId) }).size(), 1);
    EXPECT_EQ(debug.linesWith({ "Corvane: alert delivery failed id=710099: " }).size(), 1);
    // The one-time test alert is done; the daily dose waits for its next day.
    EXPECT_EQ(notifications.pendingCount(), 1);
    // A failed delivery still moves the daily alert on, from 12 to 13 March, instead of leaving it
    // due.
    EXPECT_EQ(scheduler.nextFireTime(doseId), QDateTime(QDate(2024, 3, 13), QTime(8, 5), QTimeZone::utc()));
}

TEST(FreedesktopAlertScheduler, TheTimerShowsAnAlertWhenItsTimeComes)
{
    const MissingSessionBus bus;
    const SystemClock clock;
    FreedesktopAlertScheduler scheduler(clock);
    scheduler.initialize();
    const DebugCapture debug;

    scheduler.schedule({ .id = 7, .when = clock.now().addMSecs(150), .title = QStringLiteral("Soon") });
    scheduler.schedule({ .id = 8, .when = clock.now().addSecs(3600), .title = QStringLiteral("Later") });
    scheduler.cancel(8);

    // The timer needs a running event loop, which qWaitFor() provides for up to 5 seconds. With no
    // bus, the failure line stands for the alert being shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !debug.lines().isEmpty(); }, 5000));
    EXPECT_EQ(debug.linesWith({ "Corvane: alert delivery failed id=7: " }).size(), 1);
    // Alert 7 is finished although its delivery failed, and alert 8 was cancelled before its time.
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST(FreedesktopAlertScheduler, RepeatsFollowTheCalendarOfTheirFirstTime)
{
    const QTimeZone berlin("Europe/Berlin");
    struct Case
    {
        QDateTime first;
        AlertRepeat repeat;
        QDateTime after;
        QDateTime next;
    };
    // Monthly from 31 January goes back to the 31st in March after the shorter February. Daily and
    // weekly keep 08:00 and 07:00 on the wall clock across Berlin's changes of 31 March and 27
    // October. The result lies strictly after the given time: weekly at exactly 4 November 07:00
    // gives 11 November, and a single alert at its own time gives an invalid QDateTime.
    const QList<Case> cases {
        { QDateTime(QDate(2024, 1, 31), QTime(8, 0), berlin), AlertRepeat::monthly,
          QDateTime(QDate(2024, 2, 29), QTime(8, 0), berlin),
          QDateTime(QDate(2024, 3, 31), QTime(8, 0), berlin) },
        { QDateTime(QDate(2024, 3, 30), QTime(8, 0), berlin), AlertRepeat::daily,
          QDateTime(QDate(2024, 3, 30), QTime(9, 0), berlin),
          QDateTime(QDate(2024, 3, 31), QTime(8, 0), berlin) },
        { QDateTime(QDate(2024, 10, 21), QTime(7, 0), berlin), AlertRepeat::weekly,
          QDateTime(QDate(2024, 11, 4), QTime(7, 0), berlin),
          QDateTime(QDate(2024, 11, 11), QTime(7, 0), berlin) },
        { QDateTime(QDate(2024, 3, 30), QTime(8, 0), berlin), AlertRepeat::none,
          QDateTime(QDate(2024, 3, 30), QTime(8, 0), berlin), QDateTime() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(nextAlertTime(c.first, c.repeat, c.after), c.next);
        // Equality of QDateTime compares instants; the text also compares the local date and time
        // as written.
        EXPECT_EQ(nextAlertTime(c.first, c.repeat, c.after).toString(Qt::ISODate),
                  c.next.toString(Qt::ISODate));
    }
}

TEST(FreedesktopAlertScheduler, WithoutANotificationServiceDeliveryFailsWithADebugLine)
{
    const PrivateSessionBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    FakeClock clock(kStart);
    FreedesktopAlertScheduler scheduler(clock);
    scheduler.initialize();
    const DebugCapture debug;

    scheduler.schedule({ .id = 5, .when = kStart.addSecs(60), .title = QStringLiteral("Check-up") });
    clock.advanceMs(120 * 1000);
    scheduler.deliverDue();

    // The bus works but nobody owns the service name, so the error may come only as a reply, and
    // the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !debug.lines().isEmpty(); }, 5000));
    EXPECT_EQ(
        debug.linesWith({ "Corvane: alert delivery failed id=5: ", "org.freedesktop.Notifications" }).size(),
        1)
        << debug.lines().join('\n').toStdString();
}

TEST(FreedesktopAlertScheduler, DoseActionsOfTheNotificationServiceReachTheDoseHandler)
{
    const TimeZoneOverride zone("UTC");
    const PrivateSessionBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not available";
    FakeNotificationService service(bus.address());
    ASSERT_TRUE(service.isRegistered());
    FakeClock clock(kStart);
    FreedesktopAlertScheduler scheduler(clock);
    ReminderNotifications notifications(scheduler, clock);
    notifications.init();
    QStringList calls;
    // Joins the three arguments into one string, so that a single list comparison checks the
    // number of calls and their contents.
    notifications.onDoseAction
        = [&calls](const QString &action, const QString &medicationId, const QString &time) {
              calls.append(action + QLatin1Char(' ') + medicationId + QLatin1Char(' ') + time);
          };

    notifications.rescheduleAllDoses({ metformin() });
    notifications.rescheduleAllHabits({ walkAt(QStringLiteral("08:00")) });
    // 12 March at 09:00, when both the 08:00 habit and the 08:05 dose are due.
    clock.setNow(kStart.addDays(1));
    scheduler.deliverDue();

    ASSERT_TRUE(QTest::qWaitFor([&] { return service.notices().size() == 2; }, 5000));
    // Finds a notice by its summary, so the test does not depend on which of the two arrives
    // first. If none matches, the empty notice makes the comparisons below fail.
    auto noticeOf = [&service](const QString &summary) {
        for (const FakeNotificationService::Notice &notice : service.notices()) {
            if (notice.summary == summary)
                return notice;
        }
        return FakeNotificationService::Notice {};
    };
    const FakeNotificationService::Notice dose = noticeOf(QStringLiteral("Time for Metformin"));
    const FakeNotificationService::Notice habit = noticeOf(QStringLiteral("Walk"));
    EXPECT_EQ(dose.appName, "Corvane");
    EXPECT_EQ(dose.body, "Allopathic \u00B7 mark taken in Corvane when done");
    // Keys and labels alternate: the key comes back in ActionInvoked, the label is what the user
    // sees.
    EXPECT_EQ(dose.actions, QStringList({ "taken", "Taken", "skip", "Skip", "snooze15", "Snooze 15 min" }));
    EXPECT_EQ(habit.appName, "Corvane");
    EXPECT_TRUE(habit.actions.isEmpty());

    // Only a declared action of one of this program's alerts counts; the
    // signals arrive in the order they were sent.
    service.sendActionInvoked(dose.id + 1000, QStringLiteral("taken"));
    service.sendActionInvoked(habit.id, QStringLiteral("taken"));
    service.sendActionInvoked(dose.id, QStringLiteral("default"));
    service.sendActionInvoked(dose.id, QStringLiteral("snooze15"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 5000));
    // The accepted signal was sent last, so the three before it have been handled by now and must
    // have left no call.
    EXPECT_EQ(calls, QStringList({ "snooze15 m1 8:5" }));
}

} // namespace
} // namespace corvane
