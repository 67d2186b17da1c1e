/*
 * Works out when and with what text each alert rings, and passes it to the scheduler as an
 * AlertRequest. init() has to run first, because it picks the zone that every wall-clock time is
 * computed in. Reminders and the test alert go out through _zoned, and doses, habits and the dose
 * wait through _scheduleSlot, which cancels the same id first. Ids are hashes of record texts, so
 * an alert can be replaced or cancelled without storing its id; only dose ids and texts are also
 * kept in memory, to withdraw dropped times and to word a snoozed copy. A button press comes back
 * from the scheduler to _onAlertAction, which unpacks the payload and calls onDoseAction.
 */
#include "notifications/reminder_notifications.h"

#include "dart_date.h"
#include "notifications/first_failure.h"
#include "notifications/local_time_zone.h"
#include "number_text.h"
#include "platform/clock.h"
#include "platform/fake_alert_scheduler.h"
#include "platform/freedesktop_alert_scheduler.h"
#include "text_util.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocale>
#include <QPointer>

#include <exception>
#include <limits>
#include <optional>

namespace corvane {

namespace {

constexpr qint64 kLeadNoticeSeconds = 24 * 60 * 60;
constexpr qint64 kSnoozeSeconds = 15 * 60;
constexpr qint64 kTestAlertDelaySeconds = 15;

// These ids go out with the alert's buttons and come back through actionInvoked; _onAlertAction
// drops any id that is not one of the three.
const QString kTaken = QStringLiteral("taken");
const QString kSkip = QStringLiteral("skip");
const QString kSnooze = QStringLiteral("snooze15");

// FNV-1a over the UTF-8 of the parts, each followed by a unit separator so
// that ("ab", "c") and ("a", "bc") differ. Unlike qHash it is not seeded per
// process: a record's alert keeps its id from run to run, as a facility that
// keeps alerts across runs needs.
int combinedAlertId(std::initializer_list<QString> parts)
{
    quint32 hash = 2166136261u;
    auto mix = [&hash](char byte) {
        // The cast matters where char is signed: a byte above 0x7F would otherwise be
        // sign-extended, flip the upper 24 bits as well and give another id.
        hash ^= quint8(byte);
        hash *= 16777619u;
    };
    for (const QString &part : parts) {
        for (const char byte : part.toUtf8())
            mix(byte);
        mix('\x1f');
    }
    // Clearing the top bit keeps the id non-negative as an int.
    return int(hash & 0x7FFFFFFFu);
}

struct HourMinute
{
    int hour;
    int minute;
};

// The first two pieces of "8:05" around ":", read as integers; none when
// there are fewer than two or either is not a non-negative integer.
std::optional<HourMinute> parseHourMinute(const QString &hm)
{
    // Further pieces are ignored, so "8:05:30" reads as 8 and 5. There is no upper limit of 23 or
    // 59 here; only the range of int is checked.
    const QStringList parts = hm.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return std::nullopt;
    // -1 stands for an unreadable piece, so one test below rejects both bad text and negative
    // numbers.
    const qint64 hour = parseInt(parts.at(0)).value_or(-1);
    const qint64 minute = parseInt(parts.at(1)).value_or(-1);
    constexpr qint64 kLargest = std::numeric_limits<int>::max();
    // The upper bound is checked while the values are still 64 bits wide, so the casts to int
    // cannot change them.
    if (hour < 0 || minute < 0 || hour > kLargest || minute > kLargest)
        return std::nullopt;
    return HourMinute { int(hour), int(minute) };
}

// The whole rule text must match: "FREQ=WEEKLY;INTERVAL=2" gives no repeat, and neither does a
// missing rule.
AlertRepeat repeatForRule(const std::optional<QString> &rrule)
{
    if (rrule == QStringLiteral("FREQ=WEEKLY"))
        return AlertRepeat::weekly;
    if (rrule == QStringLiteral("FREQ=MONTHLY"))
        return AlertRepeat::monthly;
    // Other rules get a one-time alert; the store moves their due time on.
    return AlertRepeat::none;
}

QList<AlertAction> doseActions()
{
    return { { kTaken, QStringLiteral("Taken") },
             { kSkip, QStringLiteral("Skip") },
             { kSnooze, QStringLiteral("Snooze 15 min") } };
}

// _onAlertAction splits this at "|" and accepts exactly three pieces, so neither the id nor the
// time may contain that character. The time goes in as written, because doseAlertId hashes the
// same text to find the alert again.
QString dosePayload(const QString &medicationId, const QString &hm)
{
    return QStringLiteral("dose|") + medicationId + QLatin1Char('|') + hm;
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

void logSlotFailure(const std::exception &error)
{
    qDebug().noquote() << QStringLiteral("Corvane: schedule failed: ") + errorText(error);
}

// One static instance is shared by every object built with the protected constructor; it has to be
// static because _scheduler keeps only a reference.
AlertScheduler &inertScheduler()
{
    static FakeAlertScheduler scheduler;
    return scheduler;
}

const Clock &systemClock()
{
    static const SystemClock clock;
    return clock;
}

} // namespace

ReminderNotifications::ReminderNotifications()
    : ReminderNotifications(inertScheduler(), systemClock())
{ }

// Scheduler and clock are held by reference and not owned, so both must outlive this object.
// Naming this object as the receiver ends the connection when it is destroyed.
ReminderNotifications::ReminderNotifications(AlertScheduler &scheduler, const Clock &clock, QObject *parent)
    : QObject(parent)
    , _scheduler(scheduler)
    , _clock(clock)
{
    connect(&_scheduler, &AlertScheduler::actionInvoked, this, &ReminderNotifications::_onAlertAction);
}

ReminderNotifications &ReminderNotifications::instance()
{
    // The application object deletes the instance as its child. QPointer then turns null by
    // itself, so a later call under a new application object builds a fresh pair instead of
    // returning a dangling one.
    static QPointer<ReminderNotifications> notifications;
    if (!notifications) {
        Q_ASSERT(QCoreApplication::instance());
        auto *scheduler = new FreedesktopAlertScheduler(systemClock(), QCoreApplication::instance());
        notifications = new ReminderNotifications(*scheduler, systemClock(), QCoreApplication::instance());
    }
    return *notifications;
}

int ReminderNotifications::reminderAlertId(const QString &reminderId, const QString &which)
{
    return combinedAlertId({ reminderId, which });
}

int ReminderNotifications::doseAlertId(const QString &medicationId, const QString &hm)
{
    // The leading "dose" and "habit" parts keep the two kinds apart when a medicine and a habit
    // have the same id text.
    return combinedAlertId({ QStringLiteral("dose"), medicationId, hm });
}

int ReminderNotifications::habitAlertId(const QString &habitId)
{
    return combinedAlertId({ QStringLiteral("habit"), habitId });
}

void ReminderNotifications::init()
{
    if (_initialized)
        return;
    const QByteArray zoneName = QTimeZone::systemTimeZoneId();
    if (zoneName.isEmpty())
        qDebug().noquote() << "Corvane: timezone lookup failed: the system names no local zone";
    // Whole minutes, truncated toward zero.
    const int offsetMinutes = _clock.now().offsetFromUtc() / 60;
    // An empty name is passed as none, which leaves the choice to the offset; 19800 seconds east
    // of UTC, for example, arrive as 330 minutes.
    _zone = resolveLocalTimeZone(zoneName.isEmpty() ? std::nullopt : std::optional(zoneName), offsetMinutes);
    _scheduler.initialize();
    // Set last, so when initialize() throws, the object stays inactive and a later init() tries
    // again.
    _initialized = true;
}

bool ReminderNotifications::ensurePermission()
{
    return _initialized;
}

void ReminderNotifications::scheduleReminder(const ReminderRecord &reminder)
{
    if (!_initialized)
        return;
    // Both alerts go first, whatever follows. Otherwise a reminder moved into the past would keep
    // its old alert, and one that now repeats would keep its old "lead" notice.
    cancelReminder(reminder.id);
    const QDateTime fire = _fireAt(reminder.dueAt);
    const QDateTime now = _now();
    const AlertRepeat repeat = repeatForRule(reminder.rrule);
    // A repeating reminder whose time has passed moves to its next occurrence.
    const QDateTime at = nextAlertTime(fire, repeat, now);
    // Reached by a one-time reminder whose time is not after now; its old alerts are already
    // cancelled, so it ends up with none.
    if (!at.isValid())
        return;
    const QString title = trim(reminder.title).isEmpty() ? QStringLiteral("Reminder") : reminder.title;
    const QString notes = reminder.notes ? trim(*reminder.notes) : QString();
    _zoned(reminderAlertId(reminder.id, QStringLiteral("due")), at, repeat,
           { title, notes.isEmpty() ? QStringLiteral("Due now") : notes });
    if (repeat != AlertRepeat::none)
        return;
    // Only one-time reminders get here, so fire is also the time of the main alert. Due on 10
    // March at 08:00, the notice falls on 9 March at 08:00; if that moment has passed, only the
    // main alert remains.
    const QDateTime lead = fire.addSecs(-kLeadNoticeSeconds);
    if (lead > now) {
        const QString time
            = englishUs().toString(fire.time(), u"h:mm AP");
        _zoned(reminderAlertId(reminder.id, QStringLiteral("lead")), lead, AlertRepeat::none,
               { title, QStringLiteral("Due tomorrow at ") + time });
    }
}

// Touches only the reminders in the list. An alert of a reminder that is not in it stays until
// cancelReminder is called for its id.
void ReminderNotifications::rescheduleAll(const QList<ReminderRecord> &reminders)
{
    if (!_initialized)
        return;
    FirstFailure failure;
    for (const ReminderRecord &reminder : reminders)
        failure.attempt([&] { scheduleReminder(reminder); });
    failure.rethrow();
}

void ReminderNotifications::cancelReminder(const QString &reminderId)
{
    if (!_initialized)
        return;
    _scheduler.cancel(reminderAlertId(reminderId, QStringLiteral("due")));
    _scheduler.cancel(reminderAlertId(reminderId, QStringLiteral("lead")));
}

// Arms the given times but withdraws none; dropping times that a schedule no longer has is the
// work of replaceMedicationDoses.
void ReminderNotifications::rescheduleAllDoses(const QList<MedicationScheduleInfo> &schedules)
{
    if (!_initialized)
        return;
    FirstFailure failure;
    for (const MedicationScheduleInfo &schedule : schedules)
        failure.attempt([&] { _scheduleDoses(schedule); });
    failure.rethrow();
}

void ReminderNotifications::replaceMedicationDoses(const QString &medicationId,
                                                   const QList<MedicationScheduleInfo> &schedules)
{
    if (!_initialized)
        return;
    // Ids are computed from the exact time text, so "8:00" and "08:00" are two alerts. A schedule
    // rewritten from one to the other cancels the first and arms the second.
    QSet<int> kept;
    for (const MedicationScheduleInfo &schedule : schedules) {
        if (schedule.medicationId != medicationId)
            continue;
        for (const QString &time : schedule.times) {
            if (parseHourMinute(time))
                kept.insert(doseAlertId(medicationId, time));
        }
    }
    FirstFailure failure;
    // take() empties the medicine's record, and scheduleDailyDose fills it again below. With 08:00
    // and 20:00 armed and a new list of 08:00 and 21:00, 20:00 is cancelled here, 08:00 is
    // replaced and 21:00 is added.
    const QSet<int> armed = _doseIdsByMedication.take(medicationId);
    for (const int id : armed) {
        if (kept.contains(id))
            continue;
        _doseTexts.remove(id);
        failure.attempt([&] { _scheduler.cancel(id); });
    }
    for (const MedicationScheduleInfo &schedule : schedules) {
        if (schedule.medicationId == medicationId)
            failure.attempt([&] { _scheduleDoses(schedule); });
    }
    failure.rethrow();
}

void ReminderNotifications::replaceAllDoses(const QList<MedicationScheduleInfo> &schedules)
{
    if (!_initialized)
        return;
    // The names are collected in a set of their own because replaceMedicationDoses changes
    // _doseIdsByMedication, which must not happen while that hash is being iterated.
    QSet<QString> medicines;
    for (const MedicationScheduleInfo &schedule : schedules)
        medicines.insert(schedule.medicationId);
    // Medicines armed earlier in this run but missing from the schedules join the set too; the
    // call below finds no schedule for them and so cancels all their doses.
    for (auto it = _doseIdsByMedication.cbegin(); it != _doseIdsByMedication.cend(); ++it)
        medicines.insert(it.key());
    FirstFailure failure;
    for (const QString &medicationId : std::as_const(medicines))
        failure.attempt([&] { replaceMedicationDoses(medicationId, schedules); });
    failure.rethrow();
}

void ReminderNotifications::_scheduleDoses(const MedicationScheduleInfo &schedule)
{
    const QString title = QStringLiteral("Time for ") + schedule.medName;
    QString body = medicationKindLabel(schedule.medKind);
    // A missing or empty strength is left out together with its separator, so no two dots stand
    // side by side.
    if (schedule.medStrength && !schedule.medStrength->isEmpty())
        body += QStringLiteral(" \u00B7 ") + *schedule.medStrength;
    body += QStringLiteral(" \u00B7 mark taken in Corvane when done");
    FirstFailure failure;
    for (const QString &time : schedule.times)
        failure.attempt([&] { scheduleDailyDose(schedule.medicationId, time, title, body); });
    failure.rethrow();
}

void ReminderNotifications::scheduleDailyDose(const QString &medicationId, const QString &hm,
                                              const QString &title, const QString &body)
{
    if (!_initialized)
        return;
    const std::optional<HourMinute> time = parseHourMinute(hm);
    if (!time)
        return;
    const int id = doseAlertId(medicationId, hm);
    // Recorded before the scheduler is called, so that even when scheduling throws,
    // replaceMedicationDoses knows the id and can withdraw it later.
    _doseIdsByMedication[medicationId].insert(id);
    const AlertText fallback = _fallbackDoseText();
    const AlertText text { title.isEmpty() ? fallback.title : title, body.isEmpty() ? fallback.body : body };
    // Stored for snoozeDoseInMinutes, which is given only the medicine id and the time.
    _doseTexts.insert(id, text);
    _scheduleSlot({ .id = id,
                    .when = _nextDaily(time->hour, time->minute),
                    .repeat = AlertRepeat::daily,
                    .title = text.title,
                    .body = text.body,
                    .payload = dosePayload(medicationId, hm),
                    .actions = doseActions() });
}

void ReminderNotifications::snoozeDoseInMinutes(const QString &medicationId, const QString &hm)
{
    if (!_initialized)
        return;
    // The snoozed copy has the daily alert's id and takes its place, so the daily series comes
    // back only when the dose is armed again, for instance by scheduleDailyDose.
    const int id = doseAlertId(medicationId, hm);
    // Texts are held in memory only, so a dose not armed in this run gets the general wording.
    const AlertText text = _doseTexts.value(id, _fallbackDoseText());
    _scheduleSlot({ .id = id,
                    .when = _now().addSecs(kSnoozeSeconds),
                    .repeat = AlertRepeat::none,
                    .title = text.title,
                    .body = text.body,
                    .payload = dosePayload(medicationId, hm),
                    .actions = doseActions() });
}

void ReminderNotifications::rescheduleAllHabits(const QList<DbRow> &habits)
{
    if (!_initialized)
        return;
    FirstFailure failure;
    for (const DbRow &habit : habits) {
        const QVariant id = habit.value(QStringLiteral("id"));
        // Without an id there is no alert to arm or cancel, so the row is skipped.
        if (DbRow::kindOf(id) == DbRow::Kind::Null)
            continue;
        const QVariant enabled = habit.value(QStringLiteral("reminder_enabled"));
        const DbRow::Kind enabledKind = DbRow::kindOf(enabled);
        // A stored value may be an integer or a real: 1 and 1.0 both switch the alert on, while
        // the text "1", null or any other number leaves it off and leads to the cancel below.
        const bool alertOn = (enabledKind == DbRow::Kind::Integer || enabledKind == DbRow::Kind::Real)
            && enabled.toDouble() == 1.0;
        const QVariant storedTime = habit.value(QStringLiteral("reminder_hm"));
        const QString hm
            = DbRow::kindOf(storedTime) == DbRow::Kind::Text ? trim(storedTime.toString()) : QString();
        if (alertOn && !hm.isEmpty()) {
            failure.attempt([&] {
                scheduleDailyHabit(id.toString(), hm, habit.value(QStringLiteral("title")).toString());
            });
        } else {
            failure.attempt([&] { cancelDailyHabit(id.toString()); });
        }
    }
    failure.rethrow();
}

void ReminderNotifications::scheduleDailyHabit(const QString &habitId, const QString &hm,
                                               const QString &title)
{
    if (!_initialized)
        return;
    const std::optional<HourMinute> time = parseHourMinute(hm);
    // Returns before the scheduler is touched, so an alert armed earlier for this habit stays as
    // it was.
    if (!time)
        return;
    // A habit alert has no buttons, and its payload starts with "habit", which _onAlertAction does
    // not pass on.
    _scheduleSlot({ .id = habitAlertId(habitId),
                    .when = _nextDaily(time->hour, time->minute),
                    .repeat = AlertRepeat::daily,
                    .title = trim(title).isEmpty() ? QStringLiteral("Habit") : title,
                    .body = QStringLiteral("Time for this habit \u00B7 log it in Corvane"),
                    .payload = QStringLiteral("habit|") + habitId + QLatin1Char('|') + hm });
}

void ReminderNotifications::cancelDailyHabit(const QString &habitId)
{
    if (_initialized)
        _scheduler.cancel(habitAlertId(habitId));
}

void ReminderNotifications::scheduleDoseWait(const QDateTime &end)
{
    if (!_initialized)
        return;
    // Cancelled before the end is checked, so an end already past also removes the alert of an
    // earlier countdown.
    cancelDoseWait();
    const QDateTime at = end.toTimeZone(_zone);
    if (!(at > _now()))
        return;
    _scheduleSlot(_doseWaitAlert(at));
}

void ReminderNotifications::showDoseWaitEnded()
{
    if (!_initialized)
        return;
    _scheduleSlot(_doseWaitAlert(_now()));
}

// The fixed id means at most one dose-wait alert is pending: a new countdown replaces the last.
// Repeat keeps its default of none.
AlertRequest ReminderNotifications::_doseWaitAlert(const QDateTime &when)
{
    return { .id = kDoseWaitAlertId,
             .when = when,
             .title = QStringLiteral("Dose wait is over"),
             .body = QStringLiteral("The countdown you set after your dose has ended.") };
}

void ReminderNotifications::cancelDoseWait()
{
    if (_initialized)
        _scheduler.cancel(kDoseWaitAlertId);
}

bool ReminderNotifications::scheduleTestIn()
{
    if (!_initialized)
        return false;
    // ensurePermission is virtual, so an override that refuses the first time is asked once more
    // before giving up.
    if (!ensurePermission() && !ensurePermission())
        return false;
    _scheduler.cancel(kTestAlertId);
    _zoned(kTestAlertId, _now().addSecs(kTestAlertDelaySeconds), AlertRepeat::none,
           { QStringLiteral("Corvane test alert"), QStringLiteral("Alerts from Corvane look like this.") });
    return true;
}

int ReminderNotifications::pendingCount()
{
    return _initialized ? _scheduler.pendingCount() : 0;
}

ReminderNotifications::AlertText ReminderNotifications::_fallbackDoseText()
{
    return { QStringLiteral("Time for your medicine"), QStringLiteral("Mark taken in Corvane when done") };
}

QDateTime ReminderNotifications::_now() const
{
    return _clock.now().toTimeZone(_zone);
}

QDateTime ReminderNotifications::_fireAt(const QDateTime &due) const
{
    const QDateTime local = due.toTimeZone(_zone);
    const QDate day = local.date();
    int hour = local.time().hour();
    const int minute = local.time().minute();
    // A reminder for a day carries midnight; it should not ring at night.
    if (hour == 0 && minute == 0)
        hour = 9;
    // Rebuilt from hour and minute alone, so seconds are dropped: 14:30:45 rings at 14:30:00, and
    // 00:00:20 counts as midnight and moves to 09:00.
    return lenientDateTimeIn(_zone, day.year(), day.month(), day.day(), hour, minute);
}

QDateTime ReminderNotifications::_nextDaily(int hour, int minute) const
{
    const QDateTime now = _now();
    const QDate today = now.date();
    const QDateTime first = lenientDateTimeIn(_zone, today.year(), today.month(), today.day(), hour, minute);
    // Strictly later: asked at exactly 08:00:00 for 8:00, the answer is tomorrow, so an alert that
    // is just ringing is not armed again for the same moment.
    if (first > now)
        return first;
    // The next calendar day, so the wall-clock time holds across a clock change.
    return lenientDateTimeIn(_zone, today.year(), today.month(), today.day() + 1, hour, minute);
}

// Does not cancel first; scheduleReminder and scheduleTestIn do that themselves before they call
// it.
void ReminderNotifications::_zoned(int id, const QDateTime &when, AlertRepeat repeat, const AlertText &text)
{
    try {
        _scheduler.schedule(
            { .id = id, .when = when, .repeat = repeat, .title = text.title, .body = text.body });
    } catch (const std::exception &error) {
        // The last two texts are filled in by a single arg() call, so a "%1" inside an error
        // message is printed as it is and not taken for a placeholder.
        qDebug().noquote() << QStringLiteral("Corvane: schedule failed id=%1 when=%2: %3")
                                  .arg(id)
                                  .arg(when.toString(Qt::ISODate), errorText(error));
        throw;
    }
}

void ReminderNotifications::_scheduleSlot(const AlertRequest &alert)
{
    try {
        // When the cancel throws, the new alert is not scheduled either, and the caller gets that
        // failure.
        _scheduler.cancel(alert.id);
        _scheduler.schedule(alert);
    } catch (const std::exception &error) {
        logSlotFailure(error);
        // A bare throw passes on the original exception with its own type, which throwing the
        // caught reference would cut down to std::exception.
        throw;
    }
}

void ReminderNotifications::_onAlertAction(const QString &actionId, const QString &payload)
{
    if (actionId != kTaken && actionId != kSkip && actionId != kSnooze)
        return;
    const QStringList parts = payload.split(QLatin1Char('|'));
    // "dose|m1|8:05" gives three pieces and is passed on as m1 and 8:05; other shapes are dropped.
    // An unset onDoseAction is ruled out here too, since calling an empty std::function throws.
    if (parts.size() != 3 || parts.at(0) != QLatin1String("dose") || !onDoseAction)
        return;
    // Called from the event loop: nothing may escape from here.
    try {
        onDoseAction(actionId, parts.at(1), parts.at(2));
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: dose action failed: ") + errorText(error);
    } catch (...) {
        qDebug().noquote() << "Corvane: dose action failed";
    }
}

} // namespace corvane
