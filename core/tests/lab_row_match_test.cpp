/*
 * Checks how one report line is read into label, value, unit and limits, and how the parts are
 * judged afterwards: whether a unit is a mere placeholder, whether a value is really an accession
 * number, whether two units fit together and how well a hit scores. Three matchers, each for its
 * own line layout, are called through one function type, so a table row can name the matcher, the
 * line and the expected match. An empty optional as the expected match means that the matcher has
 * to refuse the line.
 */
#include "lab_row_match.h"
#include "lab_row_repair.h"
#include "report_text_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace corvane;

namespace {

void PrintTo(const SameLineLabMatch &m, std::ostream *os)
{
    // Writes an unset limit as "none", so it cannot be mistaken for a limit of zero.
    const auto number = [](std::optional<double> v) { return v ? std::to_string(*v) : std::string("none"); };
    *os << "{" << m.label.toStdString() << " | " << m.value.toStdString() << " | " << m.unit.toStdString()
        << " | " << number(m.low) << " | " << number(m.high) << "}";
}

using Matcher = std::function<std::optional<SameLineLabMatch>(const QString &)>;

// A line, the matcher that reads it, and what it reads (none: no match).
struct RowCase
{
    Matcher matcher;
    QString line;
    std::optional<SameLineLabMatch> expected;
};

} // namespace

// The matchers differ in the order of the parts they accept. "Haemoglobin 13.5 g/dL 13.0 - 17.0"
// has its unit before the range, so the range-then-unit matcher must refuse it, while the
// same-line matcher reads that order. A matcher that became more lenient here would take lines
// that belong to another.
TEST(LabRowMatch, RowMatchersReadLabelValueUnitAndRange)
{
    // Text between value and range is skipped, be it a flag or a word: "8.2 Deficient up to 20
    // ng/mL" gives the value 8.2, no low limit and a high limit of 20. An equals sign may part
    // label and value, as in "Glucose=95".
    const Matcher rangeUnit = matchSameLineRangeUnitLabRow;
    // The sign belongs to the value, so "<0.5" is kept as text, while the flag L after it is
    // dropped. A line needs both a label and a value: "13.5 g/dL" and "Haemoglobin" alone are
    // refused. In "TSH 2.50 Non Pregnant 0.4 - 4.0" the words in the unit slot also keep the range
    // after them from being read, so both limits stay unset.
    const Matcher sameLine = matchSameLineLabRow;
    // A single dot after the label is no leader, so "Haemoglobin. 13.5" is refused, while a run of
    // full stops or of middle dots is accepted. The limits stay unset even when the line goes on
    // with "13.0-17.0".
    const Matcher dotted = matchDottedLabRow;
    const RowCase cases[] = {
        // Outside layout: label, value, optional text, range, unit last.
        { rangeUnit, QStringLiteral("Haemoglobin 13.5 13.0 - 17.0 g/dL"),
          SameLineLabMatch { QStringLiteral("Haemoglobin"), QStringLiteral("13.5"), QStringLiteral("g/dL"),
                             13.0, 17.0 } },
        { rangeUnit, QStringLiteral("Haemoglobin  12.1  Low  13.0 - 17.0  g/dL"),
          SameLineLabMatch { QStringLiteral("Haemoglobin"), QStringLiteral("12.1"), QStringLiteral("g/dL"),
                             13.0, 17.0 } },
        { rangeUnit, QStringLiteral("Vitamin D 8.2 Deficient up to 20 ng/mL"),
          SameLineLabMatch { QStringLiteral("Vitamin D"), QStringLiteral("8.2"), QStringLiteral("ng/mL"),
                             std::nullopt, 20.0 } },
        { rangeUnit, QStringLiteral("Glucose=95 H 70-110 mg/dL"),
          SameLineLabMatch { QStringLiteral("Glucose"), QStringLiteral("95"), QStringLiteral("mg/dL"), 70.0,
                             110.0 } },
        { rangeUnit, QStringLiteral("Haemoglobin 13.5 g/dL 13.0 - 17.0"), std::nullopt },
        // Unit before the range.
        { sameLine, QStringLiteral("Haemoglobin 13.5 g/dL (13.0-17.0)"),
          SameLineLabMatch { QStringLiteral("Haemoglobin"), QStringLiteral("13.5"), QStringLiteral("g/dL"),
                             13.0, 17.0 } },
        { sameLine, QStringLiteral("Creatinine: <0.5 L mg/dL"),
          SameLineLabMatch { QStringLiteral("Creatinine"), QStringLiteral("<0.5"), QStringLiteral("mg/dL"),
                             std::nullopt, std::nullopt } },
        // A band word in the unit slot is no unit; a unit token later in the line takes its place.
        { sameLine, QStringLiteral("TSH 2.50 Adult uIU/mL"),
          SameLineLabMatch { QStringLiteral("TSH"), QStringLiteral("2.50"), QStringLiteral("uIU/mL"),
                             std::nullopt, std::nullopt } },
        { sameLine, QStringLiteral("TSH 2.50 Non Pregnant 0.4 - 4.0"),
          SameLineLabMatch { QStringLiteral("TSH"), QStringLiteral("2.50"), QString(), std::nullopt,
                             std::nullopt } },
        // A plain word in the unit slot gives way to the first unit token after it, or to none.
        { sameLine, QStringLiteral("Glucose 95 Fasting plasma mg/dL"),
          SameLineLabMatch { QStringLiteral("Glucose"), QStringLiteral("95"), QStringLiteral("mg/dL"),
                             std::nullopt, std::nullopt } },
        { sameLine, QStringLiteral("Glucose 95 Fasting"),
          SameLineLabMatch { QStringLiteral("Glucose"), QStringLiteral("95"), QString(), std::nullopt,
                             std::nullopt } },
        { sameLine, QStringLiteral("13.5 g/dL"), std::nullopt },
        { sameLine, QStringLiteral("Haemoglobin"), std::nullopt },
        // Dot leaders: unit, no range.
        { dotted, QStringLiteral("Haemoglobin........13.5 g/dL 13.0-17.0"),
          SameLineLabMatch { QStringLiteral("Haemoglobin"), QStringLiteral("13.5"), QStringLiteral("g/dL"),
                             std::nullopt, std::nullopt } },
        { dotted, QStringLiteral("Urea ··· 28 H mg/dL"),
          SameLineLabMatch { QStringLiteral("Urea"), QStringLiteral("28"), QStringLiteral("mg/dL"),
                             std::nullopt, std::nullopt } },
        { dotted, QStringLiteral("Haemoglobin. 13.5"), std::nullopt },
    };
    // The whole optional is compared, so a refused line is told apart from a match with an empty
    // unit and no limits, such as the one for "Glucose 95 Fasting".
    for (const auto &c : cases)
        EXPECT_EQ(c.matcher(c.line), c.expected) << c.line.toStdString();
}

