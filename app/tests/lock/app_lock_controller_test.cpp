/*
 * Exercises the app lock controller against a fake storage, fake biometrics and a clock moved by
 * hand. Entries are written to the storage first, load() turns them into the controller's state,
 * and the tests then drive PIN checks, settings changes, pauses and resumes. They judge the
 * outcome by the getters, by what is left in the storage and by the number of changed signals.
 * Tests with a table of named cases build a new storage and controller for each case, so no case
 * inherits state from the one before.
 */
#include "security/app_lock_controller.h"

#include "lock_fakes.h"
#include "platform/clock.h"
#include "state_error.h"
#include "support/lock_await.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

using namespace corvane;
using corvane::test::FakeBiometrics;
using corvane::test::FlakySecureStorage;
using corvane::test::LogCapture;
using PinResult = AppLockController::PinResult;

namespace {

// Handed both to PinRecord::create and to the controllers, so a record written by hand and one
// made by setPin carry the same count. PIN checks repeat the derivation, so a larger number slows
// the whole suite.
constexpr int kIterations = 1000;
const QString kPin = QStringLiteral("2468");
const QString kWrongPin = QStringLiteral("1357");
// How SecureStorageFailure::denied, the failure FlakySecureStorage throws, reads inside the
// controller's error sentences.
const QString kRefused = QStringLiteral("the keyring refused Corvane");

// Holds one controller with its fakes. The controller works on these very objects, so a test can
// change the storage, the biometrics or the clock after construction and the lock sees it.
class AppLockControllerTest : public ::testing::Test
{
protected:
    // Makes a new record on each call. A test that later compares the stored text has to keep the
    // one it wrote.
    QString storedRecord() const { return PinRecord::create(kPin, kIterations).toString(); }

    // The lock on with kPin, loaded as start-up loads it.
    void loadLocked()
    {
        // Both entries are needed: with the flag at 1 but no usable record, load leaves the lock
        // off. The assertions below end only this helper when they fail, not the test that called
        // it.
        storage.write(AppLockController::kEnabledKey, QStringLiteral("1"));
        storage.write(AppLockController::kPinKey, storedRecord());
        lock.load();
        ASSERT_TRUE(lock.enabled());
        ASSERT_FALSE(lock.unlocked());
    }

    // Gives a missing entry a visible text of its own, so that a failed comparison shows whether
    // the entry was gone or held something else.
    QString stored(const QString &key) { return storage.read(key).value_or(QStringLiteral("<absent>")); }

    FlakySecureStorage storage;
    FakeBiometrics biometrics;
    FakeClock clock;
    // Declared last because members are built in order of declaration and destroyed in reverse:
    // the storage, biometrics and clock must exist before the controller and outlive it.
    AppLockController lock { storage, biometrics, clock, kIterations };
};

} // namespace

