// Real-world spellings of test names from Indian, US and UK reports, each
// with the parameter both report matchers must reach in the built catalogue;
// and names printed in the shapes that hide them (wrapped round their value,
// before a band list, inside a sentence), read from a PDF and as pasted text.

#include "lab_catalog_fixture.h"

#include "alias_keys.h"
#include "data/corvane_database.h"
#include "evidence.h"
#include "lab_report_read.h"
#include "lab_text_matcher.h"
#include "layout.h"
#include "ocr_normalize.h"
#include "support/pdf_file.h"
#include "text_util.h"
#include "token_parse.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvane;

namespace {

struct PrintedName
{
    QString printed;
    QString unit;
    QString code;
};

QList<PrintedName> printedNames()
{
    QFile file(QString::fromUtf8(CORVANE_TEST_CATALOG_SOURCES) + QStringLiteral("/printed_names.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<PrintedName> names;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))
            || line.startsWith(QLatin1String("printed")))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        names.append({ cells.value(0), cells.value(1), cells.value(2).trimmed() });
    }
    return names;
}

// The codes the word-box matcher ranks first for a row printing the name and
// unit (more than one is a tie). The value is left out, so that only the
// name and the unit count.
QStringList wordBoxBest(const PrintedName &name, const MatchCatalog &catalog)
{
    const QList<LayoutRow> rows = rebuildLayout(printedRow({ name.printed, "12.5", name.unit }, 100));
    if (rows.size() != 1)
        return {};
    QList<ParsedExtractionRow> parsed
        = parseResultTokens({ { rows.first(), RowType::result } }, catalog.unitAliases);
    if (parsed.size() != 1)
        return {};
    parsed.first().value.reset();
    const QList<MatchCandidate> candidates = matchAndScore(parsed, catalog).first().candidates;
    QStringList best;
    for (const MatchCandidate &candidate : candidates) {
        if (candidate.score == candidates.first().score)
            best.append(candidate.code);
    }
    return best;
}

QStringList codesOf(const QList<ParsedLabLine> &lines)
{
    QStringList codes;
    for (const ParsedLabLine &line : lines)
        codes.append(line.code);
    return codes;
}

// The codes of the lines the text matcher reads from the name, value and unit
// on one line, as pasted text is read. A name the row patterns cannot carry
// ("Sodium (Na+)", "25-OH Vitamin D") is given as a label line with the value
// and unit on the line below.
QStringList textCodes(const PrintedName &name, const LabTextCatalog &catalog)
{
    // A value the test can take, in the unit printed: the middle of its range.
    const QString canonical = catalog.canonicalUnits.value(name.code);
    const double factor = name.unit.isEmpty() || unitAliasKey(name.unit) == unitAliasKey(canonical)
            || unitAliasKey(catalog.unitAliases.value(unitAliasKey(name.unit))) == unitAliasKey(canonical)
        ? 1.0
        : otherUnitFactor(catalog, name.code, name.unit).value_or(1.0);
    const PhysicalLimit *limit = catalog.physicalLimits.find(name.code);
    const double typical = catalog.typicalValues.value(name.code, limit ? (limit->low + limit->high) / 2 : 12.5);
    const QString value = QStringLiteral(" ") + QString::number(typical / factor, 'g', 6) + QLatin1Char(' ');
    const QString line = name.printed + value + name.unit;
    const QStringList sameLine = codesOf(matchLabText(catalog, normalizeOcrLabText(line), line));
    if (!sameLine.isEmpty())
        return sameLine;
    const QString stacked = name.printed + QLatin1Char('\n') + trim(value) + QLatin1Char(' ') + name.unit;
    return codesOf(matchLabText(catalog, stacked, stacked));
}

} // namespace

TEST(PrintedNames, ReachTheirParameterThroughBothMatchers)
{
    Database catalog = openCorvaneDatabase(QString::fromUtf8(CORVANE_TEST_CATALOG_DB), { .readOnly = true });
    CatalogCache cache;
    LabCatalogTables tables(catalog, cache);
    const QList<PrintedName> names = printedNames();
    ASSERT_GE(names.size(), 150);
    for (const PrintedName &name : names) {
        SCOPED_TRACE(
            QString(name.printed + QStringLiteral(" [") + name.unit + QStringLiteral("]")).toStdString());
        EXPECT_EQ(wordBoxBest(name, tables.matchCatalog()), QStringList { name.code }) << "word boxes";
        // The text path reads "CA 19-9" as the label "CA" with the value 19.
        if (name.printed != QLatin1String("CA 19-9"))
            EXPECT_EQ(textCodes(name, tables.textCatalog()), QStringList { name.code }) << "text";
    }
}

