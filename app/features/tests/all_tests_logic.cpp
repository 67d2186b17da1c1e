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
        const std::optional<ReferenceRange> printed = printedRange(*o);
        s.points.append({ o->observedAt, *o->valueNum, o->valueReported, ms, o->flag, printed });
        if (o->flag && *o->flag != ObservationFlag::normal)
            s.flagged = true;
        // Oldest first: the newest reading that prints limits is the last one met.
        if (printed)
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
// The room above and below a test alone with one limit, as a share of the
// stretch from its lowest to its highest value (the limit among them).
constexpr double kLimitMargin = 0.15;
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

// The scale of a series against those limits, its readings spanning the
// bounds (lowest, highest).
SeriesScale scaleAgainst(const std::optional<ReferenceRange> &reference, const std::pair<double, double> &bounds)
{
    using Kind = SeriesScale::Kind;
    if (reference && reference->low && reference->high)
        return { *reference->low, *reference->high, Kind::bothLimits };
    const auto [lowest, highest] = bounds;
    if (reference) {
        // As far from the limit as zero is, or as the furthest reading in range.
        const auto reach = [](double distance) { return distance < 1e-9 ? 1.0 : distance; };
        if (const std::optional<double> limit = reference->high) {
            const double d = reach(std::max(std::abs(*limit), *limit - lowest));
            return { *limit - d, *limit, Kind::highLimit };
        }
        const double limit = *reference->low;
        const double d = reach(std::max(std::abs(limit), highest - limit));
        return { limit, limit + d, Kind::lowLimit };
    }
    if (std::abs(highest - lowest) < 1e-9)
        return { lowest - 1, highest + 1, Kind::ownReadings };
    return { lowest, highest, Kind::ownReadings };
}

// Where a reading lies among several tests against their ranges: by its
// value. The band is the newest range; a reading the lab flagged that it
// puts inside is read against the range printed beside it, the one it was
// flagged against, where that puts it outside.
double sharedFraction(const SeriesMeta &series, const SeriesScale &scale, const SeriesPoint &point)
{
    const double f = scale.fraction(point.value);
    const bool flagged = point.flag && *point.flag != ObservationFlag::normal;
    if (!flagged || f < 0 || f > 1 || !point.printed || point.printed == series.reference)
        return f;
    const double own = scaleAgainst(point.printed, valueBounds(series)).fraction(point.value);
    return own < 0 || own > 1 ? own : f;
}

// A test drawn alone reads in its values. With both limits its scale is its
// range; with one, from its lowest value to its highest, the limit counted
// among them: the other side of the range is open, and nothing is made up
// for it.
SeriesScale aloneScale(const SeriesMeta &only)
{
    const SeriesScale scale = seriesScale(only);
    if (scale.kind != SeriesScale::Kind::highLimit && scale.kind != SeriesScale::Kind::lowLimit)
        return scale;
    const double limit = scale.kind == SeriesScale::Kind::highLimit ? scale.high : scale.low;
    auto [lowest, highest] = valueBounds(only);
    lowest = std::min(lowest, limit);
    highest = std::max(highest, limit);
    if (highest - lowest < 1e-9)
        return { lowest - 1, highest + 1, scale.kind };
    return { lowest, highest, scale.kind };
}

