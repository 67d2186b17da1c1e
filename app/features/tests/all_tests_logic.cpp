#include "features/tests/all_tests_logic.h"

#include "features/tests/tests_logic.h"
#include "number_text.h"
#include "text_util.h"
#include "theme/lumenary_marks.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace corvane::all_tests {

bool inRange(const QDateTime &when, const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    if (from && when < from->startOfDay())
        return false;
    if (to && when > to->startOfDay().addMSecs(24LL * 3600 * 1000))
        return false;
    return true;
}

QList<SeriesMeta> availableSeries(const QList<ObservationRecord> &observations,
                                  const std::optional<QString> &profileId, const SeriesFilter &filter)
{
    if (!profileId)
        return {};
    QList<SeriesMeta> series;
    QHash<QString, qsizetype> indexOf;
    // The store lists readings oldest first; a series is made where its code is first met.
    const qint64 fromMs = filter.from ? filter.from->startOfDay().toMSecsSinceEpoch() : 0;
    const qint64 toMs
        = filter.to ? filter.to->startOfDay().addMSecs(24LL * 3600 * 1000).toMSecsSinceEpoch() : 0;
    EpochMsOf epochMs;
    QList<std::pair<qint64, const ObservationRecord *>> mine;
    for (const ObservationRecord &o : observations) {
        if (o.profileId != *profileId || !o.valueNum)
            continue;
        const qint64 ms = epochMs(o.observedAt);
        if ((filter.from && ms < fromMs) || (filter.to && ms > toMs))
            continue;
        mine.append({ ms, &o });
    }
    std::stable_sort(mine.begin(), mine.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[ms, o] : std::as_const(mine)) {
        auto found = indexOf.constFind(o->parameterCode);
        if (found == indexOf.cend()) {
            found = indexOf.insert(o->parameterCode, series.size());
            series.append({ o->parameterCode,
                            o->parameterName,
                            o->unitReported,
                            {},
                            false,
                            QDateTime::fromMSecsSinceEpoch(0),
                            std::nullopt });
        }
        SeriesMeta &s = series[*found];
        s.points.append({ o->observedAt, *o->valueNum, o->valueReported, ms });
        if (o->flag && *o->flag != ObservationFlag::normal)
            s.flagged = true;
        // Oldest first: the newest reading with both limits is the last one met.
        if (o->refLow && o->refHigh && std::isfinite(*o->refLow) && std::isfinite(*o->refHigh)
            && *o->refHigh > *o->refLow)
            s.reference = ReferenceRange { *o->refLow, *o->refHigh };
        // Points come oldest first: the last one is the latest.
        s.latest = o->observedAt;
    }
    const QString q = trim(filter.query).toLower();
    QList<SeriesMeta> kept;
    for (SeriesMeta &s : series) {
        if (filter.flaggedOnly && !s.flagged)
            continue;
        if (!q.isEmpty() && !s.name.toLower().contains(q) && !s.code.toLower().contains(q))
            continue;
        kept.append(std::move(s));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const SeriesMeta &a, const SeriesMeta &b) {
        return a.points.constLast().ms > b.points.constLast().ms;
    });
    return kept;
}

SelectionSync syncSelection(const QList<SeriesMeta> &available, const QSet<QString> &selection, bool seeded)
{
    SelectionSync result { {}, seeded };
    for (const SeriesMeta &s : available) {
        if (selection.contains(s.code))
            result.selection.insert(s.code);
    }
    if (!seeded && !available.isEmpty()) {
        result.seeded = true;
        const bool anyFlagged = std::any_of(available.cbegin(), available.cend(),
                                            [](const SeriesMeta &s) { return s.flagged; });
        result.selection.clear();
        for (const SeriesMeta &s : available) {
            if (result.selection.size() == maxSeries)
                break;
            if (!anyFlagged || s.flagged)
                result.selection.insert(s.code);
        }
    }
    return result;
}

ToggleResult toggle(QSet<QString> &selection, const QString &code)
{
    if (selection.remove(code))
        return ToggleResult::removed;
    if (selection.size() >= maxSeries)
        return ToggleResult::full;
    selection.insert(code);
    return ToggleResult::added;
}

QList<SeriesMeta> drawnSeries(const QList<SeriesMeta> &available, const QSet<QString> &selection)
{
    QList<SeriesMeta> drawn;
    for (const SeriesMeta &s : available) {
        if (selection.contains(s.code))
            drawn.append(s);
    }
    return drawn;
}

QColor seriesColor(qsizetype index)
{
    return LumenaryMarks::series(std::max<qsizetype>(index, 0) % maxSeries);
}

