#pragma once

#include "widgets/accessibility_curtain.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

class AppLockController;
class InputShield;
class LockScreen;

// The view over everything the window shows: it holds the guarded content
// (the navigator with every page, dialog and sheet) and puts the privacy
// cover or the PIN lock screen over it as the lock controller asks. While
// either is up, nothing beneath takes focus or input; when the lock screen
// comes up, the application's other windows are closed. It forwards the
// application's life-cycle changes to the controller and makes one automatic
// biometric attempt per locked period.
class LockGate : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of child (may be null); the child stays alive under the
    // lock so the screens keep their state.
    LockGate(AppLockController &lock, QWidget *child, QWidget *parent = nullptr);
    ~LockGate() override;

    QWidget *child() const { return _child; }
    // What a screen reader finds beneath the gate: while the lock screen or
    // the privacy cover is up, that alone; the content, with every name,
    // text and action in it, is out of the accessibility tree until then.
    QList<QWidget *> accessibleChildren() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _onApplicationStateChanged(Qt::ApplicationState state);
    void _onLock();
    void _sync();
    QWidget *_shownOverlay() const;
    void _cover(QWidget *overlay, QWidget *focusTarget);
    void _uncover();
    void _closeOtherWindows();
    void _submitPin();
    void _tryBio(bool userStarted);
    void _maybeAutoBio();
    void _scheduleAutoBio();

    AppLockController &_lock;
    QPointer<QWidget> _child;
    // Keeps the content from assistive technology while it is covered.
    AccessibilityCurtain _curtain;
    QWidget *_privacyCover;
    LockScreen *_lockScreen;
    InputShield *_shield;
    // Where focus was inside the content before it was covered.
    QPointer<QWidget> _focusBeforeCover;
    bool _autoBioTried = false;
    bool _bioBusy = false;
};

} // namespace corvane
