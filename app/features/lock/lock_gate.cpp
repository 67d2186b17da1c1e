/*
 * Decides which of three stacked widgets the user sees: the content, the privacy cover or the lock
 * screen. A change in the controller leads through _onLock to _sync, which reads the controller's
 * state afresh and calls _cover or _uncover. PIN and biometric attempts go from the lock screen to
 * the controller, and their results only set or clear messages here; the content comes back
 * through _sync alone. Covering combines the curtain, the disabled child and the shield, and
 * uncovering undoes all three.
 */
#include "features/lock/lock_gate.h"

#include "features/lock/input_shield.h"
#include "features/lock/lock_screen.h"
#include "features/lock/privacy_brand.h"
#include "security/app_lock_controller.h"
#include "text_util.h"
#include "widgets/kit_accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

const QString kPinMismatch = QStringLiteral("That PIN does not match.");

// Rounds up twice, so the wait is not understated. 59,000 ms gives 59 seconds; 59,001 ms gives 60
// seconds and so reads as 1 minute; 60,001 ms gives 61 seconds and reads as 2 minutes.
QString retryMessage(qint64 waitMs)
{
    const qint64 seconds = (waitMs + 999) / 1000;
    if (seconds < 60)
        return seconds == 1 ? QStringLiteral("Too many wrong PINs. Try again in 1 second.")
                            : QStringLiteral("Too many wrong PINs. Try again in %1 seconds.").arg(seconds);
    const qint64 minutes = (seconds + 59) / 60;
    return minutes == 1 ? QStringLiteral("Too many wrong PINs. Try again in 1 minute.")
                        : QStringLiteral("Too many wrong PINs. Try again in %1 minutes.").arg(minutes);
}

QWidget *makePrivacyCover(QWidget *parent)
{
    auto *cover = new QWidget(parent);
    cover->setObjectName(QStringLiteral("privacyCover"));
    makeOpaque(*cover);
    // It holds the focus itself, so keys typed while covered go nowhere.
    cover->setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(cover);
    column->addStretch(1);
    column->addWidget(new PrivacyBrand(cover), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return cover;
}

// Null tells Qt to go on to its other factories, so other widgets keep their usual interfaces. The
// class name is checked before the cast, which depends on it.
QAccessibleInterface *lockGateAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(LockGate::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new ShownChildrenAccessible(static_cast<LockGate *>(object), QAccessible::Client, [](const QWidget *gate) {
        return static_cast<const LockGate *>(gate)->accessibleChildren();
    });
}

} // namespace

LockGate::LockGate(AppLockController &lock, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , _lock(lock)
    , _child(child ? child : new QWidget)
    , _curtain(_child)
    , _privacyCover(makePrivacyCover(this))
    , _lockScreen(new LockScreen(this))
    , _shield(new InputShield(this))
{
    // The factory serves the whole process, so the static installs it with the first gate and not
    // again with later ones.
    static const bool accessible = [] {
        QAccessible::installFactory(lockGateAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    // All three share one cell; the overlays sit above the content.
    auto *stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(_child, 0, 0);
    stack->addWidget(_privacyCover, 0, 0);
    stack->addWidget(_lockScreen, 0, 0);
    // isVisibleTo counts a child as shown unless it was hidden explicitly, so without these calls
    // _shownOverlay would report an overlay before the first _sync.
    _privacyCover->hide();
    _lockScreen->hide();

    connect(&_lock, &AppLockController::changed, this, &LockGate::_onLock);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &LockGate::_onApplicationStateChanged);
    connect(_lockScreen, &LockScreen::submitted, this, &LockGate::_submitPin);
    connect(_lockScreen, &LockScreen::biometricRequested, this, [this] { _tryBio(true); });

    // Covers the content before the gate is first shown, if the lock is on. Other windows are left
    // until showEvent, as the gate is not visible yet.
    _sync();
    _scheduleAutoBio();
}

LockGate::~LockGate()
{
    // The shield is a child and would be destroyed only after this body; lowering it first stops
    // its focus handler before the overlays go.
    _shield->lower();
}

void LockGate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _sync();
}

void LockGate::_onApplicationStateChanged(Qt::ApplicationState state)
{
    // Any other state, inactive as well as hidden or suspended, counts as a pause and allows a new
    // automatic attempt on return.
    if (state == Qt::ApplicationActive) {
        _lock.onResumed();
        _scheduleAutoBio();
        return;
    }
    _autoBioTried = false;
    _lock.onPaused();
}

void LockGate::_onLock()
{
    _sync();
    // Once unlocked or switched off, the locked period is over, so the next one gets its own
    // automatic attempt.
    if (!_lock.enabled() || _lock.unlocked())
        _autoBioTried = false;
    else
        _scheduleAutoBio();
}

// isVisibleTo asks whether the overlay would show if the gate did, so the answer also holds while
// the gate itself is hidden.
QWidget *LockGate::_shownOverlay() const
{
    if (_lockScreen->isVisibleTo(this))
        return _lockScreen;
    if (_privacyCover->isVisibleTo(this))
        return _privacyCover;
    return nullptr;
}

QList<QWidget *> LockGate::accessibleChildren() const
{
    if (QWidget *overlay = _shownOverlay())
        return { overlay };
    QList<QWidget *> children;
    for (QObject *object : this->children()) {
        auto *widget = qobject_cast<QWidget *>(object);
        if (widget && !widget->isWindow() && widget->isVisibleTo(this))
            children.append(widget);
    }
    return children;
}

void LockGate::_sync()
{
    // Kept for the comparison at the end: repeated changes that leave the same overlay up send
    // screen readers nothing.
    const QWidget *overlayBefore = _shownOverlay();
    _lockScreen->setBiometricShown(_lock.biometricEnabled() && _lock.biometricAvailable());
    // A locked gate shows the lock screen even if the controller also reports obscured; the
    // privacy cover is for unlocked content.
    if (_lock.enabled() && !_lock.unlocked()) {
        _cover(_lockScreen, _lockScreen);
        // Until the gate is on screen its window is not known for certain.
        if (isVisible())
            _closeOtherWindows();
    } else if (_lock.obscured() && _lock.unlocked()) {
        _cover(_privacyCover, _privacyCover);
    } else {
        _uncover();
    }
    if (_shownOverlay() != overlayBefore) {
        // Screen readers read the gate's children again.
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

void LockGate::_cover(QWidget *overlay, QWidget *focusTarget)
{
    // Before anything underneath changes state, which a screen reader hears.
    _curtain.draw();
    // Only the first cover records the focus, since on a change from one overlay to the other it
    // no longer lies in the content. It must be read before the child is disabled, which takes the
    // focus away.
    if (!_shield->isRaised()) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && _child->isAncestorOf(focus))
            _focusBeforeCover = focus;
    }
    QWidget *other = overlay == _lockScreen ? _privacyCover : static_cast<QWidget *>(_lockScreen);
    other->hide();
    overlay->show();
    overlay->raise();
    // Disabled content takes no focus and no input even from code that
    // bypasses the shield; explicitly disabled widgets stay disabled after.
    _child->setEnabled(false);
    _shield->raise(overlay, focusTarget);
}

void LockGate::_uncover()
{
    _lockScreen->hide();
    _privacyCover->hide();
    _curtain.open();
    // A shield that is down means nothing was covered, as in the first _sync of an unlocked gate,
    // so the focus is left where it is.
    if (!_shield->isRaised())
        return;
    // The order matters: a raised shield would pull the focus back to the overlay, and a disabled
    // child could not take it.
    _shield->lower();
    _child->setEnabled(true);
    // The pointer is null if the widget was destroyed while covered.
    if (_focusBeforeCover && _focusBeforeCover->isEnabled())
        _focusBeforeCover->setFocus(Qt::OtherFocusReason);
    _focusBeforeCover = nullptr;
}

void LockGate::_closeOtherWindows()
{
    // Dialogs, menus and pickers in windows of their own cannot be covered,
    // so they go: the user unlocks before using the data again.
    QList<QPointer<QWidget>> others;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != window() && top->isVisible())
            others.append(top);
    }
    // Rejecting one dialog can destroy others in the list, which is why it holds QPointers
    // gathered beforehand.
    for (const QPointer<QWidget> &top : others) {
        if (auto *dialog = qobject_cast<QDialog *>(top.data()))
            dialog->reject();
        // Covers windows that are not dialogs, and dialogs still visible after reject().
        if (top && top->isVisible())
            top->hide();
    }
}

