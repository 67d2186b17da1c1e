/*
 * Drives the lock gate in a real window, with key presses, clicks and application state changes,
 * and checks what the user sees and what the guarded page still receives. Most tests build a
 * GateRig, which stores the lock settings, loads the controller and puts a page with a counting
 * probe under the gate; pause() and resume() then move it between open, covered and locked. One
 * test uses a fake keyring service instead, to show that the window keeps answering. The last two
 * walk Qt's accessibility interfaces, which could give away the content even while it is out of
 * sight.
 */
#include "features/lock/lock_gate.h"

#include "features/lock/lock_screen.h"
#include "lock_fakes.h"
#include "platform/clock.h"
#include "platform/keychain_secure_storage.h"
#include "security/app_lock_controller.h"
#include "support/fake_secret_service.h"
#include "support/lock_await.h"
#include "support/loop_gap_watch.h"
#include "widgets/text_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

using namespace corvane;
using corvane::test::FakeBiometrics;
using corvane::test::FlakySecureStorage;

namespace {

constexpr int kIterations = 1000;
const QString kPin = QStringLiteral("2468");
const QString kMismatch = QStringLiteral("That PIN does not match.");

// The events that count as user input reaching a widget. Focus, paint and enabled changes are left
// out, as the gate itself causes them on the page while it covers it.
bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// A control on a page beneath the gate, counting the input that reaches any
// of its handlers: its own, its event() and a filter a page installed on it.
class Probe : public QWidget
{
public:
    explicit Probe(QWidget *parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(120, 40);
    }

    int handled = 0;

protected:
    bool event(QEvent *event) override
    {
        // Counted before the base class passes the event on, so a key press that gets through
        // counts twice, here and in keyPressEvent. Tests therefore compare handled with zero and
        // not with an exact number.
        if (isInput(event->type()))
            ++handled;
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent *) override { ++handled; }
    void mousePressEvent(QMouseEvent *) override { ++handled; }
};

// Counts input as an event filter, which sees an event before the widget does. It returns false,
// so watching does not stop the event.
class InputRecorder : public QObject
{
public:
    int seen = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (isInput(event->type()))
            ++seen;
        return false;
    }
};

// A window whose content is guarded by a gate; the lock starts as stored.
struct GateRig
{
    GateRig(bool lockOn, bool privacyOn, bool biometricsOn = false)
    {
        if (lockOn) {
            // The entries have to be in place before load() below, and load() has to run before
            // the gate is built, so that the gate starts from the stored state.
            storage.write(AppLockController::kEnabledKey, QStringLiteral("1"));
            storage.write(AppLockController::kPinKey, PinRecord::create(kPin, kIterations).toString());
        }
        storage.write(AppLockController::kPrivacyScreenKey,
                      privacyOn ? QStringLiteral("1") : QStringLiteral("0"));
        if (biometricsOn) {
            // Both are needed: load turns the biometric flag off again when nothing is enrolled.
            biometrics.enroll();
            storage.write(AppLockController::kBiometricKey, QStringLiteral("1"));
        }
        lock.load();

        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        probe = new Probe(page);
        column->addWidget(probe);
        gate = new LockGate(lock, page, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(gate);
        window.resize(640, 480);
        window.show();
        window.activateWindow();
        // Focus checks and window-wide shortcuts need the active window. This is an EXPECT because
        // the fatal assertions of gtest cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Emits the application's signal directly, so the gate hears of a pause although the desktop's
    // real state does not change. The window stays active and can still be sent input.
    void pause() { Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive); }
    void resume() { Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive); }