namespace {

// The point with the smallest (or largest) time over the series.
std::optional<QDateTime> extremeTime(const QList<SeriesMeta> &series, bool earliest)
{
    const SeriesPoint *found = nullptr;
    for (const SeriesMeta &s : series) {
        for (const SeriesPoint &p : s.points) {
            if (!found || (earliest ? p.ms < found->ms : p.ms > found->ms))
                found = &p;
        }
    }
    if (!found)
        return std::nullopt;
    return found->date;
}

} // namespace

std::optional<QDateTime> minTime(const QList<SeriesMeta> &series)
{
    return extremeTime(series, true);
}

std::optional<QDateTime> maxTime(const QList<SeriesMeta> &series)
{
    return extremeTime(series, false);
}

std::optional<SeriesPoint> nearestAt(const SeriesMeta &series, const QDateTime &t)
{
    // Points are oldest first: look at the neighbours of where t would go.
    if (series.points.isEmpty())
        return std::nullopt;
    const qint64 at = t.toMSecsSinceEpoch();
    const auto &points = series.points;
    const auto after = std::lower_bound(points.cbegin(), points.cend(), at,
                                        [](const SeriesPoint &p, qint64 ms) { return p.ms < ms; });
    if (after == points.cbegin())
        return *after;
    const auto before = std::prev(after);
    if (after == points.cend())
        return *before;
    // Of two equally close points the earlier wins.
    return at - before->ms <= after->ms - at ? *before : *after;
}

ChartGeometry::ChartGeometry(const QSizeF &size, const QDateTime &minT, const QDateTime &maxT)
    : _minT(minT)
    , _minMs(minT.toMSecsSinceEpoch())
    , _plotWidth(std::max(0.0, size.width() - left - right))
    , _plotHeight(std::max(0.0, size.height() - top - bottom))
    , _span(std::max<qint64>(1, minT.msecsTo(maxT)))
    , _flat(minT.msecsTo(maxT) <= 0)
{ }

double ChartGeometry::xOfMs(qint64 ms) const
{
    const double t = std::clamp(double(ms - _minMs) / double(_span), 0.0, 1.0);
    return left + _plotWidth * t;
}

QDateTime ChartGeometry::timeAt(const QPointF &position) const
{
    // No plot width, or one moment only: every position is the start.
    if (_plotWidth <= 0 || _flat)
        return _minT;
    const double x = std::clamp(position.x() - left, 0.0, _plotWidth);
    return _minT.addMSecs(std::llround(x / _plotWidth * double(_span)));
}

namespace {

// A line without limits whose readings are all equal has no ends of its own.
bool isFlat(const SeriesMeta &series)
{
    if (series.reference || series.points.isEmpty())
        return false;
    const auto [lo, hi]
        = std::minmax_element(series.points.cbegin(), series.points.cend(),
                              [](const SeriesPoint &a, const SeriesPoint &b) { return a.value < b.value; });
    return std::abs(hi->value - lo->value) < 1e-9;
}

// The room kept above and below a reference band, as a share of the band:
// a reading inside its range never sits on the plot's edge.
constexpr double kBandMargin = 0.5;

} // namespace

SeriesScale seriesScale(const SeriesMeta &series)
{
    if (series.reference)
        return { series.reference->low, series.reference->high, true };
    SeriesScale scale { 0, 0, false };
    bool first = true;
    for (const SeriesPoint &p : series.points) {
        scale.low = first ? p.value : std::min(scale.low, p.value);
        scale.high = first ? p.value : std::max(scale.high, p.value);
        first = false;
    }
    if (std::abs(scale.high - scale.low) < 1e-9) {
        scale.low -= 1;
        scale.high += 1;
    }
    return scale;
}

PlotSpan plotSpan(const QList<SeriesMeta> &series)
{
    PlotSpan span;
    bool anyReference = false;
    for (const SeriesMeta &s : series) {
        if (!s.reference || s.points.isEmpty())
            continue;
        if (!anyReference) {
            span = { -kBandMargin, 1 + kBandMargin };
            anyReference = true;
        }
        const SeriesScale scale = seriesScale(s);
        for (const SeriesPoint &p : s.points) {
            const double f = scale.fraction(p.value);
            span.bottom = std::min(span.bottom, f);
            span.top = std::max(span.top, f);
        }
    }
    return span;
}

QList<double> flatSeriesHeights(const QList<SeriesMeta> &series)
{
    QList<double> heights(series.size(), -1.0);
    qsizetype flat = 0;
    for (const SeriesMeta &s : series)
        flat += isFlat(s) ? 1 : 0;
    qsizetype k = 0;
    for (qsizetype i = 0; i < series.size(); ++i) {
        if (isFlat(series.at(i)))
            heights[i] = 1.0 - double(++k) / double(flat + 1);
    }
    return heights;
}

