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
// Label, value, optional flag, optional unit, optional flag, optional range.
std::optional<SameLineLabMatch> matchSameLineLabRow(const QString &line);
// Label, a comparison and its limit or a range, an optional unit, the value,
// optional flag and unit ("HDL Cholesterol > 50 61 mg/dL": value 61, low
// limit 50; "Potassium 3.5 - 5.1 mmol/L 5.9 H": value 5.9).
std::optional<SameLineLabMatch> matchLimitBeforeValueRow(const QString &line);
// Label, a unit with a unit's mark, the value, optional range ("Vitamin D -
// 25 Hydroxy ng/mL 23.2 30 - 100").
std::optional<SameLineLabMatch> matchUnitBeforeValueRow(const QString &line);
// Label, a result in words or a count per field ("3-4" before "/hpf") as
// printed, optional unit, then a range, a limit or the words of a reference
// ("Colour Yellow Pale Yellow"); the value holds the result's words.
std::optional<SameLineLabMatch> matchTextResultRow(const QString &line);
// Label, a dot leader, value and optional unit; no range.
std::optional<SameLineLabMatch> matchDottedLabRow(const QString &line);

// The trimmed unit without the full stop or other punctuation a sentence
// puts after it ("mg/dl." is "mg/dl"), or empty for a placeholder or a lone
// flag ("-", ".", "H").
QString sanitizeReportedLabUnit(const QString &unit);

// The trimmed text without punctuation at its end ("mg/dl." gives "mg/dl").
QString withoutTrailingPunctuation(const QString &unit);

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
