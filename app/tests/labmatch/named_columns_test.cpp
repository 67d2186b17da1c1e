// Columns a table's header names: every cell under one is that column's,
// whatever its words. Each report is read as pasted text (its cells one
// blank, a wide gap or a tab apart) and from a PDF written here, its cells in
// table columns and set below the name.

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
const std::optional<double> none;

// One stored line, the unit as printed (or the catalogue's spelling of it).
struct Stored
{
    QString code;
    QString value;
    QString unit {};
    std::optional<double> low {};
    std::optional<double> high {};
};

enum class Path { pastedOneBlank, pastedWideGaps, pastedTabs, pdfColumns, pdfCellsBelow };

const char *nameOf(Path path)
{
    switch (path) {
    case Path::pastedOneBlank:
        return "pasted, one blank apart";
    case Path::pastedWideGaps:
        return "pasted, wide gaps";
    case Path::pastedTabs:
        return "pasted, tabs";
    case Path::pdfColumns:
        return "PDF, table columns";
    case Path::pdfCellsBelow:
        return "PDF, cells below the name";
    }
    return "";
}

const QList<Path> kAllPaths { Path::pastedOneBlank, Path::pastedWideGaps, Path::pastedTabs, Path::pdfColumns,
                              Path::pdfCellsBelow };

// A report: its header and rows of cells (an empty cell is a column left
// empty), what it stores, and where its columns stand in a PDF.
struct Shape
{
    const char *name;
    QStringList header;
    QList<QStringList> rows;
    QList<Stored> stored;
    QList<double> columns;
    // Rows that must be named where not stored, by the start of their name.
    QStringList named {};
    QList<Path> paths = kAllPaths;
    // Lines printed under the header (a second line of titles).
    QList<QStringList> headerLines {};
};

class NamedColumnsTest : public ShippedCatalogFixture
{
protected:
    LabReportReading read(const Shape &shape, Path path)
    {
        QList<QStringList> rows { shape.header };
        rows += shape.headerLines;
        rows += shape.rows;
        if (path == Path::pastedOneBlank || path == Path::pastedWideGaps || path == Path::pastedTabs) {
            const QString gap = path == Path::pastedTabs ? QStringLiteral("\t")
                : path == Path::pastedWideGaps           ? QStringLiteral("   ")
                                                         : QStringLiteral(" ");
            QStringList text { QStringLiteral("City Diagnostics"),
                               QStringLiteral("Patient Name: Mr. Arun Menon") };
            for (QStringList cells : std::as_const(rows)) {
                if (path != Path::pastedTabs) {
                    cells.removeAll(QString());
                } else {
                    while (!cells.isEmpty() && cells.last().isEmpty())
                        cells.removeLast();
                }
                text.append(cells.join(gap));
            }
            return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
        }
        const bool below = path == Path::pdfCellsBelow;
        QList<TableLine> lines { { { "City Diagnostics" } }, { { "Patient Name: Mr. Arun Menon" } } };
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const bool row = i > shape.headerLines.size() && rows.at(i).size() > 1;
            lines.append({ rows.at(i), below && row ? 20.0 : 16.0, below && row ? 5.0 : 0.0 });
        }
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(file, lines, shape.columns);
        return readReportPdf(*tables, file, kNow);
    }

    static std::string described(const QString &code, const QString &value, const QString &unit,
                                 std::optional<double> low, std::optional<double> high)
    {
        const auto number
            = [](std::optional<double> v) { return v ? QString::number(*v) : QStringLiteral("-"); };
        return QStringLiteral("%1 = %2 [%3] %4 .. %5")
            .arg(code, value, unit, number(low), number(high))
            .toStdString();
    }

    void expectStored(const Shape &shape)
    {
        SCOPED_TRACE(shape.name);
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
            for (const QString &name : shape.named) {
                const bool named = std::any_of(reading.unread.cbegin(), reading.unread.cend(),
                                               [&](const QString &line) { return line.startsWith(name); });
                EXPECT_TRUE(named) << name.toStdString() << " is neither stored nor named; named: "
                                   << reading.unread.join(" | ").toStdString();
            }
        }
    }
};

} // namespace

