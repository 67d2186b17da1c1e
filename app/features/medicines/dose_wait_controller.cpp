/*
 * Runs a countdown and a stopwatch side by side and keeps them across restarts. Both are stored as
 * points in time, so remaining and elapsed values are computed from the clock at each read and do
 * not depend on how often the timer fires. Starting, stopping and resetting change the state
 * first, then adjust the ticker, emit changed, and only then save and deal with the alert, so the
 * display does not wait for storage or notifications. load() restores the saved state, and
 * rearmAlert() relies on what it found.
 */
#include "features/medicines/dose_wait_controller.h"

#include "notifications/reminder_notifications.h"
#include "platform/clock.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace corvane {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Marks that the two-clock layout has been written. load() reads the other keys directly when it
// is true and converts the single clock otherwise.
const QString kDualKeys = QStringLiteral("dose_wait_dual_v1");
const QString kHeaderMode = QStringLiteral("dose_wait_header_mode");
const QString kCdRunning = QStringLiteral("dose_wait_cd_running");
const QString kCdLabel = QStringLiteral("dose_wait_cd_label");
const QString kCdStartedAt = QStringLiteral("dose_wait_cd_started_at_ms");
const QString kCdEndsAt = QStringLiteral("dose_wait_cd_ends_at_ms");
const QString kSwRunning = QStringLiteral("dose_wait_sw_running");
const QString kSwLabel = QStringLiteral("dose_wait_sw_label");
const QString kSwStartedAt = QStringLiteral("dose_wait_sw_started_at_ms");
const QString kSwFrozen = QStringLiteral("dose_wait_sw_frozen_ms");
// The single clock of earlier versions: its running flag is written false
// once converted; the other four are only read.
const QString kLegacyRunning = QStringLiteral("dose_wait_running");
const QString kLegacyMode = QStringLiteral("dose_wait_mode");
const QString kLegacyLabel = QStringLiteral("dose_wait_label");
const QString kLegacyStartedAt = QStringLiteral("dose_wait_started_at_ms");
const QString kLegacyEndsAt = QStringLiteral("dose_wait_ends_at_ms");

const QString kCountdown = QStringLiteral("countdown");
const QString kStopwatch = QStringLiteral("stopwatch");

// 99 hours, or 356400 seconds, is the most either format function shows.
constexpr qint64 kMaxSeconds = 99 * 3600;

QString modeText(DoseWaitMode mode)
{
    return mode == DoseWaitMode::stopwatch ? kStopwatch : kCountdown;
}

// Instants are kept as milliseconds since the epoch, so a changed time zone alters the local
// reading but not the moment. A missing key gives no instant.
std::optional<QDateTime> readInstant(const Preferences &preferences, const QString &key)
{
    const std::optional<qint64> ms = preferences.getInt(key);
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
}

// An absent value removes its key; otherwise the next load would pick up what an earlier clock had
// left there.
void writeText(Preferences &preferences, const QString &key, const std::optional<QString> &value)
{
    if (value)
        preferences.setString(key, *value);
    else
        preferences.remove(key);
}

void writeInstant(Preferences &preferences, const QString &key, const std::optional<QDateTime> &value)
{
    if (value)
        preferences.setInt(key, value->toMSecsSinceEpoch());
    else
        preferences.remove(key);
}

// Negative when the second instant lies before the first, so callers that need a lower bound must
// clamp.
milliseconds between(const QDateTime &from, const QDateTime &to)
{
    return milliseconds(from.msecsTo(to));
}

QString twoDigits(qint64 value)
{
    // Two is a minimum width: 7 becomes "07", while 180 stays "180".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Call this only inside a catch block. The bare throw raises the exception being handled again to
// find its type; with none in flight it would end the program.
void logFailure(const char *what)
{
    try {
        throw;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: dose wait: could not %1: %2")
                                  .arg(QLatin1String(what), QString::fromUtf8(error.what()));
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Corvane: dose wait: could not %1").arg(QLatin1String(what));
    }
}

} // namespace

