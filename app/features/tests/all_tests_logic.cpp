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
                            QDateTime::fromMSecsSinceEpoch(0) });
        }
        SeriesMeta &s = series[*found];
        s.points.append({ o->observedAt, *o->valueNum, o->valueReported, ms });
        if (o->flag && *o->flag != ObservationFlag::normal)
            s.flagged = true;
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

double ChartGeometry::yOf(double value, double lo, double hi) const
{
    return top + _plotHeight - (value - lo) / (hi - lo) * _plotHeight;
}

QDateTime ChartGeometry::timeAt(const QPointF &position) const
{
    // No plot width, or one moment only: every position is the start.
    if (_plotWidth <= 0 || _flat)
        return _minT;
    const double x = std::clamp(position.x() - left, 0.0, _plotWidth);
    return _minT.addMSecs(std::llround(x / _plotWidth * double(_span)));
}

std::pair<double, double> valueRange(const SeriesMeta &series)
{
    double lo = 0;
    double hi = 0;
    bool first = true;
    for (const SeriesPoint &p : series.points) {
        lo = first ? p.value : std::min(lo, p.value);
        hi = first ? p.value : std::max(hi, p.value);
        first = false;
    }
    if (std::abs(hi - lo) < 1e-9) {
        lo -= 1;
        hi += 1;
    }
    return { lo, hi };
}

namespace {

bool isFlat(const SeriesMeta &series)
{
    if (series.points.isEmpty())
        return false;
    const auto [lo, hi]
        = std::minmax_element(series.points.cbegin(), series.points.cend(),
                              [](const SeriesPoint &a, const SeriesPoint &b) { return a.value < b.value; });
    return std::abs(hi->value - lo->value) < 1e-9;
}

} // namespace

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

QString axisNumber(double value)
{
    const double magnitude = std::abs(value);
    const int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
    const double scale = std::pow(10.0, decimals);
    return wholeOrShortestText(std::round(value * scale) / scale);
}

ValueAxis valueAxis(const QList<SeriesMeta> &series)
{
    QList<const SeriesMeta *> drawn;
    for (const SeriesMeta &s : series) {
        if (!s.points.isEmpty())
            drawn.append(&s);
    }
    ValueAxis axis;
    if (drawn.isEmpty())
        return axis;
    if (drawn.size() > 1) {
        // The page's intro says that each line spans its own range; the
        // axis names only the ends of that range, as no number fits them all.
        axis.ticks = { { 1.0, QStringLiteral("High") }, { 0.0, QStringLiteral("Low") } };
        return axis;
    }
    const SeriesMeta &only = *drawn.constFirst();
    axis.caption = only.unit;
    if (isFlat(only)) {
        axis.ticks = { { 0.5, axisNumber(only.points.constFirst().value) } };
        return axis;
    }
    const auto [lo, hi] = valueRange(only);
    for (int i = 4; i >= 0; --i)
        axis.ticks.append({ i / 4.0, axisNumber(lo + (hi - lo) * i / 4.0) });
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
