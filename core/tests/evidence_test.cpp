/*
 * Checks how extracted rows are matched to catalogue codes, scored and given an outcome, and the
 * string measures for similar names. A RowSpec is turned into a ParsedExtractionRow and sent
 * through matchAndScore, with labCatalog or a catalogue built in the test. Scores are compared as
 * exact numbers, so changing one weight breaks several tables. Rows of one call can affect each
 * other, as in the lipid test, which therefore passes its whole panel at once.
 */
#include "evidence.h"
#include "extraction_fixtures.h"
#include "string_similarity.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::fixtures::s;

namespace {

// The defaults let a case name just the fields it varies. Cases fill it by position, so a new
// member belongs at the end; inserted earlier, it would shift the values of existing rows. A null
// pointer or an empty optional means the report did not print that field.
struct RowSpec
{
    const char *name;
    std::optional<double> value = 5;
    const char *unit = nullptr;
    std::optional<double> low = std::nullopt;
    std::optional<double> high = std::nullopt;
    const char *section = nullptr;
    const char *rawName = nullptr;
};

// The raw name falls back to the clean one, and a missing value gets the text "Nil", as for a
// result that is printed but not numeric.
ParsedExtractionRow parsedRow(const RowSpec &spec)
{
    ParsedExtractionRow row;
    row.cleanName = s(spec.name);
    row.rawName = spec.rawName ? s(spec.rawName) : row.cleanName;
    row.value = spec.value;
    row.valueText = spec.value ? QString::number(*spec.value) : s("Nil");
    if (spec.unit) {
        // Both unit fields get the same text, so the scoring sees the unit as the case spells it,
        // with no catalogue lookup before it.
        row.unitRaw = s(spec.unit);
        row.unitCode = s(spec.unit);
    }
    row.low = spec.low;
    row.high = spec.high;
    if (spec.section)
        row.section = s(spec.section);
    return row;
}

// Limits are stored in the parameter's own canonical unit. Without them no entry is made, and a
// value then earns no points for being physically possible.
void addParameter(MatchCatalog &catalog, const QString &code, const QString &unit,
                  std::optional<std::pair<double, double>> limits = std::nullopt)
{
    catalog.canonicalUnits.insert(code, unit);
    if (limits)
        catalog.physicalLimits.insert(code, {limits->first, limits->second, unit});
}

// Only hb has physical limits, so the other codes reach at most 60 on name and unit alone. "glux"
// is there to be one edit away from "gluc".
MatchCatalog labCatalog()
{
    MatchCatalog catalog = fixtures::catalogWith({
        {s("haemoglobin"), {s("hb")}},
        {s("hb"), {s("hb")}},
        {s("haemoglobin a1c"), {s("hba1c")}},
        {s("creatinine"), {s("crea")}},
        {s("glucose"), {s("glu")}},
        {s("glux"), {s("glu")}},
        {s("tsh"), {s("tsh")}},
    });
    addParameter(catalog, s("hb"), s("g/dL"), std::pair{1.0, 25.0});
    addParameter(catalog, s("hba1c"), s("%"));
    addParameter(catalog, s("crea"), s("mg/dL"));
    addParameter(catalog, s("glu"), s("mg/dL"));
    addParameter(catalog, s("tsh"), s("uIU/ml"));
    return catalog;
}

QStringList codesOf(const ScoredExtractionRow &row)
{
    QStringList codes;
    for (const MatchCandidate &candidate : row.candidates)
        codes.append(candidate.code);
    return codes;
}

QList<int> scoresOf(const ScoredExtractionRow &row)
{
    QList<int> scores;
    for (const MatchCandidate &candidate : row.candidates)
        scores.append(candidate.score);
    return scores;
}

ScoredExtractionRow scoreOne(const RowSpec &spec, const MatchCatalog &catalog)
{
    const QList<ScoredExtractionRow> scored = matchAndScore({parsedRow(spec)}, catalog);
    EXPECT_EQ(scored.size(), 1);
    // value(0) gives a default row when the list is empty, so a wrong count is reported by the
    // check above instead of ending in an out-of-range access.
    return scored.value(0);
}

} // namespace

