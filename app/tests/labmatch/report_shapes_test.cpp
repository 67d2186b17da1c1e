// Report shapes read from real PDFs (a text layer written here, in table
// columns) and as pasted text, against the shipped catalogue: each result
// under its own test, with its unit as printed, its limits and its bands.

#include "data/catalog_cache.h"
#include "data/corvane_database.h"
#include "data/lab_catalog_tables.h"
#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "support/pdf_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

using namespace corvane;

namespace {

// Checks that lab results laid out in awkward ways are read as the right tests, each with its
// value, unit, limits and bands. A test gives rows of cells; the fixture either prints them into a
// PDF and reads that file, or joins them into plain text and reads the text, both through tables
// over the same catalogue. The reading is then reduced to a list of simple records sorted by test
// code, which is compared as a whole with the expected list, so an extra, missing or misplaced
// result fails as surely as a wrong number. Where a row should give no result, or only part of its
// text was read, the unread rows are compared too.
const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));

// Rows of cells, each cell at its column (set as the bench report sets them).
using Rows = QList<QStringList>;

// What a reading gives for one line, its bands included.
struct Read
{
    QString code;
    // Kept as text, so "<76" holds its sign and "0.50" its last zero when compared.
    QString value;
    QString unit;
    // Unset means the report gives no limit on that side, which is not the same as a limit of 0:
    // "0 - 200" has a low of 0, "< 200" has none.
    std::optional<double> low {};
    std::optional<double> high {};
    QList<RefBand> bands {};

    // Compares each field exactly, the limits as doubles with no tolerance, so expected limits are
    // written as the numbers on the page. Bands must match in order as well as in content.
    friend bool operator==(const Read &, const Read &) = default;
};

// googletest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as the type it prints. Without it a failure would show raw bytes in place of
// the fields.
void PrintTo(const Read &read, std::ostream *os)
{
    // An unset limit prints as "-" to keep it apart from 0. Numbers are shown to six significant
    // digits, so two limits that differ only beyond that fail the comparison yet look alike in the
    // message.
    const auto number = [](std::optional<double> v) { return v ? QString::number(*v).toStdString() : std::string("-"); };
    *os << "{" << read.code.toStdString() << " | " << read.value.toStdString() << " | " << read.unit.toStdString()
        << " | " << number(read.low) << " .. " << number(read.high);
    for (const RefBand &band : read.bands)
        *os << " [" << band.label().value_or(QStringLiteral("-")).toStdString() << " " << number(band.low()) << ".."
            << number(band.high()) << "]";
    *os << "}";
}

// Lets the expected lists give a band's label as a plain literal; the label is taken as UTF-8.
RefBand band(const char *label, std::optional<double> low, std::optional<double> high)
{
    return RefBand(QString::fromUtf8(label), low, high);
}

// Reduces a reading to its comparable fields. Dates and unread rows are dropped here, so a test
// that cares about them has to look at the reading itself.
QList<Read> readsOf(const LabReportReading &reading)
{
    QList<Read> reads;
    // A line with no band list and one with an empty list come out the same, so these tests do not
    // tell the two apart.
    for (const ParsedLabLine &line : reading.lines)
        reads.append({ line.code, line.value, line.unit, line.low, line.high, line.bands.value_or(QList<RefBand>()) });
    // Sorting by code makes the result independent of the order on the page, and means expected
    // lists must be written in code order. The sort is stable, so two lines with the same code
    // keep their order from the reading, and a duplicate still shows up as an extra entry.
    std::stable_sort(reads.begin(), reads.end(), [](const Read &a, const Read &b) { return a.code < b.code; });
    return reads;
}

