// Shapes of reports a careful reader once gave up on, read again. Each
// report is read as pasted text and from a PDF written here, its cells in
// table columns and set below the name; every line stored is one the report
// prints, and no other line is stored.

#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "support/pdf_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));
// Each column wide enough for its cells: no cell runs into the next.
const QList<double> kColumns { 40, 220, 300, 370, 440, 500 };
// A range's column first, wide enough for the range.
const QList<double> kRangeFirstColumns { 40, 200, 290, 360, 420, 480 };
const QStringList kHeader { "Test Description", "Result", "Unit", "Biological Reference Interval" };
const std::optional<double> none;

// One stored line. The unit as printed, or the catalogue's spelling of it.
struct Stored
{
    QString code;
    QString value;
    QString unit {};
    std::optional<double> low {};
    std::optional<double> high {};
};

enum class Path { pasted, pdfColumns, pdfCellsBelow };

const char *nameOf(Path path)
{
    switch (path) {
    case Path::pasted:
        return "pasted";
    case Path::pdfColumns:
        return "PDF, table columns";
    case Path::pdfCellsBelow:
        return "PDF, cells below the name";
    }
    return "";
}

// A report: its lines of cells, the header first unless the shape prints its own.
struct Shape
{
    const char *name;
    QList<QStringList> rows;
    QList<Stored> stored;
    QList<Path> paths { Path::pasted, Path::pdfColumns, Path::pdfCellsBelow };
    bool ownHeader = false;
    QList<double> columns {}; // where not the usual ones
};

class RecallShapesTest : public ShippedCatalogFixture
{
protected:
    LabReportReading read(const Shape &shape, Path path)
    {
        QList<QStringList> rows = shape.rows;
        if (!shape.ownHeader)
            rows.prepend(kHeader);
        if (path == Path::pasted) {
            QStringList text;
            for (QStringList cells : std::as_const(rows)) {
                cells.removeAll(QString());
                text.append(cells.join(QLatin1Char(' ')));
            }
            return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
        }
        const bool below = path == Path::pdfCellsBelow;
        QList<TableLine> lines;
        for (const QStringList &cells : std::as_const(rows)) {
            const bool row = cells.size() > 1 && cells != kHeader;
            lines.append({ cells, below && row ? 20.0 : 16.0, below && row ? 5.0 : 0.0 });
        }
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(file, lines, shape.columns.isEmpty() ? kColumns : shape.columns);
        return readReportPdf(*tables, file, kNow);
    }

    // Each line as "code = value [unit] low .. high", the unit as the
    // shape prints it where the line's is a spelling of it.
    static std::string described(const QString &code, const QString &value, const QString &unit,
                                 std::optional<double> low, std::optional<double> high)
    {
        const auto number
            = [](std::optional<double> v) { return v ? QString::number(*v) : QStringLiteral("-"); };
        return QStringLiteral("%1 = %2 [%3] %4 .. %5")
            .arg(code, value, unit, number(low), number(high))
            .toStdString();
    }

    void expectEachStored(const QList<Shape> &shapes)
    {
        for (const Shape &shape : shapes) {
            SCOPED_TRACE(shape.name);
            expectStored(shape);
        }
    }

    void expectStored(const Shape &shape)
    {
        std::vector<std::string> want;
        for (const Stored &line : shape.stored)
            want.push_back(described(line.code, line.value, line.unit, line.low, line.high));
        std::sort(want.begin(), want.end());
        for (const Path path : shape.paths) {
            SCOPED_TRACE(nameOf(path));
            const LabReportReading reading = read(shape, path);
            std::vector<std::string> got;
            for (const ParsedLabLine &line : reading.lines) {
                const auto printed = std::find_if(shape.stored.cbegin(), shape.stored.cend(),
                                                  [&](const Stored &s) { return s.code == line.code; });
                const QString unit = printed != shape.stored.cend() && isPrintedUnit(printed->unit, line)
                    ? printed->unit
                    : line.unit;
                got.push_back(described(line.code, line.value, unit, line.low, line.high));
            }
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want) << "named: " << reading.unread.join(" | ").toStdString();
        }
    }
};

} // namespace

