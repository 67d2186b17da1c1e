#pragma once

#include "security/pin_record.h"

#include <QObject>
#include <QString>

namespace corvane {

class Biometrics;
class Clock;
class SecureStorage;

// The app-lock settings and the lock state of the running application. The
// settings and the PIN record live in secure storage; the state moves between
// locked and unlocked as the application is paused and resumed, and opens
// only with the PIN or a biometric. One instance lives for the whole run.
//
// Storage failures of the settings operations throw StateError with the
// sentence a page shows; memory changes only after storage succeeded.
class AppLockController : public QObject
{
    Q_OBJECT

public:
    static inline const QString kEnabledKey = QStringLiteral("lumenary_lock_enabled_v1");
    static inline const QString kBiometricKey = QStringLiteral("lumenary_lock_bio_v1");
    static inline const QString kPrivacyScreenKey = QStringLiteral("lumenary_privacy_screen_v1");
    static inline const QString kPinKey = QStringLiteral("lumenary_lock_pin_hash_v1");

    // After kFreeAttempts wrong PINs in a row the next check waits
    // kFirstRetryDelayMs from the last wrong one; each further wrong PIN
    // doubles the wait, up to kMaxRetryDelayMs. The right PIN resets it.
    static constexpr int kFreeAttempts = 3;
    static constexpr qint64 kFirstRetryDelayMs = 5000;
    static constexpr qint64 kMaxRetryDelayMs = 5 * 60 * 1000;

    enum class PinResult {
        Accepted,
        Rejected,
        // Refused unchecked: a wait after wrong PINs is still running.
        TooSoon,
    };

    // pinIterations is the PBKDF2 count of PINs set from now on.
    AppLockController(SecureStorage &storage, Biometrics &biometrics, const Clock &clock,
                      int pinIterations = PinRecord::kDefaultIterations, QObject *parent = nullptr);

    bool enabled() const { return _enabled; }
    bool biometricEnabled() const { return _biometricEnabled; }
    bool biometricAvailable() const { return _biometricAvailable; }
    bool privacyScreen() const { return _privacyScreen; }
    bool unlocked() const { return _unlocked; }
    bool obscured() const { return _obscured; }

    // Reads the settings; a storage failure propagates (start-up reports it),
    // and so does a storage not known to be open (a locked keyring reads as
    // empty), so the records never open on a lock that only read as off. A
    // lock that is on without a usable PIN record in an open storage loads
    // as off, so nobody is shut out of their data; nothing is written.
    void load();
    // Does not notify.
    void refreshBiometricAvailability();

    void setPin(const QString &pin);
    void disable();
    void setBiometric(bool on);
    void setPrivacyScreen(bool on);

    // A storage failure throws StateError; it is neither a match nor a miss.
    PinResult unlockWithPin(const QString &pin);
    // How long until the next PIN will be checked; 0 when it would be now.
    qint64 pinRetryInMs() const;
    bool unlockWithBiometric();

    void onPaused();
    void onResumed();
    // Locks at once, so the PIN is asked before anything shows again; does
    // nothing while the lock is off.
    void lockNow();

Q_SIGNALS:
    void changed();

private:
    bool _promptBiometric(const QString &reason);
    void _unlock();
    void _registerWrongPin();
    qint64 _retryDelayMs() const;

    SecureStorage &_storage;
    Biometrics &_biometrics;
    const Clock &_clock;
    const int _pinIterations;

    bool _enabled = false;
    bool _biometricEnabled = false;
    bool _biometricAvailable = false;
    bool _privacyScreen = true;
    bool _unlocked = true;
    bool _obscured = false;

    // In memory only: a restart clears it, which costs a guesser a restart
    // per wait and the user nothing.
    int _wrongPins = 0;
    qint64 _lastWrongPinMs = 0;
};

} // namespace corvane