TEST_F(AppLockControllerTest, LoadReadsTheFlagsAndKeepsNobodyOutWithoutAPin)
{
    // Turns a table entry into what read() answers: a null pointer becomes nullopt, so an absent
    // entry is told apart from one that holds an empty text.
    const auto text = [](const char *value) {
        return value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt;
    };
    // Stored entries (null: absent; "<pin>": a record of kPin), then what load makes of them.
    const struct
    {
        const char *name;
        const char *enabledEntry, *pinEntry, *biometricEntry, *privacyEntry;
        bool enrolled;
        bool enabled, unlocked, privacyScreen, biometricEnabled;
        // What the storage must hold after load. With biometrics stored as 1 and nothing enrolled,
        // the entry is corrected to 0; a lock flag of 1 without a usable PIN stays 1.
        const char *enabledAfter, *biometricAfter;
        bool logged;
    } cases[] = {
        // clang-format off
        { "nothing stored",                  nullptr, nullptr, nullptr, nullptr, false, false, true,  true,  false, nullptr, nullptr, false },
        { "lock on with a PIN",              "1",     "<pin>", nullptr, nullptr, false, true,  false, true,  false, "1",     nullptr, false },
        { "lock flag other than 1",          "true",  "<pin>", nullptr, nullptr, false, false, true,  true,  false, "true",  nullptr, false },
        { "privacy off only for 0",          nullptr, nullptr, nullptr, "0",     false, false, true,  false, false, nullptr, nullptr, false },
        { "privacy other text is on",        nullptr, nullptr, nullptr, "no",    false, false, true,  true,  false, nullptr, nullptr, false },
        // off for this run only: nothing is written at load
        { "lock on without a PIN",           "1",     nullptr, nullptr, nullptr, false, false, true,  true,  false, "1",     nullptr, true },
        { "lock on with an unusable record", "1",     "ffff",  nullptr, nullptr, false, false, true,  true,  false, "1",     nullptr, true },
        { "biometrics on, none enrolled",    "1",     "<pin>", "1",     nullptr, false, true,  false, true,  false, "1",     "0",     false },
        { "biometrics on and enrolled",      "1",     "<pin>", "1",     nullptr, true,  true,  false, true,  true,  "1",     "1",     false },
        // clang-format on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FlakySecureStorage caseStorage;
        FakeBiometrics caseBiometrics;
        // Set before load, because load decides there whether a stored biometric flag can stand.
        caseBiometrics.supported = c.enrolled;
        const std::pair<QString, const char *> entries[] = {
            { AppLockController::kEnabledKey, c.enabledEntry },
            { AppLockController::kPinKey, c.pinEntry },
            { AppLockController::kBiometricKey, c.biometricEntry },
            { AppLockController::kPrivacyScreenKey, c.privacyEntry },
        };
        // A null value is skipped rather than written, which leaves the entry absent. The marker
        // "<pin>" is replaced by a real record; other texts are stored as they are, so "ffff"
        // reaches load as a record it cannot parse.
        for (const auto &[key, value] : entries) {
            if (value)
                caseStorage.write(key,
                                  qstrcmp(value, "<pin>") == 0 ? storedRecord() : QString::fromUtf8(value));
        }
        AppLockController caseLock(caseStorage, caseBiometrics, clock, kIterations);
        // The spy and the log capture are set up after construction, so they see what load does
        // and nothing earlier.
        QSignalSpy changed(&caseLock, &AppLockController::changed);
        LogCapture log;

        caseLock.load();

        EXPECT_EQ(caseLock.enabled(), c.enabled);
        EXPECT_EQ(caseLock.unlocked(), c.unlocked);
        EXPECT_EQ(caseLock.privacyScreen(), c.privacyScreen);
        EXPECT_EQ(caseLock.biometricEnabled(), c.biometricEnabled);
        EXPECT_EQ(caseLock.biometricAvailable(), c.enrolled);
        // Loading locked does not obscure: that state is entered by a pause with the privacy
        // screen on.
        EXPECT_FALSE(caseLock.obscured());
        EXPECT_EQ(caseStorage.read(AppLockController::kEnabledKey), text(c.enabledAfter));
        EXPECT_EQ(caseStorage.read(AppLockController::kBiometricKey), text(c.biometricAfter));
        // One signal for the whole load, even where nothing was stored and the defaults stand.
        EXPECT_EQ(changed.count(), 1);
        // Counts lines with the app's own prefix, so that a message from Qt or the platform during
        // load does not upset the number. The full log is printed when the count is wrong.
        const QStringList lines = log.lines().filter(QRegularExpression(QStringLiteral("^Corvane: ")));
        EXPECT_EQ(lines.size(), c.logged ? 1 : 0) << log.lines().join(u'\n').toStdString();
        // The text of an unusable PIN record must not leak into the log, so the whole output is
        // searched and not just the prefixed lines.
        EXPECT_TRUE(log.lines().filter(QStringLiteral("ffff")).isEmpty());
    }
}

