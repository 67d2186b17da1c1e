#pragma once

#include <QAbstractButton>

class QPainter;
class QRectF;

namespace corvane {

// A custom-painted button: reachable with Tab, pressed with Enter, Return or
// Space, repainted on hover. Subclasses paint it.
class Pressable : public QAbstractButton
{
    Q_OBJECT

public:
    explicit Pressable(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// How a painted control shows the keyboard focus: a teal line just inside
// its edge, or, on a card whose edge already shows its selection, a dashed
// line inset from the edge.
enum class FocusRing { Edge, Inset };

// Paints the focus ring inside the box, whose corners have the radius.
void paintFocusRing(QPainter &painter, const QRectF &box, qreal radius, FocusRing ring = FocusRing::Edge);

} // namespace corvane