// A routine urine examination after a blood count, under the headings of
// its parts only: its words and rows tell it for the urine's, and each row
// is the urine test's, as under a heading that says urine.
TEST_F(RecallShapesTest, AUrineBlockUnderItsExaminationHeadingsIsTheUrines)
{
    const QList<QStringList> haemogram { { "HAEMOGRAM" },
                                         { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
                                         { "Total Leucocyte Count", "7800", "/cumm", "4000 - 11000" } };
    const QList<Stored> blood { { "hb", "13.5", "g/dL", 13.0, 17.0 },
                                { "wbc", "7800", "/cumm", 4000.0, 11000.0 } };
    const QList<Shape> shapes {
        { "the three parts",
          haemogram
              + QList<QStringList> { { "PHYSICAL EXAMINATION" },
                                     { "Colour", "Pale Yellow" },
                                     { "Appearance", "Clear" },
                                     { "Specific Gravity", "1.015", "", "1.005 - 1.030" },
                                     { "CHEMICAL EXAMINATION" },
                                     { "Reaction (pH)", "6.0", "", "4.6 - 8.0" },
                                     { "Protein", "Trace" },
                                     { "Sugar", "Nil" },
                                     { "Ketones", "Absent" },
                                     { "MICROSCOPIC EXAMINATION" },
                                     { "Pus Cells", "2-3", "/hpf", "0 - 5" },
                                     { "Epithelial Cells", "1-2", "/hpf" },
                                     { "RBC", "Nil", "/hpf" },
                                     { "Casts", "Absent" },
                                     { "Crystals", "Absent" } },
          blood
              + QList<Stored> { { "u_colour", "Pale Yellow" },
                                { "u_appearance", "Clear" },
                                { "u_sg", "1.015", "", 1.005, 1.03 },
                                { "u_ph", "6.0", "", 4.6, 8.0 },
                                { "u_protein", "Trace" },
                                { "u_glucose", "Nil" },
                                { "u_ketones", "Absent" },
                                { "u_pus_cells", "2-3", "/hpf", 0.0, 5.0 },
                                { "u_epithelial", "1-2", "/hpf" },
                                { "u_rbc", "Nil", "/hpf" },
                                { "u_casts", "Absent" },
                                { "u_crystals", "Absent" } } },
        // The chemical part first: its words alone (pH, and the microscopic
        // part's cells and casts below) tell the urine. Its albumin is the
        // strip's protein, no albumin measured apart.
        { "the chemical part first, in other words",
          haemogram
              + QList<QStringList> { { "Chemical Examination:" },
                                     { "Albumin", "Nil" },
                                     { "Glucose", "Present" },
                                     { "Ketone Bodies", "Negative" },
                                     { "pH", "5.5", "", "4.6 - 8.0" },
                                     { "Microscopic Examination:" },
                                     { "Pus Cells", "4-6", "/hpf", "0 - 5" },
                                     { "Epithelial Cells", "Occasional", "/hpf" },
                                     { "Casts", "Nil" } },
          blood
              + QList<Stored> { { "u_protein", "Nil" },
                                { "u_glucose", "Present" },
                                { "u_ketones", "Negative" },
                                { "u_ph", "5.5", "", 4.6, 8.0 },
                                { "u_pus_cells", "4-6", "/hpf", 0.0, 5.0 },
                                { "u_epithelial", "Occasional", "/hpf" },
                                { "u_casts", "Nil" } } },
        { "after a biochemistry block, the physical part's words only",
          QList<QStringList> { { "BIOCHEMISTRY" },
                               { "Glucose Fasting", "96", "mg/dL", "70 - 100" },
                               { "Creatinine", "0.9", "mg/dL", "0.7 - 1.3" },
                               { "PHYSICAL EXAMINATION" },
                               { "Colour", "Straw" },
                               { "Transparency", "Slightly Turbid" },
                               { "CHEMICAL EXAMINATION" },
                               { "Sugar", "Absent" },
                               { "Protein", "+" } },
          { { "glu_f", "96", "mg/dL", 70.0, 100.0 },
            { "creat", "0.9", "mg/dL", 0.7, 1.3 },
            { "u_colour", "Straw" },
            { "u_appearance", "Slightly Turbid" },
            { "u_glucose", "Absent" },
            { "u_protein", "+" } } },
    };
    for (Shape shape : shapes) {
        SCOPED_TRACE(shape.name);
        expectStored(shape);
        // In a wide name column, a word result filling the result's.
        shape.columns = { 40, 290, 345, 400, 455, 505 };
        expectStored(shape);
        // Read as under a heading that says urine.
        Shape headed = shape;
        const auto examination
            = std::find_if(headed.rows.begin(), headed.rows.end(), [](const QStringList &row) {
                  return row.first().contains(QLatin1String("xamination"), Qt::CaseInsensitive);
              });
        headed.rows.insert(examination, { "URINE ROUTINE EXAMINATION" });
        SCOPED_TRACE("under a urine heading");
        expectStored(headed);
    }
}

// The same headings over a stool examination, or over rows no urine word
// tells, leave the section as it was.
TEST_F(RecallShapesTest, ExaminationHeadingsWithoutTheUrinesWordsAreNoUrineBlock)
{
    const QList<Shape> shapes {
        { "a stool examination's parts, its own heading above",
          { { "STOOL EXAMINATION" },
            { "PHYSICAL EXAMINATION" },
            { "Colour", "Brown" },
            { "Consistency", "Semi Solid" },
            { "MICROSCOPIC EXAMINATION" },
            { "Pus Cells", "1-2", "/hpf", "0 - 5" },
            { "Ova & Cysts", "Not Seen" } },
          { { "stool_colour", "Brown" },
            { "stool_consistency", "Semi Solid" },
            { "stool_pus_cells", "1-2", "/hpf", 0.0, 5.0 },
            { "stool_ova_cysts", "Not Seen" } } },
        { "a chemical part of blood tests after a blood count",
          { { "HAEMOGRAM" },
            { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "CHEMICAL EXAMINATION" },
            { "Protein", "7.1", "g/dL", "6.4 - 8.3" },
            { "Glucose", "96", "mg/dL", "70 - 140" } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 },
            { "tp", "7.1", "g/dL", 6.4, 8.3 },
            { "glu_r", "96", "mg/dL", 70.0, 140.0 } } },
    };
    expectEachStored(shapes);
}

