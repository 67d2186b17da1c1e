/*
 * Puts a thin layer over Fusion: it answers a few hints and sizes itself, draws check boxes from
 * the theme's tokens and passes the rest on. The indicator's colours are looked up at each paint,
 * so a repaint after a change of brightness is enough to update them.
 */
#include "theme/lumenary_style.h"

#include "theme/lumenary_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace corvane {

namespace {

constexpr int kIndicatorSize = 20;

// A rounded square: outlined when off, filled teal with a check when on,
// ringed in teal while focused.
void drawCheckIndicator(const QStyleOption &option, QPainter &painter)
{
    const bool on = option.state & QStyle::State_On;
    const bool partial = option.state & QStyle::State_NoChange;
    const bool enabled = option.state & QStyle::State_Enabled;
    // Leaves a pixel free on each side: a 20 px square gives a box of 18, centred in the option's
    // rectangle.
    const qreal side = qMin(option.rect.width(), option.rect.height()) - 2;
    const QRectF box(option.rect.x() + (option.rect.width() - side) / 2.0,
                     option.rect.y() + (option.rect.height() - side) / 2.0, side, side);
    QColor fill = on || partial ? LumenaryColors::teal() : LumenaryColors::surface();
    QColor edge = on || partial ? LumenaryColors::teal() : LumenaryColors::inkMuted();
    QColor mark = LumenaryColors::onAccent();
    if (!enabled) {
        // A disabled box that is off keeps its solid fill and fades at the edge alone; one that is
        // on or partial fades as a whole.
        fill.setAlphaF(on || partial ? 0.4 : 1.0);
        edge.setAlphaF(0.4);
        mark.setAlphaF(0.7);
    }
    // The painter belongs to the caller, which may go on drawing with it, so its pen, brush and
    // hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 2));
    painter.setBrush(fill);
    // Half of the 2 px pen falls outside the path, so the path is drawn in by 1 to keep the
    // outline within the box.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    QPen markPen(mark, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(markPen);
    painter.setBrush(Qt::NoBrush);
    if (on) {
        QPainterPath check;
        // The points are fractions of the side, so the tick scales with the box: at 18 px its low
        // corner lies 7.74 across and 12.42 down.
        check.moveTo(box.left() + side * 0.26, box.top() + side * 0.52);
        check.lineTo(box.left() + side * 0.43, box.top() + side * 0.69);
        check.lineTo(box.left() + side * 0.75, box.top() + side * 0.34);
        painter.drawPath(check);
    } else if (partial) {
        painter.drawLine(QPointF(box.left() + side * 0.28, box.center().y()),
                         QPointF(box.right() - side * 0.28, box.center().y()));
    }
    if (option.state & QStyle::State_HasFocus) {
        painter.setPen(QPen(LumenaryColors::teal(), 1.5));
        painter.drawRoundedRect(box.adjusted(-1.5, -1.5, 1.5, 1.5), 7, 7);
    }
    painter.restore();
}

} // namespace

// The proxy takes ownership of the Fusion style made here.
LumenaryStyle::LumenaryStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{ }

int LumenaryStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                             QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return tooltipDelayMs;
    // Fully opaque, so the page does not show through a tooltip.
    case SH_ToolTipLabel_Opacity:
        return 255;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

int LumenaryStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return kIndicatorSize;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void LumenaryStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                  const QWidget *widget) const
{
    // List rows with a check box draw the same box.
    if ((element == PE_IndicatorCheckBox || element == PE_IndicatorItemViewItemCheck) && option && painter) {
        drawCheckIndicator(*option, *painter);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

} // namespace corvane