// A Method column, last, between the unit and the range, or before the
// result: its words, on no list of methods, are the method's.
TEST_F(NamedColumnsTest, AMethodColumnsWordsAreTheMethodsWhereverItStands)
{
    const QList<QStringList> rows {
        { "Haemoglobin", "14.1", "g/dL", "13.0 - 17.0", "Cyanmethemoglobin" },
        { "Platelet Count", "2.61", "lakhs/cumm", "1.50 - 4.10", "Electrical Impedance" },
        { "Serum Bilirubin (Total)", "0.82", "mg/dL", "0.30 - 1.20", "Jendrassik Grof" },
        { "Albumin", "4.4", "g/dL", "3.5 - 5.2", "Bromocresol Green" },
        { "Serum Iron", "92", "ug/dL", "65 - 175", "Ferene" },
        { "Total WBC Count", "7.2", "10^3/uL", "4.0 - 11.0", "Flow Cytometry" }
    };
    const QList<Stored> stored {
        { "hb", "14.1", "g/dL", 13.0, 17.0 },   { "plt", "2.61", "lakhs/cumm", 1.5, 4.1 },
        { "bil_t", "0.82", "mg/dL", 0.3, 1.2 }, { "alb", "4.4", "g/dL", 3.5, 5.2 },
        { "iron", "92", "ug/dL", 65.0, 175.0 }, { "wbc", "7.2", "10^3/uL", 4.0, 11.0 }
    };
    // The method's cell moved to `at` of each row and of the header.
    const auto moved = [&](qsizetype at) {
        QList<QStringList> out;
        for (QStringList row : rows) {
            row.move(4, at);
            out.append(row);
        }
        return out;
    };
    QStringList between { "Test Name", "Result", "Unit", "Method", "Ref. Interval" };
    QStringList before { "Test Name", "Method", "Result", "Unit", "Ref. Interval" };
    expectStored({ "last",
                   { "Test Name", "Result", "Unit", "Ref. Interval", "Method" },
                   rows,
                   stored,
                   { 40, 200, 250, 320, 400, 470 } });
    expectStored(
        { "between the unit and the range", between, moved(3), stored, { 40, 200, 250, 320, 410, 480 } });
    // One blank apart, the method's words cannot be told from the name's.
    expectStored({ "before the result",
                   before,
                   moved(1),
                   stored,
                   { 40, 170, 290, 340, 410, 480 },
                   {},
                   { Path::pastedWideGaps, Path::pastedTabs, Path::pdfColumns, Path::pdfCellsBelow } });
}

// A Comment column's words, a panel's name among them, are the comment's;
// the flag's column beside the result stays the flag's.
TEST_F(NamedColumnsTest, ACommentColumnsWordsAreTheComments)
{
    expectStored({ "comments",
                   { "Test", "Result", "Flag", "Units", "Ref. Range", "Comment" },
                   { { "Potassium", "5.8", "H", "mmol/L", "3.5 - 5.1", "repeat" },
                     { "Gamma GT", "96", "H", "U/L", "< 55", "check liver function test" },
                     { "Sodium", "139", "", "mmol/L", "135 - 145", "" },
                     { "Creatinine", "1.1", "", "mg/dL", "0.7 - 1.3", "see kidney function test" },
                     { "Glucose Fasting", "92", "", "mg/dL", "70 - 100", "sample taken after 12 hours" } },
                   { { "k", "5.8", "mmol/L", 3.5, 5.1 },
                     { "ggt", "96", "U/L", none, 55.0 },
                     { "na", "139", "mmol/L", 135.0, 145.0 },
                     { "creat", "1.1", "mg/dL", 0.7, 1.3 },
                     { "glu_f", "92", "mg/dL", 70.0, 100.0 } },
                   { 40, 180, 230, 270, 330, 400 } });
}