    QWidget *lockScreen() const { return gate->findChild<LockScreen *>(); }
    QWidget *cover() const { return gate->findChild<QWidget *>(QStringLiteral("privacyCover")); }
    QLineEdit *pinField() const { return gate->findChild<QLineEdit *>(QStringLiteral("pinField")); }
    QLabel *pinError() const { return gate->findChild<QLabel *>(QStringLiteral("pinError")); }
    QPushButton *biometricButton() const
    {
        return gate->findChild<QPushButton *>(QStringLiteral("biometricButton"));
    }
    // A hidden label counts as no error, whatever text it still holds.
    QString shownError() const { return pinError()->isVisible() ? pinError()->text() : QString(); }

    // Types the PIN, presses Enter and waits for its check.
    void submit(const QString &pin)
    {
        // A rejected PIN stays in the field, so without this the next one would be typed behind
        // it.
        pinField()->clear();
        QTest::keyClicks(pinField(), pin);
        QTest::keyClick(pinField(), Qt::Key_Return);
        // The check does not finish within the key press, so the loop runs until the controller is
        // done. If no check was started, as when the PIN came too soon, this returns at once.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !lock.checkingPin(); }, 10'000));
    }

    FlakySecureStorage storage;
    FakeBiometrics biometrics;
    FakeClock clock;
    AppLockController lock { storage, biometrics, clock, kIterations };
    // Declared after the lock and so destroyed before it: the gate is a child of this window and
    // refers to the controller.
    QWidget window;
    LockGate *gate = nullptr;
    Probe *probe = nullptr;
};

} // namespace

TEST(LockGate, PinLockScreenAfterAPause)
{
    // Starts with the lock off and sets the PIN while the window is open, so that the pause is
    // what brings up the lock screen.
    GateRig rig(false, true);
    ASSERT_EQ(lock_await::setPin(rig.lock, kPin), std::nullopt);
    EXPECT_FALSE(rig.lockScreen()->isVisible());
    EXPECT_TRUE(rig.probe->isEnabled());

    rig.pause();
    ASSERT_TRUE(rig.lockScreen()->isVisible());
    EXPECT_FALSE(rig.cover()->isVisible()); // the cover needs an unlocked window
    EXPECT_FALSE(rig.probe->isEnabled());
    EXPECT_FALSE(rig.biometricButton()->isVisible());
    const auto labels = rig.lockScreen()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
        return label->text() == QStringLiteral("Enter your PIN to open health data on this device.");
    }));
    // The field has the focus without a click, so the user can type at once.
    EXPECT_EQ(QApplication::focusWidget(), rig.pinField());

    // Digits only, eight at most.
    QTest::keyClicks(rig.pinField(), QStringLiteral("12a3-4 567890"));
    // The letter, the dash and the space are dropped, which leaves 1234567890; the field takes the
    // first eight digits and ignores the 9 and the 0.
    EXPECT_EQ(rig.pinField()->text(), QStringLiteral("12345678"));

    rig.submit(QStringLiteral("1357"));
    EXPECT_EQ(rig.shownError(), kMismatch);
    // The rejected digits stay in the field.
    EXPECT_EQ(rig.pinField()->text(), QStringLiteral("1357"));
    EXPECT_TRUE(rig.lockScreen()->isVisible());

    rig.submit(QString());
    EXPECT_EQ(rig.shownError(), kMismatch);

    rig.resume(); // resuming does not open a locked window
    EXPECT_TRUE(rig.lockScreen()->isVisible());

    // At most two wrong PINs have gone before, and the wait begins with the third, so this one is
    // checked at once.
    rig.submit(kPin);
    EXPECT_FALSE(rig.lockScreen()->isVisible());
    EXPECT_FALSE(rig.cover()->isVisible());
    // Neither the PIN nor the old error may be left over for the next time the window locks.
    EXPECT_TRUE(rig.pinField()->text().isEmpty());
    EXPECT_TRUE(rig.shownError().isEmpty());
    EXPECT_TRUE(rig.probe->isEnabled());
}

