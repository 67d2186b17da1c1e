/*
 * Runs the dose-wait controller on a clock moved by hand and checks what its getters report, which
 * preference keys it wrote and which calls reached the alert scheduler. Moving the clock alone
 * changes what the getters compute, while frameAfter() also runs a tick, the step where a
 * countdown ends and throttled change notices go out. Tests that begin from stored state write the
 * raw keys first and then call restart(), which loads a new controller from them. That call
 * replaces both the controller and the preferences object, so pointers or spies taken earlier must
 * not be used after it.
 */
#include "dose_wait_fixture.h"

#include "support/qt_printers.h"

#include <QSignalSpy>

namespace corvane {
namespace {

// The id of the countdown's alert. Pending alerts, the forced failure and the recorded "cancel"
// text are all matched against it.
const int kAlert = ReminderNotifications::kDoseWaitAlertId;

using Controller = DoseWaitController;

// Both formatters clamp their input: a negative duration reads as zero, and 400000 s, a little
// over 111 hours, reads as exactly 99 hours, which the stopwatch shows as 99 * 60 = 5940 minutes.
// The countdown gains an hours field from 3600 s on, while the stopwatch lets its minutes grow
// past 59. Fractions are cut, not rounded: 61234 ms gives 01:01 and 01:01.23.
TEST(DoseWaitFormats, CountdownAndStopwatchReadouts)
{
    const struct
    {
        std::chrono::milliseconds duration;
        const char *countdown;
        const char *stopwatch;
    } cases[] = {
        { 0ms, "00:00", "00:00.00" },          { 999ms, "00:00", "00:00.99" },
        { 61234ms, "01:01", "01:01.23" },      { 90s, "01:30", "01:30.00" },
        { 3599s, "59:59", "59:59.00" },        { 3600s, "01:00:00", "60:00.00" },
        { 7200s, "02:00:00", "120:00.00" },    { 86399s, "23:59:59", "1439:59.00" },
        { 400000s, "99:00:00", "5940:00.00" }, { -5s, "00:00", "00:00.00" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.duration.count());
        EXPECT_EQ(Controller::formatDuration(c.duration), QString::fromLatin1(c.countdown));
        EXPECT_EQ(Controller::formatStopwatch(c.duration), QString::fromLatin1(c.stopwatch));
    }
}

using DoseWaitControllerTest = DoseWaitFixture;

TEST_F(DoseWaitControllerTest, CountdownArmsItsAlertCountsDownAndStopCancelsIt)
{
    controller->load();
    // Started first so that the header has another running clock to fall back to once the
    // countdown stops.
    controller->startStopwatch();
    ASSERT_EQ(controller->headerMode(), DoseWaitMode::stopwatch);
    // Created after the stopwatch start, so the one signal counted below belongs to
    // startCountdown() alone, although that call changes state, header, preferences and alert
    // together.
    QSignalSpy changed(controller.get(), &Controller::changed);

    controller->startCountdown(10min);

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller->headerMode(), DoseWaitMode::countdown);
    EXPECT_EQ(controller->countdownRemaining(), std::optional(std::chrono::milliseconds(10min)));
    const auto alert = scheduler.pendingAlert(kAlert);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->when.toMSecsSinceEpoch(), nowMs() + 600'000);
    EXPECT_EQ(preferences->getBool("dose_wait_cd_running"), true);
    // The end instant is stored rather than the time left, so a later run can work out the
    // remainder from the clock.
    EXPECT_EQ(preferences->getInt("dose_wait_cd_ends_at_ms"), nowMs() + 600'000);

    // No tick is needed here, because the remainder is computed from the clock when asked for.
    // 600000 - 180500 = 419500 ms, or 6 min 59.5 s, and the half second is cut.
    clock.advanceMs(3 * 60'000 + 500);
    EXPECT_EQ(Controller::formatDuration(*controller->countdownRemaining()), "06:59");

    controller->stopCountdown();
    EXPECT_FALSE(controller->countdown().running);
    EXPECT_EQ(controller->countdownRemaining(), std::nullopt);
    EXPECT_FALSE(scheduler.pendingAlert(kAlert));
    EXPECT_EQ(scheduler.calls().last(), QStringLiteral("cancel %1").arg(kAlert));
    // The header goes to the clock that still runs.
    EXPECT_EQ(controller->headerMode(), DoseWaitMode::stopwatch);
    EXPECT_EQ(preferences->getBool("dose_wait_cd_running"), false);
    // The end key is removed rather than zeroed, so a stopped countdown leaves no instant behind
    // for the next load.
    EXPECT_FALSE(preferences->containsKey("dose_wait_cd_ends_at_ms"));
}

TEST_F(DoseWaitControllerTest, CountdownReachingItsEndGoesIdleAndLeavesTheAlert)
{
    controller->load();
    controller->startStopwatch();
    controller->startCountdown(2s);
    // Already holds the arming of the alert, so the comparison at the end catches any call made
    // afterwards.
    const QStringList callsAtStart = scheduler.calls();

    // One millisecond short of the end the countdown still runs; the tick at exactly 2000 ms, with
    // nothing left, ends it.
    frameAfter(1999ms);
    EXPECT_TRUE(controller->countdown().running);
    EXPECT_EQ(controller->countdownRemaining(), std::optional(1ms));

    QSignalSpy changed(controller.get(), &Controller::changed);
    frameAfter(1ms);
    EXPECT_FALSE(controller->countdown().running);
    // A single signal covers both the end of the countdown and the header's move to the stopwatch.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller->headerMode(), DoseWaitMode::stopwatch);
    EXPECT_EQ(preferences->getBool("dose_wait_cd_running"), false);
    // The armed alert is the one that tells the user; nothing cancels it.
    EXPECT_EQ(scheduler.calls(), callsAtStart);
    EXPECT_TRUE(scheduler.pendingAlert(kAlert));
}

TEST_F(DoseWaitControllerTest, TickerRunsOnlyWhileAClockRunsAndThrottlesItsNotices)
{
    controller->load();
    EXPECT_FALSE(controller->isTicking());

    controller->startCountdown(1h);
    EXPECT_TRUE(controller->isTicking());
    QSignalSpy changed(controller.get(), &Controller::changed);
    frameAfter(16ms); // the first frame always notifies
    frameAfter(150ms);
    // The second frame comes 150 ms after the last notice, short of the 200 ms spacing, so the
    // count is still that of the first frame.
    EXPECT_EQ(changed.count(), 1);
    frameAfter(50ms); // 200 ms since the last notice
    EXPECT_EQ(changed.count(), 2);

    // The stopwatch shows hundredths, so it is heard from more often.
    controller->startStopwatch();
    // Drops the signal sent by the start itself. The stopwatch starts at the same instant as the
    // last notice, so the shorter spacing can be measured from here: 79 ms stays silent and one
    // more makes 80.
    changed.clear();
    frameAfter(79ms);
    EXPECT_EQ(changed.count(), 0);
    frameAfter(1ms);
    EXPECT_EQ(changed.count(), 1);

    // Both clocks have to be idle before the ticker may rest, so each is ended before the check.
    controller->resetStopwatch();
    controller->stopCountdown();
    EXPECT_FALSE(controller->isTicking());
}

TEST_F(DoseWaitControllerTest, LapsAreNewestFirstWithSplitsBetweenTotals)
{
    controller->load();
    controller->startStopwatch();
    frameAfter(1000ms);
    controller->lap();
    frameAfter(2500ms);
    controller->lap();
    frameAfter(700ms);
    QSignalSpy changed(controller.get(), &Controller::changed);
    controller->lap();
    EXPECT_EQ(changed.count(), 1);

    // Each lap holds its number, the split since the lap before and the total since the start. The
    // frames add up to totals of 1000, 3500 and 4200 ms, so the splits are 1000, 2500 and 700.
    const QList<DoseWaitLap> expected {
        { 3, 700ms, 4200ms },
        { 2, 2500ms, 3500ms },
        { 1, 1000ms, 1000ms },
    };
    EXPECT_EQ(controller->stopwatchLaps(), expected);
    // Laps live in memory only.
    EXPECT_FALSE(preferences->containsKey("dose_wait_sw_laps"));

    // Stopping freezes the time at 4200 ms and saves it. The five seconds that follow do not
    // count, and a lap asked of a stopped stopwatch is ignored.
    controller->stopStopwatch();
    EXPECT_EQ(controller->stopwatchElapsed(), std::optional(4200ms));
    frameAfter(5s);
    controller->lap();
    EXPECT_EQ(controller->stopwatchLaps().size(), 3);
    EXPECT_EQ(controller->stopwatchElapsed(), std::optional(4200ms));
    EXPECT_EQ(preferences->getInt("dose_wait_sw_frozen_ms"), 4200);

    // A start after a stop does not resume: it begins at zero and drops the old laps and the
    // frozen value.
    controller->startStopwatch();
    EXPECT_TRUE(controller->stopwatchLaps().isEmpty());
    EXPECT_EQ(controller->stopwatchElapsed(), std::optional(0ms));
    EXPECT_FALSE(preferences->containsKey("dose_wait_sw_frozen_ms"));
}

TEST_F(DoseWaitControllerTest, ResetClearsTheStopwatchInAnyStateAndStillWrites)
{
    controller->load();
    // With the key gone, the false found below can only come from resetStopwatch() itself, which
    // has to write even when the stopwatch was idle.
    preferences->remove("dose_wait_sw_running");
    QSignalSpy changed(controller.get(), &Controller::changed);

    controller->resetStopwatch();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(preferences->getBool("dose_wait_sw_running"), false);

    controller->startStopwatch();
    frameAfter(3s);
    controller->lap();
    controller->stopStopwatch();
    controller->resetStopwatch();
    // No value at all, unlike the zero that a fresh start gives: this is how callers tell a
    // cleared stopwatch from one just started.
    EXPECT_EQ(controller->stopwatchElapsed(), std::nullopt);
    EXPECT_TRUE(controller->stopwatchLaps().isEmpty());
    EXPECT_FALSE(preferences->containsKey("dose_wait_sw_started_at_ms"));
}

TEST_F(DoseWaitControllerTest, BothClocksSurviveARestartWithoutANewAlert)
{
    controller->load();
    controller->startCountdown(30min);
    frameAfter(1s);
    controller->startStopwatch();
    frameAfter(2s);
    controller->lap();
    frameAfter(5min);
    // The alert armed by startCountdown() stays with the scheduler across a restart, so loading
    // must neither schedule it a second time nor cancel it.
    const QStringList callsBefore = scheduler.calls();

    DoseWaitController &again = restart();

    EXPECT_TRUE(again.countdown().running);
    EXPECT_TRUE(again.stopwatch().running);
    EXPECT_EQ(again.headerMode(), DoseWaitMode::stopwatch);
    // The clock stands still during the restart. The countdown has used 5 min 3 s and has 24 min
    // 57 s left; the stopwatch began one second later and reads 5 min 2 s.
    EXPECT_EQ(again.countdownRemaining(), std::optional<std::chrono::milliseconds>(30min - 1s - 2s - 5min));
    EXPECT_EQ(again.stopwatchElapsed(), std::optional<std::chrono::milliseconds>(2s + 5min));
    EXPECT_TRUE(again.isTicking());
    EXPECT_EQ(scheduler.calls(), callsBefore);

    // The laps stayed behind: the next one is the first.
    frameAfter(1s);
    again.lap();
    // With the earlier lap forgotten, the split is measured from the start of the stopwatch and
    // equals the total, 5 min 3 s.
    EXPECT_EQ(again.stopwatchLaps(), (QList<DoseWaitLap> { { 1, 2s + 5min + 1s, 2s + 5min + 1s } }));
}

TEST_F(DoseWaitControllerTest, RestartDropsACountdownThatEndedOrHasNoEnd)
{
    const struct
    {
        const char *name;
        std::optional<qint64> endsInMs;
        bool running;
    } cases[] = {
        { "ends a second ahead", 1000, true },
        { "ended a second ago", -1000, false },
        { "ends now", 0, false },
        { "no end", std::nullopt, false },
    };
    // The cases share one preferences file, and a load may write the running flag back as false,
    // so each pass sets again every key it relies on. The dose_wait_dual_v1 marker keeps the
    // conversion of old keys out of the way.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        preferences->setBool("dose_wait_dual_v1", true);
        preferences->setBool("dose_wait_cd_running", true);
        preferences->setString("dose_wait_header_mode", "countdown");
        if (c.endsInMs)
            preferences->setInt("dose_wait_cd_ends_at_ms", nowMs() + *c.endsInMs);
        else
            preferences->remove("dose_wait_cd_ends_at_ms");
        const QStringList callsBefore = scheduler.calls();

        DoseWaitController &again = restart();

        // An end equal to the present instant counts as ended, just as a tick with nothing left
        // does. The outcome is also written back, so the stored flag agrees with the controller.
        EXPECT_EQ(again.countdown().running, c.running);
        EXPECT_EQ(preferences->getBool("dose_wait_cd_running"), c.running);
        EXPECT_EQ(again.isTicking(), c.running);
        EXPECT_EQ(scheduler.calls(), callsBefore);
    }
}

TEST_F(DoseWaitControllerTest, SingleClockKeysAreConvertedOnce)
{
    const qint64 tenMinutesAgo = nowMs() - 600'000;
    // The optional fields stand for old keys that may be absent, and the last three give the state
    // expected after conversion. A missing mode is not taken for a stopwatch, and a missing
    // running flag means that nothing ran.
    const struct
    {
        const char *name;
        std::optional<bool> running;
        std::optional<QString> mode;
        std::optional<qint64> endsAt;
        bool countdown;
        bool stopwatch;
        DoseWaitMode header;
    } cases[] = {
        { "running stopwatch", true, QStringLiteral("stopwatch"), std::nullopt, false, true,
          DoseWaitMode::stopwatch },
        { "countdown ahead", true, QStringLiteral("countdown"), nowMs() + 60'000, true, false,
          DoseWaitMode::countdown },
        { "ended countdown without a mode", true, std::nullopt, nowMs() - 1, false, false,
          DoseWaitMode::countdown },
        { "not running", false, QStringLiteral("stopwatch"), std::nullopt, false, false,
          DoseWaitMode::countdown },
        { "no flag at all", std::nullopt, QStringLiteral("stopwatch"), std::nullopt, false, false,
          DoseWaitMode::countdown },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case: the marker left by one conversion would keep the next
        // case from being converted.
        QTemporaryDir here;
        Preferences prefs(here.filePath("prefs.ini"));
        if (c.running)
            prefs.setBool("dose_wait_running", *c.running);
        if (c.mode)
            prefs.setString("dose_wait_mode", *c.mode);
        // Label and start are stored for every case, so the rows without a running clock also show
        // that a start instant alone sets nothing going.
        prefs.setString("dose_wait_label", "After lunch");
        prefs.setInt("dose_wait_started_at_ms", tenMinutesAgo);
        if (c.endsAt)
            prefs.setInt("dose_wait_ends_at_ms", *c.endsAt);

        DoseWaitController converted(prefs, clock, notifications);
        converted.load();

        EXPECT_EQ(converted.countdown().running, c.countdown);
        EXPECT_EQ(converted.stopwatch().running, c.stopwatch);
        EXPECT_EQ(converted.headerMode(), c.header);
        if (c.stopwatch) {
            // The stored start is carried over as it is, so the ten minutes that passed before the
            // conversion still count.
            EXPECT_EQ(converted.stopwatchElapsed(), std::optional(10min));
            EXPECT_EQ(converted.stopwatch().label, QStringLiteral("After lunch"));
        }
        EXPECT_EQ(prefs.getBool("dose_wait_dual_v1"), true);
        EXPECT_EQ(prefs.getBool("dose_wait_running"), false);
        EXPECT_EQ(prefs.getBool("dose_wait_sw_running"), c.stopwatch);
        EXPECT_EQ(prefs.getBool("dose_wait_cd_running"), c.countdown);
        // The old keys are only read.
        EXPECT_EQ(prefs.getString("dose_wait_mode"), c.mode);
        EXPECT_EQ(prefs.getString("dose_wait_label"), QStringLiteral("After lunch"));
        EXPECT_EQ(prefs.getInt("dose_wait_started_at_ms"), tenMinutesAgo);
        EXPECT_EQ(prefs.getInt("dose_wait_ends_at_ms"), c.endsAt);

        // Once converted, the two-clock keys hold: the old ones are not read again.
        prefs.setBool("dose_wait_running", true);
        DoseWaitController later(prefs, clock, notifications);
        later.load();
        EXPECT_EQ(later.stopwatch().running, c.stopwatch);
        EXPECT_EQ(later.countdown().running, c.countdown);
    }
}

TEST_F(DoseWaitControllerTest, HeaderFollowsTheRunningClocks)
{
    // A stored header naming a clock that does not run gives way to the one that does.
    preferences->setBool("dose_wait_dual_v1", true);
    preferences->setString("dose_wait_header_mode", "stopwatch");
    preferences->setBool("dose_wait_cd_running", true);
    preferences->setInt("dose_wait_cd_ends_at_ms", nowMs() + 60'000);
    DoseWaitController &c = restart();
    EXPECT_EQ(c.headerMode(), DoseWaitMode::countdown);

    QSignalSpy changed(&c, &Controller::changed);
    // With one clock running there is nothing to switch to. Both calls are ignored, and they send
    // no signal either.
    c.showOtherClock();
    c.showHeader(DoseWaitMode::stopwatch);
    EXPECT_EQ(c.headerMode(), DoseWaitMode::countdown);
    EXPECT_EQ(changed.count(), 0);

    // Starting a clock gives it the header. From then on both run, so showOtherClock() toggles
    // between them and stores each choice.
    c.startStopwatch();
    EXPECT_EQ(c.headerMode(), DoseWaitMode::stopwatch);
    c.showOtherClock();
    EXPECT_EQ(c.headerMode(), DoseWaitMode::countdown);
    EXPECT_EQ(preferences->getString("dose_wait_header_mode"), QStringLiteral("countdown"));
    c.showOtherClock();
    EXPECT_EQ(c.headerMode(), DoseWaitMode::stopwatch);

    // Stopping the clock shown hands the header over; with neither running it stays.
    c.stopStopwatch();
    EXPECT_EQ(c.headerMode(), DoseWaitMode::countdown);
    c.stopCountdown();
    EXPECT_EQ(c.headerMode(), DoseWaitMode::countdown);
    EXPECT_FALSE(c.isRunning());
}

// Without a start instant no running time can be worked out, so the stored flag is overruled and
// the frozen value is what the stopwatch reports.
TEST_F(DoseWaitControllerTest, DamagedRunningStopwatchWithoutAStartReadsAsStopped)
{
    preferences->setBool("dose_wait_dual_v1", true);
    preferences->setBool("dose_wait_sw_running", true);
    preferences->setString("dose_wait_header_mode", "stopwatch");
    preferences->setInt("dose_wait_sw_frozen_ms", 1234);

    DoseWaitController &c = restart();

    EXPECT_FALSE(c.stopwatch().running);
    EXPECT_FALSE(c.isTicking());
    EXPECT_EQ(c.stopwatchElapsed(), std::optional(1234ms));
}

TEST_F(DoseWaitControllerTest, AlertFailureLeavesTheCountdownRunning)
{
    controller->load();
    // Set before the start, so the very first attempt to arm the alert fails. The countdown must
    // not depend on it: it runs and is stored all the same, so a later load can pick it up.
    scheduler.failSchedulingOf(kAlert, QStringLiteral("No alerts here"));

    controller->startCountdown(5min);

    EXPECT_TRUE(controller->countdown().running);
    EXPECT_EQ(preferences->getBool("dose_wait_cd_running"), true);
}

} // namespace
} // namespace corvane