// The other columns a header names as no part of a result: a site, a
// lab's code, a department or category, a date.
TEST_F(NamedColumnsTest, ASiteCodeDepartmentOrDateColumnsWordsAreThatColumns)
{
    const QList<QStringList> rows { { "Urea", "31", "mg/dL", "15 - 40", "" },
                                    { "Uric Acid", "5.1", "mg/dL", "3.5 - 7.2", "" },
                                    { "Calcium", "9.4", "mg/dL", "8.5 - 10.5", "" } };
    const QList<Stored> stored { { "urea", "31", "mg/dL", 15.0, 40.0 },
                                 { "uric", "5.1", "mg/dL", 3.5, 7.2 },
                                 { "ca", "9.4", "mg/dL", 8.5, 10.5 } };
    const struct
    {
        const char *title;
        QStringList cells;
    } columns[] = {
        { "Performing Lab", { "Satellite Lab Ernakulam", "Main Lab", "Unit 2" } },
        { "Lab Code", { "CH118", "BC-204", "CH031" } },
        { "Department", { "Clinical Pathology", "Special Tests", "Routine Chemistry" } },
        { "Date", { "12/01/2025", "12/01/2025", "13/01/2025" } },
    };
    for (const auto &column : columns) {
        QList<QStringList> printed = rows;
        for (qsizetype i = 0; i < printed.size(); ++i)
            printed[i][4] = column.cells.at(i);
        expectStored({ column.title,
                       { "Test", "Result", "Unit", "Reference Range", column.title },
                       printed,
                       stored,
                       { 40, 200, 250, 320, 400 } });
    }
}

// A cumulative table with a flag's column between the current result and
// the previous ones, their dates on a line below the titles: the current
// result is read, its flag printed or not, never a previous one.
TEST_F(NamedColumnsTest, ACumulativeTableWithAFlagsColumn)
{
    const QList<Stored> stored { { "k", "4.6", "mmol/L", 3.5, 5.1 },
                                 { "na", "150", "mmol/L", 135.0, 145.0 },
                                 { "creat", "1.6", "mg/dL", 0.7, 1.3 } };
    expectStored({ "the current result first",
                   { "Test", "Result", "Flag", "Previous", "Previous", "Units", "Reference Range" },
                   { { "Potassium", "4.6", "", "4.9", "4.4", "mmol/L", "3.5 - 5.1" },
                     { "Sodium", "150", "H", "140", "138", "mmol/L", "135 - 145" },
                     { "Creatinine", "1.6", "H", "1.2", "1.1", "mg/dL", "0.7 - 1.3" } },
                   stored,
                   { 40, 170, 220, 260, 320, 380, 440 },
                   {},
                   kAllPaths,
                   { { "", "12/02/2025", "", "12/01/2025", "03/08/2024" } } });
    expectStored({ "the current result last",
                   { "Test", "Previous", "Previous", "Result", "Flag", "Units", "Reference Range" },
                   { { "Potassium", "4.9", "4.4", "4.6", "", "mmol/L", "3.5 - 5.1" },
                     { "Sodium", "140", "138", "150", "H", "mmol/L", "135 - 145" },
                     { "Creatinine", "1.2", "1.1", "1.6", "H", "mg/dL", "0.7 - 1.3" } },
                   stored,
                   { 40, 170, 230, 290, 340, 380, 440 },
                   {},
                   kAllPaths,
                   { { "", "03/08/2024", "12/01/2025", "12/02/2025" } } });
}

// Two tables side by side under one header: each row with its own cells.
TEST_F(NamedColumnsTest, TwoTablesSideBySideEachRowWithItsOwnCells)
{
    expectStored(
        { "a flag's column",
          { "Test", "Result", "Flag", "Unit", "Range", "Test", "Result", "Flag", "Unit", "Range" },
          { { "WBC", "11.6", "H", "10^3/uL", "4.0-11.0", "Creatinine", "1.42", "H", "mg/dL", "0.70-1.30" },
            { "Haemoglobin", "13.2", "", "g/dL", "13.0-17.0", "Urea", "31", "", "mg/dL", "15-40" },
            { "TG (CLIA)", "178", "H", "", "< 150", "Urine Microalbumin", "34", "H", "mg/L", "< 30" } },
          { { "wbc", "11.6", "10^3/uL", 4.0, 11.0 },
            { "creat", "1.42", "mg/dL", 0.7, 1.3 },
            { "hb", "13.2", "g/dL", 13.0, 17.0 },
            { "urea", "31", "mg/dL", 15.0, 40.0 },
            { "tg", "178", "", none, 150.0 },
            { "u_microalb", "34", "mg/L", none, 30.0 } },
          { 40, 110, 145, 165, 210, 300, 380, 415, 435, 480 } });
    // A name wrapped in the first table's column, its rest on the line below.
    expectStored(
        { "a name wrapped in the first table",
          { "Test", "Result", "Unit", "Range", "Test", "Result", "Unit", "Range" },
          { { "Absolute Eosinophil Count (AEC)", "69", "/cumm", "20 to 500", "SpO2", "99", "%", "95 to 100" },
            { "Potassium", "3.8", "mmol/L", "3.5-5.1", "Bilirubin", "1.3 H", "mg/dL", "0.2 - 1.2" } },
          { { "eos_abs", "69", "/cumm", 20.0, 500.0 },
            { "spo2", "99", "%", 95.0, 100.0 },
            { "k", "3.8", "mmol/L", 3.5, 5.1 },
            { "bil_t", "1.3", "mg/dL", 0.2, 1.2 } },
          { 40, 140, 190, 240, 300, 400, 450, 500 },
          {},
          { Path::pdfColumns, Path::pdfCellsBelow } });
}