// Holds what both ways of reading share: a scratch directory, the open catalogue and its cache.
// googletest builds a new object for each test, so nothing carries over from one test to the next.
class ReportShapesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends the set-up and googletest then skips the test body, so no test
        // tries to write a PDF into a directory that was not made.
        ASSERT_TRUE(dir.isValid());
        // Opened read-only because the tests read the shipped catalogue itself, not a copy of it,
        // and must leave it as it is.
        catalog = openCorvaneDatabase(QString::fromUtf8(CORVANE_TEST_CATALOG_DB), { .readOnly = true });
    }

    // The rows printed into a PDF, then read from its text layer as the
    // review screen reads a picked file.
    LabReportReading fromPdf(const Rows &rows, const QList<double> &columns, const QString &sex = {})
    {
        // The name is the same for each call, so a later call in one test writes to the same path.
        // That works because the reading is complete and returned by value before the next call
        // starts.
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        writeTablePdf(path, rows, columns);
        // The tables are built anew for each reading over the catalogue and cache of the fixture,
        // which last for the whole test.
        LabCatalogTables tables(catalog, cache);
        return readReportPdf(tables, path, kNow, sex);
    }

    // The rows pasted as text, each row's cells on one line.
    LabReportReading pasted(const Rows &rows, const QString &sex = {})
    {
        QStringList text;
        for (const QStringList &cells : rows) {
            QStringList kept;
            for (const QString &cell : cells) {
                // Empty cells only hold a column's place in the PDF and have no meaning in text.
                // The row { "", "4.39", "< 7.77" } becomes "4.39 < 7.77", with nothing left to
                // show that the first column was blank.
                if (!cell.isEmpty())
                    kept.append(cell);
            }
            // A row with no cells still adds an empty line, so blank rows between sections survive
            // in the pasted text.
            text.append(kept.join(QLatin1Char(' ')));
        }
        LabCatalogTables tables(catalog, cache);
        // No word boxes are passed, so the reader has only the order of the text to go by and no
        // positions. This is why the same rows can be harder to read here than from the PDF.
        return readLabReport(tables, text.join(QLatin1Char('\n')), std::nullopt, kNow, sex);
    }

    // Removes the directory and the PDFs in it when the test's object is destroyed.
    QTemporaryDir dir;
    Database catalog;
    CatalogCache cache;
};

// Left edges of the columns: the cell at index i of a row starts at the i-th number. The four
// match the name, result, unit and range cells of the rows that use them.
const QList<double> kIndianColumns { 40, 250, 330, 420 };
// Five columns for the layout with separate in-range and out-of-range results. An empty string in
// a row keeps the later cells at their own columns.
const QList<double> kUsColumns { 40, 220, 290, 360, 520 };
const std::optional<double> none;

} // namespace

TEST_F(ReportShapesTest, TheBenchReportsVitaminB12KeepsItsValueAndCholesterolItsOwnRow)
{
    // Page 3 of bench/write_report_pdfs: a band block headed by a test's name
    // right under the last result row.
    const Rows page { { "Test Description", "Result", "Unit", "Biological Reference Interval" },
                      {},
                      { "LIPID PROFILE" },
                      { "Total Cholesterol", "182", "mg/dL", "0 - 200" },
                      { "Triglycerides", "140", "mg/dL", "0 - 150" },
                      {},
                      { "VITAMINS" },
                      { "Vitamin D (25-OH)", "18.2", "ng/mL", "30 - 100" },
                      { "Vitamin B12", "450", "pg/mL", "211 - 911" },
                      {},
                      { "Total Cholesterol" },
                      { "Desirable: < 200" },
                      { "Borderline High: 200 - 239" },
                      { "High: >= 240" },
                      {},
                      { "Interpretation:" },
                      { "Low vitamin D levels may indicate deficiency and are linked to bone disorders" } };
    // The detached block must reach back to cholesterol, although vitamin B12 is the last result
    // above it. The printed range wins over the bands: cholesterol keeps its low of 0 from "0 -
    // 200", while the "Desirable: < 200" band has no low. Vitamin B12 therefore ends with no bands
    // and its own 211 to 911.
    const QList<Read> expected {
        { "b12", "450", "pg/mL", 211.0, 911.0 },
        { "tc", "182", "mg/dL", 0.0, 200.0,
          { band("Desirable", none, 200.0), band("Borderline High", 200.0, 239.0), band("High", 240.0, none) } },
        { "tg", "140", "mg/dL", 0.0, 150.0 },
        { "vitd", "18.2", "ng/mL", 30.0, 100.0 },
    };
    EXPECT_EQ(readsOf(fromPdf(page, kIndianColumns)), expected);
    // The same expectation serves both readings because these units are already printed in the
    // catalogue's spelling.
    EXPECT_EQ(readsOf(pasted(page)), expected);
}

