#pragma once

#include "data/models.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <optional>

namespace corvane {

// A lab's printed limits for a test: both, or only one ("<= 130", ">= 40").
struct ReferenceRange
{
    std::optional<double> low;
    std::optional<double> high;

    friend bool operator==(const ReferenceRange &, const ReferenceRange &) = default;
};

// One reading on the multi-series chart.
struct SeriesPoint
{
    QDateTime date;
    double value = 0;
    QString reported;
    // The date in milliseconds since the epoch: the chart measures with it,
    // since comparing local date-times converts them every time.
    qint64 ms = 0;
    // The lab's verdict on the reading, as stored.
    std::optional<ObservationFlag> flag;
    // The limits printed beside it, which the flag was given against.
    std::optional<ReferenceRange> printed;

    // By the milliseconds: comparing local date-times converts them.
    friend bool operator==(const SeriesPoint &a, const SeriesPoint &b)
    {
        return a.ms == b.ms && a.value == b.value && a.reported == b.reported && a.flag == b.flag
            && a.printed == b.printed;
    }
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
    // The limits of its newest reading that prints any (the lab's current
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

// How a series' values map onto a scale on which 0 is the "Low" line and 1
// the "High" line. With both printed limits they are the lines, and values
// outside lie below or above. With one limit that limit is the line on its
// side ("<= 130" on "High", ">= 40" on "Low") and the other line lies as
// far off as the limit is from zero, or as the furthest reading inside the
// limit is: every reading in range lies between the lines, every one past
// the limit beyond its line. Without limits the lines are the series' own
// lowest and highest reading (widened by 1 each way when they are equal).
struct SeriesScale
{
    enum class Kind { bothLimits, highLimit, lowLimit, ownReadings };

    double low = 0;
    double high = 1;
    Kind kind = Kind::ownReadings;

    bool againstLimits() const { return kind != Kind::ownReadings; }
    double fraction(double value) const { return (value - low) / (high - low); }
    double value(double fraction) const { return low + fraction * (high - low); }
};
SeriesScale seriesScale(const SeriesMeta &series);

// A stretch of a scale, bottom to top.
struct PlotSpan
{
    double bottom = 0;
    double top = 1;

    // Height within the stretch, as a fraction from its bottom.
    double heightOf(double fraction) const { return (fraction - bottom) / (top - bottom); }
};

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

// A label beside the plot at a height given as a fraction from its bottom.
struct AxisTick
{
    double fraction = 0;
    QString text;

    friend bool operator==(const AxisTick &, const AxisTick &) = default;
};

// A band of the plot's height, as fractions from its bottom, and the lines
// drawn in it (by their index in the drawn list). The lines with printed
// limits share one lane over the shaded normal band; a line without limits
// gets a lane of its own under a title, so that it is never read against
// the band nor drawn over another such line.
struct ChartLane
{
    double bottom = 0;
    double top = 1; // the lines reach this far; the title sits above
    QString title;
    bool reference = false;
    // The stretch of its lines' scale that the lane shows.
    PlotSpan span;
    QList<qsizetype> series;

    double heightOf(double fraction) const { return bottom + span.heightOf(fraction) * (top - bottom); }
};

// Where everything goes on a plot that many pixels high. With one test
// drawn the axis reads in its values and unit; a test with one limit has
// a line at it and no band, since the other side of its range is open.
// With several no number fits them all: "High" and "Low" name the
// reference lines, the caption says where each line with one limit stands
// on them, and each lane without limits reads in its own test's values.
struct ChartLayout
{
    QList<ChartLane> lanes;
    // The height of each point of each series, as a fraction of the plot
    // from its bottom, in the series' order.
    QList<QList<double>> heights;
    QList<AxisTick> ticks;
    QString caption;
    // The shaded normal band, as heights from the plot's bottom.
    std::optional<std::pair<double, double>> band;
    // The one printed limit of a test drawn alone, as a height.
    std::optional<double> limit;
};
ChartLayout chartLayout(const QList<SeriesMeta> &series, double plotHeight);

// How far each line is moved up or down, in pixels, so that none is drawn
// along a line drawn before it (tests at the same place in their ranges
// would share every pixel). A line is given by its points in pixels, in
// time order; one that hides nothing stays where it is.
QList<double> lineOffsets(const QList<QList<QPointF>> &lines);

// The boxes of the texts beside single readings, each moved up or down as
// little as it takes to meet none placed before it, inside the bounds
// where there is room.
QList<QRectF> stackedLabels(const QList<QRectF> &wanted, const QRectF &bounds);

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
