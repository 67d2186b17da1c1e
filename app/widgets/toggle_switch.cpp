/*
 * Paints a switch from the state QAbstractButton holds and adds Return and Enter to the keys that
 * toggle it. Nothing is stored here: each paint reads checked, enabled and focus afresh, so a
 * state set by the owner shows at the next repaint.
 */
#include "widgets/toggle_switch.h"

#include "theme/lumenary_colors.h"
#include "widgets/kit_accessibility.h"

#include <QKeyEvent>
#include <QPainter>

namespace corvane {

namespace {

constexpr int kTrackWidth = 44;
constexpr int kTrackHeight = 24;
constexpr int kThumbInset = 3;

} // namespace

ToggleSwitch::ToggleSwitch(const QString &accessibleName, QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(accessibleName);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    installKitAccessibility(this);
}

QSize ToggleSwitch::sizeHint() const
{
    // The 4 extra pixels leave 2 on each side of the track for the focus ring: 48 by 28.
    return { kTrackWidth + 4, kTrackHeight + 4 };
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(2, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    QColor fill = isChecked() ? LumenaryColors::teal() : LumenaryColors::chip();
    QColor thumb = isChecked() ? LumenaryColors::onAccent() : LumenaryColors::inkMuted();
    if (!isEnabled()) {
        fill.setAlphaF(0.4);
        thumb.setAlphaF(0.5);
    }
    painter.setPen(isChecked() ? Qt::NoPen : QPen(LumenaryColors::border(), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    // The thumb is 24 - 2 * 3 = 18 across. The track spans 2 to 46, so the thumb starts at 46 - 3
    // - 18 = 25 when on and at 5 when off.
    const qreal diameter = kTrackHeight - 2 * kThumbInset;
    const qreal x = isChecked() ? track.right() - kThumbInset - diameter : track.left() + kThumbInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(thumb);
    painter.drawEllipse(QRectF(x, track.top() + kThumbInset, diameter, diameter));
    if (hasFocus()) {
        painter.setPen(QPen(LumenaryColors::teal(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), kTrackHeight / 2.0 + 1.5,
                                kTrackHeight / 2.0 + 1.5);
    }
}

void ToggleSwitch::keyPressEvent(QKeyEvent *event)
{
    // click() toggles and emits the signals a mouse click does; returning keeps the base class
    // from handling the key too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace corvane