// Range and unit share a cell here, so "4.20-5.80 Million/uL" must split into 4.2, 5.8 and the
// unit. Worded limits set one side only: "> OR = 5.4" gives a low, "< OR = 8.0" and "Up to 40"
// give a high. The trailing "EN" must not end up in the unit.
TEST_F(ReportShapesTest, UnitsAfterTheRangeAndWordedLimits)
{
    const Rows page { { "Test Name", "In Range", "Out Of Range", "Reference Range", "Lab" },
                      { "RED BLOOD CELL COUNT", "4.85", "", "4.20-5.80 Million/uL", "EN" },
                      { "WHITE BLOOD CELL COUNT", "6.1", "", "3.8-10.8 Thousand/uL", "EN" },
                      { "ABSOLUTE NEUTROPHILS", "3416", "", "1500-7800 cells/uL", "EN" },
                      { "IRON, TOTAL", "85", "", "50-180 mcg/dL", "EN" },
                      { "T4, TOTAL", "7.9", "", "4.9-10.5 mcg/dL", "EN" },
                      { "TSH", "1.84", "", "0.40-4.50 mIU/L", "EN" },
                      { "FOLATE, SERUM", "12.1", "", "> OR = 5.4 ng/mL", "EN" },
                      { "C-REACTIVE PROTEIN", "2.1", "", "< OR = 8.0 mg/L", "EN" },
                      { "ALT", "22", "", "Up to 40 U/L", "EN" } };
    // From the words a unit is read as the catalogue spells it; pasted, as
    // printed. Either way it is the whole unit.
    EXPECT_EQ(readsOf(fromPdf(page, kUsColumns)),
              (QList<Read> { { "alt", "22", "U/L", none, 40.0 },
                             { "crp", "2.1", "mg/L", none, 8.0 },
                             { "folate", "12.1", "ng/mL", 5.4, none },
                             { "iron", "85", "\u00b5g/dL", 50.0, 180.0 },
                             { "neut_abs", "3416", "/\u00b5L", 1500.0, 7800.0 },
                             { "rbc", "4.85", "10^6/\u00b5L", 4.2, 5.8 },
                             { "t4", "7.9", "\u00b5g/dL", 4.9, 10.5 },
                             { "tsh", "1.84", "\u00b5IU/mL", 0.4, 4.5 },
                             { "wbc", "6.1", "10^3/\u00b5L", 3.8, 10.8 } }));
    // Only the unit spellings differ from the PDF list; codes, values and limits are the same. For
    // TSH the two spellings, mIU/L and µIU/mL, are equal in size, so its numbers hold under both.
    EXPECT_EQ(readsOf(pasted(page)),
              (QList<Read> { { "alt", "22", "U/L", none, 40.0 },
                             { "crp", "2.1", "mg/L", none, 8.0 },
                             { "folate", "12.1", "ng/mL", 5.4, none },
                             { "iron", "85", "mcg/dL", 50.0, 180.0 },
                             { "neut_abs", "3416", "cells/uL", 1500.0, 7800.0 },
                             { "rbc", "4.85", "Million/uL", 4.2, 5.8 },
                             { "t4", "7.9", "mcg/dL", 4.9, 10.5 },
                             { "tsh", "1.84", "mIU/L", 0.4, 4.5 },
                             { "wbc", "6.1", "Thousand/uL", 3.8, 10.8 } }));
}

