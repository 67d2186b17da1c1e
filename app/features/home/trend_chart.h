#pragma once

#include "features/home/band_trend_painter.h"

#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace corvane {

// One numeric reading on the chart.
struct TrendPoint
{
    double value = 0;
    QString reported {}; // the value text as reported
    QString unit {}; // may be empty
    QDateTime date {}; // local
    QString id {};

    friend bool operator==(const TrendPoint &, const TrendPoint &) = default;
};

// What the trend panel hands the chart on every rebuild.
struct TrendChartInput
{
    QList<TrendPoint> points; // oldest first
    std::optional<double> refLow;
    std::optional<double> refHigh;
    std::optional<QList<RefBand>> refBands;
    std::optional<qsizetype> selectedIndex;
    QList<NoteRecord> notes;
    QList<DbRow> habits;
};

// The chart's hit tests, on the painter's own geometry so that what is seen
// is what is hit.
namespace trend_hits {

constexpr double pointReach = 28;
constexpr double pinReach = 16;

// The point nearest to the position; the lower index wins a tie. Within
// pointReach only, or at any distance when unlimited (0 for no points).
std::optional<qsizetype> nearest(const TrendGeometry &geometry, const QList<double> &values, const QPointF &at);
qsizetype nearestAlways(const TrendGeometry &geometry, const QList<double> &values, const QPointF &at);
// The moment under x, linear in time between the first and last reading.
std::optional<QDateTime> dateAtX(const TrendGeometry &geometry, double x);
// The first note (list index) whose pin, day line or period band is at the position.
std::optional<qsizetype> hitNote(const TrendGeometry &geometry, const QList<NoteRecord> &notes,
                                 const QPointF &at);
// The tooltip's top-left corner for a point at that position: above the
// point, kept 8 inside the chart (and anchored at the top left when the
// chart is too small for the box).
QPointF tooltipOrigin(const QSizeF &size, const QPointF &point);

} // namespace trend_hits

// The single-test chart: the painter's drawing, a tooltip for the reading
// under the pointer, and pointer input turned into three events.
class InteractiveTrendChart : public QWidget
{
    Q_OBJECT

public:
    static constexpr int longPressMs = 500;

    explicit InteractiveTrendChart(QWidget *parent = nullptr);

    void setInput(const TrendChartInput &input);
    const TrendChartInput &input() const { return _input; }
    std::optional<qsizetype> hoverIndex() const { return _hoverIndex; }
    // The drawing as it stands, for the current size.
    BandTrendPainter painter() const;

    // What a long press at that position reports; the press timer calls it.
    void longPressAt(const QPointF &at);
    bool longPressPending() const { return _longPress.isActive(); }

Q_SIGNALS:
    void pointSelected(qsizetype index);
    void noteTapped(qsizetype index);
    void longPressedDay(const QDateTime &when);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TrendGeometry _geometry() const;
    QList<double> _values() const;
    void _setHover(std::optional<qsizetype> index, std::optional<QPointF> at);
    void _paintTooltip(QPainter &painter, const TrendGeometry &geometry) const;

    TrendChartInput _input;
    std::optional<qsizetype> _hoverIndex;
    std::optional<QPointF> _hover;
    QTimer _longPress;
    QPointF _pressAt;
};

} // namespace corvane