TEST(LockGate, ShowsWhatTheLockAndPrivacySettingsAskFor)
{
    // Inside this test LockScreen is the enumerator and hides the widget class of the same name.
    enum Shown { Nothing, Cover, LockScreen };
    const struct
    {
        const char *name;
        bool lockOn, privacyOn;
        // With the lock on, the lock screen shows in all three states and the privacy setting
        // makes no difference; the cover appears only for a pause without a lock.
        Shown atStart, paused, resumed;
    } cases[] = {
        { "lock and privacy", true, true, LockScreen, LockScreen, LockScreen },
        { "lock only", true, false, LockScreen, LockScreen, LockScreen },
        { "privacy only", false, true, Nothing, Cover, Nothing },
        { "neither", false, false, Nothing, Nothing, Nothing },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GateRig rig(c.lockOn, c.privacyOn);
        const auto shown = [&rig] {
            // Checked at each look: the two overlays must not be visible together, which the
            // single answer returned below would hide.
            EXPECT_FALSE(rig.cover()->isVisible() && rig.lockScreen()->isVisible());
            return rig.lockScreen()->isVisible() ? LockScreen : rig.cover()->isVisible() ? Cover : Nothing;
        };
        EXPECT_EQ(shown(), c.atStart);
        rig.pause();
        EXPECT_EQ(shown(), c.paused);
        // The page is enabled exactly when nothing lies over it.
        EXPECT_EQ(rig.probe->isEnabled(), c.paused == Nothing);
        rig.resume();
        EXPECT_EQ(shown(), c.resumed);
        EXPECT_EQ(rig.probe->isEnabled(), c.resumed == Nothing);
    }
}

TEST(LockGate, NothingBeneathTakesInputWhileCovered)
{
    const struct
    {
        const char *name;
        bool lockOn;
    } cases[] = { { "lock screen", true }, { "privacy cover", false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GateRig rig(false, true);
        // Without a PIN the same pause brings the privacy cover, so both overlays go through the
        // same checks.
        if (c.lockOn)
            ASSERT_EQ(lock_await::setPin(rig.lock, kPin), std::nullopt);
        InputRecorder pageFilter;
        rig.probe->installEventFilter(&pageFilter);
        // A window-wide shortcut whose owner stays enabled under the gate.
        QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &rig.window);
        QSignalSpy shortcutFired(&shortcut, &QShortcut::activated);
        // A top-level window without a parent, which the gate has no way to lie over. Showing it
        // may take the activation, hence the wait for the main window afterwards.
        QDialog other;
        other.show();
        rig.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&rig.window));
        // Gives the page the focus first, so that the pause has to take it away.
        rig.probe->setFocus();

        rig.pause();
        rig.window.activateWindow();
        // The events are aimed at the probe itself and not at whatever lies on top, so it is not
        // enough for the overlay to hide the page.
        QTest::keyClick(rig.probe, Qt::Key_A);
        QTest::mouseClick(rig.probe, Qt::LeftButton);
        QTest::mouseDClick(rig.probe, Qt::LeftButton);
        QTest::keyClick(rig.probe, Qt::Key_S, Qt::ControlModifier);
        // Asks for the focus back in two ways, as code on a page might. It has to remain on the
        // overlay or on something inside it.
        rig.probe->setFocus();
        rig.window.setFocus();
        EXPECT_EQ(rig.probe->handled, 0);
        EXPECT_EQ(pageFilter.seen, 0);
        EXPECT_EQ(shortcutFired.count(), 0);
        QWidget *overlay = c.lockOn ? rig.lockScreen() : rig.cover();
        QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && (focus == overlay || overlay->isAncestorOf(focus)));
        // A window of its own cannot be covered, so the lock closes it.
        EXPECT_EQ(other.isVisible(), !c.lockOn);

        if (c.lockOn)
            rig.submit(kPin);
        else
            rig.resume();
        // The overlay must be gone before the counts below mean anything.
        ASSERT_FALSE(rig.lockScreen()->isVisible() || rig.cover()->isVisible());
        // The same input reaches the page once the window is open again.
        QTest::keyClick(rig.probe, Qt::Key_A);
        QTest::mouseClick(rig.probe, Qt::LeftButton);
        QTest::keyClick(rig.probe, Qt::Key_S, Qt::ControlModifier);
        EXPECT_GT(rig.probe->handled, 0);
        EXPECT_GT(pageFilter.seen, 0);
        // Exactly one: the key sequence pressed under the overlay was dropped, not kept back to
        // fire after the unlock.
        EXPECT_EQ(shortcutFired.count(), 1);
    }
}