TEST(Evidence, ScoresUnitLimitsRangeAndSection)
{
    // The scores agree with 40 for an exact name, 20 for a fitting unit or -30 for a wrong one, 15
    // for a value within the physical limits or -40 outside them, 10 for a plausible printed range
    // and 5 for a section. So the first row is 40+20+15+10+5 = 90, and the third 40-30-40+10+5 =
    // -15. The range earns its 10 there although 30 lies outside 13 to 17, but 130 to 170 earns
    // nothing. Units are compared, not converted: mIU/L counts as wrong for uIU/ml.
    const struct {
        RowSpec row;
        std::optional<int> score; // none: no candidate at all
        ExtractionOutcome outcome;
    } cases[] = {
        {{"haemoglobin", 13.5, "g/dL", 13.0, 17.0, "HAEMATOLOGY"}, 90, ExtractionOutcome::autoAccept},
        {{"haemoglobin", 13.5, "mmol/L", 13.0, 17.0, "HAEMATOLOGY"}, 40, ExtractionOutcome::review},
        {{"haemoglobin", 30.0, "mmol/L", 13.0, 17.0, "HAEMATOLOGY"}, -15, ExtractionOutcome::unrecognised},
        {{"haemoglobin", 13.5, "g/dL"}, 75, ExtractionOutcome::autoAccept},
        {{"haemoglobin", 13.5, "g / dl", 130.0, 170.0, " "}, 75, ExtractionOutcome::autoAccept},
        {{"haemoglobin", 13.5, "g/dL", 0.0, 0.0}, 75, ExtractionOutcome::autoAccept},
        {{"haemoglobin", 13.5, nullptr, 13.0, 17.0}, 65, ExtractionOutcome::review},
        {{"haemoglobin", std::nullopt, "g/dL", 13.0, 17.0}, 60, ExtractionOutcome::review},
        {{"tsh", 2.1, "µIU/mL"}, 60, ExtractionOutcome::review},
        {{"tsh", 2.1, "mIU/L"}, 10, ExtractionOutcome::unrecognised},
        {{"haemoglobin a1c", 5.6, "mmol/mol"}, 10, ExtractionOutcome::unrecognised},
        {{"unknown marker", 5.0, "g/dL"}, std::nullopt, ExtractionOutcome::unrecognised},
    };
    const MatchCatalog catalog = labCatalog();
    for (const auto &c : cases) {
        const ScoredExtractionRow scored = scoreOne(c.row, catalog);
        const std::string at = std::string(c.row.name) + " " + (c.row.unit ? c.row.unit : "-");
        // No candidate and a low score are kept apart: -15 still has its candidate, though both
        // end as unrecognised.
        EXPECT_EQ(scored.candidates.isEmpty() ? std::nullopt : std::optional(scored.candidates.first().score), c.score)
            << at;
        EXPECT_EQ(scored.outcome, c.outcome) << at;
    }
}