// A row that prints its range before its value, the unit between or after:
// the value is the number after the range, whichever of the range's limits
// it equals, whatever flag follows it.
TEST_F(RecallShapesTest, ARangePrintedBeforeTheValue)
{
    const QList<Shape> shapes {
        { "a value that equals a limit",
          { { "Potassium", "3.5 - 5.1", "mmol/L", "5.1" },
            { "Sodium", "135 - 145", "mmol/L", "145", "H" },
            { "Calcium", "8.5 - 10.5", "mg/dL", "8.5" } },
          { { "k", "5.1", "mmol/L", 3.5, 5.1 },
            { "na", "145", "mmol/L", 135.0, 145.0 },
            { "ca", "8.5", "mg/dL", 8.5, 10.5 } } },
        { "a range in brackets or none, the unit between",
          { { "Haemoglobin", "[13.0 - 17.0]", "g/dL", "11.2", "L" },
            { "Urea", "(15 - 40)", "mg/dL", "28" },
            { "Potassium", "3.5 - 5.1", "mmol/L", "5.9", "H" },
            { "Creatinine", "0.7 to 1.3", "mg/dL", "1.1" } },
          { { "hb", "11.2", "g/dL", 13.0, 17.0 },
            { "urea", "28", "mg/dL", 15.0, 40.0 },
            { "k", "5.9", "mmol/L", 3.5, 5.1 },
            { "creat", "1.1", "mg/dL", 0.7, 1.3 } } },
        { "the unit after the value",
          { { "Uric Acid", "3.5 - 7.2", "5.1", "mg/dL" }, { "Albumin", "3.5 - 5.2", "3.5", "g/dL" } },
          { { "uric", "5.1", "mg/dL", 3.5, 7.2 }, { "alb", "3.5", "g/dL", 3.5, 5.2 } } },
        { "a range glued by its dash, a power of ten in the unit",
          { { "Random Blood Sugar", "70-140", "", "162", "High" },
            { "White Blood Cell Count", "4-11", "x10^9/L", "9" } },
          { { "glu_r", "162", "", 70.0, 140.0 }, { "wbc", "9", "x10^9/L", 4.0, 11.0 } } },
        { "a limit before the value, worded flags after it",
          { { "Total Cholesterol", "< 200", "mg/dL", "182" },
            { "HDL Cholesterol", "> 40", "mg/dL", "36", "Low" },
            { "SGPT", "Up to 40", "U/L", "52", "High" } },
          { { "tc", "182", "mg/dL", none, 200.0 },
            { "hdl", "36", "mg/dL", 40.0, none },
            { "alt", "52", "U/L", none, 40.0 } } },
        { "a unit of two words, or of a number and a word",
          { { "ESR", "0 - 20", "mm/1st hr", "18" },
            { "Estimated GFR", "> 90", "mL/min/1.73 m²", "75", "L" },
            { "D-Dimer", "< 0.5", "µg/mL FEU", "0.3" } },
          { { "esr", "18", "mm/1st hr", 0.0, 20.0 },
            { "egfr", "75", "mL/min/1.73 m²", 90.0, none },
            { "d_dimer", "0.3", "µg/mL FEU", none, 0.5 } } },
        { "a value with its sign after the range",
          { { "Amylase", "(28 - 100)", "U/L", "<107" },
            { "Haemoglobin", "(12 - 17)", "g/dL", "< 14" },
            { "Eosinophils", "1.0 - 6.0", "%", "< 7.3" } },
          { { "amylase", "<107", "U/L", 28.0, 100.0 },
            { "hb", "<14", "g/dL", 12.0, 17.0 },
            { "eos_pct", "<7.3", "%", 1.0, 6.0 } } },
        { "no unit, the value a limit or past it",
          { { "Lipase", "13 - 60", "60" },
            { "Magnesium", "0.70 - 0.99", "0.95" },
            { "MPV", "7.5 to 11.5", "12.1", "H" } },
          { { "lipase", "60", "", 13.0, 60.0 },
            { "mg", "0.95", "", 0.7, 0.99 },
            { "mpv", "12.1", "", 7.5, 11.5 } } },
    };
    for (Shape shape : shapes) {
        SCOPED_TRACE(shape.name);
        shape.columns = kRangeFirstColumns;
        expectStored(shape);
    }
    // Columns as narrow as the range: it may run up to the value's cell.
    const Shape narrow { "no unit, the range in a narrow result column",
                         { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
                           { "Creatinine", "0.9", "mg/dL", "0.7 - 1.3" },
                           { "Progesterone", "0.3 to 79.5", "88.9", "H" },
                           { "Blood Urea Nitrogen (BUN)", "2.50 - 7.14", "3.79" },
                           { "Magnesium", "0.70 - 0.99", "0.95" },
                           { "Bilirubin", "(0.2 - 1.2)", "mg/dL", "0.9" } },
                         { { "hb", "13.5", "g/dL", 13.0, 17.0 },
                           { "creat", "0.9", "mg/dL", 0.7, 1.3 },
                           { "progesterone", "88.9", "", 0.3, 79.5 },
                           { "bun", "3.79", "", 2.5, 7.14 },
                           { "mg", "0.95", "", 0.7, 0.99 },
                           { "bil_t", "0.9", "mg/dL", 0.2, 1.2 } },
                         { Path::pasted, Path::pdfColumns, Path::pdfCellsBelow },
                         false,
                         { 40, 290, 345, 400, 455, 505 } };
    expectStored(narrow);
    const QList<Shape> pasted {
        // After a whole range, a sign apart from its number is the value's.
        { "a value with its sign apart after the range",
          { { "ESR (Westergren)", "0 to 20", "mm/hr", "< 9" },
            { "Hgb", "(12 - 17)", "g/dL", "< 14" },
            { "Potassium", "3.5 to 5.1", "< 4.7" },
            { "Fibrinogen", "mg/dL", "< 286" } },
          { { "esr", "<9", "mm/hr", 0.0, 20.0 },
            { "hb", "<14", "g/dL", 12.0, 17.0 },
            { "k", "<4.7", "", 3.5, 5.1 } },
          { Path::pasted } },
        // A name wrapped in a narrow column round its values, copied on
        // three lines.
        { "a name wrapped round its values, the range first",
          { { "Blood Urea Nitrogen" },
            { "2.50 - 7.14", "3.79" },
            { "(BUN)" },
            { "Glycosylated" },
            { "(4.0 - 5.6)", "%", "3.7", "Low" },
            { "Hemoglobin (CLIA)" } },
          { { "bun", "3.79", "", 2.5, 7.14 }, { "hba1c", "3.7", "%", 4.0, 5.6 } },
          { Path::pasted } },
    };
    expectEachStored(pasted);
}