TEST(LockGate, WrongPinsMakeTheUserWait)
{
    GateRig rig(true, true);
    // The last free attempt still gets the plain mismatch sentence. The wait it starts shows with
    // the next submit.
    for (int i = 0; i < AppLockController::kFreeAttempts; ++i) {
        rig.submit(QStringLiteral("1357"));
        EXPECT_EQ(rig.shownError(), kMismatch);
    }
    // The right PIN is refused as well, because during the wait no PIN is checked.
    rig.submit(kPin);
    EXPECT_EQ(rig.shownError(), QStringLiteral("Too many wrong PINs. Try again in 5 seconds."));
    EXPECT_TRUE(rig.lockScreen()->isVisible());
    // Leaves 999 of the 5000 ms. The message rounds up to a whole second, so it never promises 0
    // seconds, and it uses the singular.
    rig.clock.advanceMs(4001);
    rig.submit(kPin);
    EXPECT_EQ(rig.shownError(), QStringLiteral("Too many wrong PINs. Try again in 1 second."));
    // Brings the total to 5001 ms, just past the wait.
    rig.clock.advanceMs(1000);
    rig.submit(kPin);
    EXPECT_FALSE(rig.lockScreen()->isVisible());
}

TEST(LockGate, OneAutomaticBiometricAttemptPerLockedPeriod)
{
    GateRig rig(true, true, true);
    // Lets the event loop run, so that an attempt the gate has queued takes place before the
    // prompts are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.biometrics.reasons.size(), 1); // at start, when the window is locked
    EXPECT_TRUE(rig.biometricButton()->isVisible());
    EXPECT_TRUE(rig.shownError().isEmpty()); // a failed automatic attempt says nothing

    // A resume without a pause belongs to the same locked period, so it must not prompt again.
    rig.resume();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.biometrics.reasons.size(), 1);

    // The pause begins a new locked period although the window was never unlocked, so the resume
    // earns one more automatic attempt.
    rig.pause();
    rig.resume();
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.biometrics.reasons.size(), 2);

    // The user can still ask; the button waits while the prompt runs.
    QString buttonDuringPrompt;
    bool enabledDuringPrompt = true;
    // Called from inside the fake's authenticate(), the one moment at which the waiting state of
    // the button can be seen.
    rig.biometrics.duringPrompt = [&] {
        buttonDuringPrompt = rig.biometricButton()->text();
        enabledDuringPrompt = rig.biometricButton()->isEnabled();
    };
    QTest::mouseClick(rig.biometricButton(), Qt::LeftButton);
    EXPECT_EQ(rig.biometrics.reasons.size(), 3);
    EXPECT_EQ(buttonDuringPrompt, QStringLiteral("Waiting…"));
    EXPECT_FALSE(enabledDuringPrompt);
    EXPECT_EQ(rig.biometricButton()->text(), QStringLiteral("Use biometrics"));
    // Unlike the automatic attempt, one the user asked for reports its failure.
    EXPECT_EQ(rig.shownError(), QStringLiteral("Biometric unlock failed. Use your PIN."));

    // With the fake confirming, the automatic attempt of the next period opens the window without
    // a click.
    rig.biometrics.confirms = true;
    rig.pause();
    rig.resume();
    QCoreApplication::processEvents();
    EXPECT_FALSE(rig.lockScreen()->isVisible());
}

