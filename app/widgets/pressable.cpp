/*
 * Gives custom-drawn buttons their focus, hover and key handling, and paints a focus ring. The
 * ring is a free function, so a painted control need not be a Pressable to use it.
 */
#include "widgets/pressable.h"

#include "theme/lumenary_colors.h"
#include "widgets/kit_accessibility.h"

#include <QKeyEvent>
#include <QPainter>

namespace corvane {

Pressable::Pressable(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    installKitAccessibility(this);
}

void Pressable::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        // Returning without the base class keeps the key from being handled twice.
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void paintFocusRing(QPainter &painter, const QRectF &box, qreal radius, FocusRing ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (ring == FocusRing::Edge) {
        painter.setPen(QPen(LumenaryColors::teal(), 2));
        // The 2 px pen is centred on its path, so moving in by 1 keeps the whole line inside the
        // box.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    } else {
        constexpr qreal inset = 4;
        painter.setPen(QPen(LumenaryColors::tealDark(), 2, Qt::DashLine));
        // The radius shrinks with the inset to follow the outer corner: 16 becomes 12, and 3
        // becomes 0, not negative.
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), qMax<qreal>(0, radius - inset),
                                qMax<qreal>(0, radius - inset));
    }
    painter.restore();
}

} // namespace corvane