// "lakh/cumm", "lac/cumm" and "L/L" begin with the letter of a low flag; the
// flag counts only when no letter or slash follows it.
TEST(LabRowMatch, FlagLetterFollowedByALetterOrSlashStartsTheUnit)
{
    const Matcher sameLine = matchSameLineLabRow;
    const Matcher dotted = matchDottedLabRow;
    // Builds the expected match from plain literals. Leaving out the limits says that the matcher
    // must report none, not that they go unchecked.
    const auto row = [](const char *label, const char *value, const char *unit,
                        std::optional<double> low = {}, std::optional<double> high = {}) {
        return SameLineLabMatch { QString::fromUtf8(label), QString::fromUtf8(value), QString::fromUtf8(unit),
                                  low, high };
    };
    // In "1.2 L lakh/cumm" a blank follows the L, so it is dropped as a flag and the unit starts
    // at "lakh"; the star in "L*" goes with the flag. In "0.45 L/L" a slash follows, so the letter
    // belongs to the unit. Taking the first letter of "lakh/cumm" for a flag would leave
    // "akh/cumm". When the flag is all that follows the value, as in "18.1 H", the unit is empty
    // and not "H".
    const RowCase cases[] = {
        { sameLine, QStringLiteral("Platelet Count 2.5 lakh/cumm"),
          row("Platelet Count", "2.5", "lakh/cumm") },
        { sameLine, QStringLiteral("Platelet Count 2.5 Lakhs/cumm 1.5 - 4.5"),
          row("Platelet Count", "2.5", "Lakhs/cumm", 1.5, 4.5) },
        { sameLine, QStringLiteral("Platelet Count 1.2 L lakh/cumm"),
          row("Platelet Count", "1.2", "lakh/cumm") },
        { sameLine, QStringLiteral("Platelet Count 1.2 L* lac/cumm"),
          row("Platelet Count", "1.2", "lac/cumm") },
        { sameLine, QStringLiteral("Haematocrit 0.45 L/L 0.40 - 0.50"),
          row("Haematocrit", "0.45", "L/L", 0.40, 0.50) },
        { sameLine, QStringLiteral("Haemoglobin 18.1 H"), row("Haemoglobin", "18.1", "") },
        { sameLine, QStringLiteral("Haemoglobin 18.1 H* g/dL"), row("Haemoglobin", "18.1", "g/dL") },
        { dotted, QStringLiteral("Platelet Count ..... 2.5 lakh/cumm"),
          row("Platelet Count", "2.5", "lakh/cumm") },
        { dotted, QStringLiteral("Platelet Count ..... 1.2 L lakh/cumm"),
          row("Platelet Count", "1.2", "lakh/cumm") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.matcher(c.line), c.expected) << c.line.toStdString();

    // The stacked-row repair reads its value lines the same way.
    EXPECT_EQ(stitchStackedLabRows(QStringLiteral("Haemoglobin\nPlatelet Count\n13.5 g/dL\n2.5 lakh/cumm")),
              QStringLiteral("Haemoglobin 13.5 g/dL\nPlatelet Count 2.5 lakh/cumm"));
}

TEST(LabRowMatch, UnitPlaceholdersAndAccessionNumbers)
{
    // Flag letters, dashes, a dot and blanks can end up where a unit is expected. Each has to
    // become an empty unit, so that later steps see "no unit" and not an odd one; a real unit is
    // merely trimmed.
    for (const QString unit : { QStringLiteral(" H "), QStringLiteral("l"), QStringLiteral("-"),
                                QStringLiteral("—"), QStringLiteral("."), QStringLiteral("  ") })
        EXPECT_EQ(sanitizeReportedLabUnit(unit), QString()) << unit.toStdString();
    EXPECT_EQ(sanitizeReportedLabUnit(QStringLiteral(" mg/dL ")), QStringLiteral("mg/dL"));

    // Value and unit are judged together. Seven bare digits count as an accession number and six
    // do not, so a plain count of 123456 is still a value. The unit can give the number away by
    // itself: 13.5 is an ordinary value with "g/dL" but not with "/AB1" or "AB12345". A blank
    // value is no accession number, whatever its unit looks like.
    const struct
    {
        QString value;
        QString unit;
        bool accession;
    } cases[] = {
        { QStringLiteral("1234567"), QString(), true },
        { QStringLiteral("123456"), QString(), false },
        { QStringLiteral("12345 / AB1"), QString(), true },
        { QStringLiteral("rl123456"), QString(), true },
        { QStringLiteral("123456AB7"), QString(), true },
        { QStringLiteral("12/123456"), QString(), true },
        { QStringLiteral("13.5"), QStringLiteral("/AB1"), true },
        { QStringLiteral("13.5"), QStringLiteral("AB12345"), true },
        { QStringLiteral("13.5"), QStringLiteral("g/dL"), false },
        { QStringLiteral("  "), QStringLiteral("/AB1"), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isAccessionLikeValue(c.value, c.unit), c.accession) << c.value.toStdString();
}

TEST(LabRowMatch, UnitCompatibility)
{
    // Compatible does not mean equal in scale. "mg/dL" passes for "g/dL" because one spelling
    // contains the other, though they differ by a factor of 1000, and "lakh/cumm" passes for
    // "10^3/µL". A caller must not take true as a sign that the number needs no conversion. A dash
    // as the reported unit, or an empty canonical one, gives no ground to refuse and counts as
    // compatible.
    const struct
    {
        QString reported;
        QString canonical;
        bool compatible;
    } cases[] = {
        { QStringLiteral("mg/dL"), QStringLiteral("g/dL"), true }, // containment
        { QStringLiteral("UIL"), QStringLiteral("U/L"), true }, // misread slash
        { QStringLiteral("IU/L"), QStringLiteral("U/L"), true },
        { QStringLiteral("mIU/mL"), QStringLiteral("uIU/mL"), true }, // unit sets
        { QStringLiteral("µIU/mL"), QStringLiteral("uIU/mL"), true },
        { QStringLiteral("mcg/dL"), QStringLiteral("ug/dL"), true },
        { QStringLiteral("Pg/dL"), QStringLiteral("µg/dL"), true },
        { QStringLiteral("–"), QStringLiteral("mg/dL"), true },
        { QStringLiteral("mg/dL"), QString(), true },
        // Counts per volume in another scale.
        { QStringLiteral("lakh/cumm"), QStringLiteral("10^3/µL"), true },
        { QStringLiteral("Lakhs / cumm"), QStringLiteral("10^3/µL"), true },
        { QStringLiteral("/cumm"), QStringLiteral("10^3/µL"), true },
        { QStringLiteral("cumm"), QStringLiteral("10^3/µL"), true },
        { QStringLiteral("mill/cumm"), QStringLiteral("10^6/µL"), true },
        { QStringLiteral("x10^9/L"), QStringLiteral("10^3/µL"), true },
        { QStringLiteral("cells/µL"), QStringLiteral("10^6/µL"), true },
        { QStringLiteral("mg/dL"), QStringLiteral("10^3/µL"), false },
        { QStringLiteral("lakh/cumm"), QStringLiteral("g/dL"), false },
        { QStringLiteral("mmol/L"), QStringLiteral("mg/dL"), false },
        { QStringLiteral("ng/mL"), QStringLiteral("pg/mL"), false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(labUnitsCompatible(c.reported, c.canonical), c.compatible) << c.reported.toStdString();
    // The fold lowers the case, writes "mcg" as "ug" and leaves out the slash, even where the
    // slash was read as a capital I.
    EXPECT_EQ(labUnitFold(QStringLiteral("mcgIdL")), QStringLiteral("ugdl"));
}

// The score is not confined to 0 to 100: a poor line falls far below zero, so code that ranks hits
// has to cope with negative numbers.
TEST(LabRowMatch, HitScoreSpansItsRange)
{
    // A sentence of more than 90 characters that starts with a dash. Together with the unit "abc"
    // and a value of seven digits it makes the worst hit of the table, at -375.
    const QString prose
        = QStringLiteral("- this value may indicate several conditions and should always be read "
                         "together with the clinical picture");
    // The first case has everything in its favour: the canonical unit, both limits, a range in the
    // line and a readable value. The second and third have neither unit nor limits and differ by
    // 20 points, 50 against 30, where the second is the short line.
    const struct
    {
        QString canonical;
        std::optional<double> low;
        std::optional<double> high;
        QString line;
        QString unit;
        QString value;
        int score;
    } cases[] = {
        { QStringLiteral("mg/dL"), 70.0, 110.0, QStringLiteral("Glucose 95 mg/dL 70 - 110"),
          QStringLiteral("mg/dL"), QStringLiteral("95"), 100 },
        // No unit token, no limits, no range: short line with a readable value.
        { QStringLiteral("mg/dL"), std::nullopt, std::nullopt, QStringLiteral("Glucose <95"), QString(),
          QStringLiteral("<95"), 50 },
        // 56 to 90 characters: neither bonus nor penalty for length.
        { QStringLiteral("mg/dL"), std::nullopt, std::nullopt,
          QStringLiteral("Glucose 95 measuredtwiceonthesamesampleatthelaboratorytoday"), QString(),
          QStringLiteral("95"), 30 },
        { QStringLiteral("mg/dL"), std::nullopt, std::nullopt, prose, QStringLiteral("abc"),
          QStringLiteral("1234567"), -375 },
    };
    // The high limit is passed before the low one, the reverse of the order of the fields above.
    // Both have the same type, so the compiler would not notice a swap.
    for (const auto &c : cases)
        EXPECT_EQ(labHitScore(c.canonical, c.high, c.low, c.line, c.unit, c.value), c.score)
            << c.line.toStdString();
}

// For "u_blood" a hit is in doubt when the line is about another test, such as protein, or when
// the result carries a unit of measure, be it "g/dL" or "cells/µL". A bare grade such as "1+" is
// not in doubt.
TEST(LabRowMatch, AmbiguousUrineBlood)
{
    EXPECT_TRUE(
        isAmbiguousUrineBloodHit(QStringLiteral("u_blood"), QStringLiteral("Protein, urine 2+"), QString()));
    EXPECT_TRUE(isAmbiguousUrineBloodHit(QStringLiteral("u_blood"), QStringLiteral("Blood 12"),
                                         QStringLiteral("g/dL")));
    EXPECT_TRUE(isAmbiguousUrineBloodHit(QStringLiteral("u_blood"), QStringLiteral("Blood 3"),
                                         QStringLiteral("cells/µL")));
    EXPECT_FALSE(isAmbiguousUrineBloodHit(QStringLiteral("u_blood"), QStringLiteral("Blood 1+"), QString()));
    // The unit "g/dL" made "Blood 12" ambiguous above; under the key "hb" the same unit raises no
    // doubt.
    EXPECT_FALSE(
        isAmbiguousUrineBloodHit(QStringLiteral("hb"), QStringLiteral("Protein 7"), QStringLiteral("g/dL")));
}