TEST(Evidence, MatchTiers)
{
    // "haemoglobin a1c" must find hba1c alone, though it begins with another alias. "haemoglobin
    // hb" is itself no alias; that row also gives the raw name with its brackets. "haemoglobim" is
    // one letter off but is reported as fuzzy_jw, while the short "gluc" is reported as
    // fuzzy_edit1.
    const struct {
        RowSpec row;
        QStringList codes;
        QString reason;
    } cases[] = {
        {{"haemoglobin a1c"}, {s("hba1c")}, s("exact_alias")},
        {{"haemoglobin hb", 5, nullptr, {}, {}, nullptr, "Haemoglobin (Hb)"}, {s("hb")}, s("exact_alias")},
        {{"haemoglobin a1c level"}, {s("hba1c")}, s("soft_alias")},
        {{"serum creatinine"}, {s("crea")}, s("soft_alias")},
        {{"creatin"}, {s("crea")}, s("soft_alias")},
        {{"gluc"}, {s("glu")}, s("fuzzy_edit1")},
        // Three letters are one edit from too many names: "Age" is no IgE.
        {{"tsj"}, {}, QString()},
        // A short name's first letter tells its test: "pCO2" is neither TCO2 nor CO2.
        {{"ptsh"}, {}, QString()},
        {{"psh"}, {}, QString()},
        {{"haemoglobim"}, {s("hb")}, s("fuzzy_jw")},
        {{"hx"}, {}, QString()},
        {{"haem"}, {}, QString()},
    };
    const MatchCatalog catalog = labCatalog();
    for (const auto &c : cases) {
        const ScoredExtractionRow scored = scoreOne(c.row, catalog);
        EXPECT_EQ(codesOf(scored), c.codes) << c.row.name;
        if (!scored.candidates.isEmpty()) {
            // The whole list is compared, so an added reason, such as the one for close
            // candidates, fails here as well.
            EXPECT_EQ(scored.candidates.first().reasons, QStringList{c.reason}) << c.row.name;
        }
    }
}

TEST(Evidence, ANameOfNoLetterIsNoTestUnderASpecimensHeading)
{
    MatchCatalog catalog = labCatalog();
    // Planted so that a lookup by the specimen's word alone would find a code; the row must still
    // end without candidates.
    catalog.aliases.insert(s("blood"), {s("u_blood")});
    catalog.names.insert(s("u_blood"), s("Urine Blood"));
    // "2009)", a method's year wrapped onto a line of its own, under BIOCHEMISTRY.
    ParsedExtractionRow row = parsedRow({"", 52.0, nullptr, {}, {}, "BIOCHEMISTRY", "2009)"});
    // RowSpec has no specimen, so it is set on the finished row.
    row.specimen = Specimen::blood;
    const QList<ScoredExtractionRow> scored = matchAndScore({row}, catalog);
    ASSERT_EQ(scored.size(), 1);
    EXPECT_EQ(codesOf(scored.first()), QStringList());
}

TEST(Evidence, KeepsBestThreeAndPenalisesCloseCalls)
{
    using Limits = std::optional<std::pair<double, double>>;
    struct Param {
        const char *unit;
        Limits limits;
    };
    // When the two best scores lie 10 or less apart, the listed candidates lose 20 and carry the
    // ambiguous reason. Two equal 75s become 55 and drop from autoAccept to review; 20 and 10
    // become 0 and -10. At 15 apart nothing is taken off. Of the four in the last case, p0 would
    // score 10 for its wrong unit and falls off the list of three.
    const struct {
        const char *what;
        QList<Param> params;
        QStringList codes;
        QList<int> scores;
        bool ambiguous;
        ExtractionOutcome outcome;
    } cases[] = {
        {"equal", {{"mg/dL", std::pair{0.0, 20.0}}, {"mg/dL", std::pair{0.0, 20.0}}},
         {s("p0"), s("p1")}, {55, 55}, true, ExtractionOutcome::review},
        {"5 apart", {{"mg/dL", std::nullopt}, {"", std::pair{0.0, 10.0}}},
         {s("p0"), s("p1")}, {40, 35}, true, ExtractionOutcome::review},
        {"10 apart", {{"mg/dL", std::pair{10.0, 20.0}}, {"mmol/L", std::nullopt}},
         {s("p0"), s("p1")}, {0, -10}, true, ExtractionOutcome::unrecognised},
        {"15 apart", {{"mg/dL", std::nullopt}, {"mg/dL", std::pair{0.0, 10.0}}},
         {s("p1"), s("p0")}, {75, 60}, false, ExtractionOutcome::autoAccept},
        {"best three of four",
         {{"mmol/L", std::nullopt}, {"", std::nullopt}, {"mg/dL", std::nullopt}, {"mg/dL", std::pair{0.0, 10.0}}},
         {s("p3"), s("p2"), s("p1")}, {75, 60, 40}, false, ExtractionOutcome::autoAccept},
    };
    for (const auto &c : cases) {
        MatchCatalog catalog;
        QStringList codes;
        // All codes hang on the one alias "marker", so their name evidence is equal and only unit
        // and limits set them apart. The index in the code ties each expected entry to its place
        // in params.
        for (qsizetype i = 0; i < c.params.size(); ++i) {
            const QString code = s("p") + QString::number(i);
            codes.append(code);
            addParameter(catalog, code, s(c.params.at(i).unit), c.params.at(i).limits);
        }
        catalog.aliases.insert(s("marker"), codes);
        const ScoredExtractionRow scored = scoreOne({"marker", 5.0, "mg/dL"}, catalog);
        EXPECT_EQ(codesOf(scored), c.codes) << c.what;
        EXPECT_EQ(scoresOf(scored), c.scores) << c.what;
        EXPECT_EQ(scored.outcome, c.outcome) << c.what;
        for (const MatchCandidate &candidate : scored.candidates)
            EXPECT_EQ(candidate.reasons.contains(s("ambiguous_candidates")), c.ambiguous) << c.what;
    }
}

