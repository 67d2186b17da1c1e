/*
 * Drives ReminderNotifications against a fake clock and a fake alert facility, then compares what
 * is left pending, or what calls were made, with expected values. The FireTimes table covers fire
 * times in two zones: a case sets zone and clock, runs one action, and describe() turns the
 * pending alerts into text lines. The Rearming table makes chosen ids fail and checks that the
 * rest of the batch is still armed. The single tests cover alert texts, call order, the state
 * before init(), action handling and fixed ids. The zone override has to exist before Alerts is
 * built, because both the clock text and init() depend on the local zone.
 */
#include "notifications/reminder_notifications.h"
#include "platform/clock.h"
#include "platform/fake_alert_scheduler.h"
#include "state_error.h"
#include "support/debug_capture.h"
#include "support/qt_printers.h"
#include "support/time_zone_override.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

// Reads the text in the local zone of the process, so the same text is a different instant under
// another TimeZoneOverride. Text that does not fit the format gives an invalid QDateTime, not an
// error.
QDateTime localTime(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Call this only once the test's zone is in force, since it converts the due text through
// localTime(). That is why the tables build their records inside lambdas that run during the test.
ReminderRecord reminder(const QString &id, const QString &due, const std::optional<QString> &rrule = {})
{
    return { .id = id,
             .profileId = QStringLiteral("p1"),
             .kind = QStringLiteral("custom"),
             .title = QStringLiteral("Check-up"),
             .dueAt = localTime(due),
             .rrule = rrule };
}

// The two settings are QVariant so a case can pass a number, a text or a null, as a database row
// could hold them.
DbRow habit(const QString &id, const QVariant &enabled, const QVariant &hm)
{
    return { { QStringLiteral("id"), id },
             { QStringLiteral("title"), QStringLiteral("Walk") },
             { QStringLiteral("reminder_enabled"), enabled },
             { QStringLiteral("reminder_hm"), hm } };
}

// The times go in exactly as given, malformed ones included, because the payload and the dose id
// keep the spelling.
MedicationScheduleInfo metformin(const QStringList &times)
{
    return { .medicationId = QStringLiteral("m1"),
             .medName = QStringLiteral("Metformin"),
             .medKind = QStringLiteral("allopathic"),
             .times = times,
             .medStrength = QStringLiteral("500 mg") };
}

// Names the alerts of the records above, so a table can read them.
QString alertName(int id)
{
    // An alert id is a bare number, so the name is found the other way round: the ids of the known
    // records are computed and compared with the one given.
    const QList<std::pair<int, QString>> known {
        { ReminderNotifications::reminderAlertId(QStringLiteral("r1"), QStringLiteral("due")),
          QStringLiteral("r1 due") },
        { ReminderNotifications::reminderAlertId(QStringLiteral("r1"), QStringLiteral("lead")),
          QStringLiteral("r1 lead") },
        { ReminderNotifications::reminderAlertId(QStringLiteral("r2"), QStringLiteral("due")),
          QStringLiteral("r2 due") },
        { ReminderNotifications::reminderAlertId(QStringLiteral("r3"), QStringLiteral("due")),
          QStringLiteral("r3 due") },
        { ReminderNotifications::habitAlertId(QStringLiteral("h1")), QStringLiteral("habit h1") },
        { ReminderNotifications::habitAlertId(QStringLiteral("h2")), QStringLiteral("habit h2") },
        { ReminderNotifications::kDoseWaitAlertId, QStringLiteral("dose wait") },
        { ReminderNotifications::kTestAlertId, QStringLiteral("test") },
    };
    for (const auto &[knownId, name] : known) {
        if (knownId == id)
            return name;
    }
    // Dose ids depend on how the time is spelled, so a new spelling used for m1 in the tables has
    // to be added here to be named.
    for (const QString &hm : { QStringLiteral("8:5"), QStringLiteral("20:00"), QStringLiteral("08:00") }) {
        if (ReminderNotifications::doseAlertId(QStringLiteral("m1"), hm) == id)
            return QStringLiteral("dose m1 ") + hm;
    }
    // An id outside the lists shows up as its digits. An alert that should not exist, such as one
    // for habit h3, then appears in the failure text instead of passing unseen.
    return QString::number(id);
}

// Gives lines such as "r1 due @ 2024-03-13T09:00:00+05:30 once". Qt writes the offset only for a
// time that carries a zone or an offset, so the expected texts also check that alerts are not
// scheduled in plain local time.
QString describe(const AlertRequest &alert)
{
    // Indexed by the numeric value of the repeat, so the order here must follow the enum: 0 is
    // once, 3 is monthly.
    static const QStringList repeats { QStringLiteral("once"), QStringLiteral("daily"),
                                       QStringLiteral("weekly"), QStringLiteral("monthly") };
    QString text = alertName(alert.id) + QStringLiteral(" @ ") + alert.when.toString(Qt::ISODate)
        + QLatin1Char(' ') + repeats.at(int(alert.repeat));
    // Reminder, dose wait and test alerts are expected without a payload, so their lines end at
    // the repeat.
    if (!alert.payload.isEmpty())
        text += QLatin1Char(' ') + alert.payload;
    return text;
}

QStringList describe(const QList<AlertRequest> &alerts)
{
    QStringList lines;
    for (const AlertRequest &alert : alerts)
        lines.append(describe(alert));
    return lines;
}

// A scheduler on a fake clock and a fake alert facility, initialised in the
// zone the test sets.
struct Alerts
{
    explicit Alerts(const QString &now)
        : clock(localTime(now))
        , notifications(scheduler, clock)
    {
        // Without this call the schedule methods do nothing, as NothingHappensBeforeInit shows,
        // and the tables would compare against an empty list.
        notifications.init();
    }

    FakeClock clock;
    FakeAlertScheduler scheduler;
    // Has to stay the last member: it is built from the scheduler and the clock, and members are
    // built in the order of declaration and destroyed in reverse.
    ReminderNotifications notifications;
};

struct FireCase
{
    const char *name;
    QByteArray zone;
    QString now; // wall-clock time in the zone
    // Runs inside the test body, after the zone and the clock are set.
    std::function<void(ReminderNotifications &)> act;
    QStringList pending; // earliest first
};

// GoogleTest finds this by argument-dependent lookup and prints the case name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const FireCase &c, std::ostream *os)
{
    *os << c.name;
}

class FireTimes : public ::testing::TestWithParam<FireCase>
{
};

TEST_P(FireTimes, AlertsLandOnTheWallClockOfTheZone)
{
    const FireCase &c = GetParam();
    // Must come before Alerts, whose constructor reads the clock text in the local zone and then
    // initialises the notifications in it.
    const TimeZoneOverride zone(c.zone);
    Alerts alerts(c.now);
    // Stops the case here if the zone did not take effect, for example when the system has no data
    // for it; the offsets compared below would then all be misleading.
    ASSERT_EQ(alerts.notifications.timeZone().id(), c.zone);

    c.act(alerts.notifications);

    // Compares the whole list, so an extra alert or a changed order fails as well as a missing
    // one.
    EXPECT_EQ(describe(alerts.scheduler.pending()), c.pending);
}

const QByteArray kKolkata = "Asia/Kolkata";
const QByteArray kBerlin = "Europe/Berlin";

// The one-time cases fix two rules. A due time of exactly 00:00 moves to 09:00, while 00:01 stays.
// The lead notice comes 24 hours before the due time and is left out once that moment has passed:
// due in 30 hours gives a notice in 6, due in 20 hours gives none. In the Berlin cases a daily
// 02:30 that does not exist on the change day fires at 03:30. The function at the end makes test
// names from the case names, so these must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    ReminderNotifications, FireTimes,
    ::testing::Values(
        // Kolkata keeps +05:30 all year; "now" is Monday 11 March 2024, 09:00.
        FireCase {
            "MidnightFiresAtNine",
            kKolkata,
            "2024-03-11 09:00",
            [](ReminderNotifications &n) { n.scheduleReminder(reminder("r1", "2024-03-13 00:00")); },
            { "r1 lead @ 2024-03-12T09:00:00+05:30 once", "r1 due @ 2024-03-13T09:00:00+05:30 once" } },
        FireCase {
            "OneMinutePastMidnightStays",
            kKolkata,
            "2024-03-11 09:00",
            [](ReminderNotifications &n) { n.scheduleReminder(reminder("r1", "2024-03-13 00:01")); },
            { "r1 lead @ 2024-03-12T00:01:00+05:30 once", "r1 due @ 2024-03-13T00:01:00+05:30 once" } },
        FireCase {
            "DueIn30HoursGetsALeadNoticeIn6",
            kKolkata,
            "2024-03-11 09:00",
            [](ReminderNotifications &n) { n.scheduleReminder(reminder("r1", "2024-03-12 15:00")); },
            { "r1 lead @ 2024-03-11T15:00:00+05:30 once", "r1 due @ 2024-03-12T15:00:00+05:30 once" } },
        FireCase { "DueIn20HoursGetsNoLeadNotice",
                   kKolkata,
                   "2024-03-11 09:00",
                   [](ReminderNotifications &n) { n.scheduleReminder(reminder("r1", "2024-03-12 05:00")); },
                   { "r1 due @ 2024-03-12T05:00:00+05:30 once" } },
        FireCase { "PastOneTimeGetsNothing",
                   kKolkata,
                   "2024-03-11 09:00",
                   [](ReminderNotifications &n) { n.scheduleReminder(reminder("r1", "2024-03-11 08:59")); },
                   {} },
        FireCase { "WeeklyAnHourPastMovesAWeek",
                   kKolkata,
                   "2024-03-11 09:00",
                   [](ReminderNotifications &n) {
                       // 08:00 today is already an hour past, so the first alert is seven days on,
                       // 11 to 18 March. Weekly and monthly reminders get no lead notice.
                       n.scheduleReminder(reminder("r1", "2024-03-11 08:00", QStringLiteral("FREQ=WEEKLY")));
                   },
                   { "r1 due @ 2024-03-18T08:00:00+05:30 weekly" } },
        FireCase { "WeeklyWeeksBehindMovesPastNow",
                   kKolkata,
                   "2024-03-11 09:00",
                   [](ReminderNotifications &n) {
                       // Several steps are needed: 26 February, 4 March and 11 March at 08:00 all
                       // lie before now, so 18 March is the first date ahead.
                       n.scheduleReminder(reminder("r1", "2024-02-19 08:00", QStringLiteral("FREQ=WEEKLY")));
                   },
                   { "r1 due @ 2024-03-18T08:00:00+05:30 weekly" } },
        FireCase { "MonthlyStepsCalendarMonths",
                   kKolkata,
                   "2024-03-11 09:00",
                   [](ReminderNotifications &n) {
                       // The months count from the first due date, not from the last shortened
                       // one. January 31 plus one month is 29 February, still past; plus two is 31
                       // March. Stepping on from 29 February would give 29 March.
                       n.scheduleReminder(reminder("r1", "2024-01-31 08:00", QStringLiteral("FREQ=MONTHLY")));
                   },
                   { "r1 due @ 2024-03-31T08:00:00+05:30 monthly" } },
        FireCase { "MonthlyFromTheLastDayTakesTheShortMonthsEnd",
                   kKolkata,
                   "2024-02-10 09:00",
                   [](ReminderNotifications &n) {
                       // February has no 31st, so the date is cut to the month's last day, the
                       // 29th in the leap year 2024.
                       n.scheduleReminder(reminder("r1", "2024-01-31 08:00", QStringLiteral("FREQ=MONTHLY")));
                   },
                   { "r1 due @ 2024-02-29T08:00:00+05:30 monthly" } },
        FireCase {
            "OtherRulesAreOneTimeWithALeadNotice",
            kKolkata,
            "2024-03-11 09:00",
            [](ReminderNotifications &n) {
                // A rule other than weekly or monthly is not repeated, and the reminder then gets
                // a lead notice like any one-time reminder.
                n.scheduleReminder(reminder("r1", "2024-03-13 10:00", QStringLiteral("FREQ=YEARLY")));
            },
            { "r1 lead @ 2024-03-12T10:00:00+05:30 once", "r1 due @ 2024-03-13T10:00:00+05:30 once" } },
        FireCase {
            "RescheduleAllArmsEveryReminder",
            kKolkata,
            "2024-03-11 09:00",
            [](ReminderNotifications &n) {
                // r2 is due in three hours, too soon for a lead notice. r3 steps from 1 March over
                // the 8th to the 15th, the first Friday at 07:00 after now.
                n.rescheduleAll({ reminder("r2", "2024-03-11 12:00"),
                                  reminder("r3", "2024-03-01 07:00", QStringLiteral("FREQ=WEEKLY")) });
            },
            { "r2 due @ 2024-03-11T12:00:00+05:30 once", "r3 due @ 2024-03-15T07:00:00+05:30 weekly" } },
        FireCase { "DoseTimesDailyTodayOrTomorrow",
                   kKolkata,
                   "2024-03-11 09:00",
                   [](ReminderNotifications &n) {
                       // 20:00 is still ahead and fires today; "8:5" reads as 08:05, has passed
                       // and moves to tomorrow. "8" has no minutes, "ab:10" no hour number and
                       // "-1:30" an hour out of range, so these three arm nothing and do not stop
                       // the others.
                       n.rescheduleAllDoses({ metformin({ "8:5", "20:00", "8", "ab:10", "-1:30" }) });
                   },
                   { "dose m1 20:00 @ 2024-03-11T20:00:00+05:30 daily dose|m1|20:00",
                     "dose m1 8:5 @ 2024-03-12T08:05:00+05:30 daily dose|m1|8:5" } },
        FireCase { "SnoozeReplacesTheDailyDoseFor15Minutes",
                   kKolkata,
                   "2024-03-11 09:00",
                   [](ReminderNotifications &n) {
                       n.rescheduleAllDoses({ metformin({ "8:5" }) });
                       // Uses the same id as the daily alert, so 09:00 plus 15 minutes replaces it
                       // instead of standing beside it. The payload is unchanged, which lets a
                       // later action on the snoozed alert still name the dose.
                       n.snoozeDoseInMinutes(QStringLiteral("m1"), QStringLiteral("8:5"));
                   },
                   { "dose m1 8:5 @ 2024-03-11T09:15:00+05:30 once dose|m1|8:5" } },
        FireCase { "HabitsWithAnAlertAndATime",
                   kKolkata,
                   "2024-03-11 09:00",
                   [](ReminderNotifications &n) {
                       // Only h1 is armed: its time is trimmed to 07:30, which has passed today,
                       // so it starts tomorrow. h2 has a blank time, h3 is switched off, h4 has a
                       // null switch, and the last row has no id.
                       n.rescheduleAllHabits(
                           { habit("h1", 1, " 07:30 "),
                             habit("h2", 1, "   "),
                             habit("h3", 0, "10:00"),
                             habit("h4", QVariant(), "10:00"),
                             { { QStringLiteral("reminder_enabled"), 1 },
                               { QStringLiteral("reminder_hm"), QStringLiteral("10:00") } } });
                   },
                   { "habit h1 @ 2024-03-12T07:30:00+05:30 daily habit|h1|07:30" } },
        FireCase { "DoseWaitEndAheadOnly",
                   kKolkata,
                   "2024-03-11 09:00",
                   [](ReminderNotifications &n) { n.scheduleDoseWait(localTime("2024-03-11 10:30")); },
                   { "dose wait @ 2024-03-11T10:30:00+05:30 once" } },
        FireCase { "DoseWaitEndPassedCancelsOnly",
                   kKolkata,
                   "2024-03-11 09:00",
                   [](ReminderNotifications &n) {
                       n.scheduleDoseWait(localTime("2024-03-11 10:30"));
                       // An end equal to now counts as passed. The call still removes the 10:30
                       // alert set just before, so nothing is left pending.
                       n.scheduleDoseWait(localTime("2024-03-11 09:00"));
                   },
                   {} },
        FireCase { "TestAlertIn15Seconds",
                   kKolkata,
                   "2024-03-11 09:00",
                   [](ReminderNotifications &n) { EXPECT_TRUE(n.scheduleTestIn()); },
                   { "test @ 2024-03-11T09:00:15+05:30 once" } },

        // Berlin moves from +01:00 to +02:00 at 02:00 on Sunday 31 March 2024,
        // and back at 03:00 on 27 October.
        FireCase { "DoseTomorrowKeepsItsTimeAcrossTheChange",
                   kBerlin,
                   "2024-03-30 20:00",
                   [](ReminderNotifications &n) { n.rescheduleAllDoses({ metformin({ "08:00" }) }); },
                   { "dose m1 08:00 @ 2024-03-31T08:00:00+02:00 daily dose|m1|08:00" } },
        FireCase { "HabitInTheSkippedHourMovesPastIt",
                   kBerlin,
                   "2024-03-30 20:00",
                   [](ReminderNotifications &n) { n.rescheduleAllHabits({ habit("h1", 1, "02:30") }); },
                   { "habit h1 @ 2024-03-31T03:30:00+02:00 daily habit|h1|02:30" } },
        FireCase { "WeeklyKeepsItsTimeAcrossTheChange",
                   kBerlin,
                   "2024-03-30 20:00",
                   [](ReminderNotifications &n) {
                       // Steps by calendar week, from 25 March at +01:00 to 1 April at +02:00.
                       // Adding 7 times 24 hours instead would land on 10:00.
                       n.scheduleReminder(reminder("r1", "2024-03-25 09:00", QStringLiteral("FREQ=WEEKLY")));
                   },
                   { "r1 due @ 2024-04-01T09:00:00+02:00 weekly" } },
        FireCase { "MonthlyKeepsItsTimeAcrossTheChangeBack",
                   kBerlin,
                   "2024-10-28 09:00",
                   [](ReminderNotifications &n) {
                       // 27 October 18:00 is already past on the 28th, so the second month step
                       // counts: 27 November, still 18:00 although the offset is back to +01:00.
                       n.scheduleReminder(reminder("r1", "2024-09-27 18:00", QStringLiteral("FREQ=MONTHLY")));
                   },
                   { "r1 due @ 2024-11-27T18:00:00+01:00 monthly" } },
        // The notice comes 24 hours of elapsed time before, so an hour earlier on the clock.
        FireCase {
            "MidnightOnTheChangeDayWithItsLeadNotice",
            kBerlin,
            "2024-03-29 20:00",
            [](ReminderNotifications &n) { n.scheduleReminder(reminder("r1", "2024-03-31 00:00")); },
            { "r1 lead @ 2024-03-30T08:00:00+01:00 once", "r1 due @ 2024-03-31T09:00:00+02:00 once" } },
        FireCase { "DoseWaitAcrossTheChange",
                   kBerlin,
                   "2024-03-31 01:30",
                   [](ReminderNotifications &n) {
                       // addSecs() counts elapsed time: one hour after 01:30 the clock shows
                       // 03:30, since the hour from 02:00 is skipped. A wait is a duration and
                       // must not be treated as a wall-clock time.
                       n.scheduleDoseWait(localTime("2024-03-31 01:30").addSecs(60 * 60));
                   },
                   { "dose wait @ 2024-03-31T03:30:00+02:00 once" } }),
    [](const ::testing::TestParamInfo<FireCase> &info) { return std::string(info.param.name); });

