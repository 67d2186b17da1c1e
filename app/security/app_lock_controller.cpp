#include "security/app_lock_controller.h"

#include "platform/biometrics.h"
#include "platform/clock.h"
#include "platform/secure_storage.h"
#include "state_error.h"

#include <QDebug>

#include <exception>

namespace corvane {

namespace {

const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");

QString flagText(bool on)
{
    return on ? kOn : kOff;
}

QString errorText(const std::exception &error)
{
    if (const auto *state = dynamic_cast<const StateError *>(&error))
        return state->message();
    return QString::fromLocal8Bit(error.what());
}

// "Could not save PIN on this device (" + the error + ")"
[[noreturn]] void rethrowAs(const QString &lead, const std::exception &error)
{
    throw StateError(lead + QStringLiteral(" (") + errorText(error) + QLatin1Char(')'));
}

} // namespace

AppLockController::AppLockController(SecureStorage &storage, Biometrics &biometrics, const Clock &clock,
                                     int pinIterations, QObject *parent)
    : QObject(parent)
    , _storage(storage)
    , _biometrics(biometrics)
    , _clock(clock)
    , _pinIterations(pinIterations)
{ }

void AppLockController::load()
{
    const std::optional<QString> enabledText = _storage.read(kEnabledKey);
    const bool biometricEnabled = _storage.read(kBiometricKey) == kOn;
    const bool privacyScreen = _storage.read(kPrivacyScreenKey) != kOff;
    std::optional<PinRecord> pin;
    if (enabledText == kOn) {
        if (const std::optional<QString> stored = _storage.read(kPinKey))
            pin = PinRecord::parse(*stored);
    }
    // A locked keyring answers every read with "no such item": the lock would
    // read as off and the records would open without the PIN. Unless the
    // storage is known to be open, nothing read here is believed.
    if (!_storage.knownOpen())
        throw SecureStorageError(SecureStorageFailure::locked);
    bool enabled = enabledText == kOn;
    if (enabled && !pin) {
        // No PIN could ever match, and this desktop has no biometrics:
        // keeping the lock on would shut the user out of their data. Nothing
        // is written: the next start looks again.
        qDebug().noquote() << "Corvane: app lock was on without a usable PIN; it is off until a PIN is set";
        enabled = false;
    }
    _enabled = enabled;
    _biometricEnabled = biometricEnabled;
    _privacyScreen = privacyScreen;
    _unlocked = !_enabled;
    refreshBiometricAvailability();
    if (_biometricEnabled && !_biometricAvailable) {
        _biometricEnabled = false;
        try {
            _storage.write(kBiometricKey, kOff);
        } catch (const std::exception &) { }
    }
    Q_EMIT changed();
}

void AppLockController::refreshBiometricAvailability()
{
    try {
        _biometricAvailable = _biometrics.isDeviceSupported() && _biometrics.canCheckBiometrics()
            && !_biometrics.enrolledBiometrics().isEmpty();
    } catch (...) {
        _biometricAvailable = false;
    }
}

void AppLockController::setPin(const QString &pin)
{
    try {
        _storage.write(kPinKey, PinRecord::create(pin, _pinIterations).toString());
        _storage.write(kEnabledKey, kOn);
    } catch (const std::exception &error) {
        rethrowAs(QStringLiteral("Could not save PIN on this device"), error);
    }
    _enabled = true;
    _unlocked = true;
    _wrongPins = 0;
    Q_EMIT changed();
}

void AppLockController::disable()
{
    try {
        _storage.write(kEnabledKey, kOff);
        _storage.remove(kPinKey);
        _storage.write(kBiometricKey, kOff);
    } catch (const std::exception &error) {
        rethrowAs(QStringLiteral("Could not update lock settings"), error);
    }
    _enabled = false;
    _biometricEnabled = false;
    _unlocked = true;
    _wrongPins = 0;
    Q_EMIT changed();
}

void AppLockController::setBiometric(bool on)
{
    if (on) {
        refreshBiometricAvailability();
        if (!_biometricAvailable)
            throw StateError(QStringLiteral("This device has no fingerprint or face unlock enrolled."));
        if (!_promptBiometric(QStringLiteral("Confirm biometrics to unlock Corvane")))
            throw StateError(QStringLiteral("Biometric confirmation failed. PIN unlock still works."));
    }
    try {
        _storage.write(kBiometricKey, flagText(on));
    } catch (const std::exception &error) {
        rethrowAs(QStringLiteral("Could not update biometric setting"), error);
    }
    _biometricEnabled = on;
    Q_EMIT changed();
}

void AppLockController::setPrivacyScreen(bool on)
{
    try {
        _storage.write(kPrivacyScreenKey, flagText(on));
    } catch (const std::exception &error) {
        rethrowAs(QStringLiteral("Could not update privacy screen"), error);
    }
    _privacyScreen = on;
    if (!on)
        _obscured = false;
    Q_EMIT changed();
}

AppLockController::PinResult AppLockController::unlockWithPin(const QString &pin)
{
    // A clock set back would otherwise hold the wait until it caught up again.
    _lastWrongPinMs = std::min(_lastWrongPinMs, _clock.nowMs());
    if (pinRetryInMs() > 0)
        return PinResult::TooSoon;
    bool matches = false;
    try {
        const std::optional<QString> stored = _storage.read(kPinKey);
        const std::optional<PinRecord> record = stored ? PinRecord::parse(*stored) : std::nullopt;
        matches = record && record->matches(pin);
    } catch (const std::exception &error) {
        rethrowAs(QStringLiteral("Could not check the PIN on this device"), error);
    }
    if (!matches) {
        _registerWrongPin();
        return PinResult::Rejected;
    }
    _unlock();
    return PinResult::Accepted;
}

qint64 AppLockController::pinRetryInMs() const
{
    const qint64 delay = _retryDelayMs();
    if (delay == 0)
        return 0;
    const qint64 elapsed = std::max<qint64>(0, _clock.nowMs() - _lastWrongPinMs);
    return elapsed >= delay ? 0 : delay - elapsed;
}

bool AppLockController::unlockWithBiometric()
{
    if (!_biometricEnabled || !_enabled)
        return false;
    const bool confirmed = _promptBiometric(QStringLiteral("Unlock Corvane"));
    if (confirmed)
        _unlock();
    return confirmed;
}

void AppLockController::onPaused()
{
    if (_enabled)
        _unlocked = false;
    if (_privacyScreen)
        _obscured = true;
    Q_EMIT changed();
}

void AppLockController::lockNow()
{
    if (!_enabled)
        return;
    _unlocked = false;
    Q_EMIT changed();
}

void AppLockController::onResumed()
{
    if (!_enabled) {
        _obscured = false;
        _unlocked = true;
    }
    Q_EMIT changed();
}

bool AppLockController::_promptBiometric(const QString &reason)
{
    try {
        return _biometrics.authenticate(reason);
    } catch (...) {
        return false;
    }
}

void AppLockController::_unlock()
{
    _unlocked = true;
    _obscured = false;
    _wrongPins = 0;
    Q_EMIT changed();
}

void AppLockController::_registerWrongPin()
{
    ++_wrongPins;
    _lastWrongPinMs = _clock.nowMs();
}

qint64 AppLockController::_retryDelayMs() const
{
    const int doublings = _wrongPins - kFreeAttempts;
    if (doublings < 0)
        return 0;
    // Past this many doublings the cap holds anyway; stops the shift overflowing.
    if (doublings >= 16)
        return kMaxRetryDelayMs;
    return std::min(kFirstRetryDelayMs << doublings, kMaxRetryDelayMs);
}

} // namespace corvane
