#include "features/tests/all_tests_logic.h"

#include "data/range_text.h"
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

namespace {

// The limits a reading prints, when they make a range: both the right way
// round, or one of them.
std::optional<ReferenceRange> printedRange(const ObservationRecord &o)
{
    const auto finite = [](const std::optional<double> &limit) {
        return limit && std::isfinite(*limit) ? limit : std::nullopt;
    };
    const ReferenceRange range { finite(o.refLow), finite(o.refHigh) };
    if (range.low && range.high && *range.high <= *range.low)
        return std::nullopt;
    if (!range.low && !range.high)
        return std::nullopt;
    return range;
}

} // namespace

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
        s.points.append({ o->observedAt, *o->valueNum, o->valueReported, ms, o->flag });
        if (o->flag && *o->flag != ObservationFlag::normal)
            s.flagged = true;
        // Oldest first: the newest reading that prints limits is the last one met.
        if (const std::optional<ReferenceRange> printed = printedRange(*o))
            s.reference = printed;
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
// How far past its line a flagged reading that lies inside the band is
// drawn, as a share of the band.
constexpr double kFlaggedOutside = 0.08;
// Pixels between lanes, and for a lane's title.
constexpr double kLaneGap = 8;
constexpr double kLaneTitle = 16;
// Labels closer than this share of the plot's height would overlap.
constexpr double kTickGap = 0.1;

std::pair<double, double> valueBounds(const SeriesMeta &series)
{
    double low = series.points.constFirst().value;
    double high = low;
    for (const SeriesPoint &p : series.points) {
        low = std::min(low, p.value);
        high = std::max(high, p.value);
    }
    return { low, high };
}

// Where a reading lies on its series' scale. The band is where the lab
// finds a value normal: a reading the lab flagged is drawn past the line
// on the side of its flag even where the newest range (or a band of its
// own) would place it inside.
double scaledFraction(const SeriesScale &scale, const SeriesPoint &point)
{
    const double f = scale.fraction(point.value);
    if (!scale.againstLimits() || !point.flag || *point.flag == ObservationFlag::normal || f < 0 || f > 1)
        return f;
    switch (*point.flag) {
    case ObservationFlag::high:
    case ObservationFlag::criticalHigh:
        return 1 + kFlaggedOutside;
    case ObservationFlag::low:
    case ObservationFlag::criticalLow:
        return -kFlaggedOutside;
    default:
        return f < 0.5 ? -kFlaggedOutside : 1 + kFlaggedOutside;
    }
}

// The stretch of the scale a reference lane shows: room around the band
// for readings outside it, and every reading.
PlotSpan referenceSpan(const QList<QList<double>> &fractions)
{
    PlotSpan span { -kBandMargin, 1 + kBandMargin };
    for (const QList<double> &line : fractions) {
        for (const double f : line) {
            span.bottom = std::min(span.bottom, f);
            span.top = std::max(span.top, f);
        }
    }
    return span;
}

QString rangeOf(const SeriesMeta &series)
{
    return rangeText(series.reference->low, series.reference->high, axisNumber);
}

// With one test drawn the axis reads in its values.
void singleSeriesAxis(const SeriesMeta &only, ChartLayout &layout)
{
    const SeriesScale scale = seriesScale(only);
    const ChartLane &lane = layout.lanes.constFirst();
    if (!scale.againstLimits()) {
        layout.caption = only.unit;
        if (isFlat(only)) {
            layout.ticks = { { lane.heightOf(0.5), axisNumber(only.points.constFirst().value) } };
            return;
        }
        for (int i = 4; i >= 0; --i)
            layout.ticks.append({ lane.heightOf(i / 4.0), axisNumber(scale.value(i / 4.0)) });
        return;
    }
    // The limits carry the numbers; the plot's ends are written too where
    // they stand clear of them, so a reading far outside can be read off.
    const double high = lane.heightOf(1);
    const double low = lane.heightOf(0);
    layout.band = std::pair(low, high);
    layout.caption = (only.unit.isEmpty() ? QString() : only.unit + QStringLiteral(" · "))
        + QStringLiteral("reference range ") + rangeOf(only);
    if (1 - high >= kTickGap)
        layout.ticks.append({ 1.0, axisNumber(scale.value(lane.span.top)) });
    layout.ticks.append({ high, axisNumber(scale.high) });
    layout.ticks.append({ low, axisNumber(scale.low) });
    if (low >= kTickGap)
        layout.ticks.append({ 0.0, axisNumber(scale.value(lane.span.bottom)) });
}

} // namespace

SeriesScale seriesScale(const SeriesMeta &series)
{
    using Kind = SeriesScale::Kind;
    if (series.reference && series.reference->low && series.reference->high)
        return { *series.reference->low, *series.reference->high, Kind::bothLimits };
    if (series.points.isEmpty())
        return {};
    const auto [lowest, highest] = valueBounds(series);
    if (series.reference) {
        // As far from the limit as zero is, or as the furthest reading in range.
        const auto reach = [](double distance) { return distance < 1e-9 ? 1.0 : distance; };
        if (const std::optional<double> limit = series.reference->high) {
            const double d = reach(std::max(std::abs(*limit), *limit - lowest));
            return { *limit - d, *limit, Kind::highLimit };
        }
        const double limit = *series.reference->low;
        const double d = reach(std::max(std::abs(limit), highest - limit));
        return { limit, limit + d, Kind::lowLimit };
    }
    if (std::abs(highest - lowest) < 1e-9)
        return { lowest - 1, highest + 1, Kind::ownReadings };
    return { lowest, highest, Kind::ownReadings };
}