TEST(ReminderNotifications, DoseAlertsCarryTheMedicineAndTheDoseActions)
{
    const TimeZoneOverride zone("UTC");
    Alerts alerts("2024-03-11 09:00");
    MedicationScheduleInfo plain = metformin({ "20:00" });
    plain.medicationId = QStringLiteral("m2");
    plain.medName = QStringLiteral("Ashwagandha");
    plain.medKind = QStringLiteral("supplement");
    // With no strength, the body is expected to drop that part together with its separator dot.
    plain.medStrength = QString();

    alerts.notifications.rescheduleAllDoses({ metformin({ "8:5" }), plain });
    // The call passes only the medicine id and the time, so the name, kind and strength in the
    // snoozed text stem from the rescheduleAllDoses() call before it.
    alerts.notifications.snoozeDoseInMinutes(QStringLiteral("m1"), QStringLiteral("8:5"));

    const auto snoozed = alerts.scheduler.pendingAlert(ReminderNotifications::doseAlertId("m1", "8:5"));
    const auto daily = alerts.scheduler.pendingAlert(ReminderNotifications::doseAlertId("m2", "20:00"));
    // The lookups may find nothing, and both results are dereferenced below, so the test has to
    // stop here in that case.
    ASSERT_TRUE(snoozed && daily);
    EXPECT_EQ(snoozed->title, "Time for Metformin");
    EXPECT_EQ(snoozed->body, "Allopathic \u00B7 500 mg \u00B7 mark taken in Corvane when done");
    EXPECT_EQ(daily->title, "Time for Ashwagandha");
    EXPECT_EQ(daily->body, "Supplement \u00B7 mark taken in Corvane when done");
    for (const AlertRequest &alert : { *snoozed, *daily }) {
        QStringList actions;
        for (const AlertAction &action : alert.actions)
            actions.append(action.id);
        EXPECT_EQ(actions, QStringList({ "taken", "skip", "snooze15" }));
    }
}