// "Iron deficiency : < 30" begins with the name of another test on the page, and "Severe",
// "Potential" and "Very high" begin with a qualifier. All of these lines must stay bands of the
// result above them and not open a new one.
TEST_F(ReportShapesTest, BandLabelsThatStartWithAQualifierStayWithTheirTest)
{
    const Rows page { { "Test Description", "Result", "Unit", "Biological Reference Interval" },
                      { "Vitamin D (25-OH)", "18.5", "ng/mL" },
                      { "Severe deficiency : < 10" },
                      { "Deficiency : 10 - 20" },
                      { "Insufficiency : 20 - 30" },
                      { "Sufficiency : 30 - 100" },
                      { "Potential toxicity : > 150" },
                      { "Ferritin", "45", "ng/mL", "30 - 400" },
                      { "Iron deficiency : < 30" },
                      { "Normal : 30 - 400" },
                      { "Very high : > 1000" },
                      { "Serum Iron", "80", "ug/dL", "60 - 170" } };
    // Vitamin D has no range on its own row, so its 30 to 100 comes from the "Sufficiency" band.
    // Ferritin has a printed range and keeps it beside its bands.
    const QList<Read> expected {
        { "ferritin", "45", "ng/mL", 30.0, 400.0,
          { band("Iron deficiency", none, 30.0), band("Normal", 30.0, 400.0), band("Very high", 1000.0, none) } },
        { "iron", "80", "\u00b5g/dL", 60.0, 170.0 },
        { "vitd", "18.5", "ng/mL", 30.0, 100.0,
          { band("Severe deficiency", none, 10.0), band("Deficiency", 10.0, 20.0), band("Insufficiency", 20.0, 30.0),
            band("Sufficiency", 30.0, 100.0), band("Potential toxicity", 150.0, none) } },
    };
    EXPECT_EQ(readsOf(fromPdf(page, kIndianColumns)), expected);
    QList<Read> text = expected;
    // Index 1 is iron in the code-sorted list. It is the one unit on this page that the PDF
    // reading respells, so adding a test whose code sorts before it would shift this index.
    text[1].unit = QStringLiteral("ug/dL");
    EXPECT_EQ(readsOf(pasted(page)), text);
}

// The line breaks fall inside labels and inside ranges. "Borderline" and "High : 200 - 239" must
// join into one band, and "130 -" followed by "159" must give 130 to 159. In the PDF the
// continuation sits in the range column; pasted, it starts its line like a name would.
TEST_F(ReportShapesTest, BandListsWrappedInTheRangeColumn)
{
    const Rows page { { "Test Description", "Result", "Unit", "Biological Reference Interval" },
                      { "Total Cholesterol", "182", "mg/dL", "Desirable : <200 / Borderline" },
                      { "", "", "", "High : 200 - 239 / High : >= 240" },
                      { "Triglycerides", "140", "mg/dL", "Normal : <150 / Borderline High :" },
                      { "", "", "", "150 - 199 / High : 200 - 499 /" },
                      { "", "", "", "Very High : >=500" },
                      { "LDL Cholesterol", "106", "mg/dL", "Optimal : <100 / Near Optimal :" },
                      { "", "", "", "100 - 129 / Borderline High : 130 -" },
                      { "", "", "", "159 / High : 160 - 189 /" },
                      { "", "", "", "Very High : >=190" },
                      { "HbA1c", "5.9", "%", "Non-diabetic : <5.7 / Pre-diabetic :" },
                      { "", "", "", "5.7 - 6.4 / Diabetic : >=6.5" },
                      { "Haemoglobin", "13.5", "g/dL", "Male: 13.0-17.0 Female: 12.0-15.0" } };
    // Both sexes' bands are kept on the line whichever one supplies the range.
    const QList<RefBand> sexes { band("Male", 13.0, 17.0), band("Female", 12.0, 15.0) };
    // With no plain range printed, the limits come from the first, normal band: "Non-diabetic :
    // <5.7" gives HbA1c no low and a high of 5.7, so its 5.9 lies above the range.
    const QList<Read> expected {
        { "hb", "13.5", "g/dL", 12.0, 15.0, sexes },
        { "hba1c", "5.9", "%", none, 5.7,
          { band("Non-diabetic", none, 5.7), band("Pre-diabetic", 5.7, 6.4), band("Diabetic", 6.5, none) } },
        { "ldl", "106", "mg/dL", none, 100.0,
          { band("Optimal", none, 100.0), band("Near Optimal", 100.0, 129.0), band("Borderline High", 130.0, 159.0),
            band("High", 160.0, 189.0), band("Very High", 190.0, none) } },
        { "tc", "182", "mg/dL", none, 200.0,
          { band("Desirable", none, 200.0), band("Borderline High", 200.0, 239.0), band("High", 240.0, none) } },
        { "tg", "140", "mg/dL", none, 150.0,
          { band("Normal", none, 150.0), band("Borderline High", 150.0, 199.0), band("High", 200.0, 499.0),
            band("Very High", 500.0, none) } },
    };
    // A woman's profile picks the woman's band as the range.
    EXPECT_EQ(readsOf(fromPdf(page, kIndianColumns, QStringLiteral("F"))), expected);
    // The sex has to be passed here too, since haemoglobin's expected 12 to 15 depends on it; the
    // man's band would give 13 to 17.
    EXPECT_EQ(readsOf(pasted(page, QStringLiteral("F"))), expected);
}

