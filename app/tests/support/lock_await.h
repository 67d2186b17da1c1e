#pragma once

#include "security/app_lock_controller.h"

#include <QTest>

#include <optional>

namespace corvane::lock_await {

// Starts a call of the lock with a receiver of its own and waits, the event
// loop running, for its answer; none when none came in time.
template<typename T, typename Start> std::optional<T> answerOf(Start &&start, int timeoutMs = 30'000)
{
    QObject receiver;
    std::optional<T> got;
    start(&receiver, [&got](const T &answer) { got = answer; });
    QTest::qWaitFor([&got] { return got.has_value(); }, timeoutMs);
    return got;
}

// A settings change: none when it took effect, else the sentence it failed with.
template<typename Start> std::optional<QString> change(Start &&start)
{
    const auto answer = answerOf<std::optional<QString>>(std::forward<Start>(start));
    return answer ? *answer : QStringLiteral("no answer in time");
}

inline std::optional<QString> setPin(AppLockController &lock, const QString &pin)
{
    return change(
        [&](QObject *receiver, AppLockController::SettingDone done) { lock.setPin(pin, receiver, done); });
}

inline std::optional<QString> disable(AppLockController &lock)
{
    return change(
        [&](QObject *receiver, AppLockController::SettingDone done) { lock.disable(receiver, done); });
}

inline std::optional<QString> setBiometric(AppLockController &lock, bool on)
{
    return change([&](QObject *receiver, AppLockController::SettingDone done) {
        lock.setBiometric(on, receiver, done);
    });
}

inline std::optional<QString> setPrivacyScreen(AppLockController &lock, bool on)
{
    return change([&](QObject *receiver, AppLockController::SettingDone done) {
        lock.setPrivacyScreen(on, receiver, done);
    });
}

// None when no answer came in time.
inline std::optional<AppLockController::PinResult> unlockWithPin(AppLockController &lock, const QString &pin)
{
    return answerOf<AppLockController::PinResult>(
        [&](QObject *receiver, AppLockController::PinDone done) { lock.unlockWithPin(pin, receiver, done); });
}

} // namespace corvane::lock_await