TEST(ReminderNotifications, EveryScheduleReplacesItsIdAndMalformedTimesTouchNothing)
{
    const TimeZoneOverride zone("UTC");
    Alerts alerts("2024-03-11 09:00");
    const QString due = QString::number(ReminderNotifications::reminderAlertId("r1", "due"));
    const QString lead = QString::number(ReminderNotifications::reminderAlertId("r1", "lead"));
    const QString h2 = QString::number(ReminderNotifications::habitAlertId("h2"));
    const QString dose = QString::number(ReminderNotifications::doseAlertId("m1", "8:5"));

    // Due in nine days, so both a due and a lead alert are armed. Both old ids are cancelled
    // before either is scheduled.
    alerts.notifications.scheduleReminder(reminder("r1", "2024-03-20 10:00"));
    // These three times cannot be read, so not even a cancel is expected: an alert armed earlier
    // under the same id would stay. The blank habit time further down differs, as it means no
    // alert and does cancel.
    alerts.notifications.scheduleDailyDose("m1", "8");
    alerts.notifications.scheduleDailyDose("m1", "ab:10");
    alerts.notifications.scheduleDailyHabit("h1", "7");
    alerts.notifications.rescheduleAllHabits({ habit("h2", 1, "  ") });
    alerts.notifications.scheduleDailyDose("m1", "8:5");

    EXPECT_EQ(alerts.scheduler.calls(),
              QStringList({ "cancel " + due, "cancel " + lead, "schedule " + due, "schedule " + lead,
                            "cancel " + h2, "cancel " + dose, "schedule " + dose }));
}

