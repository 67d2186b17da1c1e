/*
 * Holds the lock state in memory and its settings in secure storage. load() fills the fields; a
 * later settings change passes through _store, which writes its entries in turn, and _end, which
 * updates the fields, signals and answers. PIN derivation and checking run on another thread and
 * report back to this object, while _changing and _checkingPin drop overlapping requests. Wrong
 * PINs feed a counter and a timestamp from which the next permitted check is worked out. Pausing
 * locks, and a matching PIN or a confirmed biometric ends in _unlock.
 */
#include "security/app_lock_controller.h"

#include "platform/biometrics.h"
#include "platform/clock.h"
#include "platform/off_thread.h"
#include "platform/secure_storage.h"
#include "state_error.h"

#include <QDebug>
#include <QPointer>

#include <exception>
#include <variant>

namespace corvane {

namespace {

const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");

QString flagText(bool on)
{
    return on ? kOn : kOff;
}

// What went wrong, in words that fit after a setting's "Could not …": the
// storage's own messages speak of opening Corvane again, which a setting
// changed while it runs does not need.
QString errorText(const std::exception &error)
{
    if (const auto *keyring = dynamic_cast<const SecureStorageError *>(&error))
        return keyringFailureReason(keyring->failure(), KeyringNamed::asTheKeyring);
    if (const auto *state = dynamic_cast<const StateError *>(&error))
        return state->message();
    return QString::fromLocal8Bit(error.what());
}

// "Could not save PIN on this device (" + the error + ")"
QString failureSentence(const QString &lead, const std::exception &error)
{
    return lead + QStringLiteral(" (") + errorText(error) + QLatin1Char(')');
}

// done, unless receiver is gone by the time it is called.
template<typename... Args>
std::function<void(Args...)> whileAlive(QObject *receiver, std::function<void(Args...)> done)
{
    // The QPointer turns null when the receiver is destroyed, so a late answer is dropped instead
    // of reaching a dead object. An empty done is accepted too.
    return [target = QPointer<QObject>(receiver), done = std::move(done)](Args... args) {
        if (target && done)
            done(args...);
    };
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
    // The two comparisons set opposite defaults: a missing entry equals neither text, so
    // biometrics read as off here and the privacy screen below reads as on.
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
    // Fields change only from here on, so a throw above leaves them as they were.
    _enabled = enabled;
    _pin = enabled ? pin : std::nullopt;
    _biometricEnabled = biometricEnabled;
    _privacyScreen = privacyScreen;
    _unlocked = !_enabled;
    refreshBiometricAvailability();
    if (_biometricEnabled && !_biometricAvailable) {
        _biometricEnabled = false;
        // Best effort: the setting is already off in memory, and if the write fails the next load
        // can come to the same result again.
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

void AppLockController::setPin(const QString &pin, QObject *receiver, SettingDone done)
{
    if (_changing)
        return;
    const SettingDone answer = whileAlive(receiver, std::move(done));
    const QString lead = QStringLiteral("Could not save PIN on this device");
    // Claims the change before the slow derivation starts, so a second request is dropped
    // meanwhile. The flag is false because the keyring is not asked until _store.
    _setChanging(Setting::lock, false);
    // The record, or the sentence to show when it could not be made.
    using Derived = std::variant<QString, PinRecord>;
    // The worker uses copies and never touches this object. An exception becomes a sentence in the
    // variant, so success and failure both return through the callback below.
    runOffThread<Derived>(
        this,
        [pin, iterations = _pinIterations, lead]() -> Derived {
            try {
                return PinRecord::create(pin, iterations);
            } catch (const std::exception &error) {
                return failureSentence(lead, error);
            }
        },
        [this, answer, lead](const Derived &derived) {
            if (const auto *failure = std::get_if<QString>(&derived)) {
                _end({}, answer, *failure);
                return;
            }
            const PinRecord record = std::get<PinRecord>(derived);
            // The record goes in before the flag: if a first setup fails between the two, the
            // stored lock stays off instead of being on without a PIN.
            _store(
                Setting::lock, { { kPinKey, record.toString() }, { kEnabledKey, kOn } }, lead,
                [this, record] {
                    _enabled = true;
                    _pin = record;
                    _unlocked = true;
                    _wrongPins = 0;
                },
                answer);
        });
}

void AppLockController::disable(QObject *receiver, SettingDone done)
{
    if (_changing)
        return;
    // Here the flag goes first, the reverse of setPin: removing the record first and then failing
    // on the flag would leave a stored lock that is on without a PIN.
    _store(
        Setting::lock, { { kEnabledKey, kOff }, { kPinKey, std::nullopt }, { kBiometricKey, kOff } },
        QStringLiteral("Could not update lock settings"),
        [this] {
            _enabled = false;
            _pin.reset();
            _biometricEnabled = false;
            _unlocked = true;
            _wrongPins = 0;
        },
        whileAlive(receiver, std::move(done)));
}

void AppLockController::setBiometric(bool on, QObject *receiver, SettingDone done)
{
    if (_changing)
        return;
    const SettingDone answer = whileAlive(receiver, std::move(done));
    // Only turning on needs a sensor and a confirmation. Both refusals answer before _changing is
    // set, so they have nothing to end.
    if (on) {
        refreshBiometricAvailability();
        if (!_biometricAvailable) {
            answer(QStringLiteral("This device has no fingerprint or face unlock enrolled."));
            return;
        }
        if (!_promptBiometric(QStringLiteral("Confirm biometrics to unlock Corvane"))) {
            answer(QStringLiteral("Biometric confirmation failed. PIN unlock still works."));
            return;
        }
    }
    _store(
        Setting::biometric, { { kBiometricKey, flagText(on) } },
        QStringLiteral("Could not update biometric setting"), [this, on] { _biometricEnabled = on; }, answer);
}

void AppLockController::setPrivacyScreen(bool on, QObject *receiver, SettingDone done)
{
    if (_changing)
        return;
    _store(
        Setting::privacyScreen, { { kPrivacyScreenKey, flagText(on) } },
        QStringLiteral("Could not update privacy screen"),
        [this, on] {
            _privacyScreen = on;
            // onPaused may have set this while the setting was on.
            if (!on)
                _obscured = false;
        },
        whileAlive(receiver, std::move(done)));
}

void AppLockController::_setChanging(std::optional<Setting> setting, bool waitsForKeyring)
{
    // Keeps repeated calls quiet: setPin stores two entries, but changingChanged fires once for
    // the wait, not once per entry.
    if (_changing == setting && _waitsForKeyring == waitsForKeyring)
        return;
    _changing = setting;
    _waitsForKeyring = waitsForKeyring;
    Q_EMIT changingChanged();
}

void AppLockController::_store(Setting setting, QList<Entry> entries, const QString &lead,
                               const std::function<void()> &apply, const SettingDone &done)
{
    // End of the chain: disable passes three entries, so the list shrinks 3, 2, 1, and the call
    // that finds it empty applies the change.
    if (entries.isEmpty()) {
        _end(apply, done, std::nullopt);
        return;
    }
    const Entry entry = entries.takeFirst();
    _setChanging(setting, true);
    // Carries the remaining entries to the next _store call, which runs only after this entry's
    // answer is ok.
    const auto stored
        = [this, setting, rest = std::move(entries), lead, apply, done](const SecureStorageAnswer &answer) {
              if (!answer.ok())
                  _end({}, done, failureSentence(lead, *answer.error));
              else
                  _store(setting, rest, lead, apply, done);
          };
    // A request that throws instead of answering must end the change as well, or _changing would
    // stay set and block later ones.
    try {
        if (entry.value)
            _storage.writeLater(entry.key, *entry.value, this, stored);
        else
            _storage.removeLater(entry.key, this, stored);
    } catch (const std::exception &error) {
        _end({}, done, failureSentence(lead, error));
    }
}

void AppLockController::_end(const std::function<void()> &apply, const SettingDone &done,
                             const std::optional<QString> &failure)
{
    // Cleared before the signals and done, so a handler can start the next change at once. On
    // failure apply is empty and must not be called; only changingChanged fires then.
    _changing.reset();
    _waitsForKeyring = false;
    if (!failure) {
        apply();
        Q_EMIT changed();
    }
    Q_EMIT changingChanged();
    done(failure);
}

void AppLockController::unlockWithPin(const QString &pin, QObject *receiver, PinDone done)
{
    if (_checkingPin)
        return;
    const PinDone answer = whileAlive(receiver, std::move(done));
    // A clock set back would otherwise hold the wait until it caught up again.
    _lastWrongPinMs = std::min(_lastWrongPinMs, _clock.nowMs());
    if (pinRetryInMs() > 0) {
        answer(PinResult::TooSoon);
        return;
    }
    // Without a record nothing can match, but the attempt still counts towards the wait.
    if (!_pin) {
        _registerWrongPin();
        answer(PinResult::Rejected);
        return;
    }
    _checkingPin = true;
    // The worker holds its own copy of the record, so a change to _pin during the check cannot
    // disturb it. An exception comes back as nullopt, which neither unlocks nor counts as a wrong
    // PIN.
    runOffThread<std::optional<bool>>(
        this,
        [record = *_pin, pin]() -> std::optional<bool> {
            try {
                return record.matches(pin);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        },
        [this, answer](const std::optional<bool> &matches) {
            _checkingPin = false;
            if (!matches) {
                qDebug().noquote() << "Corvane: the PIN check failed";
                answer(PinResult::Failed);
            } else if (!*matches) {
                _registerWrongPin();
                answer(PinResult::Rejected);
            } else {
                // Unlocks before answering, so the receiver already sees the new state. If the
                // receiver is gone, the unlock still happens; only the answer is dropped.
                _unlock();
                answer(PinResult::Accepted);
            }
        });
}

qint64 AppLockController::pinRetryInMs() const
{
    const qint64 delay = _retryDelayMs();
    if (delay == 0)
        return 0;
    // A clock set back would make this negative and the wait longer than the delay; zero caps it.
    // With a delay of 10000 ms and 3000 ms elapsed, 7000 remain.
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
    // The two flags are independent: with the lock off, the privacy screen alone can still set
    // _obscured.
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
    // With the lock off no _unlock call will follow to clear _obscured, so it is cleared here.
    // With the lock on, both flags wait for _unlock.
    if (!_enabled) {
        _obscured = false;
        _unlocked = true;
    }
    Q_EMIT changed();
}

bool AppLockController::_promptBiometric(const QString &reason)
{
    // A prompt that throws counts as not confirmed, so an error never unlocks or enables anything.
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
    // With three free attempts, two wrong PINs give -1 and no wait, three give 0 and 5000 ms, five
    // give 2 and 20000 ms. Nine give 6, where 320000 ms is cut to the 300000 ms cap.
    const int doublings = _wrongPins - kFreeAttempts;
    if (doublings < 0)
        return 0;
    // Past this many doublings the cap holds anyway; stops the shift overflowing.
    if (doublings >= 16)
        return kMaxRetryDelayMs;
    return std::min(kFirstRetryDelayMs << doublings, kMaxRetryDelayMs);
}

} // namespace corvane