TEST_F(ReportShapesTest, ASummaryOfTwelvePairsAndSignedValues)
{
    QStringList codes;
    // All twelve pairs stand on one line with only commas between them, so each value must stop at
    // its comma and the next name start after it. Only code and value are compared, as the summary
    // prints no units or limits.
    for (const Read &read : readsOf(pasted({ { "Hb 13.2, WBC 6.4, Plt 250, RBC 4.8, HCT 40.1, MCV 88, Na 139, K 4.2, "
                                               "Creatinine 0.9, Urea 28, TSH 2.1, FBS 96" } })))
        codes.append(read.code + QLatin1Char('=') + read.value);
    EXPECT_EQ(codes, (QStringList { "creat=0.9", "glu_f=96", "hb=13.2", "hct=40.1", "k=4.2", "mcv=88", "na=139",
                                    "plt=250", "rbc=4.8", "tsh=2.1", "urea=28", "wbc=6.4" }));

    // The anion gap can be negative, a platelet count cannot.
    const Rows page { { "Test Description", "Result", "Unit", "Biological Reference Interval" },
                      { "Anion Gap", "-2", "mmol/L", "8 - 16" },
                      { "Platelet Count", "-250000", "/cumm", "150000 - 450000" },
                      { "Sodium", "139", "mmol/L", "135 - 145" } };
    // The anion gap of -2 is read although it lies below its range of 8 to 16: being out of range
    // is no reason to refuse a value. The platelet row is absent, since dropping its sign would
    // turn -250000 into a believable 250000.
    const QList<Read> expected { { "anion_gap", "-2", "mmol/L", 8.0, 16.0 }, { "na", "139", "mmol/L", 135.0, 145.0 } };
    for (const LabReportReading &reading : { fromPdf(page, kIndianColumns), pasted(page) }) {
        EXPECT_EQ(readsOf(reading), expected);
        // The refused row must be reported whole, so that the result is not lost without notice.
        // Both readings give it with single spaces between the cells.
        EXPECT_EQ(reading.unread, QStringList { "Platelet Count -250000 /cumm 150000 - 450000" });
    }
}

