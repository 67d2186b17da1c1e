#include "flag.h"

#include "ecma_regex.h"

#include <algorithm>

namespace corvane {

namespace {

// Both limits inclusive; a missing limit is open. NaN lies in every band.
bool liesIn(double value, const RefBand &band)
{
    if (band.low() && value < *band.low())
        return false;
    if (band.high() && value > *band.high())
        return false;
    return true;
}

bool leansDown(ValueBound bound)
{
    return bound == ValueBound::below || bound == ValueBound::atMost;
}

// Whether every value the bound allows lies below a limit, or above one.
bool allBelow(double value, ValueBound bound, double limit)
{
    return (bound == ValueBound::below && value <= limit) || (bound == ValueBound::atMost && value < limit);
}

bool allAbove(double value, ValueBound bound, double limit)
{
    return (bound == ValueBound::above && value >= limit) || (bound == ValueBound::atLeast && value > limit);
}

// The bands a value is read against as normal: those the report calls so;
// else the band the limits are (the one chosen for the person); else a lone
// band without a label, which is just a range; else the gap between bands
// graded low and high.
QList<RefBand> normalBandsOf(const QList<RefBand> &bounded, std::optional<double> low, std::optional<double> high)
{
    QList<RefBand> normal;
    std::copy_if(bounded.cbegin(), bounded.cend(), std::back_inserter(normal), isNormalBand);
    if (!normal.isEmpty())
        return normal;
    if (low && high) {
        for (const RefBand &band : bounded) {
            if (band.low() == low && band.high() == high && band.safe() != false)
                return { band };
        }
    }
    if (bounded.size() == 1 && !bounded.first().label() && bounded.first().safe() != false)
        return bounded;
    if (const std::optional<RefBand> between = bandBetweenGrades(bounded))
        return { *between };
    return {};
}

// A band for a group of people or a state they are in ("Adult", "Male",
// "1st trimester", "1 - 5 years"), not a grade of the result: each such band
// is the range of its group.
bool isGroupBand(const RefBand &band)
{
    static const QRegularExpression group = ecmaRegex(
        QStringLiteral(R"(\b(?:adults?|child(?:ren)?|infants?|new\s*borns?|neonates?|boys?|girls?|males?|females?)"
                       R"(|men|women|man|woman|elderly|pregnan\w*|trimester|post\s*menopaus\w*|pre\s*menopaus\w*)"
                       R"(|years?|yrs?|months?|days?)\b)"),
        EcmaFlag::CaseInsensitive);
    static const QRegularExpression grade = ecmaRegex(
        QStringLiteral(R"(\b(?:high|low|borderline|deficien\w*|insufficien\w*|toxic\w*|risk|diabet\w*|positive)"
                       R"(|abnormal|elevated|raised|reduced|critical)\b)"),
        EcmaFlag::CaseInsensitive);
    return band.label() && ecmaTest(group, *band.label()) && !ecmaTest(grade, *band.label());
}

bool isOneSided(const RefBand &band)
{
    return !band.low() || !band.high();
}

// Of the bands a value lies in, those it belongs to where two share the
// edge it is on. A printed "< 200" and "200 - 239" share 200, which is the
// upper band's; "30 - 100" and "> 100" share 100, the lower band's: a band
// open on its far side came from "<" or ">" and loses to a closed one.
// A value printed as below its number belongs below.
QList<RefBand> withoutSharedEdge(double value, ValueBound bound, QList<RefBand> in)
{
    const auto endsHere = [&](const RefBand &band) { return band.high() == value; };
    const auto startsHere = [&](const RefBand &band) { return band.low() == value; };
    QList<RefBand> lower;
    QList<RefBand> upper;
    std::copy_if(in.cbegin(), in.cend(), std::back_inserter(lower), endsHere);
    std::copy_if(in.cbegin(), in.cend(), std::back_inserter(upper), startsHere);
    if (lower.isEmpty() || upper.isEmpty() || lower.size() + upper.size() > in.size())
        return in;
    const bool upperLoses = leansDown(bound)
        || (std::all_of(upper.cbegin(), upper.cend(), isOneSided)
            && !std::all_of(lower.cbegin(), lower.cend(), isOneSided));
    in.removeIf([&](const RefBand &band) { return upperLoses ? startsHere(band) : endsHere(band); });
    return in;
}

std::optional<ObservationFlag> flagFromBands(double value, ValueBound bound, const QList<RefBand> &bounded,
                                             std::optional<double> low, std::optional<double> high)
{
    const QList<RefBand> normal = normalBandsOf(bounded, low, high);
    const std::optional<RefLimits> span = spanOfBands(normal);
    if (!span) {
        // Bands of groups, none chosen: a value past every one of them is
        // past the person's, whichever it is.
        if (!std::all_of(bounded.cbegin(), bounded.cend(), isGroupBand))
            return std::nullopt;
        const auto belowBand = [&](const RefBand &band) {
            return band.low() && (allBelow(value, bound, *band.low()) || value < *band.low());
        };
        const auto aboveBand = [&](const RefBand &band) {
            return band.high() && (allAbove(value, bound, *band.high()) || value > *band.high());
        };
        if (std::all_of(bounded.cbegin(), bounded.cend(), belowBand))
            return ObservationFlag::low;
        if (std::all_of(bounded.cbegin(), bounded.cend(), aboveBand))
            return ObservationFlag::high;
        return std::nullopt;
    }
    if (span->low && allBelow(value, bound, *span->low))
        return ObservationFlag::low;
    if (span->high && allAbove(value, bound, *span->high))
        return ObservationFlag::high;

    // The normal bands are among those a value may lie in, also where they
    // are the gap between graded ones.
    QList<RefBand> candidates = bounded;
    for (const RefBand &band : normal) {
        if (!candidates.contains(band))
            candidates.append(band);
    }
    QList<RefBand> in;
    std::copy_if(candidates.cbegin(), candidates.cend(), std::back_inserter(in),
                 [&](const RefBand &band) { return liesIn(value, band); });
    in = withoutSharedEdge(value, bound, in);
    if (std::any_of(in.cbegin(), in.cend(), [&](const RefBand &band) { return normal.contains(band); }))
        return ObservationFlag::normal;
    // In another band, or in none: the side of the normal bands it lies on.
    const std::optional<RefBand> band = in.isEmpty() ? std::nullopt : std::optional(in.first());
    const bool above = span->high && ((band && band->low() && *band->low() >= *span->high) || value > *span->high);
    const bool below = span->low && ((band && band->high() && *band->high() <= *span->low) || value < *span->low);
    if (above != below)
        return above ? ObservationFlag::high : ObservationFlag::low;
    return ObservationFlag::abnormal;
}

} // namespace

QString observationFlagText(ObservationFlag flag)
{
    switch (flag) {
    case ObservationFlag::normal:
        return QStringLiteral("ObservationFlag.normal");
    case ObservationFlag::low:
        return QStringLiteral("ObservationFlag.low");
    case ObservationFlag::high:
        return QStringLiteral("ObservationFlag.high");
    case ObservationFlag::abnormal:
        return QStringLiteral("ObservationFlag.abnormal");
    case ObservationFlag::criticalLow:
        return QStringLiteral("ObservationFlag.criticalLow");
    case ObservationFlag::criticalHigh:
        return QStringLiteral("ObservationFlag.criticalHigh");
    }
    return QString();
}

std::optional<ObservationFlag> computeFlagWithBands(std::optional<double> value, std::optional<double> low,
                                                    std::optional<double> high,
                                                    const std::optional<QList<RefBand>> &bands, ValueBound bound)
{
    if (!value)
        return std::nullopt;
    const double v = *value;

    QList<RefBand> bounded;
    if (bands)
        std::copy_if(bands->cbegin(), bands->cend(), std::back_inserter(bounded),
                     [](const RefBand &band) { return band.isBounded(); });
    if (!bounded.isEmpty())
        return flagFromBands(v, bound, bounded, low, high);

    if (!low && !high)
        return std::nullopt;
    // A sign that puts every value it allows past a limit decides first.
    if (low && allBelow(v, bound, *low))
        return ObservationFlag::low;
    if (high && allAbove(v, bound, *high))
        return ObservationFlag::high;
    if (low && v < *low)
        return ObservationFlag::low;
    if (high && v > *high)
        return ObservationFlag::high;
    return ObservationFlag::normal;
}

} // namespace corvane