// The similarity walk stops once six codes are gathered: a seventh similar key
// is never looked at, however well its unit would fit.
TEST(Evidence, SimilarityWalkStopsAfterSixCodes)
{
    // The numbered keys put g7 last both in insertion order and in sorted order, and each is one
    // edit away from "glucosax". Only g7 has the fitting unit, so it would lead the list if it
    // were looked at. The first six tie, which makes them a close call: -5 is 15 less the 20 taken
    // off for that.
    MatchCatalog catalog;
    for (int i = 1; i <= 7; ++i) {
        const QString code = s("g") + QString::number(i);
        catalog.aliases.insert(s("glucosa") + QString::number(i), {code});
        addParameter(catalog, code, i == 7 ? s("mg/dL") : QString());
    }
    const ScoredExtractionRow scored = scoreOne({"glucosax", 90.0, "mg/dL"}, catalog);
    EXPECT_EQ(codesOf(scored), (QStringList{s("g1"), s("g2"), s("g3")}));
    EXPECT_EQ(scoresOf(scored), (QList<int>{-5, -5, -5}));
}

TEST(Evidence, LipidPanelCrossCheck)
{
    // Total cholesterol is held against hdl + ldl + vldl with a tolerance of a tenth, the limit
    // included. For a total of 200, the sum 195 passes, 220 is off by exactly 20 and passes, and
    // 225 fails. With one part missing there is no sum to compare, so nothing is penalised.
    const struct {
        const char *what;
        std::optional<double> tc, hdl, ldl, vldl;
        bool penalised;
    } cases[] = {
        {"consistent", 200, 50, 120, 25, false},
        {"off by exactly a tenth", 200, 50, 125, 45, false},
        {"ldl too high", 200, 50, 150, 25, true},
        {"no vldl value", 200, 50, 150, std::nullopt, false},
    };
    MatchCatalog catalog = labCatalog();
    for (const char *code : {"tc", "hdl", "ldl", "vldl"}) {
        catalog.aliases.insert(s(code), {s(code)});
        // Limits this wide let each lipid value earn its 15 points, which puts those rows at 75,
        // just inside autoAccept, where a penalty changes the outcome.
        addParameter(catalog, s(code), s("mg/dL"), std::pair{0.0, 1000.0});
    }
    for (const auto &c : cases) {
        // Glucose stands in the middle of the panel to show that a failed check touches the lipid
        // rows only, whatever their position.
        const QList<ScoredExtractionRow> scored = matchAndScore(
            {parsedRow({"tc", c.tc, "mg/dL"}), parsedRow({"hdl", c.hdl, "mg/dL"}), parsedRow({"glucose", 92.0, "mg/dL"}),
             parsedRow({"ldl", c.ldl, "mg/dL"}), parsedRow({"vldl", c.vldl, "mg/dL"})},
            catalog);
        ASSERT_EQ(scored.size(), 5);
        for (const ScoredExtractionRow &row : scored) {
            const bool lipid = row.candidates.first().code != s("glu");
            const bool hit = lipid && c.penalised;
            // 75 with the physical-limit evidence of a value, 60 without
            const int before = lipid && row.row.value ? 75 : 60;
            const std::string at = c.what + (" " + row.row.cleanName.toStdString());
            EXPECT_EQ(row.candidates.first().score, before - (hit ? 25 : 0)) << at;
            EXPECT_EQ(row.candidates.first().reasons.contains(s("crosscheck_lipids_fail")), hit) << at;
            // A failed check takes 75 down to 50, so the row goes to review. Rows at 60, such as
            // glucose or a vldl without a value, are in review either way.
            EXPECT_EQ(row.outcome, before >= 70 && !hit ? ExtractionOutcome::autoAccept : ExtractionOutcome::review) << at;
        }
    }
}