// A locked keyring answers every read with "no such item": the lock would read
// as off. Load believes nothing such a storage says and writes nothing.
TEST_F(AppLockControllerTest, ALockedKeyringThatReadsAsEmptyNeverOpensTheLock)
{
    const QString record = storedRecord();
    storage.write(AppLockController::kEnabledKey, QStringLiteral("1"));
    storage.write(AppLockController::kPinKey, record);
    storage.setLockedSilently(true);

    // The exception is caught by hand because its failure kind matters: it has to say locked, not
    // merely that reading went wrong.
    try {
        lock.load();
        ADD_FAILURE() << "load believed a locked keyring";
    } catch (const SecureStorageError &error) {
        EXPECT_EQ(error.failure(), SecureStorageFailure::locked);
    }

    // Reads are truthful again from here, so the entries can be compared with what was written
    // before the load.
    storage.setLockedSilently(false);
    EXPECT_EQ(storage.read(AppLockController::kEnabledKey), QStringLiteral("1"));
    EXPECT_EQ(storage.read(AppLockController::kPinKey), record);
}

TEST_F(AppLockControllerTest, LoadPassesReadFailuresOnButIgnoresFailedCorrections)
{
    storage.setAvailable(false);
    // An unreadable storage makes load throw, and the controller keeps the open state it was
    // constructed with.
    EXPECT_THROW(lock.load(), StateError);
    EXPECT_TRUE(lock.unlocked());

    // The corrections written at load may fail; the lock still loads off.
    storage.setAvailable(true);
    // No PIN record goes with this flag, so the lock cannot be on; and since nothing is enrolled,
    // the biometric flag has to be corrected to 0, which the failing key then denies.
    storage.write(AppLockController::kEnabledKey, QStringLiteral("1"));
    storage.write(AppLockController::kBiometricKey, QStringLiteral("1"));
    storage.failingKeys = { AppLockController::kEnabledKey, AppLockController::kBiometricKey };
    LogCapture log;
    lock.load();
    EXPECT_FALSE(lock.enabled());
    EXPECT_TRUE(lock.unlocked());
    EXPECT_FALSE(lock.biometricEnabled());
}

TEST_F(AppLockControllerTest, SetPinLocksTheNextStartAndOpensOnlyWithThatPin)
{
    QSignalSpy changed(&lock, &AppLockController::changed);
    // Setting a PIN turns the lock on but leaves the running session open; the PIN is first asked
    // for after a pause or at the next start.
    ASSERT_EQ(lock_await::setPin(lock, kPin), std::nullopt);
    EXPECT_TRUE(lock.enabled());
    EXPECT_TRUE(lock.unlocked());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored(AppLockController::kEnabledKey), QStringLiteral("1"));
    const auto record = PinRecord::parse(stored(AppLockController::kPinKey));
    ASSERT_TRUE(record);
    // The count given to the constructor must end up in the record, since a later start reads it
    // from there.
    EXPECT_EQ(record->iterations(), kIterations);

    // A second controller on the same storage stands for the next start: it knows nothing but the
    // stored entries.
    AppLockController restarted(storage, biometrics, clock, kIterations);
    restarted.load();
    EXPECT_FALSE(restarted.unlocked());
    // Created after load, so the signal of the load is not counted below.
    QSignalSpy restartedChanged(&restarted, &AppLockController::changed);
    EXPECT_EQ(lock_await::unlockWithPin(restarted, kWrongPin), PinResult::Rejected);
    EXPECT_FALSE(restarted.unlocked());
    EXPECT_EQ(restartedChanged.count(), 0);
    restarted.onPaused(); // covered while locked
    EXPECT_EQ(lock_await::unlockWithPin(restarted, kPin), PinResult::Accepted);
    EXPECT_TRUE(restarted.unlocked());
    EXPECT_FALSE(restarted.obscured());
    // One signal for the pause, which covered the already locked window, and one for the accepted
    // PIN, which unlocks and uncovers together. The rejected PIN gave none.
    EXPECT_EQ(restartedChanged.count(), 2);

    // Disabling writes both flags as 0 and removes the PIN record, so no old PIN is left to come
    // back into force.
    ASSERT_EQ(lock_await::disable(restarted), std::nullopt);
    EXPECT_FALSE(restarted.enabled());
    EXPECT_EQ(stored(AppLockController::kEnabledKey), QStringLiteral("0"));
    EXPECT_EQ(stored(AppLockController::kBiometricKey), QStringLiteral("0"));
    EXPECT_EQ(stored(AppLockController::kPinKey), QStringLiteral("<absent>"));
}