// Each name is split so that its first line alone could be taken for another test or for none:
// "Plasma Glucose" needs "Fasting" from the next line to become the fasting test. The cells
// between may come in different orders, with the range or unit ahead of the value.
TEST_F(ReportShapesTest, ANameWrappedOntoTheNextLineIsOneNameAndAUnitBeforeTheValueIsKept)
{
    struct Case
    {
        const char *shape;
        Rows rows;
        // One list serves both the PDF and the pasted text, so a case belongs here only if its
        // unit reads the same from each.
        QList<Read> expected;
    };
    // Numbers that are not the result are the main trap. The 2 in "Glucose tolerance 2" belongs to
    // "2 hour" and the value is 4.39; in "Ratio (Jaffe, 2009)" the year is part of the method; and
    // of "6.1", "High", "1.2" and a date, only 6.1 is the result. In "L/L" the letters are a unit,
    // not two low flags.
    const QList<Case> cases {
        { "a range before the value",
          { { "Albumin/Globulin", "1.0 to 2.1", "1.6" }, { "Ratio" } },
          { { "ag_ratio", "1.6", "", 1.0, 2.1 } } },
        { "a sign before the value",
          { { "Capillary Blood", "<76", "mg/dL", "70 - 140" }, { "Glucose" } },
          { { "glu_cap", "<76", "mg/dL", 70.0, 140.0 } } },
        { "a limit before the value",
          { { "TC/HDL Cholesterol", "< 5.0", "1.4" }, { "Ratio" } },
          { { "tc_hdl_ratio", "1.4", "", none, 5.0 } } },
        { "the unit before the value",
          { { "Estimated Average", "mg/dL", "91", "68 to 117" }, { "Glucose (eAG)" } },
          { { "eag", "91", "mg/dL", 68.0, 117.0 } } },
        { "a range whose end closes a bracket on the name's second line",
          { { "Total Leucocyte", "(4000 -", "/cumm", "8306" }, { "Count (TLC)", "11000)" } },
          {} },
        { "two flags' letters that are a unit",
          { { "Haematocrit", "L/L", "0.50", "(0.36 - 0.50)" } },
          { { "hct", "0.50", "L/L", 0.36, 0.5 } } },
        { "a first part that ends in the name's number, the value on a line between",
          { { "Glucose tolerance 2" }, { "", "4.39", "< 7.77" }, { "hour" } },
          { { "glu_ogtt_2h", "4.39", "", none, 7.77 } } },
        { "hours in the first part, the rest of the name below",
          { { "Glucose, 2 Hours Post", "81", "mg/dL", "(70 - 140)" }, { "Prandial" } },
          { { "glu_pp", "81", "mg/dL", 70.0, 140.0 } } },
        { "hours in the first part, the unit before the value, the rest of the name below",
          { { "Glucose, 2 Hours Post", "mg/dL", "73", "70 to 140" }, { "Prandial" } },
          { { "glu_pp", "73", "mg/dL", 70.0, 140.0 } } },
        { "a ratio's name with a method and its year on the second line",
          { { "TC/HDL Cholesterol", "0.8", "< 5.0" }, { "Ratio (Jaffe, 2009)" } },
          { { "tc_hdl_ratio", "0.8", "", none, 5.0 } } },
        { "a fasting glucose's name with a method and its year on the second line",
          { { "Plasma Glucose", "102", "mg/dL", "(70 - 100)" }, { "Fasting (Jaffe, 2009)" } },
          { { "glu_f", "102", "mg/dL", 70.0, 100.0 } } },
        // A method's column ends the name's first part as its value would:
        // "Total Cholesterol /" alone would be another test.
        { "a first part that ends in a slash, a method's column after it",
          { { "Total Cholesterol /", "Enzymatic", "6.1", "High", "1.2", "16/07/2024" }, { "HDL Ratio" } },
          { { "tc_hdl_ratio", "6.1", "", none, none } } },
    };
    for (const Case &c : cases) {
        // Names the case in any failure below, since all cases share the same two checks.
        SCOPED_TRACE(c.shape);
        // Nothing but the expected reads: a value from the name's first line
        // alone would be another test's.
        const auto withoutWbc = [](QList<Read> reads) {
            // The split leucocyte row may be read as 8306 or left out; both satisfy its empty
            // expectation. Any other value for that code, such as 4000 or 11000 taken from the
            // broken range, stays in the list and fails.
            reads.removeIf([](const Read &read) { return read.code == QLatin1String("wbc") && read.value == "8306"; });
            return reads;
        };
        EXPECT_EQ(withoutWbc(readsOf(fromPdf(c.rows, kIndianColumns))), c.expected) << "PDF";
        EXPECT_EQ(withoutWbc(readsOf(pasted(c.rows))), c.expected) << "text";
    }
}