void DoseWaitClock::reset()
{
    running = false;
    startedAt.reset();
    endsAt.reset();
    label.reset();
    frozen.reset();
    laps.clear();
    lastLapTotal = milliseconds::zero();
}

// The clock, preferences and notifications belong to the caller and must outlive the controller.
DoseWaitController::DoseWaitController(Preferences &preferences, const Clock &clock,
                                       ReminderNotifications &notifications, QObject *parent)
    : QObject(parent)
    , _preferences(&preferences)
    , _clock(clock)
    , _notifications(&notifications)
{ }

// _clock is initialised from *_ownClock, so _ownClock has to be initialised first. The declaration
// order in the class decides that, not the order of this list.
DoseWaitController::DoseWaitController(QObject *parent)
    : QObject(parent)
    , _ownClock(std::make_unique<SystemClock>())
    , _clock(*_ownClock)
{ }

DoseWaitController::~DoseWaitController() = default;

DoseWaitController &DoseWaitController::instance()
{
    // The controller is a child of the application object and dies with it. QPointer then turns
    // null, so a later call creates a new controller instead of returning a dangling reference.
    static QPointer<DoseWaitController> controller;
    if (!controller)
        controller = new DoseWaitController(QCoreApplication::instance());
    return *controller;
}

Preferences &DoseWaitController::_prefs()
{
    // Preferences are opened on first use unless the constructor was given some.
    if (!_preferences) {
        _ownPreferences = std::make_unique<Preferences>();
        _preferences = _ownPreferences.get();
    }
    return *_preferences;
}

ReminderNotifications &DoseWaitController::_alerts()
{
    return _notifications ? *_notifications : ReminderNotifications::instance();
}

QDateTime DoseWaitController::_now() const
{
    return _clock.now();
}

// Both clocks are cleared first, so fields without a stored value stay empty. The conversion runs
// only until the marker is saved.
void DoseWaitController::load()
{
    Preferences &preferences = _prefs();
    _countdown.reset();
    _stopwatch.reset();
    _headerMode = DoseWaitMode::countdown;
    if (preferences.getBool(kDualKeys) == true) {
        _loadDual();
    } else {
        _migrateLegacy();
        preferences.setBool(kDualKeys, true);
        _persist();
    }
    _ensureHeader();
    _endedWhileClosed = false;
    // Catches a countdown whose end has passed, and one saved without an end. If it was to end at
    // 10:00 and loading happens at 10:05, it is cleared and remembered for rearmAlert(). The flag
    // must be set before _clearCountdown, which wipes endsAt; without an end there is nothing to
    // announce.
    if (_countdown.running && !(_countdown.endsAt && *_countdown.endsAt > _now())) {
        _endedWhileClosed = _countdown.endsAt.has_value();
        _clearCountdown(false);
    }
    _syncTick();
    _safeNotify();
}

void DoseWaitController::_loadDual()
{
    const Preferences &preferences = _prefs();
    // Any stored text other than the stopwatch's, or none at all, selects the countdown.
    _headerMode = preferences.getString(kHeaderMode) == kStopwatch ? DoseWaitMode::stopwatch
                                                                   : DoseWaitMode::countdown;
    _countdown.running = preferences.getBool(kCdRunning).value_or(false);
    _countdown.label = preferences.getString(kCdLabel);
    _countdown.startedAt = readInstant(preferences, kCdStartedAt);
    _countdown.endsAt = readInstant(preferences, kCdEndsAt);
    _stopwatch.running = preferences.getBool(kSwRunning).value_or(false);
    _stopwatch.label = preferences.getString(kSwLabel);
    _stopwatch.startedAt = readInstant(preferences, kSwStartedAt);
    if (const std::optional<qint64> frozen = preferences.getInt(kSwFrozen))
        _stopwatch.frozen = milliseconds(*frozen);
    // Only damaged values give a running stopwatch without a start: it could
    // be neither stopped nor lapped, so it reads as stopped.
    if (_stopwatch.running && !_stopwatch.startedAt)
        _stopwatch.running = false;
}

