#pragma once

#include "data/models.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

namespace corvane {

// One reading on the multi-series chart.
struct SeriesPoint
{
    QDateTime date;
    double value = 0;
    QString reported;
    // The date in milliseconds since the epoch: the chart measures with it,
    // since comparing local date-times converts them every time.
    qint64 ms = 0;

    // By the milliseconds: comparing local date-times converts them.
    friend bool operator==(const SeriesPoint &a, const SeriesPoint &b)
    {
        return a.ms == b.ms && a.value == b.value && a.reported == b.reported;
    }
};

// A lab's printed limits for a test.
struct ReferenceRange
{
    double low = 0;
    double high = 0;

    friend bool operator==(const ReferenceRange &, const ReferenceRange &) = default;
};

// One test's readings over the date range, oldest first.
struct SeriesMeta
{
    QString code;
    QString name;
    QString unit; // of the first reading met; may be empty
    QList<SeriesPoint> points;
    bool flagged = false;
    QDateTime latest = QDateTime::fromMSecsSinceEpoch(0);
    // The limits of its newest reading that prints both (the lab's current
    // range, as the trend shows it); none when no reading does.
    std::optional<ReferenceRange> reference;

    // The latest date follows from the points.
    friend bool operator==(const SeriesMeta &a, const SeriesMeta &b)
    {
        return a.code == b.code && a.name == b.name && a.unit == b.unit && a.flagged == b.flagged
            && a.points == b.points && a.reference == b.reference;
    }
};

// What narrows the series the all-tests page offers.
struct SeriesFilter
{
    bool flaggedOnly = false;
    QString query;
    std::optional<QDate> from;
    std::optional<QDate> to; // the whole day counts
};

namespace all_tests {

inline constexpr int maxSeries = 6;

// The series of the active profile's numeric readings inside the range,
// newest test first, after the flagged switch and the query.
QList<SeriesMeta> availableSeries(const QList<ObservationRecord> &observations,
                                  const std::optional<QString> &profileId, const SeriesFilter &filter);

// Whether the moment lies in the range: not before `from`, and not after
// `to` plus 24 hours, both ends inclusive.
bool inRange(const QDateTime &when, const std::optional<QDate> &from, const std::optional<QDate> &to);

struct SelectionSync
{
    QSet<QString> selection;
    bool seeded = false;
};
// Drops what is no longer offered and, the first time anything is offered,
// seeds the newest six flagged series (or the newest six when none is flagged).
SelectionSync syncSelection(const QList<SeriesMeta> &available, const QSet<QString> &selection, bool seeded);

enum class ToggleResult { added, removed, full };
ToggleResult toggle(QSet<QString> &selection, const QString &code);

// The drawn series: the offered ones that are selected, in offered order.
QList<SeriesMeta> drawnSeries(const QList<SeriesMeta> &available, const QSet<QString> &selection);
// The palette colour of the i-th drawn series.
QColor seriesColor(qsizetype index);

// The first and last point dates over the series; none without points.
std::optional<QDateTime> minTime(const QList<SeriesMeta> &series);
std::optional<QDateTime> maxTime(const QList<SeriesMeta> &series);

// The point closest in time; of equally close points the earlier in the list.
std::optional<SeriesPoint> nearestAt(const SeriesMeta &series, const QDateTime &t);

// How a series' values map onto the chart's shared scale, on which 0 is the
// "Low" line and 1 the "High" line: its reference limits when it has them
// (values outside lie below or above), else its own lowest and highest
// reading (widened by 1 each way when they are equal).
struct SeriesScale
{
    double low = 0;
    double high = 1;
    bool reference = false;

    double fraction(double value) const { return (value - low) / (high - low); }
    double value(double fraction) const { return low + fraction * (high - low); }
};
SeriesScale seriesScale(const SeriesMeta &series);

// The stretch of the shared scale the plot shows, bottom to top: the two
// lines and nothing else when no line has reference limits; otherwise room
// around the range for readings outside it, and every reading.
struct PlotSpan
{
    double bottom = 0;
    double top = 1;

    // Height on the plot, as a fraction from its bottom.
    double heightOf(double fraction) const { return (fraction - bottom) / (top - bottom); }
};
PlotSpan plotSpan(const QList<SeriesMeta> &series);

// The plot geometry of a chart of that size, shared by the painter and the
// pointer mapping. A chart too small for its insets has no plot width, and
// every moment maps to its left edge.
struct ChartGeometry
{
    static constexpr double left = 48;
    static constexpr double top = 24;
    static constexpr double right = 16;
    static constexpr double bottom = 36;

    ChartGeometry(const QSizeF &size, const QDateTime &minT, const QDateTime &maxT);

    double plotWidth() const { return _plotWidth; }
    double plotHeight() const { return _plotHeight; }
    double plotBottom() const { return top + _plotHeight; }
    qint64 span() const { return _span; }

    double xOf(const QDateTime &d) const { return xOfMs(d.toMSecsSinceEpoch()); }
    double xOfMs(qint64 ms) const;
    // The y of a height given as a fraction of the plot from its bottom.
    double yOfHeight(double height) const { return top + _plotHeight * (1 - height); }
    // The moment under the pointer's x.
    QDateTime timeAt(const QPointF &position) const;

private:
    QDateTime _minT;
    qint64 _minMs;
    double _plotWidth;
    double _plotHeight;
    qint64 _span;
    bool _flat;
};

// The height, as a fraction of the plot from its bottom, of each point of
// each series, in the series' order.
QList<QList<double>> pointHeights(const QList<SeriesMeta> &series);

// The height, as a fraction of the band between the two lines from "Low",
// of each series without reference limits whose values are all equal (a
// single reading among them); -1 for the others. The flat lines share the
// band evenly, one alone at mid-height.
QList<double> flatSeriesHeights(const QList<SeriesMeta> &series);

// A label beside the plot at a height given as a fraction from its bottom.
struct AxisTick
{
    double fraction = 0;
    QString text;

    friend bool operator==(const AxisTick &, const AxisTick &) = default;
};

// What the value axis says, and the band it marks. With one test drawn it
// reads in that test's values and unit. With several, no number fits them
// all: "High" and "Low" name the reference limits where every line has
// them, "Highest" and "Lowest" each line's own ends where none has, and the
// caption says which tests are drawn which way.
struct ValueAxis
{
    QList<AxisTick> ticks;
    QString caption;
    // The reference band, as heights from the plot's bottom, while any
    // drawn line is scaled to its limits.
    std::optional<std::pair<double, double>> band;
};
ValueAxis valueAxis(const QList<SeriesMeta> &series);

// A value as the axis writes it: at most three significant digits beside
// the point, whole numbers without a fraction.
QString axisNumber(double value);

// Where the tooltip's top left goes: beside the pointer, kept inside the
// chart while the chart is big enough to hold it.
QPointF tooltipOrigin(const QPointF &hover, const QSizeF &chart);

// "Name: reported unit" for the tooltip; "Name · reported unit" for the legend.
QString valueWithUnit(const QString &reported, const QString &unit);

} // namespace all_tests

} // namespace corvane
