#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

namespace corvane {

class Clock;
class Preferences;
class ReminderNotifications;

// The clock the header chip shows; stored as "countdown" or "stopwatch".
enum class DoseWaitMode { countdown, stopwatch };

using DoseWaitDuration = std::chrono::milliseconds;

// One stopwatch lap: the time since the lap before (or the start) and since the start.
struct DoseWaitLap
{
    int lapNumber = 0; // the first lap is 1
    DoseWaitDuration split {};
    DoseWaitDuration total {};

    friend bool operator==(const DoseWaitLap &, const DoseWaitLap &) = default;
};

// One of the two clocks. The countdown uses the end, the stopwatch the
// frozen time and the laps.
struct DoseWaitClock
{
    bool running = false;
    std::optional<QDateTime> startedAt {};
    std::optional<QDateTime> endsAt {};
    // Only a converted single-clock entry carries one; kept, never shown.
    std::optional<QString> label {};
    std::optional<DoseWaitDuration> frozen {}; // the elapsed time at the last stop
    QList<DoseWaitLap> laps {}; // newest first; in memory only
    DoseWaitDuration lastLapTotal {};

    void reset();
};

// The process-wide dose-wait clocks: a countdown, whose end arms an alert,
// and a stopwatch with laps. Either, both or neither may run. Both are kept
// in the preferences so that a running clock survives a restart, and time
// is read from the wall clock, so a clock keeps its place across a restart
// or a sleep. While a clock runs, a frame ticker notifies the listeners
// (changed()) at most every 80 ms with the stopwatch running, else every
// 200 ms; the operations notify at once.
class DoseWaitController : public QObject
{
    Q_OBJECT

public:
    static constexpr int frameMs = 16;
    static constexpr qint64 stopwatchThrottleMs = 80;
    static constexpr qint64 countdownThrottleMs = 200;

    DoseWaitController(Preferences &preferences, const Clock &clock, ReminderNotifications &notifications,
                       QObject *parent = nullptr);
    ~DoseWaitController() override;

    // The application's controller, created on first use, on the
    // application's preferences, the system clock and the alert scheduler.
    static DoseWaitController &instance();

    // Restores both clocks from the preferences, converting the keys of the
    // single clock of earlier versions once; a stored countdown whose end has
    // passed is dropped. Preference failures reach the caller. Never arms
    // the alert again: the one armed at the start stays.
    virtual void load();

    // The alerts live only as long as the process: after load(), this arms
    // the running countdown's end again, or shows at once the end of one
    // that ran out while the application was closed. Failures reach the caller.
    virtual void rearmAlert();

    // Starts (or restarts) the countdown and arms the alert at its end.
    void startCountdown(DoseWaitDuration duration);
    // Clears the countdown and cancels its alert.
    void stopCountdown();
    // Starts the stopwatch from zero, from any state.
    void startStopwatch();
    // Freezes the elapsed time of a running stopwatch.
    void stopStopwatch();
    // Clears the stopwatch, in any state.
    void resetStopwatch();
    // Records a lap of the running stopwatch; laps are not stored.
    void lap();

    // Shows the clock of the mode in the header when that clock runs.
    void showHeader(DoseWaitMode mode);
    // Shows the other clock when both run.
    void showOtherClock();

    DoseWaitMode headerMode() const { return _headerMode; }
    bool isRunning() const { return _countdown.running || _stopwatch.running; }
    const DoseWaitClock &countdown() const { return _countdown; }
    const DoseWaitClock &stopwatch() const { return _stopwatch; }

    // Time left on the running countdown (zero once past); none while idle.
    std::optional<DoseWaitDuration> countdownRemaining() const;
    // The running stopwatch's time since its start, else its frozen time.
    std::optional<DoseWaitDuration> stopwatchElapsed() const;
    QList<DoseWaitLap> stopwatchLaps() const { return _stopwatch.laps; }

    // "01:30", "59:59", "01:00:00"; clamped to 0..99 hours.
    static QString formatDuration(DoseWaitDuration duration);
    // "01:01.23", "120:00.00" (minutes never carry into hours); clamped to 0..99 hours.
    static QString formatStopwatch(DoseWaitDuration duration);

    // Whether the frame ticker runs; it runs only while a clock runs.
    bool isTicking() const;
    // One frame of the ticker: ends a countdown that reached its end and
    // notifies at the throttled rate. The ticker's timer calls it.
    void tick();

Q_SIGNALS:
    void changed();

protected:
    // On the system clock, with the application's preferences and alert
    // scheduler, each reached on first use (stand-ins that override load()
    // never reach them).
    explicit DoseWaitController(QObject *parent = nullptr);

private:
    void _loadDual();
    void _migrateLegacy();
    void _persist();
    void _persistHeader();
    // _persist for operations whose write nobody waits for: a failure
    // leaves the clocks as they are in memory.
    void _persistQuietly();
    void _armCountdownAlert();
    void _clearCountdown(bool cancelAlert);
    void _ensureHeader();
    void _syncTick();
    void _safeNotify();
    QDateTime _now() const;
    Preferences &_prefs();
    ReminderNotifications &_alerts();

    std::unique_ptr<Preferences> _ownPreferences;
    std::unique_ptr<Clock> _ownClock;
    Preferences *_preferences = nullptr;
    const Clock &_clock;
    ReminderNotifications *_notifications = nullptr;

    DoseWaitClock _countdown;
    DoseWaitClock _stopwatch;
    DoseWaitMode _headerMode = DoseWaitMode::countdown;
    // load() dropped a countdown whose end passed while nothing ran.
    bool _endedWhileClosed = false;
    QTimer *_ticker = nullptr;
    std::optional<QDateTime> _lastNotify;
};

} // namespace corvane