TEST_F(AppLockControllerTest, FailedSettingsWritesAnswerTheirSentenceAndChangeNothing)
{
    // Each case names the keys whose writes fail, the call to make and the sentence expected.
    // Setting a PIN touches two entries, so it is failed once at each; both failures give the same
    // sentence.
    const struct
    {
        const char *name;
        QSet<QString> failingKeys;
        std::function<std::optional<QString>(AppLockController &)> operation;
        QString message;
    } cases[] = {
        { "PIN record",
          { AppLockController::kPinKey },
          [](AppLockController &l) { return lock_await::setPin(l, QStringLiteral("1111")); },
          QStringLiteral("Could not save PIN on this device (") + kRefused + u')' },
        { "lock flag after the PIN record",
          { AppLockController::kEnabledKey },
          [](AppLockController &l) { return lock_await::setPin(l, QStringLiteral("1111")); },
          QStringLiteral("Could not save PIN on this device (") + kRefused + u')' },
        { "disable",
          { AppLockController::kPinKey },
          [](AppLockController &l) { return lock_await::disable(l); },
          QStringLiteral("Could not update lock settings (") + kRefused + u')' },
        { "biometric off",
          { AppLockController::kBiometricKey },
          [](AppLockController &l) { return lock_await::setBiometric(l, false); },
          QStringLiteral("Could not update biometric setting (") + kRefused + u')' },
        { "privacy screen",
          { AppLockController::kPrivacyScreenKey },
          [](AppLockController &l) { return lock_await::setPrivacyScreen(l, false); },
          QStringLiteral("Could not update privacy screen (") + kRefused + u')' },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FlakySecureStorage caseStorage;
        FakeBiometrics caseBiometrics;
        // Without an enrolment load would drop the biometric flag, and the check that a failed
        // write leaves biometrics on would have nothing to show.
        caseBiometrics.enroll();
        caseStorage.write(AppLockController::kEnabledKey, QStringLiteral("1"));
        caseStorage.write(AppLockController::kBiometricKey, QStringLiteral("1"));
        caseStorage.write(AppLockController::kPinKey, storedRecord());
        AppLockController caseLock(caseStorage, caseBiometrics, clock, kIterations);
        caseLock.load();
        // Brings the lock to locked and obscured before the failure, so the checks below would
        // notice an operation that opened or uncovered it on its way out.
        caseLock.onPaused();
        // Set only after the entries are written and loaded, because the setup writes use the same
        // keys and would throw.
        caseStorage.failingKeys = c.failingKeys;
        QSignalSpy changed(&caseLock, &AppLockController::changed);

        // Success answers nullopt, which is unequal to any sentence, so an operation that
        // swallowed the error fails here.
        EXPECT_EQ(c.operation(caseLock), c.message);
        EXPECT_TRUE(caseLock.enabled());
        EXPECT_FALSE(caseLock.unlocked());
        EXPECT_TRUE(caseLock.biometricEnabled());
        EXPECT_TRUE(caseLock.privacyScreen());
        EXPECT_TRUE(caseLock.obscured());
        // A failed operation announces nothing: the spy was created after the pause, so one signal
        // here would mean that listeners were told of a change that did not happen.
        EXPECT_EQ(changed.count(), 0);
    }
}