TEST(ReminderNotifications, NothingHappensBeforeInit)
{
    // Built by hand because the constructor of Alerts already calls init().
    FakeClock clock;
    FakeAlertScheduler scheduler;
    ReminderNotifications notifications(scheduler, clock);

    EXPECT_FALSE(notifications.ensurePermission());
    EXPECT_FALSE(notifications.scheduleTestIn());
    notifications.rescheduleAll({ reminder("r1", "2030-01-01 10:00") });
    notifications.rescheduleAllDoses({ metformin({ "8:00" }) });
    notifications.rescheduleAllHabits({ habit("h1", 1, "07:00") });
    notifications.snoozeDoseInMinutes("m1", "8:00");
    notifications.scheduleDoseWait(clock.now().addSecs(600));
    notifications.cancelReminder("r1");
    notifications.cancelDoseWait();

    EXPECT_EQ(notifications.pendingCount(), 0);
    // The call log is empty, so the cancel methods held back too, and not only the scheduling
    // ones.
    EXPECT_TRUE(scheduler.calls().isEmpty());
    EXPECT_FALSE(scheduler.isInitialized());
}

struct RearmCase
{
    const char *name;
    std::function<void(ReminderNotifications &)> rearm;
    // List the ids in the order in which the batch arms them, because the test numbers the failure
    // messages by position.
    QList<int> failing; // the first of them fails first
    QList<int> armed; // the others, all still armed
    QString logged; // the debug line of the first failure
};