// A short summary: several tests and their values on one line, commas or
// semicolons between, each value with its own unit, flag and range where the
// summary prints them.
TEST_F(RecallShapesTest, AShortSummaryOfSeveralTestsOnOneLine)
{
    const QList<QStringList> table { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" } };
    const QList<Stored> haemoglobin { { "hb", "13.5", "g/dL", 13.0, 17.0 } };
    const QList<Path> kAllPaths { Path::pasted, Path::pdfColumns, Path::pdfCellsBelow };
    // A wide name column: the summary runs on over the unit's and range's.
    const QList<double> kNarrowResultColumns { 40, 290, 345, 400, 455, 505 };
    const QList<Shape> shapes {
        { "colons, units and ranges",
          table + QList<QStringList> { { "FBS: 104 mg/dL (70 - 100); HbA1c: 6.2 % (< 5.7)" } },
          haemoglobin
              + QList<Stored> { { "glu_f", "104", "mg/dL", 70.0, 100.0 },
                                { "hba1c", "6.2", "%", none, 5.7 } } },
        // A name with a number of its own, a comma after it: no summary.
        { "a name with a dash and a number, the specimen after a comma",
          table + QList<QStringList> { { "CA-125, Serum", "U/mL", "25" } },
          haemoglobin + QList<Stored> { { "ca125", "25", "U/mL" } } },
        { "each value's range in brackets",
          table + QList<QStringList> { { "FBS 104 (70-100), PPBS 162 (<140), HbA1c 6.2 (<5.7)" } },
          haemoglobin
              + QList<Stored> { { "glu_f", "104", "", 70.0, 100.0 },
                                { "glu_pp", "162", "", none, 140.0 },
                                { "hba1c", "6.2", "", none, 5.7 } } },
        { "a caption before them, a dash between name and value, a full stop after",
          table + QList<QStringList> { { "Summary: FBS - 104, PPBS - 162, HbA1c - 6.2." } },
          haemoglobin + QList<Stored> { { "glu_f", "104" }, { "glu_pp", "162" }, { "hba1c", "6.2" } } },
        { "a caption in the name's column",
          table + QList<QStringList> { { "Remarks", "RBS: 103, HbA1c: 5.1, FBS: 81" } },
          haemoglobin + QList<Stored> { { "glu_r", "103" }, { "hba1c", "5.1" }, { "glu_f", "81" } } },
        // Each unit is its own value's, the last one's too.
        { "a caption in the name's column, units and a remark after",
          { { "Creatinine", "0.9", "mg/dL", "0.7 - 1.3" },
            { "Remarks", "RBS 78 mg/dL, Hb 18 g/dL, HbA1c 4.6 % - review with physician" } },
          QList<Stored> { { "creat", "0.9", "mg/dL", 0.7, 1.3 },
                          { "glu_r", "78", "mg/dL" },
                          { "hb", "18", "g/dL" },
                          { "hba1c", "4.6", "%" } },
          kAllPaths,
          false,
          kNarrowResultColumns },
        { "a caption in the name's column, units after signs",
          { { "Impression", "PPBS = 61 mg/dL, TSH = 4.9 µIU/mL, RBS = 125 mg/dL" },
            { "Creatinine", "0.9", "mg/dL", "0.7 - 1.3" } },
          { { "creat", "0.9", "mg/dL", 0.7, 1.3 },
            { "glu_pp", "61", "mg/dL" },
            { "tsh", "4.9", "µIU/mL" },
            { "glu_r", "125", "mg/dL" } },
          kAllPaths,
          false,
          kNarrowResultColumns },
        { "a caption in the name's column, results after the unit wrapped",
          { { "Impression", "PPBS = 61 mg/dL, TSH = 4.9 µIU/mL, RBS = 125 mg/dL, Hb = 16 g/dL" },
            { "Creatinine", "0.9", "mg/dL", "0.7 - 1.3" } },
          { { "creat", "0.9", "mg/dL", 0.7, 1.3 },
            { "glu_pp", "61", "mg/dL" },
            { "tsh", "4.9", "µIU/mL" },
            { "glu_r", "125", "mg/dL" },
            { "hb", "16", "g/dL" } },
          kAllPaths,
          false,
          kNarrowResultColumns },
        { "units and ranges, semicolons between",
          table
              + QList<QStringList> { { "Na 139 mmol/L (135 - 145); K 5.9 H mmol/L (3.5 - 5.1); Cl 102 mmol/L "
                                       "(98 - 107)" } },
          haemoglobin
              + QList<Stored> { { "na", "139", "mmol/L", 135.0, 145.0 },
                                { "k", "5.9", "mmol/L", 3.5, 5.1 },
                                { "cl", "102", "mmol/L", 98.0, 107.0 } } },
    };
    expectEachStored(shapes);
}

// A blood gas's names: "c" for a concentration, "t" for total, an ion's
// charge. What is left names the test; "cK+" is potassium, never creatine
// kinase.
TEST_F(RecallShapesTest, ABloodGasNameWithItsConcentrationPrefix)
{
    const QList<Shape> shapes {
        { "under a blood gas heading",
          { { "BLOOD GAS ANALYSIS" },
            { "cNa+", "139", "mmol/L", "[136 - 146]" },
            { "cK+", "4.1", "mmol/L", "[3.5 - 4.5]" },
            { "cCl-", "104", "mmol/L", "[98 - 106]" },
            { "ctHb", "14.2", "g/dL", "[13.5 - 17.5]" },
            { "cLac", "1.1", "mmol/L", "[0.5 - 1.6]" },
            { "cGlu", "5.4", "mmol/L", "[3.9 - 5.8]" },
            { "cCa2+", "1.21", "mmol/L", "[1.15 - 1.29]" } },
          { { "na", "139", "mmol/L", 136.0, 146.0 },
            { "k", "4.1", "mmol/L", 3.5, 4.5 },
            { "cl", "104", "mmol/L", 98.0, 106.0 },
            { "hb", "14.2", "g/dL", 13.5, 17.5 },
            { "lactate", "1.1", "mmol/L", 0.5, 1.6 },
            { "glu_r", "5.4", "mmol/L", 3.9, 5.8 },
            { "ca_ion", "1.21", "mmol/L", 1.15, 1.29 } } },
        // An electrolyte's concentration printed without its charge.
        { "without their charges",
          { { "ARTERIAL BLOOD GAS" },
            { "cNa", "146", "H", "mmol/L", "[135 - 145]" },
            { "cK", "4.7", "mmol/L", "[3.5 - 5.1]" },
            { "cHCO3-", "26", "mmol/L" },
            { "cCa++", "< 1.37", "mmol/L", "[1.12 - 1.32]" } },
          { { "na", "146", "mmol/L", 135.0, 145.0 },
            { "k", "4.7", "mmol/L", 3.5, 5.1 },
            { "bicarb", "26", "mmol/L" },
            { "ca_ion", "<1.37", "mmol/L", 1.12, 1.32 } } },
        { "a range or the unit between a charge and the value",
          { { "BLOOD GAS ANALYSIS" },
            { "cNa+", "[135 - 145]", "mmol/L", "147", "H" },
            { "cK+", "mmol/L", "4.1" } },
          { { "na", "147", "mmol/L", 135.0, 145.0 }, { "k", "4.1", "mmol/L" } } },
        // A charge of two written "++" is the ion's too, never total calcium.
        { "without a heading, beside a creatine kinase",
          { { "cK+", "5.2", "mmol/L", "3.5 - 4.5" },
            { "cNa+", "141", "mmol/L", "136 - 146" },
            { "Ca++", "1.18", "mmol/L", "1.15 - 1.29" },
            { "CK", "150", "U/L", "30 - 200" } },
          { { "k", "5.2", "mmol/L", 3.5, 4.5 },
            { "na", "141", "mmol/L", 136.0, 146.0 },
            { "ca_ion", "1.18", "mmol/L", 1.15, 1.29 },
            { "ck", "150", "U/L", 30.0, 200.0 } } },
    };
    expectEachStored(shapes);
    // In a PDF, where the name's column is wide and a lab's code, the range
    // or the unit stands between the name and the value.
    const QList<Shape> pdf {
        { "a code, a range or a unit before the value, in a PDF",
          { { "BLOOD GAS ANALYSIS" },
            { "Parameter", "Result", "Unit", "Reference Range" },
            { "cNa+", "05", "141", "mmol/L" },
            { "cCa++", "1.12 - 1.32", "mmol/L", "1.26" },
            { "cK", "[3.5 - 5.1]", "mmol/L", "4.2" },
            { "cHCO3-", "mmol/L", "25", "22 - 29" },
            { "cCl-", "< 110", "mmol/L", "[98 - 107]" },
            { "cGlu", "[3.89 - 7.77]", "mmol/L", "4.88" } },
          { { "na", "141", "mmol/L" },
            { "ca_ion", "1.26", "mmol/L", 1.12, 1.32 },
            { "k", "4.2", "mmol/L", 3.5, 5.1 },
            { "bicarb", "25", "mmol/L", 22.0, 29.0 },
            { "cl", "<110", "mmol/L", 98.0, 107.0 },
            { "glu_r", "4.88", "mmol/L", 3.89, 7.77 } },
          { Path::pdfColumns, Path::pdfCellsBelow },
          true,
          { 40, 290, 345, 400, 455, 505 } },
    };
    expectEachStored(pdf);
}

// A value, then an earlier result and its date, no unit: two numbers of
// three digits (or one repeated) that joined would make no result the test
// can have are the value and the earlier result, never a number in groups.
TEST_F(RecallShapesTest, AValueBesideAnEarlierResultAndItsDate)
{
    const QList<Shape> shapes {
        { "numbers of three digits",
          { { "Sodium", "137", "135", "02/04/2024", "[135 - 145]" },
            { "Chloride", "103", "101", "06/03/2024" },
            { "Glucose Fasting", "112", "135", "02/04/2024", "70 - 100" } },
          { { "na", "137", "", 135.0, 145.0 }, { "cl", "103", "" }, { "glu_f", "112", "", 70.0, 100.0 } } },
        { "a blood gas's names, the earlier result the same",
          { { "BLOOD GAS ANALYSIS" },
            { "cNa", "144", "147", "04/02/2024" },
            { "cCl-", "103", "103", "01/01/2024", "[98 - 107]" },
            { "cHCO3-", "27", "25", "03/11/2024", "[22 - 29]" },
            { "ctHb", "16", "16", "19/08/2024", "12 - 17" } },
          { { "na", "144", "" },
            { "cl", "103", "", 98.0, 107.0 },
            { "bicarb", "27", "", 22.0, 29.0 },
            { "hb", "16", "", 12.0, 17.0 } } },
    };
    expectEachStored(shapes);
    // Joined, these groups make a count the test can have: the row is named.
    const Shape counts { "a count in groups, a date after",
                         { { "Total Leucocyte Count", "9", "777", "02/04/2024" } },
                         {} };
    expectStored(counts);
}

// A cumulative report copied as text, one blank between its cells: the
// header says which column is this report's, and a row that prints a result
// under each column is read from it; a row short of a result cannot tell
// which is missing, and is not.
TEST_F(RecallShapesTest, ACumulativeReportPastedWithItsCurrentColumnKnown)
{
    const QList<Shape> shapes {
        { "the newest date last",
          { { "Test", "03/08/2024", "12/01/2025", "Unit", "Reference Range" },
            { "Sodium", "141", "139", "mmol/L", "135 - 145" },
            { "Potassium", "4.1", "5.9 H", "mmol/L", "3.5 - 5.1" },
            { "Creatinine", "", "1.4 H", "mg/dL", "0.7 - 1.3" } },
          { { "na", "139", "mmol/L", 135.0, 145.0 }, { "k", "5.9", "mmol/L", 3.5, 5.1 } },
          { Path::pasted },
          true },
        { "the newest date first, three columns",
          { { "Test", "12-Jan-2025", "03-Aug-2024", "11-Mar-2024", "Unit", "Reference Range" },
            { "HbA1c", "8.2 H", "7.6", "7.1", "%", "4.0 - 5.6" },
            { "Glucose Fasting", "131 H", "118", "109", "mg/dL", "70 - 100" } },
          { { "hba1c", "8.2", "%", 4.0, 5.6 }, { "glu_f", "131", "mg/dL", 70.0, 100.0 } },
          { Path::pasted },
          true },
        { "the header repeated on a later page",
          { { "City Diagnostics" },
            { "Test", "Previous", "Current", "Unit", "Reference Range" },
            { "Urea", "31", "28", "mg/dL", "15 - 40" },
            { "Page 1 of 2" },
            { "City Diagnostics" },
            { "Test", "Previous", "Current", "Unit", "Reference Range" },
            { "Uric Acid", "6.1", "7.9 H", "mg/dL", "3.5 - 7.2" } },
          { { "urea", "28", "mg/dL", 15.0, 40.0 }, { "uric", "7.9", "mg/dL", 3.5, 7.2 } },
          { Path::pasted },
          true },
    };
    expectEachStored(shapes);
}

// A test's name alone on its line, its cells on the next: the row is the
// two lines, and the line after them (the next test's name alone, the next
// row, a formula) is no unit of it and no rest of its name.
TEST_F(RecallShapesTest, ANameAboveItsValuesTakesNoWordOfTheNextName)
{
    const QList<Shape> shapes {
        { "a value line without a unit, the next name alone below it",
          { { "INR" }, { "", "1.2", "", "0.8 - 1.2" }, { "PCV" }, { "", "49", "%", "(36 - 50)" } },
          { { "inr", "1.2", "", 0.8, 1.2 }, { "hct", "49", "%", 36.0, 50.0 } } },
        { "a code before the value, the next row's limit printed before its value",
          { { "Serum Creatinine" },
            { "", "06", "1.3", "mg/dL", "(0.5 - 1.3)" },
            { "LDL Cholesterol", "< 100", "mg/dL", "86" } },
          { { "creat", "1.3", "mg/dL", 0.5, 1.3 }, { "ldl", "86", "mg/dL", none, 100.0 } } },
        { "a name with its specimen and its part in brackets",
          { { "Serum Bilirubin (Total)" }, { "", "07", "0.4", "mg/dL", "0.2 to 1.2" }, { "Globulin" },
            { "", "3.5", "g/dL", "(2.0 - 3.5)" } },
          { { "bil_t", "0.4", "mg/dL", 0.2, 1.2 }, { "glob", "3.5", "g/dL", 2.0, 3.5 } } },
        { "a formula below the cells",
          { { "A/G Ratio" }, { "", "1.5", "2.4", "15/04/2024", "1.0 - 2.1" }, { "Anion Gap = Na - (Cl + HCO3) = 12" } },
          { { "ag_ratio", "1.5", "", 1.0, 2.1 } } },
        // The value below a row of its own is no longer the name's above it.
        { "a row with its own value between the name and a value",
          { { "Hemoglobin" }, { "Cortisol (Morning)", "10.0", "ug/dL", "6.2 - 19.4" }, { "Adjusted Fasting" },
            { "", "128", "", "16 to 149" }, { "Insulin" } },
          { { "cortisol", "10.0", "ug/dL", 6.2, 19.4 } } },
    };
    expectEachStored(shapes);
}

// A value's row with the lab's columns beside the value: the previous result
// and its date, or a lab's code of two digits, zero first, before it. The
// value alone is the result, the row printed under its name or beside it.
TEST_F(RecallShapesTest, AValueBesideAPreviousResultOrACodeIsTheRowsResult)
{
    const QList<Shape> shapes {
        // Two numbers that blanks could group ("105 100") are a value and a
        // previous result where a date follows the second.
        { "a previous result of three digits, the name above",
          { { "Chloride" }, { "", "105", "100", "26/01/2024", "98 - 107" } },
          { { "cl", "105", "", 98.0, 107.0 } } },
        { "a previous result of three digits in a column close by",
          { { "Glucose - Fasting" }, { "", "71", "109", "25/06/2024", "70 - 100" } },
          { { "glu_f", "71", "", 70.0, 100.0 } },
          { Path::pasted, Path::pdfColumns, Path::pdfCellsBelow },
          false,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "a value of two digits and a previous result of three, no range",
          { { "Total T3" }, { "", "88", "144", "08/04/2024" } },
          { { "t3", "88" } } },
        { "a previous result of three digits beside the name",
          { { "Ferritin", "253", "106", "19/02/2024", "15-400" } },
          { { "ferritin", "253", "", 15.0, 400.0 } } },
        // The previous result the same as the value: its date's day is no lone number.
        { "the previous result the value's own, the name above",
          { { "Hb" }, { "", "14", "14", "07/12/2024", "12-17" } },
          { { "hb", "14", "", 12.0, 17.0 } } },
        { "the previous result the value's own, with a flag",
          { { "Sodium", "148", "High", "148", "14/08/2024" } },
          { { "na", "148" } } },
        { "a urine's specific gravity and its previous result",
          { { "URINE ROUTINE EXAMINATION" },
            { "Specific Gravity", "1.010", "1.010", "23/08/2024", "(1.005 - 1.030)" } },
          { { "u_sg", "1.010", "", 1.005, 1.03 } } },
        // A code column with no unit after the value: a range or nothing follows.
        { "a code before a value and its range, no unit",
          { { "URINE ROUTINE EXAMINATION" }, { "pH", "02", "6.5", "4.6 - 8.0" } },
          { { "u_ph", "6.5", "", 4.6, 8.0 } } },
        { "a code before a value that ends the row",
          { { "INR" }, { "", "01", "1.1" } },
          { { "inr", "1.1" } } },
        { "a code before a value with its sign",
          { { "MCH" }, { "", "08", "< 31", "pg", "27 to 32" } },
          { { "mch", "<31", "pg", 27.0, 32.0 } } },
        { "a code after a name with a number of its own",
          { { "25 Hydroxy Vitamin D" }, { "", "01", "83", "ng/mL", "30 - 100" } },
          { { "vitd", "83", "ng/mL", 30.0, 100.0 } } },
    };
    expectEachStored(shapes);
}

// "CA 125  21  U/mL" and "CA 19-9  21  U/mL" were named as pasted text: the
// name's own number read as the value, or as a range. The catalogue spells
// those names with their numbers. A unit of a degree's sign printed before
// the value ("°C  36.5") is a unit like any other.
TEST_F(RecallShapesTest, ANameWithANumberOfItsOwnAndAUnitBeforeTheValue)
{
    const QList<Shape> shapes {
        { "a tumour marker's number, no range",
          { { "CA 125", "21", "U/mL" } },
          { { "ca125", "21", "U/mL" } } },
        { "a tumour marker's number with a dash, a limit after",
          { { "CA 19-9", "21", "U/mL", "< 37" }, { "CA 15-3", "18", "U/mL", "< 30" } },
          { { "ca15_3", "18", "U/mL", std::nullopt, 30.0 }, { "ca19_9", "21", "U/mL", std::nullopt, 37.0 } } },
        { "a tumour marker's number, an earlier result and its date before the limit",
          { { "CA 19-9", "36", "19", "14/01/2024", "< 37" } },
          { { "ca19_9", "36", "", std::nullopt, 37.0 } } },
        // The value is no number of a name the catalogue knows by its bracket.
        { "a name known by its bracket, an earlier result and its date after the value",
          { { "Glucose, Post Prandial (PP)" }, { "", "107", "93", "10/04/2024", "70 - 140" } },
          { { "glu_pp", "107", "", 70.0, 140.0 } } },
        { "a degree's sign before the value",
          { { "Temperature", "°C", "36.5", "(36.1 - 37.2)" } },
          { { "temp", "36.5", "°C", 36.1, 37.2 } } },
    };
    expectEachStored(shapes);
}

// A value printed with its sign apart ("< 1.1") right after the name, and a
// range after it: the value, as where its unit follows.
TEST_F(RecallShapesTest, ASignedValueBeforeItsRangeIsTheValue)
{
    const QList<Shape> shapes {
        { "the name above, a range in brackets",
          { { "INR" }, { "", "< 1.1", "", "(0.8 - 1.2)" } },
          { { "inr", "<1.1", "", 0.8, 1.2 } } },
        { "beside the name, no unit",
          { { "Potassium", "< 3.1", "", "3.5 - 5.1" } },
          { { "k", "<3.1", "", 3.5, 5.1 } } },
        { "a name that ends in a digit, its unit after the value",
          { { "Free T3", "< 2.0", "pg/mL", "2.0 - 4.4" } },
          { { "ft3", "<2.0", "pg/mL", 2.0, 4.4 } } },
        { "a urine's specific gravity",
          { { "URINE ROUTINE EXAMINATION" }, { "Specific Gravity", "< 1.005", "", "1.005 - 1.030" } },
          { { "u_sg", "<1.005", "", 1.005, 1.03 } } },
    };
    expectEachStored(shapes);
}

// A name alone above its row's cells, the range printed first in words
// ("Up to 200"): the two lines are one row, as with a range in figures.
TEST_F(RecallShapesTest, ANameAboveItsCellsThatStartWithALimitInWords)
{
    const QList<Shape> shapes {
        { "a limit, its unit and the value",
          { { "Cholesterol" }, { "", "Up to 200", "mg/dL", "118" } },
          { { "tc", "118", "mg/dL", none, 200.0 } } },
        { "a limit, its unit, the value and its flag",
          { { "LDL Cholesterol" }, { "", "Up to 100", "mg/dL", "106", "High" } },
          { { "ldl", "106", "mg/dL", none, 100.0 } } },
    };
    expectEachStored(shapes);
}