// Room around a test alone with one limit; the floor stays at zero when
// nothing lies below it.
PlotSpan oneLimitSpan(const SeriesScale &scale)
{
    PlotSpan span { -kLimitMargin, 1 + kLimitMargin };
    if (scale.low >= 0)
        span.bottom = std::max(span.bottom, scale.fraction(0));
    return span;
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
    const SeriesScale scale = aloneScale(only);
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
    layout.caption = (only.unit.isEmpty() ? QString() : only.unit + QStringLiteral(" · "))
        + QStringLiteral("reference range ") + rangeOf(only);
    if (scale.kind != SeriesScale::Kind::bothLimits) {
        const double limit = only.reference->high ? *only.reference->high : *only.reference->low;
        const double at = lane.heightOf(scale.fraction(limit));
        layout.limit = at;
        if (1 - at >= kTickGap)
            layout.ticks.append({ 1.0, axisNumber(scale.value(lane.span.top)) });
        layout.ticks.append({ at, axisNumber(limit) });
        if (at >= kTickGap)
            layout.ticks.append({ 0.0, axisNumber(scale.value(lane.span.bottom)) });
        return;
    }
    const double high = lane.heightOf(1);
    const double low = lane.heightOf(0);
    layout.band = std::pair(low, high);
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
    if (series.points.isEmpty())
        return series.reference && series.reference->low && series.reference->high
            ? scaleAgainst(series.reference, {})
            : SeriesScale {};
    return scaleAgainst(series.reference, valueBounds(series));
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
        QList<QList<double>> fractions;
        if (single) {
            lane.bottom = 0;
            const SeriesScale scale = aloneScale(series.at(limited.constFirst()));
            QList<double> line;
            for (const SeriesPoint &p : series.at(limited.constFirst()).points)
                line.append(scale.fraction(p.value));
            fractions.append(line);
            lane.span = scale.kind == SeriesScale::Kind::bothLimits ? referenceSpan(fractions) : oneLimitSpan(scale);
        } else {
            for (const qsizetype i : std::as_const(limited)) {
                const SeriesScale scale = seriesScale(series.at(i));
                QList<double> line;
                for (const SeriesPoint &p : series.at(i).points)
                    line.append(sharedFraction(series.at(i), scale, p));
                fractions.append(line);
            }
            lane.span = referenceSpan(fractions);
        }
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

namespace {

// Lines moved apart are this many pixels from each other: clear of the
// 2.2 px stroke, close enough to be read at the same value.
constexpr double kLineStep = 4;
// A line's middle this close to another line's is under its stroke, and
// this close to one of its points under its disc.
constexpr double kUnderStroke = 1.5;
constexpr double kUnderDot = 3.2;
// A stretch of a line under others longer than a crossing makes: there
// they read as one line. A line shorter than that is hidden when all of it is.
constexpr int kHiddenRun = 10;

double squaredDistanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return QPointF::dotProduct(d, d);
}

// Whether points lie under a line moved down by dy, asked of points that
// come left to right, as a line's steps do: the line's points come in time
// order, so only those near the point's x are looked at, from where the
// last question left off.
class Cover
{
public:
    Cover(const QList<QPointF> &line, double dy)
        : _line(line)
        , _down(0, dy)
    { }

    bool covers(const QPointF &p)
    {
        while (_at + 1 < _line.size() && _line.at(_at + 1).x() < p.x() - kUnderDot)
            ++_at;
        for (qsizetype k = _at; k < _line.size() && _line.at(k).x() <= p.x() + kUnderDot; ++k) {
            const QPointF a = _line.at(k) + _down;
            const QPointF d = p - a;
            if (QPointF::dotProduct(d, d) <= kUnderDot * kUnderDot)
                return true;
            if (k + 1 < _line.size()
                && squaredDistanceToSegment(p, a, _line.at(k + 1) + _down) <= kUnderStroke * kUnderStroke)
                return true;
        }
        return false;
    }

private:
    const QList<QPointF> &_line;
    const QPointF _down;
    qsizetype _at = 0;
};

// The box a line's strokes and points can cover, moved down by dy.
QRectF reach(const QList<QPointF> &line, double dy)
{
    const auto [top, bottom] = std::minmax_element(line.cbegin(), line.cend(),
                                                   [](const QPointF &a, const QPointF &b) { return a.y() < b.y(); });
    // The points come left to right.
    return QRectF(QPointF(line.constFirst().x(), top->y() + dy), QPointF(line.constLast().x(), bottom->y() + dy))
        .adjusted(-kUnderDot, -kUnderDot, kUnderDot, kUnderDot);
}

// A line's middle, a pixel at a time, moved down by dy.
QList<QPointF> stepsAlong(const QList<QPointF> &points, double dy)
{
    const QPointF down(0, dy);
    QList<QPointF> steps;
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const QPointF a = points.at(i) + down;
        const QPointF b = points.at(i + 1) + down;
        const int count = std::max(1, int(std::ceil(std::hypot(b.x() - a.x(), b.y() - a.y()))));
        for (int k = 0; k < count; ++k)
            steps.append(a + (b - a) * (double(k) / count));
    }
    steps.append(points.constLast() + down);
    return steps;
}

