/*
 * Blocks input by filtering the application's events and by pulling back focus that strays.
 * raise() installs the event filter and the focus handler together, and lower() removes both. Each
 * of them reads _allowed, where null means nothing is blocked, and they share _isAllowed, so input
 * and focus keep to one boundary.
 */
#include "features/lock/input_shield.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace corvane {

namespace {

// HoverLeave and DragLeave are not listed, so covered widgets still learn that the pointer has
// gone.
bool isInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::Gesture:
    case QEvent::NativeGesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

InputShield::InputShield(QObject *parent)
    : QObject(parent)
{ }

InputShield::~InputShield()
{
    lower();
}

void InputShield::raise(QWidget *allowed, QWidget *focusTarget)
{
    Q_ASSERT(allowed && focusTarget);
    // A raise while already up just swaps the two widgets; connecting again would run the focus
    // handler twice.
    if (!isRaised()) {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, &InputShield::_onFocusChanged);
    }
    // Set before the focus moves, because focusChanged calls _onFocusChanged at once and it must
    // judge by the new pair.
    _allowed = allowed;
    _focusTarget = focusTarget;
    _focusTarget->setFocus(Qt::OtherFocusReason);
}

void InputShield::lower()
{
    if (!isRaised())
        return;
    qApp->removeEventFilter(this);
    disconnect(qApp, &QApplication::focusChanged, this, &InputShield::_onFocusChanged);
    _allowed = nullptr;
    _focusTarget = nullptr;
}

bool InputShield::eventFilter(QObject *watched, QEvent *event)
{
    if (!_allowed || !isInputEvent(event->type()))
        return false;
    // Shortcuts are delivered to their QShortcut or QAction, never to a
    // widget inside the allowed one: none of its controls use them.
    if (event->type() == QEvent::Shortcut)
        return true;
    // Events to a window are passed on to its widgets, and filtered there.
    if (!watched->isWidgetType())
        return false;
    return !_isAllowed(watched);
}

// The cast needs a widget, which eventFilter checks first. isAncestorOf stops at window borders,
// so a popup window opened from inside the allowed widget does not count as allowed.
bool InputShield::_isAllowed(const QObject *receiver) const
{
    const auto *widget = static_cast<const QWidget *>(receiver);
    return widget == _allowed || _allowed->isAncestorOf(widget);
}

void InputShield::_onFocusChanged(QWidget *, QWidget *now)
{
    // The new focus widget is null when the application loses focus altogether; nothing is pulled
    // back then.
    if (!_allowed || !_focusTarget || !now || _isAllowed(now))
        return;
    _focusTarget->setFocus(Qt::OtherFocusReason);
}

} // namespace corvane