TEST(StringSimilarity, KnownDistances)
{
    // A swap of neighbours costs two edits, as in MARTHA and MARHTA. Jaro-Winkler raises the plain
    // Jaro score for a shared beginning: that pair has 0.9444, and three common first letters add
    // 3 x 0.1 x 0.0556, giving 0.9611. "kitten" and "sitting" share no first letter and get no
    // such gain.
    const struct {
        const char *a;
        const char *b;
        int edits;
        double jaroWinkler;
    } cases[] = {
        {"MARTHA", "MARHTA", 2, 0.961111},
        {"DWAYNE", "DUANE", 2, 0.84},
        {"DIXON", "DICKSONX", 4, 0.813333},
        {"kitten", "sitting", 3, 0.746032},
        {"tsh", "tsh", 0, 1.0},
        {"", "abc", 3, 0.0},
        {"abc", "", 3, 0.0},
        {"ab", "cd", 2, 0.0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(editDistance(s(c.a), s(c.b)), c.edits) << c.a << "/" << c.b;
        EXPECT_NEAR(jaroWinkler(s(c.a), s(c.b)), c.jaroWinkler, 1e-5) << c.a << "/" << c.b;
    }
}

// The cheap test lets the matcher skip keys; it must never skip one that
// reaches the threshold.
TEST(StringSimilarity, ProfileNeverRejectsAReachablePair)
{
    const QStringList texts = {s("haemoglobin"), s("haemoglobim"), s("haemoglobin a1c"), s("glucose fasting"),
                               s("glucosa"), s("MARTHA"), s("marhta"), s("vitamin b12"), s("vitamin d 25 oh"),
                               s("µg"), s("t3 and t4"), s("tsh"), s(""), s("aaaaaaaaaaaa"), s("a")};
    for (const QString &a : texts) {
        for (const QString &b : texts) {
            const double similarity = jaroWinkler(a, b);
            // The pair's own similarity is the tightest threshold it still reaches, so an estimate
            // that comes out even slightly too low, by rounding for example, is caught here. The
            // two loops cover both orders of each pair and each text with itself.
            for (const double threshold : {similarity, 0.5, 0.8, 0.92, 1.0}) {
                if (similarity >= threshold) {
                    // Only a false rejection is an error. A profile that lets too many pairs
                    // through costs time but passes this test.
                    EXPECT_TRUE(SimilarityProfile(a).mayReach(SimilarityProfile(b), threshold))
                        << a.toStdString() << "/" << b.toStdString() << " " << threshold;
                }
            }
        }
    }
}
