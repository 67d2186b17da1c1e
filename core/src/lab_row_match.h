#pragma once

#include <QString>

#include <optional>

// Reading one report line as a result row, and judging how plausible a hit is.
namespace corvane {

// What a row matcher read from one line.
struct SameLineLabMatch
{
    QString label; // trimmed
    QString value; // as printed, optional leading "<" or ">", no white space
    QString unit; // after sanitizeReportedLabUnit; empty when none
    std::optional<double> low; // reference limits
    std::optional<double> high;

    friend bool operator==(const SameLineLabMatch &, const SameLineLabMatch &) = default;
};

// Label, value, optional text, range, unit last; or label, value, "<"/"up to"
// limit and unit.
std::optional<SameLineLabMatch> matchAgilusLayoutRow(const QString &line);
// The layout above, else label, value, optional flag, range, unit last.
std::optional<SameLineLabMatch> matchSameLineRangeUnitLabRow(const QString &line);
// Label, value, optional flag, optional unit, optional range.
std::optional<SameLineLabMatch> matchSameLineLabRow(const QString &line);
// Label, a dot leader, value and optional unit; no range.
std::optional<SameLineLabMatch> matchDottedLabRow(const QString &line);

// The trimmed unit, or empty for a placeholder or a lone flag ("-", ".", "H").
QString sanitizeReportedLabUnit(const QString &unit);

// True when a value (with its unit) is a sample or accession number rather
// than a result.
bool isAccessionLikeValue(const QString &value, const QString &unit = QString());

// Plausibility of a hit, from -375 to +100.
int labHitScore(const QString &canonicalUnit, std::optional<double> high, std::optional<double> low,
                const QString &sourceLine, const QString &reportedUnit, const QString &value);

// True when a reported unit can stand for the canonical unit of a test.
bool labUnitsCompatible(const QString &reportedUnit, const QString &canonicalUnit);

// A unit reduced to lower-case letters and digits, with misread slashes and
// micro spellings folded together ("mgIdL" and "mg/dL" give "mgdl").
QString labUnitFold(const QString &unit);

// True for a urine-blood hit that more likely belongs to a protein test or a
// blood count.
bool isAmbiguousUrineBloodHit(const QString &code, const QString &sourceLine, const QString &unit);

} // namespace corvane
