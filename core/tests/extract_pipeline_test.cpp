/*
 * Runs the whole extraction, from word boxes through layout rows to scored results. One test reads
 * a made-up two-page report and checks each result row; the other feeds damaged and very large
 * input and checks that nothing is thrown and how many results remain. Both use the same small
 * catalogue, so a change in layout, row typing, parsing or scoring can show up here.
 */
#include "extract_pipeline.h"
#include "extraction_fixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvane;
using corvane::fixtures::s;
using corvane::fixtures::line;
using corvane::fixtures::word;

namespace {

// Unit aliases are keyed by folded text, in lower case and with "u" for the micro sign, and lead
// to the canonical spelling. Limits are given in that same canonical unit.
MatchCatalog reportCatalog()
{
    MatchCatalog catalog = fixtures::catalogWith({
        {s("haemoglobin"), {s("hb")}},
        {s("platelet count"), {s("plt")}},
        {s("total leucocyte count"), {s("tlc")}},
        {s("total cholesterol"), {s("tc")}},
    });
    const struct {
        const char *code;
        const char *unit;
        double low, high;
    } parameters[] = {
        {"hb", "g/dL", 1, 25}, {"plt", "10^3/µL", 1, 2000}, {"tlc", "10^3/µL", 0.1, 500}, {"tc", "mg/dL", 20, 1000}};
    for (const auto &p : parameters) {
        catalog.names.insert(s(p.code), s(p.code).toUpper());
        catalog.canonicalUnits.insert(s(p.code), s(p.unit));
        catalog.physicalLimits.insert(s(p.code), {p.low, p.high, s(p.unit)});
    }
    catalog.unitAliases.insert(s("mg/dl"), s("mg/dL"));
    catalog.unitAliases.insert(s("10^3/ul"), s("10^3/µL"));
    return catalog;
}

// The number after the texts is the height on the page, followed by the page where it is not the
// first. "Total Leucocyte Count" stands alone at 190 with its cells at 202, closer than the 20
// between separate results, so the two lines must be joined into one row. "Mystery Marker" follows
// a note line and must still count as a result.
QList<WordBox> twoPageReport()
{
    const QStringList titles = {s("Test"), s("Result"), s("Unit"), s("Reference Range")};
    return line({s("City Diagnostics Laboratory")}, 40) + line({s("Patient Name: Asha Rao")}, 60)
           + line(titles, 100) + line({s("HAEMATOLOGY")}, 130)
           + line({s("Haemoglobin"), s("13.5"), s("g/dL"), s("13.0 - 17.0")}, 150)
           + line({s("Platelet Count"), s("250"), s("10^3/µL"), s("150 - 450")}, 170)
           + line({s("Total Leucocyte Count")}, 190) + line({s("7.2"), s("10^3/µL"), s("4.0 - 11.0")}, 202)
           + line({s("Method : Automated cell counter")}, 230) + line({s("Page 1 of 2")}, 700)
           + line(titles, 40, 2) + line({s("LIPID PROFILE")}, 70, 2)
           + line({s("Total Cholesterol"), s("180"), s("mg/dL"), s("< 200")}, 90, 2)
           + line({s("Desirable : < 200")}, 110, 2) + line({s("Mystery Marker"), s("12"), s("mg/dL")}, 130, 2)
           + line({s("Interpretation: values outside the range need review")}, 160, 2);
}

} // namespace