// A named column's cell between the unit and the range (a specimen of
// several words, a method) leaves the range the row's, so its flag is told;
// one before the result, empty on a row, leaves the next row its own result;
// a specimen or range wrapped in its narrow column is no row of its own.
TEST_F(NamedColumnsTest, ANamedColumnsCellLeavesEachRowItsOwnRangeAndResult)
{
    for (const char *title : { "Specimen", "Sample Type" })
        expectStored({ title,
                       { "Test Description", "Result", "Flag", "Unit", title, "Reference Range" },
                       { { "Note: Fasting glucose 100 - 125 mg/dL is impaired" },
                         { "Non-HDL Cholesterol", "160", "High", "mg/dL", "EDTA Whole Blood", "Up to 130" },
                         { "Age: 37 Yrs" },
                         { "Troponin I", "0.03", "", "ng/mL", "EDTA Whole Blood", "Up to 0.04" },
                         { "ESR 1st hour", "2", "", "mm/1st hr", "Whole Blood", "(0 - 20)" },
                         { "Estimated GFR", "181", "", "mL/min/1.73 m²", "EDTA Whole Blood", "> 90" },
                         { "VDRL", "Reactive (3.10)", "", "", "EDTA Whole Blood", "< 1.00 Non Reactive" } },
                       { { "trop_i", "0.03", "ng/mL", none, 0.04 },
                         { "esr", "2", "mm/1st hr", 0.0, 20.0 },
                         { "egfr", "181", "mL/min/1.73 m²", 90.0, none },
                         { "non_hdl", "160", "mg/dL", none, 130.0 } },
                       { 40, 250, 300, 330, 385, 465 },
                       { "VDRL" } });
    expectStored({ "a method",
                   { "Test Description", "Result", "Flag", "Unit", "Methodology", "Reference Range" },
                   { { "Microalbumin/Creatinine Ratio", "5", "", "mg/g", "Uricase PAP", "< 30" },
                     { "RDW-CV", "13.3", "", "%", "Bromocresol Green", "(11.6 - 14.5)" } },
                   { { "uacr", "5", "mg/g", none, 30.0 }, { "rdw_cv", "13.3", "%", 11.6, 14.5 } },
                   { 40, 250, 300, 330, 385, 465 } });
    // A row of an empty cell in a column before the result, then a row whose
    // name starts with a number. (One blank apart, a column's words before
    // the result cannot be told from the name's.)
    const struct
    {
        QStringList row;
        Stored stored;
    } firsts[]
        = { { { "CEA", "", "1.8", "", "ng/mL", "Up to 5.0" }, { "cea", "1.8", "ng/mL", none, 5.0 } },
            { { "Folic Acid", "", "17", "", "ng/ml", "(4 - 20)" }, { "folate", "17", "ng/ml", 4.0, 20.0 } } };
    for (const auto &[title, cell] :
         { std::pair { "Code", "HM-997" }, std::pair { "Performing Lab", "Central Laboratory" } })
        for (const auto &first : firsts)
            expectStored(
                { title,
                  { "Test Description", title, "Result", "Flag", "Unit", "Reference Range" },
                  { first.row, { "25-OH Vitamin D", cell, "<47", "", "ng/mL", "" } },
                  { first.stored, { "vitd", "<47", "ng/mL" } },
                  { 40, 220, 300, 350, 380, 465 },
                  {},
                  { Path::pastedWideGaps, Path::pastedTabs, Path::pdfColumns, Path::pdfCellsBelow } });
}