// How many of a line's steps lie in hidden stretches: stretches under later
// lines longer than a crossing makes, or the whole line when it is shorter
// than that, which counts as such a stretch.
template<typename Covered>
int hiddenLength(qsizetype steps, const Covered &covered)
{
    if (steps == 0)
        return 0;
    const qsizetype least = std::min<qsizetype>(kHiddenRun, steps);
    int length = 0;
    int run = 0;
    for (qsizetype s = 0; s <= steps; ++s) {
        if (s < steps && covered(s)) {
            ++run;
            continue;
        }
        if (run >= least)
            length += std::max(run, kHiddenRun);
        run = 0;
    }
    return length;
}

// A line already placed: its steps, which of them the lines placed after it
// cover, and how much of it they hide.
struct PlacedLine
{
    QList<QPointF> steps;
    QList<bool> covered;
    int hidden = 0;
    QRectF box;
};

} // namespace

QList<double> lineOffsets(const QList<QList<QPointF>> &lines)
{
    QList<double> offsets(lines.size(), 0.0);
    QList<PlacedLine> placed(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QPointF> &line = lines.at(i);
        if (line.isEmpty())
            continue;
        // Where it is, a step up, a step down, two up, …: the place where it
        // hides least more of the earlier lines, each pixel moved counting
        // as one hidden, so that a line moves only to show another.
        std::optional<std::pair<int, double>> best;
        for (int slot = 0; slot <= 2 * maxSeries; ++slot) {
            const double dy = kLineStep * (slot % 2 == 1 ? -double((slot + 1) / 2) : double(slot / 2));
            if (best && std::abs(dy) >= best->first)
                break;
            int cost = int(std::abs(dy));
            const QRectF box = reach(line, dy);
            for (qsizetype j = 0; j < i; ++j) {
                const PlacedLine &under = placed.at(j);
                if (!box.intersects(under.box))
                    continue;
                Cover cover(line, dy);
                cost += hiddenLength(under.steps.size(), [&](qsizetype s) {
                            return under.covered.at(s) || cover.covers(under.steps.at(s));
                        })
                    - under.hidden;
            }
            if (!best || cost < best->first)
                best = std::pair(cost, dy);
            if (cost == 0)
                break;
        }
        offsets[i] = best->second;
        const QRectF box = reach(line, offsets.at(i));
        for (qsizetype j = 0; j < i; ++j) {
            PlacedLine &under = placed[j];
            if (!box.intersects(under.box))
                continue;
            Cover cover(line, offsets.at(i));
            for (qsizetype s = 0; s < under.steps.size(); ++s)
                under.covered[s] = under.covered.at(s) || cover.covers(under.steps.at(s));
            under.hidden = hiddenLength(under.steps.size(), [&under](qsizetype s) { return under.covered.at(s); });
        }
        placed[i].steps = stepsAlong(line, offsets.at(i));
        placed[i].covered = QList<bool>(placed.at(i).steps.size(), false);
        placed[i].box = box;
    }
    return offsets;
}

QList<QRectF> stackedLabels(const QList<QRectF> &wanted, const QRectF &bounds)
{
    QList<QRectF> placed;
    for (const QRectF &box : wanted) {
        const auto meetsNone = [&placed](const QRectF &candidate) {
            return std::none_of(placed.cbegin(), placed.cend(),
                                [&candidate](const QRectF &other) { return other.intersects(candidate); });
        };
        // Where it is, else just below or just above a box placed before.
        QList<double> tops { box.top() };
        for (const QRectF &other : std::as_const(placed))
            tops << other.bottom() << other.top() - box.height();
        std::optional<QRectF> best;
        for (const double top : std::as_const(tops)) {
            QRectF candidate = box;
            candidate.moveTop(top);
            if (candidate.top() < bounds.top() || candidate.bottom() > bounds.bottom() || !meetsNone(candidate))
                continue;
            if (!best || std::abs(top - box.top()) < std::abs(best->top() - box.top()))
                best = candidate;
        }
        placed.append(best.value_or(box));
    }
    return placed;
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