QList<QList<double>> pointHeights(const QList<SeriesMeta> &series)
{
    const PlotSpan span = plotSpan(series);
    const QList<double> flat = flatSeriesHeights(series);
    QList<QList<double>> heights;
    heights.reserve(series.size());
    for (qsizetype i = 0; i < series.size(); ++i) {
        const SeriesMeta &s = series.at(i);
        const SeriesScale scale = seriesScale(s);
        QList<double> line;
        line.reserve(s.points.size());
        for (const SeriesPoint &p : s.points)
            line.append(span.heightOf(flat.at(i) >= 0 ? flat.at(i) : scale.fraction(p.value)));
        heights.append(line);
    }
    return heights;
}

QString axisNumber(double value)
{
    const double magnitude = std::abs(value);
    const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
    const double scale = std::pow(10.0, decimals);
    return wholeOrShortestText(std::round(value * scale) / scale);
}

namespace {

// Labels closer than this share of the plot's height would overlap.
constexpr double kTickGap = 0.1;

// One test drawn: the axis reads in its values.
ValueAxis singleSeriesAxis(const SeriesMeta &only, const PlotSpan &span)
{
    ValueAxis axis;
    const SeriesScale scale = seriesScale(only);
    if (!scale.reference) {
        axis.caption = only.unit;
        if (isFlat(only)) {
            axis.ticks = { { 0.5, axisNumber(only.points.constFirst().value) } };
            return axis;
        }
        for (int i = 4; i >= 0; --i)
            axis.ticks.append({ i / 4.0, axisNumber(scale.value(i / 4.0)) });
        return axis;
    }
    // The limits carry the numbers; the plot's ends are written too where
    // they stand clear of them, so a reading far outside can be read off.
    const double high = span.heightOf(1);
    const double low = span.heightOf(0);
    axis.band = std::pair(low, high);
    const QString range = axisNumber(scale.high) == axisNumber(scale.low)
        ? axisNumber(scale.low)
        : axisNumber(scale.low) + QStringLiteral("–") + axisNumber(scale.high);
    axis.caption = (only.unit.isEmpty() ? QString() : only.unit + QStringLiteral(" · "))
        + QStringLiteral("reference range ") + range;
    if (1 - high >= kTickGap)
        axis.ticks.append({ 1.0, axisNumber(scale.value(span.top)) });
    axis.ticks.append({ high, axisNumber(scale.high) });
    axis.ticks.append({ low, axisNumber(scale.low) });
    if (low >= kTickGap)
        axis.ticks.append({ 0.0, axisNumber(scale.value(span.bottom)) });
    return axis;
}

} // namespace

ValueAxis valueAxis(const QList<SeriesMeta> &series)
{
    QList<const SeriesMeta *> drawn;
    for (const SeriesMeta &s : series) {
        if (!s.points.isEmpty())
            drawn.append(&s);
    }
    if (drawn.isEmpty())
        return {};
    const PlotSpan span = plotSpan(series);
    if (drawn.size() == 1)
        return singleSeriesAxis(*drawn.constFirst(), span);

    QStringList ownEnds;
    for (const SeriesMeta *s : std::as_const(drawn)) {
        if (!s->reference)
            ownEnds.append(s->name);
    }
    ValueAxis axis;
    if (ownEnds.size() == drawn.size()) {
        axis.ticks = { { 1.0, QStringLiteral("Highest") }, { 0.0, QStringLiteral("Lowest") } };
        axis.caption = QStringLiteral("Each test from its own lowest to its highest reading");
        return axis;
    }
    axis.band = std::pair(span.heightOf(0), span.heightOf(1));
    axis.ticks = { { span.heightOf(1), QStringLiteral("High") }, { span.heightOf(0), QStringLiteral("Low") } };
    axis.caption = ownEnds.isEmpty()
        ? QStringLiteral("Each test against its reference range")
        : QStringLiteral("No reference range, so from lowest to highest: ") + ownEnds.join(QStringLiteral(", "));
    return axis;
}

QPointF tooltipOrigin(const QPointF &hover, const QSizeF &chart)
{
    // Bounds that cross on a small chart hold the box at the near edge.
    const double x = std::clamp(hover.x() + 12, 8.0, std::max(8.0, chart.width() - 200));
    const double y = std::clamp(hover.y() - 8, 8.0, std::max(8.0, chart.height() - 120));
    return { x, y };
}

QString valueWithUnit(const QString &reported, const QString &unit)
{
    return unit.isEmpty() ? reported : reported + QLatin1Char(' ') + unit;
}

} // namespace corvane::all_tests