// Carries over only a clock that is still meaningful: a running stopwatch with a start, or a
// countdown whose end lies ahead. Each early return leaves both clocks reset, and load() saves
// that result as well.
void DoseWaitController::_migrateLegacy()
{
    const Preferences &preferences = _prefs();
    if (!preferences.getBool(kLegacyRunning).value_or(false))
        return;
    const QString mode = preferences.getString(kLegacyMode).value_or(kCountdown);
    const std::optional<QString> label = preferences.getString(kLegacyLabel);
    const std::optional<QDateTime> startedAt = readInstant(preferences, kLegacyStartedAt);
    if (mode == kStopwatch) {
        if (!startedAt)
            return;
        _stopwatch.running = true;
        _stopwatch.startedAt = startedAt;
        _stopwatch.label = label;
        _headerMode = DoseWaitMode::stopwatch;
        return;
    }
    const std::optional<QDateTime> endsAt = readInstant(preferences, kLegacyEndsAt);
    if (!endsAt || !(*endsAt > _now()))
        return;
    _countdown.running = true;
    _countdown.startedAt = startedAt;
    _countdown.endsAt = endsAt;
    _countdown.label = label;
    _headerMode = DoseWaitMode::countdown;
}

// Writes the whole state of both clocks except the laps and lastLapTotal. A stopwatch restored
// after a restart therefore keeps its elapsed time but begins again at lap 1, whose split counts
// from the original start.
void DoseWaitController::_persist()
{
    Preferences &preferences = _prefs();
    preferences.setBool(kDualKeys, true);
    preferences.setString(kHeaderMode, modeText(_headerMode));
    preferences.setBool(kCdRunning, _countdown.running);
    writeText(preferences, kCdLabel, _countdown.label);
    writeInstant(preferences, kCdStartedAt, _countdown.startedAt);
    writeInstant(preferences, kCdEndsAt, _countdown.endsAt);
    preferences.setBool(kSwRunning, _stopwatch.running);
    writeText(preferences, kSwLabel, _stopwatch.label);
    writeInstant(preferences, kSwStartedAt, _stopwatch.startedAt);
    if (_stopwatch.frozen)
        preferences.setInt(kSwFrozen, _stopwatch.frozen->count());
    else
        preferences.remove(kSwFrozen);
    preferences.setBool(kLegacyRunning, false);
}

// Used after a clock has already changed: a failed save is logged and the change stays in effect
// in memory.
void DoseWaitController::_persistQuietly()
{
    try {
        _persist();
    } catch (...) {
        logFailure("save the clocks");
    }
}

void DoseWaitController::_persistHeader()
{
    try {
        _prefs().setString(kHeaderMode, modeText(_headerMode));
    } catch (...) {
        logFailure("save the header clock");
    }
}

// The clock is read once, so end minus start is exactly the duration: 30 minutes from 10:00 ends
// at 10:30. Calling this during a countdown replaces its start and end.
void DoseWaitController::startCountdown(DoseWaitDuration duration)
{
    const QDateTime now = _now();
    _countdown.startedAt = now;
    _countdown.endsAt = now.addMSecs(duration.count());
    _countdown.label.reset();
    _countdown.running = true;
    _headerMode = DoseWaitMode::countdown;
    _syncTick();
    _safeNotify();
    _armCountdownAlert();
}

// Saving comes first, and a failure stops here, so no alert is scheduled for a countdown that a
// restart could not restore.
void DoseWaitController::_armCountdownAlert()
{
    try {
        _persist();
    } catch (...) {
        logFailure("save the countdown");
        return;
    }
    // A listener may have stopped the countdown meanwhile; that one is not armed.
    const auto armable = [this] { return _countdown.running && _countdown.endsAt; };
    if (!armable())
        return;
    try {
        ReminderNotifications &alerts = _alerts();
        alerts.ensurePermission();
        // Tested again because the countdown may have been cleared while permission was being
        // obtained; endsAt would then be empty.
        if (armable())
            alerts.scheduleDoseWait(*_countdown.endsAt);
    } catch (...) {
        logFailure("arm the countdown alert");
    }
}