// Unlocking with the PIN while the keyring has locked since the start: the
// keyring is not asked (its prompt would wait for the user), and the window
// answers while the PIN's slow derivation is checked.
TEST(LockGate, UnlockingWithThePinWhileTheKeyringIsLockedKeepsTheWindowAnswering)
{
    // Kept for the process, as the keyring bus is (see KeyringBus).
    static auto *bus = new KeyringBus;
    ASSERT_TRUE(bus->service && bus->service->isRegistered());
    FakeSecretService &secrets = *bus->service;
    // The service lives as long as the process, so what an earlier test left in it has to go
    // first.
    secrets.reset();
    KeychainSecureStorage storage(QStringLiteral("CorvaneLockGateTest"));
    storage.prepare();
    // At the app's own count the derivation is plainly longer than a frame.
    QElapsedTimer derivation;
    // Times one derivation on this machine. The limit further down is set from it, as a fixed
    // number would be wrong on a faster or slower one.
    derivation.start();
    const QString record = PinRecord::create(kPin, PinRecord::kDefaultIterations).toString();
    const qint64 derivationMs = derivation.elapsed();
    storage.write(AppLockController::kEnabledKey, QStringLiteral("1"));
    storage.write(AppLockController::kPinKey, record);
    FakeBiometrics biometrics;
    FakeClock clock;
    // The count given here is for records the controller makes itself, and it makes none in this
    // test: the stored record carries the larger default count.
    AppLockController lock(storage, biometrics, clock, kIterations);
    // Loaded while the keyring is still open. The controller keeps the record, which is what lets
    // the PIN be checked later without it.
    lock.load();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *gate = new LockGate(lock, new QWidget, &window);
    layout->addWidget(gate);
    window.resize(640, 480);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *field = gate->findChild<QLineEdit *>(QStringLiteral("pinField"));
    auto *error = gate->findChild<QLabel *>(QStringLiteral("pinError"));
    ASSERT_TRUE(field && error);

    // A prompt would now stay unanswered, so code that asked the keyring would wait in vain
    // instead of passing by luck.
    secrets.setPromptAnswer(FakeSecretService::PromptAnswer::never);
    secrets.setLocked(true);
    // The storage learns of the locking through the event loop, so the test waits until it no
    // longer believes the keyring open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !storage.knownOpen(); }, 5000));
    const PromptDeadline deadline(secrets, 4000);
    // Counted from here, so that prompts from the setup do not matter.
    const int promptsBefore = secrets.promptsShown();
    // Starts after the timed derivation and the window setup, both of which block the loop and
    // would show up as gaps.
    const LoopGapWatch gaps;

    QTest::keyClicks(field, QStringLiteral("1357"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return error->isVisible(); }, 10'000));
    EXPECT_EQ(error->text(), kMismatch);
    // The rejected digits are still there, and typing behind them would give 13572468, which fits
    // the eight places and is wrong.
    field->clear();
    QTest::keyClicks(field, kPin);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lock.unlocked(); }, 10'000));

    // A derivation run on the window's own thread would stop the loop for about its whole length.
    // Half of that is the limit: if one takes 200 ms, no gap may reach 100. The rest is room for
    // ordinary delays.
    EXPECT_LT(gaps.longestMs(), derivationMs / 2)
        << "the window stopped answering while the PIN was checked (one derivation takes " << derivationMs
        << " ms)";
    EXPECT_EQ(secrets.promptsShown(), promptsBefore) << "the keyring was asked";
}