ChartLayout chartLayout(const QList<SeriesMeta> &series, double plotHeight)
{
    ChartLayout layout;
    layout.heights.resize(series.size());
    QList<qsizetype> limited;
    QList<qsizetype> own;
    for (qsizetype i = 0; i < series.size(); ++i) {
        if (series.at(i).points.isEmpty())
            continue;
        (series.at(i).reference ? limited : own).append(i);
    }
    if (limited.isEmpty() && own.isEmpty())
        return layout;
    const bool single = limited.size() + own.size() == 1;

    // Lanes from the top: the shared one first, twice the height of one of
    // its own, each lane of its own under its title.
    const double px = plotHeight > 0 ? 1.0 / plotHeight : 0.0;
    const qsizetype laneCount = own.size() + (limited.isEmpty() ? 0 : 1);
    const double titles = single ? 0 : double(own.size()) * kLaneTitle * px;
    const double free = std::max(0.0, 1 - double(laneCount - 1) * kLaneGap * px - titles);
    const double unit = free / double(own.size() + (limited.isEmpty() ? 0 : 2));
    double top = 1;
    if (!limited.isEmpty()) {
        ChartLane lane { top - 2 * unit, top, {}, true, {}, limited };
        if (single)
            lane.bottom = 0;
        QList<QList<double>> fractions;
        for (const qsizetype i : std::as_const(limited)) {
            const SeriesScale scale = seriesScale(series.at(i));
            QList<double> line;
            for (const SeriesPoint &p : series.at(i).points)
                line.append(scaledFraction(scale, p));
            fractions.append(line);
        }
        lane.span = referenceSpan(fractions);
        // A test alone with only an upper limit starts at its floor: nothing
        // below zero is worth the room.
        if (single && seriesScale(series.at(limited.constFirst())).kind == SeriesScale::Kind::highLimit)
            lane.span.bottom = std::min(0.0, *std::min_element(fractions.constFirst().cbegin(),
                                                               fractions.constFirst().cend()));
        for (qsizetype k = 0; k < limited.size(); ++k) {
            QList<double> &heights = layout.heights[limited.at(k)];
            for (const double f : std::as_const(fractions.at(k)))
                heights.append(lane.heightOf(f));
        }
        layout.lanes.append(lane);
        top = lane.bottom - kLaneGap * px;
    }
    for (const qsizetype i : std::as_const(own)) {
        const SeriesMeta &s = series.at(i);
        const double titleHeight = single ? 0 : kLaneTitle * px;
        ChartLane lane { single ? 0 : top - titleHeight - unit, top - titleHeight, {}, false, {}, { i } };
        if (!single)
            lane.title = s.name + (s.unit.isEmpty() ? QString() : QStringLiteral(" (") + s.unit + QLatin1Char(')'))
                + QStringLiteral(" · no reference range");
        const SeriesScale scale = seriesScale(s);
        const bool flat = isFlat(s);
        for (const SeriesPoint &p : s.points)
            layout.heights[i].append(lane.heightOf(flat ? 0.5 : scale.fraction(p.value)));
        layout.lanes.append(lane);
        top = lane.bottom - kLaneGap * px;
    }

    if (single) {
        singleSeriesAxis(series.at(limited.isEmpty() ? own.constFirst() : limited.constFirst()), layout);
        return layout;
    }
    if (!limited.isEmpty()) {
        const ChartLane &shared = layout.lanes.constFirst();
        layout.band = std::pair(shared.heightOf(0), shared.heightOf(1));
        layout.ticks = { { shared.heightOf(1), QStringLiteral("High") }, { shared.heightOf(0), QStringLiteral("Low") } };
        QStringList parts { QStringLiteral("Each test against its reference range") };
        for (const qsizetype i : std::as_const(limited)) {
            const SeriesMeta &s = series.at(i);
            if (s.reference->low && s.reference->high)
                continue;
            parts.append(s.name + QLatin1Char(' ') + rangeOf(s)
                         + (s.reference->high ? QStringLiteral(" on the High line") : QStringLiteral(" on the Low line")));
        }
        layout.caption = parts.join(QStringLiteral(" · "));
    } else {
        layout.caption = QStringLiteral("No reference range: each test from its own lowest to its highest reading");
    }
    // A lane of its own reads in its test's values.
    for (const ChartLane &lane : std::as_const(layout.lanes)) {
        if (lane.reference)
            continue;
        const SeriesMeta &s = series.at(lane.series.constFirst());
        const auto [lowest, highest] = valueBounds(s);
        if (isFlat(s)) {
            layout.ticks.append({ lane.heightOf(0.5), axisNumber(lowest) });
            continue;
        }
        layout.ticks.append({ lane.top, axisNumber(highest) });
        layout.ticks.append({ lane.bottom, axisNumber(lowest) });
    }
    return layout;
}

QString axisNumber(double value)
{
    const double magnitude = std::abs(value);
    const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
    const double scale = std::pow(10.0, decimals);
    return wholeOrShortestText(std::round(value * scale) / scale);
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