// Meant to follow load(): it schedules the alert again for a countdown still running, or announces
// one that ended before loading. The flag is dropped before the announcement, so one load leads to
// at most one. Exceptions are passed on to the caller here.
void DoseWaitController::rearmAlert()
{
    ReminderNotifications &alerts = _alerts();
    if (_countdown.running && _countdown.endsAt) {
        alerts.scheduleDoseWait(*_countdown.endsAt);
    } else if (_endedWhileClosed) {
        _endedWhileClosed = false;
        alerts.showDoseWaitEnded();
    }
}

void DoseWaitController::stopCountdown()
{
    _clearCountdown(true);
}

// cancelAlert is true when the user stops early. It is false when the time is up, because
// cancelling could then remove the very alert that is due.
void DoseWaitController::_clearCountdown(bool cancelAlert)
{
    _countdown.reset();
    _ensureHeader();
    _syncTick();
    _safeNotify();
    _persistQuietly();
    if (!cancelAlert)
        return;
    try {
        _alerts().cancelDoseWait();
    } catch (...) {
        logFailure("cancel the countdown alert");
    }
}

// Starts from zero rather than resuming: the old frozen time and laps are discarded, and
// lastLapTotal returns to zero so that the first split is measured from the new start.
void DoseWaitController::startStopwatch()
{
    _stopwatch.startedAt = _now();
    _stopwatch.endsAt.reset();
    _stopwatch.label.reset();
    _stopwatch.running = true;
    _stopwatch.laps.clear();
    _stopwatch.lastLapTotal = milliseconds::zero();
    _stopwatch.frozen.reset();
    _headerMode = DoseWaitMode::stopwatch;
    _syncTick();
    _safeNotify();
    _persistQuietly();
}

void DoseWaitController::stopStopwatch()
{
    // A second stop is ignored, which keeps it from replacing the frozen time with a longer one.
    if (!_stopwatch.running || !_stopwatch.startedAt)
        return;
    _stopwatch.frozen = between(*_stopwatch.startedAt, _now());
    _stopwatch.running = false;
    _ensureHeader();
    _syncTick();
    _safeNotify();
    _persistQuietly();
}

// Works in either state; afterwards stopwatchElapsed() has no value, not even zero.
void DoseWaitController::resetStopwatch()
{
    _stopwatch.reset();
    _ensureHeader();
    _syncTick();
    _safeNotify();
    _persistQuietly();
}

void DoseWaitController::lap()
{
    if (!_stopwatch.running || !_stopwatch.startedAt)
        return;
    // Laps taken at 12 s and 30 s get splits of 12 s and 18 s, since lastLapTotal holds the
    // previous total. The number comes from the list size before the new lap goes to the front.
    // Nothing is saved, because laps are not part of the stored state.
    const milliseconds total = between(*_stopwatch.startedAt, _now());
    const milliseconds split = total - _stopwatch.lastLapTotal;
    _stopwatch.lastLapTotal = total;
    _stopwatch.laps.prepend(DoseWaitLap { int(_stopwatch.laps.size()) + 1, split, total });
    _safeNotify();
}

void DoseWaitController::showHeader(DoseWaitMode mode)
{
    const DoseWaitClock &clock = mode == DoseWaitMode::countdown ? _countdown : _stopwatch;
    // Only a running clock can be brought to the header. Asking for the one already there neither
    // saves nor signals.
    if (!clock.running || mode == _headerMode)
        return;
    _headerMode = mode;
    _persistHeader();
    _safeNotify();
}

void DoseWaitController::showOtherClock()
{
    if (!_countdown.running || !_stopwatch.running)
        return;
    showHeader(_headerMode == DoseWaitMode::countdown ? DoseWaitMode::stopwatch : DoseWaitMode::countdown);
}