// What a screen reader or an AT-SPI client finds walking the window's
// accessibility tree: every name, description, value and text, with the
// action names of each node.
static QStringList accessibleTexts(QAccessibleInterface *node)
{
    QStringList found;
    // Covers a null child as well, so the recursion below needs no check of its own.
    if (!node)
        return found;
    for (const QAccessible::Text kind : { QAccessible::Name, QAccessible::Description, QAccessible::Value })
        found << node->text(kind);
    // Read in addition to the value, since a node can give its text here even if the other fields
    // are empty.
    if (QAccessibleTextInterface *text = node->textInterface())
        found << text->text(0, text->characterCount());
    if (QAccessibleActionInterface *actions = node->actionInterface())
        found << actions->actionNames();
    for (int i = 0; i < node->childCount(); ++i)
        found << accessibleTexts(node->child(i));
    // Nodes leave many of these fields empty, and blank entries would only clutter the failure
    // message.
    found.removeAll(QString());
    return found;
}

TEST(LockGate, WhileLockedTheAccessibilityTreeHoldsTheLockScreenAndNothingOfTheContent)
{
    GateRig rig(true, true);
    // The content is added while the lock screen is already up, so the gate also has to keep back
    // what arrives under it.
    QWidget *page = rig.probe->parentWidget();
    page->layout()->addWidget(new QLabel(QStringLiteral("Ann Lee · Overview"), page));
    auto *button = new QPushButton(QStringLiteral("Add report"), page);
    button->setAccessibleDescription(QStringLiteral("Import a lab report"));
    page->layout()->addWidget(button);
    auto *field = new QLineEdit(QStringLiteral("LDL 168 mg/dL"), page);
    page->layout()->addWidget(field);
    // Fragments to search for: "LDL 168" is found in "LDL 168 mg/dL", however the node words the
    // rest.
    const QStringList content
        = { QStringLiteral("Ann Lee"), QStringLiteral("Add report"), QStringLiteral("Import a lab report"),
            QStringLiteral("LDL 168") };
    const auto contentIn = [&content](const QStringList &texts) {
        QStringList seen;
        for (const QString &text : texts) {
            for (const QString &secret : content) {
                if (text.contains(secret))
                    seen << text;
            }
        }
        return seen;
    };
    ASSERT_TRUE(rig.lockScreen()->isVisible());

    // Walks down from the window, the way a screen reader starts, so the gate has to leave the
    // page out of its children.
    const QStringList locked = accessibleTexts(QAccessible::queryAccessibleInterface(&rig.window));

    EXPECT_EQ(contentIn(locked), QStringList()) << locked.join(u'|').toStdString();
    EXPECT_TRUE(locked.contains(QStringLiteral("Enter your PIN to open health data on this device.")))
        << locked.join(u'|').toStdString();
    // Nor is a content node reached from below, as an event would name it.
    QAccessibleInterface *fromBelow = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(fromBelow, nullptr);
    QAccessibleInterface *gate = QAccessible::queryAccessibleInterface(rig.gate);
    // The answer -1 means that the gate does not own up to the page as its child, even to a caller
    // that already holds the page's interface.
    EXPECT_EQ(gate->indexOfChild(QAccessible::queryAccessibleInterface(page)), -1);

    rig.submit(kPin);
    ASSERT_FALSE(rig.lockScreen()->isVisible());
    const QStringList open = accessibleTexts(QAccessible::queryAccessibleInterface(&rig.window));
    // A lower bound, because one text can turn up several times, for example as the value of the
    // field and again through its text interface.
    EXPECT_GE(contentIn(open).size(), 4) << "the content is back once unlocked";
}

// Every object a client of the platform's bridge reaches by counting up the
// ids of Qt's accessibility cache: the interfaces in it that are valid.
static QList<QAccessibleInterface *> everyValidInterface()
{
    QWidget fresh;
    // Ids are handed out in rising order, so a widget made just now marks the end of the range in
    // which all earlier interfaces lie.
    const QAccessible::Id end = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(&fresh));
    QList<QAccessibleInterface *> found;
    // Qt's cache starts its ids just above INT_MAX. The cast comes first so that the addition is
    // unsigned; as an int it would overflow.
    for (QAccessible::Id id = QAccessible::Id(INT_MAX) + 1; id < end; ++id) {
        QAccessibleInterface *node = QAccessible::accessibleInterface(id);
        // The fresh widget's own interfaces (it has more than one) go with it.
        if (node && node->isValid() && node->object() != &fresh)
            found.append(node);
    }
    return found;
}