// Cells break inside their own columns here, so parts of one cell end up on different lines beside
// parts of others. A row is either put together whole or reported as unread; a number cut from a
// range, a name or a unit must not pass as a result.
TEST_F(ReportShapesTest, CellsWrappedInNarrowColumnsGiveNoValueFromTheirParts)
{
    struct Case
    {
        const char *shape;
        Rows rows;
        QList<Read> expected;
        // The rows expected to be reported as not read, in the text the reader gives them, which
        // can differ from the cells: the wrapped "m²" is missing from the estimated GFR row.
        QStringList unread;
        // Sets the other cells lower than the name when it is not 0, so that values no longer
        // share a line with the name's first part.
        double cellsLower = 0;
        // Left empty, the narrow columns below are used.
        QList<double> columns = {};
    };
    // The name has 110 units before the next column and most other cells 45 to 55, so long names,
    // ranges and units have to wrap.
    const QList<double> narrow { 40, 150, 205, 260, 315, 365, 410 };
    // Values and units come out as the reader normalises them: "30,8" becomes "30.8" with limits
    // 31.5 and 34.5, and "cells/cumm" becomes "/µL", while "gm%" stays as printed. An older result
    // beside the current one, such as "33,1" before its date, must not be read. A line holding
    // only "mg/L" must not lend its unit to the result above, so the ratio of 5.0 keeps an empty
    // unit.
    const QList<Case> cases {
        { "a range wrapped under its first limit",
          { { "Prothrombin Time", "11.0 to 13.5", "11.6" } },
          { { "pt", "11.6", "", 11.0, 13.5 } },
          {} },
        { "a value run into a name wrapped round it",
          { { "LDL/HDL Cholesterol Ratio", "3.3", "< 3.5" } },
          {},
          { "LDL/HDL Cholesterol 3.3 Ratio < 3.5" } },
        { "a unit wrapped onto a second line",
          { { "Estimated GFR", "<99", "mL/min/1.73 m²", "> 90" } },
          {},
          { "Estimated GFR <99 mL/min/1.73 > 90" } },
        { "a result in words before a name that wraps",
          { { "VDRL", "Non Reactive" }, { "25 Hydroxy Vitamin D", "30 to 100", "ng/ml", "34" } },
          { { "vdrl", "Non Reactive", "" } },
          { "25 Hydroxy Vitamin D30 to 100 ng/ml 34" } },
        { "a name's end wrapped above the next name, which holds a slash",
          { { "Post Prandial Blood Sugar", "mg/dL", "75", "70 to 140" }, { "Albumin/Globulin Ratio", "1.9", "1.0 to 2.1" } },
          { { "ag_ratio", "1.9", "", 1.0, 2.1 }, { "glu_pp", "75", "mg/dL", 70.0, 140.0 } },
          {} },
        { "a name and a range wrapped alike, the range first",
          { { "Total Leukocyte Count (TLC)", "4000 - 11000", "/cumm", "2851", "L" } },
          { { "wbc", "2851", "/µL", 4000.0, 11000.0 } },
          {} },
        { "a name and a range wrapped alike, its cells below the name",
          { { "Total Leukocyte Count (TLC)", "4000 - 11000", "/cumm", "2851", "L" } },
          { { "wbc", "2851", "/µL", 4000.0, 11000.0 } },
          {},
          5 },
        { "a ratio of two tests wrapped before its specimen",
          { { "Aspartate Aminotransferase", "43", "U/L", "8 - 48" },
            { "LDL/HDL Cholesterol Ratio, Serum", "0.7" },
            { "On review, your Direct LDL came back at 123 mg/dL and your Folic Acid came back at 14 ng/ml." } },
          { { "ast", "43", "U/L", 8.0, 48.0 },
            { "folate", "14", "ng/ml" },
            { "ldl", "123", "mg/dL" },
            { "ldl_hdl_ratio", "0.7", "" } },
          { "LDL/HDL Cholesterol 0.7" } },
        { "a method wrapped under the name, the unit after the value",
          { { "HAEMOGLOBIN (Hb) (Photometry)", "15", "gm%", "12-17" } },
          { { "hb", "15", "gm%", 12.0, 17.0 } },
          {} },
        { "a method wrapped under the name, a flag after the value",
          { { "Anti TPO Antibodies (Photometry)", "35", "H", "IU/mL", "Up to 34" } },
          { { "anti_tpo", "35", "IU/mL", none, 34.0 } },
          {} },
        { "an abbreviation wrapped under the name, the unit before the value",
          { { "Haemoglobin", "12", "g/dL" }, { "25 Hydroxy Vitamin D (25-OH Vit D)", "ng/mL", "32", "(30 - 100)" } },
          { { "hb", "12", "g/dL" }, { "vitd", "32", "ng/mL", 30.0, 100.0 } },
          {} },
        { "a result in words above a line of only a unit",
          { { "Dengue NS1 Antigen", "Negative" }, { "mg/L" } },
          { { "dengue_ns1", "Negative", "" } },
          {} },
        { "a name and a decimal-comma range wrapped alike beside an older result, its cells below the name",
          { { "Mean Corpuscular Haemoglobin Concentration (MCHC)", "30,8", "L", "33,1", "19/04/2024", "31,5 - 34,5" } },
          { { "mchc", "30.8", "", 31.5, 34.5 } },
          {},
          5,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "a long name and a range wrapped alike, the range set close after an older result's date",
          { { "Mean Corpuscular Haemoglobin Concentration (MCHC)", "30.9", "L", "34.3", "26/02/2024", "31.5 to 34.5" } },
          { { "mchc", "30.9", "", 31.5, 34.5 } },
          {},
          0,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "a name wrapped with its abbreviation and method, the range wrapped alike, its cells below the name",
          { { "Mean Corpuscular Haemoglobin Concentration (MCHC) (Hexokinase)", "31.5 to 34.5", "g/dl", "33.8" } },
          { { "mchc", "33.8", "g/dL", 31.5, 34.5 } },
          {},
          5,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "a unit run into the value set at the next column, a word result on the next row",
          { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "Total Leukocyte Count (TLC)", "cells/cumm", "11137", "H", "4000-11000" },
            { "Anti HCV", "Reactive" } },
          { { "anti_hcv", "Reactive", "" }, { "hb", "13.5", "g/dL", 13.0, 17.0 }, { "wbc", "11137", "/µL", 4000.0, 11000.0 } },
          {} },
        { "a unit in words before the value, and an upper limit wrapped after an older result's date, its cells below the name",
          { { "PT", "seconds", "14.3", "High", "11.0 - 13.5" },
            { "Glucose tolerance 1 hour", "10.58", "High", "4.82", "13/08/2024", "Up to 9.99" } },
          { { "glu_ogtt_1h", "10.58", "", none, 9.99 }, { "pt", "14.3", "sec", 11.0, 13.5 } },
          {},
          5,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "a line of only a unit at the names' edge after a value without one, its cells below the name",
          { { "TC/HDL Cholesterol Ratio, Serum", "5.0" }, { "mg/L" }, { "Haematocrit", "44", "%" } },
          { { "hct", "44", "%" }, { "tc_hdl_ratio", "5.0", "" } },
          {},
          5,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "a unit wrapped onto a second line beside the name's method",
          { { "Estimated GFR (ECLIA, 2019)", "mL/min/1.73 m²", "199", "> 90" } },
          { { "egfr", "199", "mL/min/1.73m²", 90.0, none } },
          {} },
        { "a unit run into the name's cell wrapped onto a second line",
          { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, { "Estimated GFR (CLIA)", "mL/min/1.73 m²", "107" } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 } },
          { "Estimated GFR (CLIA) mL/min/1.73 m² 107" } },
        { "hours after a meal wrapped under the name, its cells below the name",
          { { "Glucose (Hexokinase) 2 hrs after meal", "168", "mg/dL", "70 - 140" } },
          { { "glu_pp", "168", "mg/dL", 70.0, 140.0 } },
          {},
          5 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shape);
        const QString path = dir.filePath(QStringLiteral("narrow.pdf"));
        // Each case starts with the same heading row, which its own rows do not include.
        QList<TableLine> lines { { { "Test Description", "Result", "Unit", "Reference Range" } } };
        for (const QStringList &cells : c.rows)
            lines.append({ cells, 16, c.cellsLower });
        writeTableLinesPdf(path, lines, c.columns.isEmpty() ? narrow : c.columns);
        LabCatalogTables tables(catalog, cache);
        const LabReportReading reading = readReportPdf(tables, path, kNow);
        EXPECT_EQ(readsOf(reading), c.expected);
        // Checked along with the reads because an empty list of results alone would also pass if
        // the row had vanished. For the value run into "LDL/HDL Cholesterol Ratio" there is no
        // read, and the whole row must appear here.
        EXPECT_EQ(reading.unread, c.unread);
    }
}
