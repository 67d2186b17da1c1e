#pragma once

#include "security/pin_record.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

class Biometrics;
class Clock;
class SecureStorage;

// The app-lock settings and the lock state of the running application. The
// settings and the PIN record live in secure storage; the state moves between
// locked and unlocked as the application is paused and resumed, and opens
// only with the PIN or a biometric. One instance lives for the whole run.
//
// After load() nothing here waits: the keyring may first show its unlock
// prompt, which waits for the user, and a PIN's derivation is slow on
// purpose, so both run off the calling thread and answer through its event
// loop. A settings change takes effect once all of it is stored; a failed one
// changes nothing in memory and answers with the sentence a page shows.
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
        // The check itself failed; neither a match nor a miss.
        Failed,
    };
    // The settings a page changes; setPin and disable both change the lock.
    enum class Setting { lock, biometric, privacyScreen };

    // None: stored and applied. Otherwise the sentence to show; nothing changed.
    using SettingDone = std::function<void(const std::optional<QString> &failure)>;
    using PinDone = std::function<void(PinResult result)>;

    // pinIterations is the PBKDF2 count of PINs set from now on.
    AppLockController(SecureStorage &storage, Biometrics &biometrics, const Clock &clock,
                      int pinIterations = PinRecord::kDefaultIterations, QObject *parent = nullptr);

    bool enabled() const { return _enabled; }
    bool biometricEnabled() const { return _biometricEnabled; }
    bool biometricAvailable() const { return _biometricAvailable; }
    bool privacyScreen() const { return _privacyScreen; }
    bool unlocked() const { return _unlocked; }
    bool obscured() const { return _obscured; }

    // Reads the settings and the PIN record, waiting for the storage (start-up,
    // before the first frame); a storage failure propagates, and so does a
    // storage not known to be open (a locked keyring reads as empty), so the
    // records never open on a lock that only read as off. A lock that is on
    // without a usable PIN record in an open storage loads as off, so nobody
    // is shut out of their data; nothing is written.
    void load();
    // Does not notify.
    void refreshBiometricAvailability();

    // One change at a time: one asked while another runs is dropped. `done`
    // runs from receiver's event loop, and not at all once receiver is gone;
    // the change itself still completes. A storage that answers at once may
    // answer before the call returns.
    void setPin(const QString &pin, QObject *receiver, SettingDone done);
    void disable(QObject *receiver, SettingDone done);
    void setBiometric(bool on, QObject *receiver, SettingDone done);
    void setPrivacyScreen(bool on, QObject *receiver, SettingDone done);
    // The change that runs now, if any.
    std::optional<Setting> changing() const { return _changing; }
    // Whether that change waits for the keyring now (its prompt may be up).
    bool waitsForKeyring() const { return _waitsForKeyring; }

    // Checks against the PIN record read at load (or stored since), so the
    // keyring is not asked. One check at a time: one asked while another runs
    // is dropped. `done` runs as for the settings.
    void unlockWithPin(const QString &pin, QObject *receiver, PinDone done);
    bool checkingPin() const { return _checkingPin; }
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
    // A settings change started, began to wait for the keyring, or ended.
    void changingChanged();

private:
    // One entry to store; none removes it.
    struct Entry
    {
        QString key;
        std::optional<QString> value;
    };

    bool _promptBiometric(const QString &reason);
    void _unlock();
    void _registerWrongPin();
    qint64 _retryDelayMs() const;
    void _setChanging(std::optional<Setting> setting, bool waitsForKeyring);
    // Stores the entries one after another, each once the one before is
    // stored, then applies the change; the first failure ends it, as lead's
    // sentence.
    void _store(Setting setting, QList<Entry> entries, const QString &lead,
                const std::function<void()> &apply, const SettingDone &done);
    void _end(const std::function<void()> &apply, const SettingDone &done,
              const std::optional<QString> &failure);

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
    // The stored PIN record while the lock is on: a salted, slow digest, as
    // the keyring holds it; asking the keyring at each unlock could prompt.
    std::optional<PinRecord> _pin;

    std::optional<Setting> _changing;
    bool _waitsForKeyring = false;
    bool _checkingPin = false;

    // In memory only: a restart clears it, which costs a guesser a restart
    // per wait and the user nothing.
    int _wrongPins = 0;
    qint64 _lastWrongPinMs = 0;
};

} // namespace corvane
