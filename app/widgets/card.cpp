/*
 * Cards and dividers are plain frames told apart by the "kind" property, which a style sheet can
 * match. Only the divider's size is set here.
 */
#include "widgets/card.h"

namespace corvane {

Card::Card(QWidget *parent)
    : Card(Shape::Outer, parent)
{ }

Card::Card(Shape shape, QWidget *parent)
    : QFrame(parent)
{
    setProperty("kind", shape == Shape::Outer ? QStringLiteral("card") : QStringLiteral("innerCard"));
}

Divider::Divider(Qt::Orientation orientation, QWidget *parent)
    : QFrame(parent)
{
    setProperty("kind", QStringLiteral("divider"));
    // One pixel thick across its direction, stretching along it.
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

} // namespace corvane