// A factory installed while the content is covered (the kit installs its
// own with its first widget): plain labels get an interface of its making.
static QAccessibleInterface *lateLabelFactory(const QString &className, QObject *object)
{
    // Qt asks factories for the widget's own class and then for its base classes, so a class
    // derived from QLabel gets here too. A null answer passes the question on to the other
    // factories.
    return className == QLatin1String("QLabel") ? new QAccessibleWidget(static_cast<QWidget *>(object))
                                                : nullptr;
}

TEST(LockGate, WhileCoveredNoObjectOfTheContentAnswersByItsIdAndOnceOpenAllAnswerAgain)
{
    const struct
    {
        const char *name;
        bool lockOn;
    } cases[] = { { "lock screen", true }, { "privacy cover", false } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GateRig rig(false, true);
        if (c.lockOn)
            ASSERT_EQ(lock_await::setPin(rig.lock, kPin), std::nullopt);
        QWidget *page = rig.probe->parentWidget();
        // Read before the lock: a label of the page, and one not yet placed
        // (made with its text, so its base class got an interface of its own).
        auto *shown = new TextLabel(QStringLiteral("Ann Lee"), TextRole::BodyMedium, page);
        page->layout()->addWidget(shown);
        // Has no parent yet, so the gate cannot know of it when the pause comes; it becomes part
        // of the page only under the cover.
        auto *placedLater = new TextLabel(QStringLiteral("LDL 168 mg/dL"));
        // Asking for the name also creates the interface and puts it in the cache, so its id is
        // already known to a client before the content is covered.
        for (QWidget *label : { static_cast<QWidget *>(shown), static_cast<QWidget *>(placedLater) })
            ASSERT_FALSE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name).isEmpty());

        rig.pause();
        // What changes underneath while covered.
        page->layout()->addWidget(placedLater);
        QAccessible::installFactory(lateLabelFactory);
        auto *madeUnder
            = new TextLabel(QStringLiteral("Biopsy results discussed"), TextRole::BodyMedium, page);
        // Removed straight away, so that only the label made in between is affected, and not the
        // next case or other tests.
        QAccessible::removeFactory(lateLabelFactory);
        page->layout()->addWidget(madeUnder);
        // Changes a label whose interface already existed. The update must not make it answer
        // again while covered.
        shown->setText(QStringLiteral("Haemoglobin 99 g/dL"));
        ASSERT_TRUE(rig.lockScreen()->isVisible() || rig.cover()->isVisible());

        QStringList answering;
        for (QAccessibleInterface *node : everyValidInterface()) {
            // The cache spans the whole process and also holds objects that are not widgets, for
            // which the cast gives null. Only the page and what lies inside it count.
            auto *widget = qobject_cast<QWidget *>(node->object());
            if (widget && (widget == page || page->isAncestorOf(widget)))
                answering << QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ')
                        + node->text(QAccessible::Name);
        }
        EXPECT_EQ(answering, QStringList());

        if (c.lockOn)
            rig.submit(kPin);
        else
            rig.resume();
        for (QWidget *label : { static_cast<QWidget *>(shown), static_cast<QWidget *>(placedLater),
                                static_cast<QWidget *>(madeUnder) }) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(label);
            // Checked before the name is read, since an interface withdrawn under the cover might
            // still be invalid here.
            ASSERT_TRUE(node && node->isValid());
            // Compared with the label's present text, so the first label has to answer
            // "Haemoglobin 99 g/dL" and not the name it had before the pause.
            EXPECT_EQ(node->text(QAccessible::Name), static_cast<QLabel *>(label)->text());
        }
    }
}
