#pragma once

#include "features/tests/all_tests_logic.h"

#include <QHash>
#include <QPixmap>
#include <QWidget>

#include <optional>

class QPainter;

namespace corvane {

// Draws the series layer of the multi-series chart: the grid, the value
// axis, the first and last month, and each series in its lane, against its
// printed range where it has one; lines that would be drawn on the same
// pixels are moved a few pixels apart.
// The cursor line is drawn apart, so that a moving cursor needs no redraw of
// the series.
class MultiSeriesPainter
{
public:
    MultiSeriesPainter(const QList<SeriesMeta> &series, const QHash<QString, QColor> &colors,
                       const QDateTime &minT, const QDateTime &maxT);

    void paint(QPainter &painter, const QSizeF &size) const;
    void paintCursor(QPainter &painter, const QSizeF &size, const QDateTime &cursor) const;

private:
    const QList<SeriesMeta> &_series;
    const QHash<QString, QColor> &_colors;
    QDateTime _minT;
    QDateTime _maxT;
};

// Several tests over time on one card; a moving pointer shows a cursor line
// and a box with each series' value nearest to that moment. The series layer
// is kept as a picture until the series or the size change.
class MultiTrendChart : public QWidget
{
    Q_OBJECT

public:
    explicit MultiTrendChart(QWidget *parent = nullptr);

    void setSeries(const QList<SeriesMeta> &series, const QHash<QString, QColor> &colors);
    const QList<SeriesMeta> &series() const { return _series; }
    std::optional<QDateTime> minT() const { return _minT; }
    std::optional<QDateTime> maxT() const { return _maxT; }
    std::optional<QPointF> hover() const { return _hover; }
    std::optional<QDateTime> cursor() const { return _cursor; }
    // The tooltip's lines while the pointer is over the chart.
    QStringList tooltipLines() const;
    // How many times the series layer was drawn.
    int layerPaints() const { return _layerPaints; }

    // What the pointer does: over the chart, and leaving it.
    void pointAt(const QPointF &position);
    void clearPointer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void _paintTooltip(QPainter &painter);

    QList<SeriesMeta> _series;
    QHash<QString, QColor> _colors;
    std::optional<QDateTime> _minT;
    std::optional<QDateTime> _maxT;
    std::optional<QPointF> _hover;
    std::optional<QDateTime> _cursor;
    QPixmap _layer;
    int _layerPaints = 0;
};

} // namespace corvane