TEST(ExtractionPipeline, ScoresTheResultRowsOfAReport)
{
    QList<WordBox> boxes = twoPageReport();
    // The boxes arrive backwards, so the pipeline has to find the reading order from their
    // positions and pages.
    std::reverse(boxes.begin(), boxes.end());
    const ExtractionPipelineResult result = runExtractionPipeline(boxes, reportCatalog());

    // Sixteen printed lines make fifteen rows because the wrapped leucocyte line is joined with
    // its cells.
    EXPECT_EQ(result.rows.size(), 15);
    EXPECT_TRUE(layoutRowsToText(result.rows).contains(s("\nTotal Leucocyte Count 7.2 10^3/µL 4.0 - 11.0\n")));

    const struct {
        const char *code;
        const char *valueText;
        int page;
        int score;
        // A null code marks a row that is read as a result but whose name the catalogue lacks; its
        // score of 0 is not compared. Cholesterol gets 80 and not 90 because "< 200" has only one
        // bound.
        ExtractionOutcome outcome;
    } expected[] = {
        {"hb", "13.5", 1, 90, ExtractionOutcome::autoAccept},
        {"plt", "250", 1, 90, ExtractionOutcome::autoAccept},
        {"tlc", "7.2", 1, 90, ExtractionOutcome::autoAccept},
        {"tc", "180", 2, 80, ExtractionOutcome::autoAccept},
        {nullptr, "12", 2, 0, ExtractionOutcome::unrecognised},
    };
    // Stops the test on a wrong count, since the loop reads the scored rows by index.
    ASSERT_EQ(result.scored.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ScoredExtractionRow &row = result.scored.at(qsizetype(i));
        const auto &e = expected[i];
        EXPECT_EQ(row.row.valueText, s(e.valueText)) << i;
        EXPECT_EQ(row.row.page, e.page) << i;
        EXPECT_EQ(row.outcome, e.outcome) << i;
        if (e.code) {
            ASSERT_FALSE(row.candidates.isEmpty()) << i;
            EXPECT_EQ(row.candidates.first().code, s(e.code)) << i;
            EXPECT_EQ(row.candidates.first().score, e.score) << i;
        } else {
            EXPECT_TRUE(row.candidates.isEmpty()) << i;
        }
    }
    // The heading on page 2 must replace HAEMATOLOGY from page 1.
    EXPECT_EQ(result.scored.at(3).row.section, s("LIPID PROFILE"));
}

TEST(ExtractionPipeline, BadInputNeverThrows)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString longWord(100000, QLatin1Char('a'));

    // 500 lines of 40 words make 20,000 boxes. Each line starts with a name, a value and a unit,
    // so each must come out as a result despite the 37 filler words after them.
    QList<WordBox> crowdedPage;
    for (int r = 0; r < 500; ++r) {
        for (int i = 0; i < 40; ++i) {
            const QString text = i == 0 ? s("Haemoglobin") : i == 1 ? s("13.5") : i == 2 ? s("g/dL") : s("n%1").arg(i);
            crowdedPage.append(word(text, 10 + i * 60, 30 + r * 14.0, 10, 1, 40));
        }
    }

    // The counts keep a case from passing by dropping its whole input: a line with NaN positions
    // and negative sizes still gives one result. The long word is no result by itself but becomes
    // one with a value and a unit beside it.
    const struct {
        const char *what;
        QList<WordBox> boxes;
        qsizetype scored;
    } cases[] = {
        {"no boxes", {}, 0},
        {"blank boxes", {word(s(" "), 1, 1), word(QString(), 2, 2)}, 0},
        {"NaN and negative sizes",
         {word(s("Glucose"), 40, 100, nan, 1, -3), word(s("92"), 200, 100, -1, 1, nan), word(s("mg/dL"), 300, nan)},
         1},
        {"one 100,000-character word", {word(longWord, 0, 0)}, 0},
        {"a 100,000-character name", {word(longWord, 0, 100), word(s("92"), 700000, 100), word(s("mg/dL"), 700100, 100)}, 1},
        {"20,000 boxes on one page", crowdedPage, 500},
    };
    const MatchCatalog catalog = reportCatalog();
    for (const auto &c : cases) {
        // Declared outside the check so that the count can be read after it; if the call throws,
        // the result stays empty.
        ExtractionPipelineResult result;
        EXPECT_NO_THROW(result = runExtractionPipeline(c.boxes, catalog)) << c.what;
        EXPECT_EQ(result.scored.size(), c.scored) << c.what;
    }
}