// Moves the header off a stopped clock only if the other one is running; with both stopped it
// stays where it was.
void DoseWaitController::_ensureHeader()
{
    if (_headerMode == DoseWaitMode::countdown && !_countdown.running && _stopwatch.running)
        _headerMode = DoseWaitMode::stopwatch;
    else if (_headerMode == DoseWaitMode::stopwatch && !_stopwatch.running && _countdown.running)
        _headerMode = DoseWaitMode::countdown;
}

std::optional<DoseWaitDuration> DoseWaitController::countdownRemaining() const
{
    if (!_countdown.running || !_countdown.endsAt)
        return std::nullopt;
    // The end can pass shortly before tick() clears the countdown; the result is then zero instead
    // of negative. No value means that no countdown is running.
    return std::max(between(_now(), *_countdown.endsAt), milliseconds::zero());
}

std::optional<DoseWaitDuration> DoseWaitController::stopwatchElapsed() const
{
    // While running, the time is computed afresh from the start; afterwards the frozen value is
    // returned, or nothing if there is none.
    if (_stopwatch.running && _stopwatch.startedAt)
        return between(*_stopwatch.startedAt, _now());
    return _stopwatch.frozen;
}

QString DoseWaitController::formatDuration(DoseWaitDuration duration)
{
    // Fractions of a second are cut off, so 59999 ms reads "00:59". 3725 s gives 1 hour, 125 / 60
    // = 2 minutes and 5 seconds, "01:02:05"; below one hour the hour field is left out.
    const qint64 total = std::clamp<qint64>(duration_cast<seconds>(duration).count(), 0, kMaxSeconds);
    const qint64 hours = total / 3600;
    const QString minutesSeconds = twoDigits(total % 3600 / 60) + QLatin1Char(':') + twoDigits(total % 60);
    if (hours == 0)
        return minutesSeconds;
    return twoDigits(hours) + QLatin1Char(':') + minutesSeconds;
}

QString DoseWaitController::formatStopwatch(DoseWaitDuration duration)
{
    // 83456 ms becomes "01:23.45": 1 minute, 23 seconds and 456 / 10 = 45 hundredths, cut and not
    // rounded. There is no hour field, so three hours read "180:00.00".
    const qint64 ms = std::clamp<qint64>(duration.count(), 0, kMaxSeconds * 1000);
    return twoDigits(ms / 60000) + QLatin1Char(':') + twoDigits(ms % 60000 / 1000) + QLatin1Char('.')
        + twoDigits(ms % 1000 / 10);
}

bool DoseWaitController::isTicking() const
{
    return _ticker && _ticker->isActive();
}

// Has to be called after each change of a running flag. The timer is created once, on first need,
// and an active one is left alone, so starting the second clock does not disturb its rhythm.
void DoseWaitController::_syncTick()
{
    if (isRunning()) {
        if (!_ticker) {
            _ticker = new QTimer(this);
            _ticker->setTimerType(Qt::PreciseTimer);
            _ticker->setInterval(frameMs);
            connect(_ticker, &QTimer::timeout, this, &DoseWaitController::tick);
        }
        if (!_ticker->isActive())
            _ticker->start();
        return;
    }
    if (_ticker)
        _ticker->stop();
    // With no last time stored, the first tick of the next run signals at once.
    _lastNotify.reset();
}

void DoseWaitController::tick()
{
    const QDateTime now = _now();
    if (_countdown.running && _countdown.endsAt && now >= *_countdown.endsAt) {
        // The alert armed at the start fires by itself; it is not cancelled.
        _clearCountdown(false);
        // _clearCountdown has already signalled the change, so going on would only signal again.
        return;
    }
    // The timer fires at one rate, but signals go out no closer together than this limit. The
    // stopwatch's limit applies whenever it runs, even beside a countdown.
    const qint64 throttle = _stopwatch.running ? stopwatchThrottleMs : countdownThrottleMs;
    if (!_lastNotify || _lastNotify->msecsTo(now) >= throttle) {
        _lastNotify = now;
        _safeNotify();
    }
}

void DoseWaitController::_safeNotify()
{
    // Widgets repaint after the event that changed them, never inside a
    // paint, so a notification can always go out at once.
    Q_EMIT changed();
}

} // namespace corvane