void PrintTo(const RearmCase &c, std::ostream *os)
{
    *os << c.name;
}

class Rearming : public ::testing::TestWithParam<RearmCase>
{
};

TEST_P(Rearming, TriesEveryItemAndThrowsTheFirstFailureAfterwards)
{
    const RearmCase &c = GetParam();
    const TimeZoneOverride zone("UTC");
    Alerts alerts("2024-03-11 09:00");
    // Numbers the messages from 1, so the checks below can tell which failure was thrown and which
    // was only logged.
    for (int i = 0; i < c.failing.size(); ++i)
        alerts.scheduler.failSchedulingOf(c.failing.at(i), QStringLiteral("facility refused %1").arg(i + 1));
    const DebugCapture debug;

    try {
        c.rearm(alerts.notifications);
        // ADD_FAILURE does not leave the test, so the checks on the armed alerts still run and
        // tell more about what went wrong.
        ADD_FAILURE() << "no failure was thrown";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), "facility refused 1");
    }

    for (const int id : c.armed)
        EXPECT_TRUE(alerts.scheduler.pendingAlert(id)) << alertName(id).toStdString();
    // Together with the loop above this proves that exactly the listed alerts are pending and that
    // a refused one left nothing behind.
    EXPECT_EQ(alerts.scheduler.pendingCount(), c.armed.size());
    EXPECT_EQ(debug.linesWith({ c.logged, "facility refused 1" }).size(), 1)
        << debug.lines().join('\n').toStdString();
    // The second failure is not thrown, so the debug log is the place where it can be seen.
    EXPECT_EQ(debug.linesWith({ "facility refused 2" }).size(), 1);
}