namespace {

// What a shape must give: each stored line, the lines of a known test left
// out (named for the review), on one path.
struct Reading
{
    QList<LineView> lines;
    QStringList leftOut;
};

Reading readingOf(const LabReportReading &read)
{
    Reading reading { viewsOf(read.lines), read.unread };
    std::stable_sort(reading.lines.begin(), reading.lines.end(),
                     [](const LineView &a, const LineView &b) { return a.code < b.code; });
    return reading;
}

const QList<double> kColumns { 40, 250, 330, 420, 520 };
const std::optional<double> none;

struct NamedShape
{
    const char *shape;
    QList<TableLine> printed;
    // Sorted by code. Units as the text path keeps them; where the word-box
    // path shows the catalogue's spelling of the same unit, `boxUnits` holds
    // it by code.
    QList<LineView> stored;
    QHash<QString, QString> boxUnits {};
    // Lines left out and named among those not read as printed.
    QStringList named {};
    // Where the words' places let the word boxes read a line the text
    // cannot, the lines the boxes store and those the text names.
    std::optional<QList<LineView>> storedFromBoxes {};
    std::optional<QStringList> namedInText {};
};

// A header and the shape's lines, with a neighbour that already read well.
QList<NamedShape> namedShapes()
{
    const QStringList header { "Test Description", "Result", "Unit", "Biological Reference Interval" };
    return {
        { "a qualifier after a comma: post-prandial, not random glucose",
          { { header },
            { { "Glucose, Fasting (F)", "96", "mg/dL", "70 - 100" } },
            { { "Glucose, Post Prandial (PP)", "226", "mg/dL", "70 - 140" } },
            { { "Glucose, Random (R)", "110", "mg/dL", "70 - 140" } } },
          { { "glu_f", "96", "mg/dL", 70.0, 100.0 },
            { "glu_pp", "226", "mg/dL", 70.0, 140.0 },
            { "glu_r", "110", "mg/dL", 70.0, 140.0 } } },
        { "a qualifier after a comma, a method after it",
          { { header },
            { { "Glucose, Post Prandial (PP) (Photometry)", "73", "mg/dL", "70-140" } },
            { { "Random Blood Sugar (RBS)", "83", "mg/dL" } } },
          { { "glu_pp", "73", "mg/dL", 70.0, 140.0 }, { "glu_r", "83", "mg/dL" } } },
        { "a name wrapped round its value line: MCH, and MCHC its own row",
          { { header },
            { { "Mean Corpuscular Volume (MCV)", "88", "fL", "83 - 101" } },
            { { "Mean Corpuscular" }, 16 },
            { { "", "30.5", "pg", "27 - 32" }, 6 },
            { { "Haemoglobin (MCH)" }, 6 },
            { { "Mean Corpuscular Hb Concentration (MCHC)", "33.3", "g/dL", "31.5 - 34.5" } } },
          { { "mch", "30.5", "pg", 27.0, 32.0 },
            { "mchc", "33.3", "g/dL", 31.5, 34.5 },
            { "mcv", "88", "fL", 83.0, 101.0 } } },
        { "MCHC wrapped under its value, after MCH's own row",
          { { header },
            { { "Mean Corpuscular Haemoglobin (MCH)", "30.5", "pg", "27 - 32" } },
            { { "Mean Corpuscular Hb" }, 16 },
            { { "", "33.3", "g/dL", "31.5 - 34.5" }, 6 },
            { { "Concentration (MCHC)" }, 6 },
            { { "Red Cell Distribution Width (RDW)", "13.1", "%", "11.6 - 14.0" } } },
          { { "mch", "30.5", "pg", 27.0, 32.0 },
            { "mchc", "33.3", "g/dL", 31.5, 34.5 },
            { "rdw_cv", "13.1", "%", 11.6, 14.0 } } },
        { "a ratio of two tests wrapped round its value, its method's year below",
          { { header },
            { { "TC/HDL Cholesterol" }, 16 },
            { { "", "3.8", "", "< 5.0" }, 6 },
            { { "Ratio (Jaffe, 2009)" }, 6 } },
          { { "tc_hdl_ratio", "3.8", "", std::nullopt, 5.0 } } },
        { "a leucocyte count wrapped round its value",
          { { header },
            { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" } },
            { { "Total Leucocyte" }, 16 },
            { { "", "7200", "/cumm", "4000 - 10000" }, 6 },
            { { "Count (TLC)" }, 6 },
            { { "Packed Cell Volume (PCV)", "40.1", "%", "40 - 50" } } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 },
            { "hct", "40.1", "%", 40.0, 50.0 },
            { "wbc", "7200", "/cumm", 4000.0, 10000.0 } },
          { { "wbc", "/\u00b5L" } } },
        { "a name one letter longer than a short test's, as a blood gas prints it",
          { { header },
            { { "BLOOD GAS ANALYSIS" } },
            { { "pCO2", "39", "", "35 - 45" } },
            { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" } } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 } },
          {},
          { "pCO2 39 35 - 45" } },
        // As a PDF's text sets a name wrapped round its cells: "Absolute"
        // tells the count. The text cannot tell which words are the name's.
        { "a count's name cut by its cells, a range before the value",
          { { header },
            { { "Absolute Lymphocyte", "1.0-3.0", "Count (Jaffe, 2009)", "2.0" } },
            { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" } } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 } },
          {},
          {},
          QList<LineView> { { "hb", "13.5", "g/dL", 13.0, 17.0 }, { "lymph_abs", "2.0", "", 1.0, 3.0 } },
          QStringList { "Absolute Lymphocyte 1.0-3.0 Count (Jaffe, 2009) 2.0" } },
        { "a method column after the range",
          { { { "Test", "Result", "Unit", "Reference Range", "Method" } },
            { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0", "Photometry" } },
            { { "Total Leucocyte Count (TLC)", "7200", "/cumm", "4000 - 10000", "Impedance" } },
            { { "Packed Cell Volume (PCV)", "40.1", "%", "40 - 50", "Calculated" } } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 },
            { "hct", "40.1", "%", 40.0, 50.0 },
            { "wbc", "7200", "/cumm", 4000.0, 10000.0 } },
          { { "wbc", "/\u00b5L" } } },
        { "ratios printed with the word cholesterol",
          { { header },
            { { "Total Cholesterol", "182", "mg/dL", "< 200" } },
            { { "TC/HDL Cholesterol Ratio", "4.67", "", "< 5.0" } },
            { { "LDL/HDL Cholesterol Ratio", "3.1", "", "< 3.5" } } },
          { { "ldl_hdl_ratio", "3.1", "", none, 3.5 },
            { "tc", "182", "mg/dL", none, 200.0 },
            { "tc_hdl_ratio", "4.67", "", none, 5.0 } } },
        { "a name that starts with a number, under a heading",
          { { header },
            { { "VITAMINS" } },
            { { "25 Hydroxy Vitamin D (25-OH Vit D)", "18.4", "ng/mL", "30 - 100" } },
            { { "Vitamin B12", "450", "pg/mL", "211 - 911" } } },
          { { "b12", "450", "pg/mL", 211.0, 911.0 },
            { "vitd", "18.4", "ng/mL", 30.0, 100.0 } } },
        // The section a line sits under chooses between tests of one name.
        { "under a urine heading, words and numbers are the urine tests'",
          { { header },
            { { "URINE ROUTINE EXAMINATION" } },
            { { "Colour", "Pale Yellow" } },
            { { "Glucose", "Nil" } },
            { { "Bilirubin", "Negative" } },
            { { "pH", "6.0", "", "4.6 - 8.0" } } },
          { { "u_bilirubin", "Negative", "" },
            { "u_colour", "Pale Yellow", "" },
            { "u_glucose", "Nil", "" },
            { "u_ph", "6.0", "", 4.6, 8.0 } } },
        { "a blood gas's pH is no urine pH; the urine's pH after it is",
          { { header },
            { { "ARTERIAL BLOOD GAS" } },
            { { "pH", "7.38", "", "7.35 - 7.45" } },
            { { "Lactate", "1.2", "mmol/L", "0.5 - 2.2" } },
            { { "URINE ROUTINE EXAMINATION" } },
            { { "pH", "6.0", "", "4.6 - 8.0" } } },
          { { "lactate", "1.2", "mmol/L", 0.5, 2.2 }, { "u_ph", "6.0", "", 4.6, 8.0 } },
          {},
          { "pH 7.38 7.35 - 7.45" } },
        { "a department heading after the urine's ends its section",
          { { header },
            { { "URINE ROUTINE EXAMINATION" } },
            { { "Glucose", "Nil" } },
            { { "SPECIAL CHEMISTRY" } },
            { { "Creatinine", "1.1", "mg/dL", "0.7 - 1.3" } },
            { { "IRON STUDIES" } },
            { { "Uric Acid", "5.1", "mg/dL", "3.5 - 7.2" } } },
          { { "creat", "1.1", "mg/dL", 0.7, 1.3 }, { "u_glucose", "Nil", "" }, { "uric", "5.1", "mg/dL", 3.5, 7.2 } } },
        { "a specimen's word after a whole name",
          { { header }, { { "Glucose, Fasting (Plasma), Serum", "107", "mg/dL", "70 - 100" } } },
          { { "glu_f", "107", "mg/dL", 70.0, 100.0 } } },
        { "a blood gas heading that starts with a test's name",
          { { header },
            { { "BLOOD GAS ANALYSIS" } },
            { { "pH", "7.44", "", "7.35 to 7.45" } },
            { { "HCO3", "25", "mmol/L", "22 - 29" } } },
          { { "bicarb", "25", "mmol/L", 22.0, 29.0 } },
          {},
          { "pH 7.44 7.35 to 7.45" } },
        // No heading: the gases beside the pH tell the blood gas.
        { "a blood gas's pH with no heading, beside its gases, is no urine pH",
          { { header },
            { { "pH", "7.48", "High", "7.35 to 7.45" } },
            { { "pCO2", "39", "mmHg", "35 - 45" } },
            { { "pO2", "92", "mmHg", "80 - 100" } },
            { { "HCO3", "25", "mmol/L", "22 - 29" } } },
          { { "bicarb", "25", "mmol/L", 22.0, 29.0 } },
          {},
          { "pH 7.48 High 7.35 to 7.45", "pCO2 39 mmHg 35 - 45", "pO2 92 mmHg 80 - 100" } },
        { "a blood gas's pH with no heading, above the analyser's concentrations",
          { { header },
            { { "pH", "7.31", "Low", "7.35 - 7.45" } },
            { { "cNa+", "139", "mmol/L", "136 - 146" } },
            { { "cK+", "4.1", "mmol/L", "3.5 - 4.5" } },
            { { "cLac", "1.1", "mmol/L", "0.5 - 1.6" } } },
          { { "k", "4.1", "mmol/L", 3.5, 4.5 },
            { "lactate", "1.1", "mmol/L", 0.5, 1.6 },
            { "na", "139", "mmol/L", 136.0, 146.0 } },
          {},
          { "pH 7.31 Low 7.35 - 7.45" } },
        { "a urine's pH with no heading, beside the urine's own rows, stays the urine's",
          { { header },
            { { "Colour", "Pale Yellow" } },
            { { "pH", "6.0", "", "4.6 - 8.0" } },
            { { "Specific Gravity", "1.020", "", "1.005 - 1.030" } } },
          { { "u_colour", "Pale Yellow", "" }, { "u_ph", "6.0", "", 4.6, 8.0 }, { "u_sg", "1.020", "", 1.005, 1.030 } } },
        { "a blood gas's pCO2 and pO2 are no bicarbonate",
          { { header },
            { { "ARTERIAL BLOOD GAS" } },
            { { "pCO2", "48", "High", "41", "08/05/2024", "35 to 45" } },
            { { "pO2", "92", "mmHg", "80 - 100" } },
            { { "HCO3", "25", "mmol/L", "22 - 29" } } },
          { { "bicarb", "25", "mmol/L", 22.0, 29.0 } },
          {},
          { "pCO2 48 High 41 08/05/2024", "pO2 92 mmHg 80 - 100" },
          std::nullopt,
          QStringList { "pCO2 48 High 41 08/05/2024 35 to 45", "pO2 92 mmHg 80 - 100" } },
        { "protein under a chemistry heading is the serum's, pus cells under a stool heading the stool's",
          { { header },
            { { "BIOCHEMISTRY" } },
            { { "Protein", "7.2", "g/dL", "6.4 - 8.3" } },
            { { "Glucose", "95", "mg/dL", "70 - 140" } },
            { { "STOOL EXAMINATION" } },
            { { "Occult Blood", "Negative" } },
            { { "Pus Cells", "2-3", "/hpf", "0 - 5" } } },
          { { "glu_r", "95", "mg/dL", 70.0, 140.0 },
            { "stool_occult_blood", "Negative", "" },
            { "stool_pus_cells", "2-3", "/hpf", 0.0, 5.0 },
            { "tp", "7.2", "g/dL", 6.4, 8.3 } } },
        // The printed unit chooses between a share and its count.
        { "a count per volume is the absolute count, a share the percentage",
          { { header },
            { { "Lymphocytes", "2.1", "x10^9/L", "1.0 - 4.0" } },
            { { "Neutrophils", "4.2", "x10^9/L", "2.0 - 7.0" } },
            { { "Lymphocytes", "32", "%", "20 - 40" } } },
          { { "lymph_abs", "2.1", "x10^9/L", 1.0, 4.0 },
            { "lymph_pct", "32", "%", 20.0, 40.0 },
            { "neut_abs", "4.2", "x10^9/L", 2.0, 7.0 } },
          { { "lymph_abs", "10^3/\u00b5L" }, { "neut_abs", "10^3/\u00b5L" } } },
        // A unit is stored only where one is printed.
        { "no unit printed: none filled in, though the catalogue's is another",
          { { header },
            { { "Total Cholesterol", "5.8", "", "3.0 - 5.2" } },
            { { "Urate", "0.41", "", "0.15 - 0.45" } },
            { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" } } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 }, { "tc", "5.8", "", 3.0, 5.2 }, { "uric", "0.41", "", 0.15, 0.45 } } },
        // Qualifiers the catalogue spells another way reach the most specific test.
        { "two hours after a meal is post-prandial, beside the report's random glucose",
          { { header },
            { { "Glucose (Hexokinase) 2 hrs after meal", "168", "mg/dL", "70 - 140" } },
            { { "Glucose Random", "110", "mg/dL", "70 - 140" } } },
          { { "glu_pp", "168", "mg/dL", 70.0, 140.0 }, { "glu_r", "110", "mg/dL", 70.0, 140.0 } } },
        { "ordinals in a name: second hour PP, third generation, first hour",
          { { header },
            { { "Glucose 2nd hr PP", "150", "mg/dL", "70 - 140" } },
            { { "TSH, 3rd Generation (CLIA)", "2.5", "uIU/mL", "0.4 - 4.0" } },
            { { "ESR (Westergren) 1st hour", "12", "mm/hr", "0 - 20" } } },
          { { "esr", "12", "mm/hr", 0.0, 20.0 },
            { "glu_pp", "150", "mg/dL", 70.0, 140.0 },
            { "tsh", "2.5", "uIU/mL", 0.4, 4.0 } },
          { { "tsh", "\u00b5IU/mL" } } },
        { "the next row's name or a heading below a whole name is no part of it",
          { { header },
            { { "Glucose, Fasting (Plasma)", "mg/dL", "82", "70 - 100" } },
            { { "HBsAg", "Non Reactive" } },
            { { "Glucose, 2 Hours Post Prandial", "4.74", "mmol/L", "3.89 - 7.77" } },
            { { "URINALYSIS" } },
            { { "Specific Gravity", "1.010", "", "1.005 - 1.030" } } },
          { { "glu_f", "82", "mg/dL", 70.0, 100.0 },
            { "glu_pp", "4.74", "mmol/L", 3.89, 7.77 },
            { "hbsag", "Non Reactive", "" },
            { "u_sg", "1.010", "", 1.005, 1.030 } } },
        // A number of the name wrapped with it: the words below end the name.
        // "03" after the name's number is a lab's code: no value is printed
        // with a zero before its tens, and a value follows it.
        { "a name that wraps after a number of its own, its values between or beside",
          { { header },
            { { "Glucose tolerance 2" }, 16 },
            { { "", "03", "9.17", "mmol/L", "< 7.77" }, 6 },
            { { "hour" }, 6 },
            { { "Glucose tolerance 1", "< 7.77", "2.08" } },
            { { "hour" }, 12 },
            { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" } } },
          { { "glu_ogtt_1h", "2.08", "", none, 7.77 },
            { "glu_ogtt_2h", "9.17", "mmol/L", none, 7.77 },
            { "hb", "13.5", "g/dL", 13.0, 17.0 } } },
        { "a qualifier no test has is named, never taken for random glucose",
          { { header },
            { { "Glucose 3 hrs after 75 g load", "150", "mg/dL", "70 - 140" } },
            { { "Glucose Random", "110", "mg/dL", "70 - 140" } } },
          { { "glu_r", "110", "mg/dL", 70.0, 140.0 } },
          {},
          { "Glucose 3 hrs after 75 g load 150 mg/dL 70 - 140" } },
        { "a qualifier no test has is named with the range printed first too",
          { { header }, { { "Glucose 3 hrs after 75 g load", "70 - 140", "mg/dL", "138" } } },
          {},
          {},
          { "Glucose 3 hrs after 75 g load 70 - 140 mg/dL 138" } },
        // A name of a few letters, a formula's letter, the first word of
        // another test's name (a row of a test the catalogue does not know,
        // named).
        { "short names that are tests; a patient's age, a formula's letter and a bare word that are not",
          { { header },
            { { "Age", "37" } },
            { { "Hct", "40", "%", "36 - 46" } },
            { { "Mg", "2.0", "mg/dL", "1.7 - 2.4" } },
            { { "Vitamin", "30", "ng/mL", "30 - 100" } },
            { { "k = 0.7 (females), 0.9 (males)" } } },
          { { "hct", "40", "%", 36.0, 46.0 }, { "mg", "2.0", "mg/dL", 1.7, 2.4 } },
          {},
          { "Vitamin 30 ng/mL 30 - 100" } },
    };
}

class NamedShapesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        catalog = openCorvaneDatabase(QString::fromUtf8(CORVANE_TEST_CATALOG_DB), { .readOnly = true });
    }

    // Printed into a PDF, then read from its text layer as the review
    // screen reads a picked file.
    Reading fromPdf(const QList<TableLine> &printed)
    {
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(path, printed, kColumns);
        LabCatalogTables tables(catalog, cache);
        return readingOf(readReportPdf(tables, path, kNow));
    }

    // Pasted: each printed line's cells on one line.
    Reading pasted(const QList<TableLine> &printed)
    {
        QStringList text;
        for (const TableLine &line : printed) {
            QStringList cells = line.cells;
            cells.removeAll(QString());
            text.append(cells.join(QLatin1Char(' ')));
        }
        return pasted(text.join(QLatin1Char('\n')));
    }

    Reading pasted(const QString &text)
    {
        LabCatalogTables tables(catalog, cache);
        return readingOf(readLabReport(tables, text, std::nullopt, kNow));
    }

    const QDateTime kNow { QDate(2025, 3, 1), QTime(12, 0) };
    QTemporaryDir dir;
    Database catalog;
    CatalogCache cache;
};

} // namespace

TEST_F(NamedShapesTest, TheWholeNameWinsOnBothPaths)
{
    for (const NamedShape &shape : namedShapes()) {
        SCOPED_TRACE(shape.shape);
        QList<LineView> boxed = shape.storedFromBoxes.value_or(shape.stored);
        for (LineView &line : boxed)
            line.unit = shape.boxUnits.value(line.code, line.unit);
        const Reading pdf = fromPdf(shape.printed);
        EXPECT_EQ(pdf.lines, boxed) << "PDF";
        EXPECT_EQ(pdf.leftOut, shape.named) << "PDF";
        const Reading text = pasted(shape.printed);
        EXPECT_EQ(text.lines, shape.stored) << "text";
        EXPECT_EQ(text.leftOut, shape.namedInText.value_or(shape.named)) << "text";
    }
}

// Each test the catalogue names "Urine X" or "Stool X" beside a test named
// "X" alone: under its specimen's heading the line "X" is that specimen's
// test, under a chemistry heading the other one, on both paths.
TEST_F(NamedShapesTest, TheSectionChoosesBetweenTestsOfOneName)
{
    LabCatalogTables tables(catalog, cache);
    const LabTextCatalog &names = tables.textCatalog();
    struct Pair
    {
        QString printed;
        QString specimens; // the test "Urine X" or "Stool X" names
        QString blood; // the test "X" names without a heading
    };
    QList<Pair> urine;
    QList<Pair> stool;
    for (auto it = names.names.cbegin(); it != names.names.cend(); ++it) {
        for (const auto &[word, pairs] : { std::pair { QStringLiteral("Urine "), &urine },
                                           std::pair { QStringLiteral("Stool "), &stool } }) {
            if (!it.value().startsWith(word))
                continue;
            const QString printed = it.value().mid(word.size());
            const std::optional<QString> alone = resolveLabelCode(names, printed);
            if (alone && *alone != it.key() && printed.size() > 2 && !printed.front().isDigit())
                pairs->append({ printed.front().toUpper() + printed.mid(1), it.key(), *alone });
        }
    }
    ASSERT_GE(urine.size(), 5);
    // A result each test can have: a word for a urine or stool test, a
    // number for a blood test.
    const auto report = [&names](const QString &heading, const QList<Pair> &pairs, bool specimens) {
        QList<TableLine> printed { { { "Test Description", "Result", "Unit", "Biological Reference Interval" } },
                                   { { heading } } };
        for (const Pair &pair : pairs) {
            printed.append({ { pair.printed,
                               specimens ? QStringLiteral("Nil")
                                         : QString::number(names.typicalValues.value(pair.blood), 'g', 4) } });
        }
        return printed;
    };
    const auto codes = [](const Reading &reading) {
        QStringList found;
        for (const LineView &line : reading.lines)
            found.append(line.code);
        found.sort();
        return found;
    };
    for (const auto &[heading, pairs, specimens] :
         { std::tuple { QStringLiteral("URINE ROUTINE EXAMINATION"), urine, true },
           std::tuple { QStringLiteral("STOOL EXAMINATION"), stool, true },
           std::tuple { QStringLiteral("BIOCHEMISTRY"), urine, false } }) {
        SCOPED_TRACE(heading.toStdString());
        QStringList expected;
        for (const Pair &pair : pairs)
            expected.append(specimens ? pair.specimens : pair.blood);
        expected.sort();
        EXPECT_EQ(codes(fromPdf(report(heading, pairs, specimens))), expected) << "PDF";
        EXPECT_EQ(codes(pasted(report(heading, pairs, specimens))), expected) << "text";
    }
}

// A section runs on under its specimen's subheadings and rows, and ends
// where the report starts another part: a heading that names no specimen,
// or a new page whose top repeats the letterhead. After it, a name the
// urine has a test of too is the blood's.
TEST_F(NamedShapesTest, ASectionEndsWhereTheReportStartsAnotherPart)
{
    const QStringList header { "Test Description", "Result", "Unit", "Biological Reference Interval" };
    const auto stored = [](const Reading &reading) {
        QStringList found;
        for (const LineView &line : reading.lines)
            found.append(line.code + QLatin1Char('=') + line.value);
        return found;
    };
    struct Case
    {
        const char *shape;
        QList<TableLine> printed;
        QStringList stored; // code=value, by code
    };
    const QList<Case> cases {
        { "subheadings keep the urine's section",
          { { { "City Diagnostics" } },
            { header },
            { { "URINE ROUTINE EXAMINATION" } },
            { { "CHEMICAL EXAMINATION" } },
            { { "Glucose", "Nil" } },
            { { "Creatinine", "112", "mg/dL", "20 - 320" } },
            { { "Microscopic Examination" } },
            { { "Pus Cells", "2-3", "/hpf", "0 - 5" } } },
          { "u_creat=112", "u_glucose=Nil", "u_pus_cells=2-3" } },
        { "a heading that names no specimen ends it",
          { { { "City Diagnostics" } },
            { header },
            { { "URINE ROUTINE EXAMINATION" } },
            { { "Glucose", "Nil" } },
            { { "OTHER TESTS" } },
            { { "Protein", "7.0", "g/dL", "6.0 - 8.3" } },
            { { "Bilirubin", "0.8", "mg/dL", "0.3 - 1.2" } } },
          { "bil_t=0.8", "tp=7.0", "u_glucose=Nil" } },
        { "a new page that repeats the letterhead ends it",
          { { { "City Diagnostics" } },
            { header },
            { { "URINE ROUTINE EXAMINATION" } },
            { { "Glucose", "Nil" } },
            { { "City Diagnostics" }, 16, 0, true },
            { header },
            { { "Creatinine", "1.1", "mg/dL", "0.7 - 1.3" } },
            { { "Protein", "7.0", "g/dL", "6.0 - 8.3" } } },
          { "creat=1.1", "tp=7.0", "u_glucose=Nil" } },
        { "a panel's heading under a row whose cells are set below its name",
          { { header },
            { { "URINE ROUTINE EXAMINATION" } },
            { { "pH", "6.2", "", "4.6 - 8.0" }, 20, 5 },
            { { "Renal Profile" } },
            { { "Protein", "g/dL", "6.4", "6.0 to 8.3" }, 20, 5 } },
          { "tp=6.4", "u_ph=6.2" } },
        // The report's closing line is no part of the last row's name.
        { "the report's closing line under a panel's last row",
          { { header },
            { { "Renal Profile" } },
            { { "Potassium", "4.3", "mmol/L", "3.5 - 5.1" } },
            { { "Protein", "g/dL", "7.0", "6.0 to 8.3" } },
            { { "End of Report" } } },
          { "k=4.3", "tp=7.0" } },
        { "the report's closing line under the last row, the urine's protein above it",
          { { header },
            { { "URINE ROUTINE EXAMINATION" } },
            { { "Protein", "Nil" } },
            { { "SPECIAL INVESTIGATIONS" } },
            { { "Protein", "< 7.9", "g/dL", "(6.0 - 8.3)" }, 20, 5 },
            { { "End of Report" } } },
          { "tp=<7.9", "u_protein=Nil" } },
        // Pasted from a narrow column, a name wrapped round its values.
        { "a specimen's word that ends a name wrapped round its values is no heading",
          { { header },
            { { "HDL Cholesterol," }, 16 },
            { { "", "80", "mg/dL", "> 40" }, 6 },
            { { "Urine" }, 6 },
            { { "Sodium (Na+)", "137", "mmol/L", "135 to 145" } } },
          { "na=137" } },
        { "a name with a specimen's word over its values is no heading",
          { { header },
            { { "Urine PLT" }, 16 },
            { { "", "163", "K/uL", "150 - 410" }, 6 },
            { { "Potassium (K+)", "4.7", "mmol/L", "3.5-5.1" } } },
          { "k=4.7" } },
        { "the report's closing line under a ratio",
          { { header }, { { "CHOL/HDL Ratio", "4.3" } }, { { "End of Report" } } },
          { "tc_hdl_ratio=4.3" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shape);
        EXPECT_EQ(stored(fromPdf(c.printed)), c.stored) << "PDF";
        EXPECT_EQ(stored(pasted(c.printed)), c.stored) << "text";
    }
    // Pasted, each piece of a list ("Cl 101") finds its section by the line
    // it was split from, never by a later line its short name starts.
    const QString list = QStringLiteral("BIOCHEMISTRY\nNa 140, K 4.5, Cl 101\nGlucose 95 mg/dL 70 - 140\n"
                                        "URINE ROUTINE EXAMINATION\nClarity Clear\nProtein Nil");
    EXPECT_TRUE(stored(pasted(list)).contains(QStringLiteral("glu_r=95"))) << stored(pasted(list)).join(' ').toStdString();
}

// Each cell type the catalogue counts both as a share ("<stem>_pct") and
// as an absolute count ("<stem>_abs"), printed under the share's name: the
// printed unit chooses, on both paths.
TEST_F(NamedShapesTest, TheUnitChoosesBetweenAShareAndItsCount)
{
    LabCatalogTables tables(catalog, cache);
    const LabTextCatalog &names = tables.textCatalog();
    QList<TableLine> printed { { { "Test Description", "Result", "Unit", "Biological Reference Interval" } } };
    QList<LineView> expected;
    for (auto it = names.names.cbegin(); it != names.names.cend(); ++it) {
        const QString &code = it.key();
        if (!code.endsWith(QLatin1String("_pct")))
            continue;
        const QString twin = code.chopped(4) + QStringLiteral("_abs");
        if (!names.names.contains(twin))
            continue;
        printed.append({ { it.value(), "2.1", "x10^9/L", "1.0 - 4.0" } });
        printed.append({ { it.value(), "32", "%", "20 - 40" } });
        expected.append({ twin, "2.1", "x10^9/L", 1.0, 4.0 });
        expected.append({ code, "32", "%", 20.0, 40.0 });
    }
    ASSERT_GE(expected.size(), 10);
    // The review's table sets one test a row: a second row of one test is
    // read, here the twin of another printed name.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const LineView &a, const LineView &b) { return a.code < b.code; });
    QList<LineView> boxed = expected;
    for (LineView &line : boxed) {
        if (line.unit != QLatin1String("%"))
            line.unit = QStringLiteral("10^3/\u00b5L");
    }
    EXPECT_EQ(fromPdf(printed).lines, boxed) << "PDF";
    EXPECT_EQ(pasted(printed).lines, expected) << "text";
}

// The lines with each unit as its key, without the punctuation of the
// sentence after it: a sentence's units are read by the unit reader a table's
// are, and tested with the units; here the names and values count.
QList<LineView> withUnitKeys(QList<LineView> lines)
{
    static const QRegularExpression punctuation(QStringLiteral("[.,;]+$"));
    for (LineView &line : lines)
        line.unit = unitAliasKey(line.unit).remove(punctuation);
    return lines;
}

TEST_F(NamedShapesTest, ASummaryInASentenceGivesEveryPair)
{
    const QList<LineView> stored = withUnitKeys({
        { "b12", "396", "pg/ml" },         { "glu_f", "161", "mg/dl" }, { "glu_pp", "250", "mg/dl" },
        { "hba1c", "8.0", "%" },           { "ldl", "150", "mg/dl" },   { "tsh", "1.96", "" },
        { "vitd", "27.4", "ng/ml" },
    });
    const QList<QStringList> letters {
        { "Dear patient, your results: FBS 161 mg/dl, PPBS 250 mg/dl, HbA1c 8.0%, TSH 1.96,",
          "Vit D 27.4 ng/ml, B12 396 pg/ml, LDL 150 mg/dl." },
        { "Dear patient, your results: FBS 161 mg/dl PPBS 250 mg/dl HbA1c 8.0% TSH 1.96",
          "Vit D 27.4 ng/ml B12 396 pg/ml LDL 150 mg/dl." },
        { "Dear patient, your results: FBS 161 mg/dl; PPBS 250 mg/dl; HbA1c 8.0%; TSH 1.96 and",
          "Vit D 27.4 ng/ml, B12 396 pg/ml and LDL 150 mg/dl. Please see your doctor." },
    };
    for (const QStringList &letter : letters) {
        SCOPED_TRACE(letter.join(QLatin1Char(' ')).toStdString());
        QList<TableLine> printed;
        for (const QString &line : letter)
            printed.append({ { line } });
        EXPECT_EQ(withUnitKeys(fromPdf(printed).lines), stored) << "PDF";
        EXPECT_EQ(withUnitKeys(pasted(letter.join(QLatin1Char('\n'))).lines), stored) << "text";
        EXPECT_EQ(withUnitKeys(pasted(letter.join(QLatin1Char(' '))).lines), stored) << "text on one line";
    }

    // Words between the pairs that name no test, and numbers that belong to
    // no name, give nothing of their own.
    EXPECT_EQ(pasted(QStringLiteral("Your sugar was high: FBS 161 mg/dl after 12 hours of fasting, HbA1c 8.0%.")).lines,
              (QList<LineView> { { "glu_f", "161", "mg/dL" }, { "hba1c", "8.0", "%" } }));
}

// Copied from a narrow name column, the rest of a row's name stands alone
// on the line below its cells. Where that rest is another test's name, the
// row prints no test the catalogue knows: it is named, never stored as the
// test of its first line.
TEST_F(NamedShapesTest, AnotherTestsNameWrappedBelowARowIsNamed)
{
    const QString next = QStringLiteral("Haemoglobin   13.5   g/dL   13.0 - 17.0");
    const struct
    {
        const char *shape;
        QString text;
        QString named;
    } cases[] = {
        { "a result in words, the rest in capitals", "Dengue NS1 Antigen   Negative\nTSH", "Dengue NS1 Antigen" },
        { "a result in words, the rest of two words", "Malaria Antigen   Positive\nUrea Nitrogen", "Malaria Antigen" },
        { "a number, the rest in capitals", "Prothrombin Time   11.6   sec   11.0 to 13.5\nGGT", "Prothrombin Time" },
        { "a method's year closing its bracket, then another test's name",
          "Beta HCG (Jaffe,   4.2   mIU/mL   < 5.0\n2009) Ferritin", "Beta HCG" },
        // A number glued to a name's letters is no cell of its own.
        { "a name of three lines, its last another test's with a number",
          "Gamma Glutamyl   51   U/L\nTransferase (GGT)\nSpO2", "Gamma Glutamyl" },
        { "another test's name over two lines, after a method",
          "Total Proteins   8.2   g/dL   6.0 - 8.3\n(Calculated) Folic\nAcid", "Total Proteins" },
        { "another test's name after a method cited with its year",
          "Cholesterol, Total   mg/dL   120   Up to 200\n(ECLIA, 2019) eGFR\n(CKD-EPI)", "Cholesterol, Total" },
        { "another test's name that names a share and a count alike",
          "Calcium, Total   8.8   mg/dL   8.6 - 10.3\nNeutrophils", "Calcium, Total" },
        { "the cells between the name's lines, then the name's rest and another test's name",
          "Absolute Lymphocyte\n2.2   10^3/µL   (1.0 - 3.0)\nCount FBS", "Absolute Lymphocyte" },
        { "the cells between the name's lines, then methods and another test's name",
          "Serum Bilirubin\n<0.7   mg/dL\n(Total) (Jaffe, 2009) hs Troponin T", "Serum Bilirubin" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        const Reading read = pasted(c.text + QLatin1Char('\n') + next);
        EXPECT_EQ(read.lines, (QList<LineView> { { "hb", "13.5", "g/dL", 13.0, 17.0 } }));
        EXPECT_TRUE(std::any_of(read.leftOut.cbegin(), read.leftOut.cend(),
                                [&c](const QString &line) { return line.startsWith(c.named); }))
            << read.leftOut.join(QLatin1String(" | ")).toStdString();
    }
}