void LockGate::_submitPin()
{
    // The PIN's derivation runs off this thread; a press meanwhile is the same
    // PIN again.
    if (_lock.checkingPin())
        return;
    _lock.unlockWithPin(trim(_lockScreen->pin()), this, [this](AppLockController::PinResult result) {
        switch (result) {
        // Just tidies the form for the next lock; the uncovering comes from _sync.
        case AppLockController::PinResult::Accepted:
            _lockScreen->clearPin();
            _lockScreen->setError({});
            break;
        case AppLockController::PinResult::Rejected:
            _lockScreen->setError(kPinMismatch);
            break;
        case AppLockController::PinResult::TooSoon:
            _lockScreen->setError(retryMessage(_lock.pinRetryInMs()));
            break;
        case AppLockController::PinResult::Failed:
            _lockScreen->setError(QStringLiteral("Could not check the PIN on this device."));
            break;
        }
    });
}

void LockGate::_tryBio(bool userStarted)
{
    if (_bioBusy)
        return;
    // Set before the call to the controller, so a second press or a scheduled attempt that arrives
    // meanwhile returns at once.
    _bioBusy = true;
    _lockScreen->setBiometricBusy(true);
    if (userStarted)
        _lockScreen->setError({});
    const QPointer<LockGate> alive(this);
    const bool unlocked = _lock.unlockWithBiometric();
    // The gate may have been destroyed during the call, so no member is touched before this test.
    if (!alive)
        return;
    _bioBusy = false;
    _lockScreen->setBiometricBusy(false);
    // An automatic attempt that fails stays silent, as the user did not ask for it.
    if (!unlocked && userStarted)
        _lockScreen->setError(QStringLiteral("Biometric unlock failed. Use your PIN."));
}

void LockGate::_maybeAutoBio()
{
    // Checked when the timer fires, not when it was set, because the lock may have opened in
    // between.
    if (!_lock.enabled() || _lock.unlocked() || !_lock.biometricEnabled() || !_lock.biometricAvailable()
        || _autoBioTried || _bioBusy)
        return;
    // Marked before the attempt, so a failure does not start another at the next controller
    // change.
    _autoBioTried = true;
    _tryBio(false);
}

// Several calls can queue up before the timer fires; the first to make an attempt sets
// _autoBioTried and the rest do nothing. A destroyed gate drops its pending calls.
void LockGate::_scheduleAutoBio()
{
    // After the frame that shows the lock screen, as the prompt sits over it.
    QTimer::singleShot(0, this, &LockGate::_maybeAutoBio);
}

} // namespace corvane