// In each batch the first and the last item fail and the middle one succeeds. This shows that the
// loop goes on after a failure, and that the later failure does not take the place of the first.
INSTANTIATE_TEST_SUITE_P(
    ReminderNotifications, Rearming,
    ::testing::Values(
        RearmCase { "Reminders",
                    [](ReminderNotifications &n) {
                        // All three are due within 24 hours, so none has a lead notice and each
                        // stands for exactly one alert in the count.
                        n.rescheduleAll({ reminder("r1", "2024-03-11 12:00"),
                                          reminder("r2", "2024-03-11 13:00"),
                                          reminder("r3", "2024-03-11 14:00") });
                    },
                    { ReminderNotifications::reminderAlertId("r1", "due"),
                      ReminderNotifications::reminderAlertId("r3", "due") },
                    { ReminderNotifications::reminderAlertId("r2", "due") },
                    QStringLiteral("Corvane: schedule failed id=%1 when=2024-03-11T12:00:00+00:00: ")
                        .arg(ReminderNotifications::reminderAlertId("r1", "due")) },
        RearmCase { "Doses",
                    [](ReminderNotifications &n) {
                        // The order of the list decides which failure is first, not the fire time:
                        // 20:00 is due today and 8:5 only tomorrow, yet 8:5 is the one whose
                        // failure is thrown.
                        n.rescheduleAllDoses({ metformin({ "8:5", "08:00", "20:00" }) });
                    },
                    { ReminderNotifications::doseAlertId("m1", "8:5"),
                      ReminderNotifications::doseAlertId("m1", "20:00") },
                    { ReminderNotifications::doseAlertId("m1", "08:00") },
                    QStringLiteral("Corvane: schedule failed: ") },
        RearmCase { "Habits",
                    [](ReminderNotifications &n) {
                        n.rescheduleAllHabits(
                            { habit("h1", 1, "07:00"), habit("h2", 1, "08:00"), habit("h3", 1, "09:00") });
                    },
                    { ReminderNotifications::habitAlertId("h1"), ReminderNotifications::habitAlertId("h3") },
                    { ReminderNotifications::habitAlertId("h2") },
                    QStringLiteral("Corvane: schedule failed: ") }),
    [](const ::testing::TestParamInfo<RearmCase> &info) { return std::string(info.param.name); });