TEST_F(AppLockControllerTest, BiometricSettingNeedsEnrolmentAndAConfirmation)
{
    const struct
    {
        const char *name;
        // In the platform error case confirms is true as well, but the fake throws before it
        // answers. The exception has to count as a refusal, with the same sentence.
        bool enrolled, confirms, throws;
        QString error; // empty: the setting turns on
    } cases[] = {
        { "nothing enrolled", false, true, false,
          QStringLiteral("This device has no fingerprint or face unlock enrolled.") },
        { "confirmation refused", true, false, false,
          QStringLiteral("Biometric confirmation failed. PIN unlock still works.") },
        { "platform error", true, true, true,
          QStringLiteral("Biometric confirmation failed. PIN unlock still works.") },
        { "confirmed", true, true, false, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FlakySecureStorage caseStorage;
        FakeBiometrics caseBiometrics;
        caseBiometrics.supported = c.enrolled;
        caseBiometrics.confirms = c.confirms;
        caseBiometrics.throws = c.throws;
        AppLockController caseLock(caseStorage, caseBiometrics, clock, kIterations);
        caseLock.load();
        // The lock itself is off in these cases, as no PIN is stored: the biometric setting
        // depends on enrolment and confirmation, not on the lock.
        if (c.error.isEmpty()) {
            EXPECT_EQ(lock_await::setBiometric(caseLock, true), std::nullopt);
            EXPECT_TRUE(caseLock.biometricEnabled());
            EXPECT_EQ(caseStorage.read(AppLockController::kBiometricKey), QStringLiteral("1"));
            EXPECT_EQ(caseBiometrics.reasons,
                      QStringList { QStringLiteral("Confirm biometrics to unlock Corvane") });
        } else {
            EXPECT_EQ(lock_await::setBiometric(caseLock, true), c.error);
            EXPECT_FALSE(caseLock.biometricEnabled());
            // A refused attempt leaves no entry at all, not even a 0.
            EXPECT_FALSE(caseStorage.read(AppLockController::kBiometricKey));
        }
    }

    // Turning it off asks for nothing.
    biometrics.enroll();
    lock.load();
    EXPECT_EQ(lock_await::setBiometric(lock, false), std::nullopt);
    EXPECT_TRUE(biometrics.reasons.isEmpty());
    EXPECT_EQ(stored(AppLockController::kBiometricKey), QStringLiteral("0"));
}

TEST_F(AppLockControllerTest, BiometricUnlockOnlyWhileTheLockAndBiometricsAreOn)
{
    biometrics.enroll();
    biometrics.confirms = true;
    storage.write(AppLockController::kBiometricKey, QStringLiteral("1"));
    lock.load();
    ASSERT_TRUE(lock.biometricEnabled());
    // The fake would confirm here, so the false comes from the lock being off; the empty list of
    // reasons shows that no prompt was raised either.
    EXPECT_FALSE(lock.unlockWithBiometric()); // lock off
    EXPECT_TRUE(biometrics.reasons.isEmpty());

    // Adds the lock entries and loads the same controller again. The biometric flag written above
    // is still stored, so now both settings are on.
    loadLocked();
    biometrics.confirms = false;
    EXPECT_FALSE(lock.unlockWithBiometric());
    EXPECT_FALSE(lock.unlocked());
    biometrics.confirms = true;
    EXPECT_TRUE(lock.unlockWithBiometric());
    EXPECT_TRUE(lock.unlocked());
    // Two prompts, the refused one and the confirmed one; the call made with the lock off added
    // none.
    EXPECT_EQ(biometrics.reasons, QStringList(2, QStringLiteral("Unlock Corvane")));
}

TEST_F(AppLockControllerTest, PauseAndResumeFollowTheLockAndPrivacySettings)
{
    enum Step { Pause, Resume, PrivacyOn };
    const struct
    {
        const char *name;
        bool lockOn, privacyOn;
        // The steps run in order on one controller. Pausing locks when the lock is on and covers
        // when the privacy screen is on; resuming takes the cover away only if the window is not
        // locked.
        std::vector<Step> steps;
        bool unlocked, obscured;
    } cases[] = {
        { "lock and privacy: pause", true, true, { Pause }, false, true },
        { "lock and privacy: resume keeps it locked", true, true, { Pause, Resume }, false, true },
        { "lock only: pause", true, false, { Pause }, false, false },
        { "privacy only: pause covers", false, true, { Pause }, true, true },
        { "privacy only: resume uncovers", false, true, { Pause, Resume }, true, false },
        { "neither", false, false, { Pause }, true, false },
        { "privacy on while paused: no cover yet", false, false, { Pause, PrivacyOn }, true, false },
        { "privacy on: the next pause covers",
          false,
          false,
          { Pause, PrivacyOn, Resume, Pause },
          true,
          true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FlakySecureStorage caseStorage;
        if (c.lockOn) {
            caseStorage.write(AppLockController::kEnabledKey, QStringLiteral("1"));
            caseStorage.write(AppLockController::kPinKey, storedRecord());
        }
        // Written in both cases, because an absent entry counts as privacy on.
        caseStorage.write(AppLockController::kPrivacyScreenKey,
                          c.privacyOn ? QStringLiteral("1") : QStringLiteral("0"));
        AppLockController caseLock(caseStorage, biometrics, clock, kIterations);
        caseLock.load();
        QSignalSpy changed(&caseLock, &AppLockController::changed);
        for (const Step step : c.steps) {
            if (step == Pause)
                caseLock.onPaused();
            else if (step == Resume)
                caseLock.onResumed();
            else
                ASSERT_EQ(lock_await::setPrivacyScreen(caseLock, true), std::nullopt);
        }
        EXPECT_EQ(caseLock.unlocked(), c.unlocked);
        EXPECT_EQ(caseLock.obscured(), c.obscured);
        // Each step gives one signal, even one that changes no getter: in "neither" the pause
        // leaves the window unlocked and uncovered and the count is still 1.
        EXPECT_EQ(changed.count(), int(c.steps.size()));
    }
}

TEST_F(AppLockControllerTest, WrongPinsMakeTheNextCheckWaitLongerEachTime)
{
    loadLocked();
    // Wait in seconds after the nth wrong PIN in a row.
    const int waits[] = { 0, 0, 5, 10, 20, 40, 80, 160, 300, 300 };
    for (int n = 0; n < int(std::size(waits)); ++n) {
        SCOPED_TRACE(n + 1);
        // Rejected means that the PIN was really checked, so the wait of the round before has run
        // out. Waiting does not reset the count of wrong PINs, or the waits could not grow.
        ASSERT_EQ(lock_await::unlockWithPin(lock, kWrongPin), PinResult::Rejected);
        const qint64 waitMs = waits[n] * 1000LL;
        EXPECT_EQ(lock.pinRetryInMs(), waitMs);
        if (waitMs == 0)
            continue;
        // Stops one millisecond short to pin down the edge: after the third wrong PIN that is 4999
        // of 5000 ms.
        clock.advanceMs(waitMs - 1);
        // Refused unchecked, so even the right PIN waits.
        EXPECT_EQ(lock_await::unlockWithPin(lock, kPin), PinResult::TooSoon);
        EXPECT_FALSE(lock.unlocked());
        // The refused try did not lengthen the wait; it would read more than 1 otherwise.
        EXPECT_EQ(lock.pinRetryInMs(), 1);
        clock.advanceMs(1);
        EXPECT_EQ(lock.pinRetryInMs(), 0);
    }

    // A clock set back a day holds the next check for one wait, not a day.
    clock.setNow(clock.now().addDays(-1));
    EXPECT_EQ(lock.pinRetryInMs(), 300000);
    EXPECT_EQ(lock_await::unlockWithPin(lock, kPin), PinResult::TooSoon);
    // The clock is still almost a day behind the last wrong PIN. For the PIN to be accepted now,
    // the wait has to run from the time the clock was set back to.
    clock.advanceMs(300000);

    EXPECT_EQ(lock_await::unlockWithPin(lock, kPin), PinResult::Accepted);
    // Locks the open window again, so that another wrong PIN can be tried.
    lock.onPaused();
    EXPECT_EQ(lock_await::unlockWithPin(lock, kWrongPin), PinResult::Rejected);
    EXPECT_EQ(lock.pinRetryInMs(), 0); // the right PIN started the count afresh
}

// The PIN is checked against the record read at load: the storage, which
// could be a locked keyring whose prompt waits for the user, is not asked.
TEST_F(AppLockControllerTest, UnlockingAsksTheStorageNothing)
{
    loadLocked();
    // From here a read would throw, as the failed load above shows, so an answer can come only
    // from what the controller holds in memory.
    storage.setAvailable(false);
    EXPECT_EQ(lock_await::unlockWithPin(lock, kWrongPin), PinResult::Rejected);
    EXPECT_EQ(lock_await::unlockWithPin(lock, kPin), PinResult::Accepted);
    EXPECT_TRUE(lock.unlocked());
}