TEST(ReminderNotifications, DoseActionsReachTheHandler)
{
    const TimeZoneOverride zone("UTC");
    Alerts alerts("2024-03-11 09:00");
    QStringList calls;
    alerts.notifications.onDoseAction
        = [&calls](const QString &action, const QString &medicationId, const QString &time) {
              calls.append(action + QLatin1Char(' ') + medicationId + QLatin1Char(' ') + time);
              // Throws after the call is recorded, to show that a failing handler ends up in the
              // debug log and that the exception does not come back out of the emit.
              if (action == QLatin1String("skip"))
                  throw StateError(QStringLiteral("Medication not found"));
          };
    const DebugCapture debug;

    // The first three reach the handler, split into action, medicine and time. The last four must
    // be dropped without a log line: an action that is not a dose action, a habit payload, a
    // payload without a time, and an empty one.
    const QList<std::pair<QString, QString>> actions {
        { "taken", "dose|m1|8:5" },
        { "snooze15", "dose|m1|20:00" },
        { "skip", "dose|m2|07:00" },
        { "default", "dose|m1|8:5" },
        { "taken", "habit|h1|07:30" },
        { "taken", "dose|m1" },
        { "taken", "" },
    };
    for (const auto &[action, payload] : actions)
        Q_EMIT alerts.scheduler.actionInvoked(action, payload);

    EXPECT_EQ(calls, QStringList({ "taken m1 8:5", "snooze15 m1 20:00", "skip m2 07:00" }));
    EXPECT_EQ(debug.lines(), QStringList({ "Corvane: dose action failed: Medication not found" }));
}

TEST(ReminderNotifications, AlertIdsAreTheSameOnEveryRun)
{
    // Pinned: an id that changed between runs would leave the old alert uncancelled.
    EXPECT_EQ(ReminderNotifications::reminderAlertId("r1", "due"), 308820530);
    // Differs from the due id, so both alerts of one reminder can be pending at once.
    EXPECT_EQ(ReminderNotifications::reminderAlertId("r1", "lead"), 695257388);
    EXPECT_EQ(ReminderNotifications::doseAlertId("m1", "8:5"), 510404678);
    EXPECT_EQ(ReminderNotifications::habitAlertId("h1"), 1773789994);
    // The id comes from the time as spelled, not from the minute it means. Code that rewrites
    // "8:5" as "08:05" has to cancel under the old spelling first.
    EXPECT_NE(ReminderNotifications::doseAlertId("m1", "8:5"),
              ReminderNotifications::doseAlertId("m1", "08:05"));
}

} // namespace
} // namespace corvane
