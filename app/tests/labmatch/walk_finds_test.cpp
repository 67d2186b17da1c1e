// Shapes a long seeded walk of generated reports found stored wrong: each
// report is read as pasted text and from a PDF written here, its cells in
// table columns and set below the name, and each line stored must carry the
// unit and the flag its row prints, or the row is named.

#include "flag.h"
#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "support/pdf_file.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));

enum class Path { pasted, pdfColumns, pdfCellsBelow };

const char *nameOf(Path path)
{
    return path == Path::pasted    ? "pasted"
        : path == Path::pdfColumns ? "PDF, table columns"
                                   : "PDF, cells below the name";
}

// What a row may leave: stored with its unit and flag as printed, or named.
// A row of no `value` prints no result of this report: it is never stored.
struct Row
{
    QStringList cells;
    QString code;
    QString value;
    QString unit;
    ObservationFlag flag;
};

struct Table
{
    const char *name;
    QStringList header;
    QList<Row> rows;
    QList<double> columns;
};

class WalkFindsTest : public ShippedCatalogFixture
{
protected:
    // `newPageAt`: the table's row that starts the PDF's second page.
    LabReportReading read(const Table &table, Path path, qsizetype newPageAt = -1)
    {
        QList<QStringList> lines { { "City Diagnostics" }, { "Patient Name: Mr. Arun Menon" }, table.header };
        for (const Row &row : table.rows)
            lines.append(row.cells);
        if (path == Path::pasted) {
            QStringList text;
            for (QStringList cells : std::as_const(lines)) {
                cells.removeAll(QString());
                text.append(cells.join(QStringLiteral("   ")));
            }
            return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
        }
        QList<TableLine> printed;
        for (qsizetype i = 0; i < lines.size(); ++i)
            printed.append(
                reportTableLine(lines.at(i), i > 2, path == Path::pdfCellsBelow, i == newPageAt + 3));
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(file, printed, table.columns);
        return readReportPdf(*tables, file, kNow);
    }

    void expectStoredAsPrintedOrNamed(const Table &table)
    {
        SCOPED_TRACE(table.name);
        for (const Path path : { Path::pasted, Path::pdfColumns, Path::pdfCellsBelow }) {
            SCOPED_TRACE(nameOf(path));
            const LabReportReading reading = read(table, path);
            for (const Row &row : table.rows) {
                SCOPED_TRACE(row.cells.join(QLatin1Char(' ')).toStdString());
                const auto stored
                    = std::find_if(reading.lines.cbegin(), reading.lines.cend(),
                                   [&](const ParsedLabLine &line) { return line.code == row.code; });
                const bool named
                    = std::any_of(reading.unread.cbegin(), reading.unread.cend(),
                                  [&](const QString &line) { return line.startsWith(row.cells.first()); });
                if (row.value.isEmpty()) {
                    EXPECT_EQ(stored, reading.lines.cend()) << "stored: " << stored->value.toStdString();
                    continue;
                }
                expectStoredAsPrinted(reading, row.code, row.value, row.unit, row.flag, named);
            }
        }
    }

    // The line of `code` carries the value, unit and flag printed; where
    // none is stored, its row is `named`.
    void expectStoredAsPrinted(const LabReportReading &reading, const QString &code, const QString &value,
                               const QString &unit, ObservationFlag flag, bool named)
    {
        const auto stored = std::find_if(reading.lines.cbegin(), reading.lines.cend(),
                                         [&](const ParsedLabLine &line) { return line.code == code; });
        if (stored == reading.lines.cend()) {
            EXPECT_TRUE(named) << code.toStdString() << " neither stored nor named; named: "
                               << reading.unread.join(" | ").toStdString();
            return;
        }
        EXPECT_EQ(stored->value, value);
        EXPECT_TRUE(isPrintedUnit(unit, *stored)) << "stored unit: " << stored->unit.toStdString();
        EXPECT_EQ(flagAsSaved(*stored), std::optional(flag));
    }
};

} // namespace

// A flag's column between the result and the unit: a flag in words is the
// flag, never a word of the unit.
TEST_F(WalkFindsTest, AFlagInWordsUnderAFlagsColumnIsNoPartOfTheUnit)
{
    const QStringList header {
        "Test Description", "Result", "Flag", "Unit", "Reference Range", "Department"
    };
    const QList<double> columns { 40, 250, 300, 330, 385, 475 };
    expectStoredAsPrintedOrNamed(
        { "flags in words",
          header,
          { { { "Protein", "5.5", "Low", "g/dL", "", "Clinical Pathology" },
              "tp",
              "5.5",
              "g/dL",
              ObservationFlag::low },
            { { "Creatinine", "1.5", "High", "mg/dL", "0.5 - 1.3", "Clinical Pathology" },
              "creat",
              "1.5",
              "mg/dL",
              ObservationFlag::high },
            { { "Sodium", "139", "", "mmol/L", "135 - 145", "Clinical Pathology" },
              "na",
              "139",
              "mmol/L",
              ObservationFlag::normal } },
          columns });
}

// A specimen's column between the unit and the range: a specimen of two
// words parted by a slash is the specimen's cell, and the limit or range after
// it the row's, so its flag is told.
TEST_F(WalkFindsTest, ASpecimenOfTwoWordsBeforeTheRangeLeavesTheRangeTheRows)
{
    expectStoredAsPrintedOrNamed(
        { "a specimen column before the range",
          { "Test Description", "Result", "Flag", "Unit", "Specimen", "Reference Range" },
          { { { "Creatinine", "0.9", "", "mg/dL", "Serum/Plasma", "(0.5 - 1.3)" },
              "creat",
              "0.9",
              "mg/dL",
              ObservationFlag::normal },
            { { "Serum Cholesterol", "226", "", "mg/dL", "Serum/Plasma", "< 200" },
              "tc",
              "226",
              "mg/dL",
              ObservationFlag::high },
            { { "HDL", "50", "", "mg/dL", "Plasma / Serum", "> 40" },
              "hdl",
              "50",
              "mg/dL",
              ObservationFlag::normal },
            { { "Uric Acid", "4.6", "", "mg/dL", "Serum", "(2.4 - 7.0)" },
              "uric",
              "4.6",
              "mg/dL",
              ObservationFlag::normal } },
          { 40, 250, 300, 330, 385, 465 } });
}

// Two panels side by side, each row printing a test of each: every result
// stored is the one its own panel's cells print, with that panel's unit and
// flag, or its line is named. The gap between the panels may be narrower
// than the one between cells, and a narrow column wraps a value's flag onto
// the line below it.
TEST_F(WalkFindsTest, TwoPanelsSideBySideKeepEachPanelsCells)
{
    struct Expected
    {
        QString code;
        QString value;
        QString unit;
        ObservationFlag flag;
    };
    struct Case
    {
        QStringList cells;
        QList<Expected> stored; // stored as printed, or the line named
    };
    const QList<Case> cases {
        { { "pH", "7.47 H", "", "7.35 - 7.45", "Potassium", "5.2 H", "mmol/L", "" },
          { { "k", "5.2", "mmol/L", ObservationFlag::high } } },
        { { "Glucose", "63 L", "mg/dL", "70 - 140", "HCO3", "22", "mmol/L", "22 - 28" },
          { { "glu_r", "63", "mg/dL", ObservationFlag::low },
            { "bicarb", "22", "mmol/L", ObservationFlag::normal } } },
        { { "Total WBC Count", "11,414 H", "/cumm", "", "VDRL", "Reactive", "", "" },
          { { "wbc", "11414", "/cumm", ObservationFlag::high } } },
        { { "Urea", "26", "mg/dL", "15-45", "Bilirubin", "0.6", "mg/dL", "0.2-1.2" },
          { { "urea", "26", "mg/dL", ObservationFlag::normal },
            { "bil_t", "0.6", "mg/dL", ObservationFlag::normal } } },
        { { "Total Leukocyte Count (TLC)", "13,230 H", "cells/cumm", "4000 - 11,000", "Haematocrit", "<47", "%",
            "36 - 50" },
          { { "wbc", "13230", "cells/cumm", ObservationFlag::high } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cells.join(QLatin1Char(' ')).toStdString());
        const Table table { "two panels",
                            { "Test", "Result", "Unit", "Range", "Test", "Result", "Unit", "Range" },
                            { { c.cells, QString(), QString(), QString(), ObservationFlag::normal } },
                            { 40, 135, 180, 225, 290, 380, 425, 470 } };
        for (const Path path : { Path::pasted, Path::pdfColumns, Path::pdfCellsBelow }) {
            SCOPED_TRACE(nameOf(path));
            const LabReportReading reading = read(table, path);
            for (const Expected &expected : c.stored)
                expectStoredAsPrinted(reading, expected.code, expected.value, expected.unit, expected.flag,
                                      !reading.unread.isEmpty());
        }
    }
}

// A cumulative table with a flag's column, the newest date last: the newest
// column's cell is the result, and a row whose newest cell is empty has no
// result this time, whatever the older columns print.
TEST_F(WalkFindsTest, OnlyTheNewestDatesCellIsTheResultBesideAFlagsColumn)
{
    const QList<Table> tables {
        { "two dates",
          { "Test", "18.12.2024", "20.02.2025", "Flag", "Units", "Range" },
          { { { "Uric Acid", "7.8", "", "", "mg/dL", "2.4 - 7.0" }, "uric", "", "", ObservationFlag::normal },
            { { "Creatinine", "1.1", "1.4", "H", "mg/dL", "0.5 - 1.3" },
              "creat",
              "1.4",
              "mg/dL",
              ObservationFlag::high },
            { { "Sodium", "138", "140", "", "mmol/L", "135 - 145" },
              "na",
              "140",
              "mmol/L",
              ObservationFlag::normal },
            { { "Potassium", "", "4.2", "", "mmol/L", "3.5 - 5.1" },
              "k",
              "4.2",
              "mmol/L",
              ObservationFlag::normal } },
          { 40, 200, 255, 310, 342, 402 } },
        { "three dates",
          { "Test", "10.05.2024", "18.12.2024", "20.02.2025", "Flag", "Units", "Range" },
          { { { "Bilirubin Direct", "0.4", "0.3", "0.2", "", "mg/dL", "0.0 - 0.3" },
              "bil_d",
              "0.2",
              "mg/dL",
              ObservationFlag::normal },
            { { "Uric Acid", "6.1", "7.8", "", "", "mg/dL", "2.4 - 7.0" },
              "uric",
              "",
              "",
              ObservationFlag::normal },
            { { "Albumin", "4.1", "", "4.4", "", "g/dL", "3.5 - 5.2" },
              "alb",
              "4.4",
              "g/dL",
              ObservationFlag::normal } },
          { 40, 200, 255, 310, 365, 397, 457 } },
        { "dates wrapped in their columns",
          { "Test", "04 May 2024", "14 Feb 2025", "Flag", "Units", "Range" },
          { { { "CA-125", "29", "", "", "U/mL", "" }, "ca125", "", "", ObservationFlag::normal },
            { { "Sodium", "137", "140", "", "mmol/L", "135 - 145" },
              "na",
              "140",
              "mmol/L",
              ObservationFlag::normal },
            { { "Calcium", "8.6", "10.6", "H", "mg/dL", "8.6 - 10.3" },
              "ca",
              "10.6",
              "mg/dL",
              ObservationFlag::high } },
          { 40, 200, 255, 310, 342, 402 } },
    };
    for (const Table &table : tables)
        expectStoredAsPrintedOrNamed(table);
}

// A name wrapped in a narrow column, a method's bracket cut by the wrap
// ("Transferrin" / "Saturation (ECLIA," / "2019)"): the first line alone
// names another test, so the row is the whole name's or it is named; in two
// panels too, the right panel's cells on the name's first line.
TEST_F(WalkFindsTest, ANameWrappedMidwayThroughItsMethodIsTheWholeNamesRow)
{
    struct Case
    {
        QStringList cells;
        QString code;
        QString value;
        QString unit;
        ObservationFlag flag;
        QString firstLineCode; // the test the name's first line names alone
    };
    const QStringList rightPanel { "LH", "5.9", "mIU/mL", "1.7 - 12.6" };
    const QList<Case> cases {
        { { "Transferrin Saturation (ECLIA, 2019)", "52 H", "", "20 - 50" },
          "tsat",
          "52",
          "",
          ObservationFlag::high,
          "transferrin" },
        { { "Plasma Glucose Fasting (Jaffe, 2009)", "102 H", "mg/dL", "70 - 100" },
          "glu_f",
          "102",
          "mg/dL",
          ObservationFlag::high,
          "glu_r" },
    };
    const double nameWidth = tableTextWidth(QStringLiteral("Saturation (ECLIA,")) + 4;
    for (const bool twoPanels : { false, true }) {
        for (const Case &c : cases) {
            const QStringList cells = twoPanels ? c.cells + rightPanel : c.cells;
            const QStringList nameLines = tableCellLines(cells.first(), nameWidth);
            SCOPED_TRACE(nameLines.join(QStringLiteral(" / ")).toStdString());
            ASSERT_GE(nameLines.size(), 3);
            const double result = 40 + nameWidth + 4;
            QList<double> columns { 40, result, result + 45, result + 90 };
            if (twoPanels)
                columns << result + 155 << result + 200 << result + 245 << result + 290;
            const Table table { "wrapped",
                                twoPanels ? QStringList { "Test", "Result", "Unit", "Range", "Test", "Result", "Unit",
                                                          "Range" }
                                          : QStringList { "Test", "Result", "Unit", "Range" },
                                { { cells, QString(), QString(), QString(), ObservationFlag::normal } },
                                columns };
            for (const Path path : { Path::pasted, Path::pdfColumns, Path::pdfCellsBelow }) {
                SCOPED_TRACE(nameOf(path));
                LabReportReading reading;
                if (path == Path::pasted) {
                    // As pasted from such a report: the name's rest on lines of its own.
                    QStringList first = cells;
                    first.replace(0, nameLines.first());
                    first.removeAll(QString());
                    reading = readLabReport(*tables,
                                            (QStringList { "City Diagnostics", table.header.join(QStringLiteral("   ")),
                                                           first.join(QStringLiteral("   ")) }
                                             + nameLines.mid(1))
                                                .join(QLatin1Char('\n')),
                                            std::nullopt, kNow);
                } else {
                    reading = read(table, path);
                }
                EXPECT_FALSE(std::any_of(reading.lines.cbegin(), reading.lines.cend(),
                                         [&](const ParsedLabLine &line) { return line.code == c.firstLineCode; }))
                    << c.firstLineCode.toStdString() << " stored";
                const bool named = std::any_of(reading.unread.cbegin(), reading.unread.cend(),
                                               [&](const QString &line) { return line.contains(nameLines.first()); });
                expectStoredAsPrinted(reading, c.code, c.value, c.unit, c.flag, named);
            }
        }
    }
}

// A method's column after a result printed with no unit: the method's words
// may be a unit the reader does not know, so the row is stored as printed
// or named, never left out.
TEST_F(WalkFindsTest, AResultWithNoUnitBeforeAMethodsWordsIsStoredOrNamed)
{
    const Table table {
        "a method last",
        { "Test Description", "Result", "Flag", "Unit", "Reference Range", "Method" },
        { { { "Blood Urea Nitrogen (BUN)", "20", "", "", "", "Chemiluminescent Microparticle Immunoassay" },
            "bun",
            "20",
            "",
            ObservationFlag::normal },
          { { "Urea", "31", "", "", "", "Flow Cytometry" }, "urea", "31", "", ObservationFlag::normal } },
        { 40, 250, 300, 330, 385, 475 }
    };
    for (const Path path : { Path::pasted, Path::pdfColumns, Path::pdfCellsBelow }) {
        SCOPED_TRACE(nameOf(path));
        const LabReportReading reading = read(table, path);
        for (const Row &row : table.rows) {
            const auto stored
                = std::find_if(reading.lines.cbegin(), reading.lines.cend(),
                               [&](const ParsedLabLine &line) { return line.code == row.code; });
            const bool named
                = std::any_of(reading.unread.cbegin(), reading.unread.cend(),
                              [&](const QString &line) { return line.startsWith(row.cells.first()); });
            if (stored != reading.lines.cend())
                EXPECT_EQ(stored->value, row.value);
            else
                EXPECT_TRUE(named) << row.cells.first().toStdString() << " neither stored nor named; named: "
                                   << reading.unread.join(" | ").toStdString();
        }
    }
}

// Two panels whose cells stand below the name, among the rows around them:
// each panel's result keeps the unit and the flag its cells print.
TEST_F(WalkFindsTest, CellsBelowTheNameInTwoPanelsKeepTheirUnitAndFlag)
{
    struct Expected
    {
        QString code;
        QString value;
        QString unit;
        ObservationFlag flag;
    };
    struct Case
    {
        QList<QStringList> lines;
        QList<Expected> stored; // stored as printed, or the line named
        qsizetype newPageAt = -1;
    };
    const QList<Case> cases {
        { { { "CLINICAL BIOCHEMISTRY" },
            { "Sodium", "146 H", "mmol/L", "135-145", "Protein", "8,7 H", "g/dL", "6,0 - 8,3" },
            { "Creatinine", "0,3 L", "mg/dL", "0,5 - 1,3", "", "", "", "" },
            { "Potassium", "3,1 L", "mmol/L", "3,5 - 5,1", "Albumin", "3,9", "g/dL", "(3,5 - 5,2)" },
            { "PLT", "484 H", "K/uL", "150 - 410", "", "", "", "" },
            { "FT4", "0,7 L", "ng/dl", "0,8 - 1,8", "RDW-CV", "15,4 H", "%", "" },
            { "SEROLOGY", "", "", "", "", "", "", "" },
            { "CRP", "5,6", "mg/L", "< 5,0", "HBsAg", "Non Reactive", "", "" } },
          { { "ft4", "0.7", "ng/dL", ObservationFlag::low },
            { "rdw_cv", "15.4", "%", ObservationFlag::high } } },
        { { { "PLT", "484 H", "K/uL", "150 - 410", "", "", "", "" },
            { "FT4", "0,7 L", "ng/dl", "0,8 - 1,8", "RDW-CV", "15,4 H", "%", "" },
            { "SEROLOGY", "", "", "", "", "", "", "" } },
          { { "ft4", "0.7", "ng/dL", ObservationFlag::low },
            { "rdw_cv", "15.4", "%", ObservationFlag::high } },
          1 },
        { { { "PLT", "484 H", "K/uL", "150 - 410", "", "", "", "" },
            { "FT4", "0,7 L", "ng/dl", "0,8 - 1,8", "RDW-CV", "15,4 H", "%", "" },
            { "SEROLOGY", "", "", "", "", "", "", "" } },
          { { "ft4", "0.7", "ng/dL", ObservationFlag::low },
            { "rdw_cv", "15.4", "%", ObservationFlag::high } },
          2 },
        { { { "Potassium (K+)", "4.5", "mmol/L", "3.5-5.1", "FT3", "2.0 L", "", "2.3 to 4.2" },
            { "Total Leucocyte Count (TLC)", "12,044 H", "/cumm", "(4000 - 11,000)", "hs Troponin T", "4", "",
              "< 14" },
            { "Capillary Blood Glucose", "5.24", "", "3.89 to 7.77", "MCHC", "311 L", "g/L", "315-345" } },
          { { "wbc", "12044", "/cumm", ObservationFlag::high } } },
    };
    for (const Case &c : cases) {
        Table table { "two panels, cells below",
                      { "Test", "Result", "Unit", "Range", "Test", "Result", "Unit", "Range" },
                      {},
                      { 40, 135, 180, 225, 290, 380, 425, 470 } };
        for (const QStringList &cells : c.lines)
            table.rows.append({ cells, QString(), QString(), QString(), ObservationFlag::normal });
        SCOPED_TRACE(c.lines.at(1).join(QLatin1Char(' ')).toStdString());
        for (const Path path : { Path::pasted, Path::pdfColumns, Path::pdfCellsBelow }) {
            SCOPED_TRACE(nameOf(path));
            const LabReportReading reading = read(table, path, c.newPageAt);
            for (const Expected &expected : c.stored)
                expectStoredAsPrinted(reading, expected.code, expected.value, expected.unit, expected.flag,
                                      !reading.unread.isEmpty());
        }
    }
}

// Two panels side by side in pasted text, their cells three blanks apart
// and a name wrapped onto the line below: each result stored keeps the range
// and flag of its own panel and never takes a word of the line below as its
// value.
TEST_F(WalkFindsTest, PastedPanelsSideBySideKeepEachPanelsRangeAndFlag)
{
    struct Expected
    {
        QString code;
        QString value;
        QString unit;
        ObservationFlag flag;
    };
    struct Case
    {
        QString rows;
        QList<Expected> stored; // stored as printed, or the line named
        QStringList absent; // tests the rows do not print
    };
    const QList<Case> cases {
        { "HbA1c (Glycated   4.9   %   4.0-5.6   ESR   8   mm/1st hr\nHaemoglobin)",
          { { "hba1c", "4.9", "%", ObservationFlag::normal } },
          {} },
        { "HbA1c (Glycated   4.3   4.0-5.6   Haematocrit   52 H   36-50\nHaemoglobin)",
          { { "hba1c", "4.3", "", ObservationFlag::normal }, { "hct", "52", "", ObservationFlag::high } },
          {} },
        { "SGPT/ALT   54   7-55   Sr. Creatinine   83   44-115",
          { { "alt", "54", "", ObservationFlag::normal }, { "creat", "83", "", ObservationFlag::normal } },
          {} },
        { "Mean Corpuscular   99   fl   SGOT/AST   18   U/L   8-48\nVolume (MCV)",
          { { "ast", "18", "U/L", ObservationFlag::normal } },
          {} },
        { "VLDL, Serum   17   mg/dl   5 to 40\n25 Hydroxy   64   ng/mL   Serum Calcium   10.1   8.6-10.3\n"
          "Vitamin D (25-OH\nVit D), Serum",
          { { "vldl", "17", "mg/dl", ObservationFlag::normal },
            { "ca", "10.1", "", ObservationFlag::normal } },
          {} },
        { "Glucose 3 hrs after   107   70 - 140   Total CO2   30 H   mmol/L\n75 g load",
          { { "bicarb", "30", "mmol/L", ObservationFlag::high } },
          { "glu_r" } },
        { "Glucose 3 hrs after 68 L mg/dL Total WBC Count 4080 /cumm 4000-11000\n75 g load",
          { { "wbc", "4080", "/cumm", ObservationFlag::normal } },
          { "glu_r" } },
        { "Glucose 3 hrs after 107 70 - 140 Total CO2 30 H mmol/L\n75 g load",
          { { "bicarb", "30", "mmol/L", ObservationFlag::high } },
          { "glu_r" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows.toStdString());
        const QString text = QStringLiteral("City Diagnostics\nPatient Name: Mr. Arun Menon\n"
                                            "Test   Result   Unit   Range   Test   Result   Unit   Range\n")
            + c.rows;
        const LabReportReading reading = readLabReport(*tables, text, std::nullopt, kNow);
        for (const Expected &expected : c.stored)
            expectStoredAsPrinted(reading, expected.code, expected.value, expected.unit, expected.flag,
                                  !reading.unread.isEmpty());
        for (const QString &code : c.absent)
            EXPECT_FALSE(std::any_of(reading.lines.cbegin(), reading.lines.cend(),
                                     [&](const ParsedLabLine &line) { return line.code == code; }))
                << code.toStdString();
    }
}

// A name the catalogue knows only as a urine test ("pH", "Protein") beside a
// panel of another specimen's tests: no blood pH or serum protein is a urine
// one, so the row is the blood test's or named; under a urine heading it is
// the urine test's.
TEST_F(WalkFindsTest, AUrineTestsBareNameOutsideAUrineBlockIsNoUrineTest)
{
    struct Case
    {
        QList<QStringList> above; // headings and rows above the row
        QStringList cells;
        QStringList neverStored;
        QList<Row> stored; // stored as printed, or the line named
    };
    const QList<Case> cases {
        { { { "BLOOD GAS ANALYSIS" },
            { "pCO2", "43", "mmHg", "35 - 45" },
            { "Lactate", "1.1", "", "0.5-2.2" },
            { "Kidney Function Test" } },
          { "Protein", "5.9 L", "g/dL", "6.0-8.3", "pH", "7.41", "", "7.35-7.45" },
          { "u_protein", "u_ph" },
          { { {}, "tp", "5.9", "g/dL", ObservationFlag::low } } },
        { { { "SPECIAL INVESTIGATIONS" }, { "Calcium", "9.4", "mg/dL", "8.6 - 10.3" } },
          { "pH", "7.43", "", "(7.35 - 7.45)", "Sodium", "144", "mmol/L", "135 - 145" },
          { "u_ph" },
          { { {}, "na", "144", "mmol/L", ObservationFlag::normal } } },
        { { { "BIOCHEMISTRY" } },
          { "Protein", "8.5 H", "g/dL", "6.0-8.3", "Glucose", "163 H", "", "" },
          { "u_protein" },
          { { {}, "tp", "8.5", "g/dL", ObservationFlag::high } } },
        { {},
          { "Creatinine", "0.9", "mg/dL", "0.5 - 1.3", "pH", "7.39", "", "7.35 - 7.45" },
          { "u_ph" },
          { { {}, "creat", "0.9", "mg/dL", ObservationFlag::normal } } },
        { { { "HAEMATOLOGY" } },
          { "Haemoglobin", "13.1", "g/dL", "12 - 16", "pH", "7.45", "", "7.35 - 7.45" },
          { "u_ph" },
          { { {}, "hb", "13.1", "g/dL", ObservationFlag::normal } } },
        { { { "URINE ROUTINE EXAMINATION" } },
          { "pH", "6.0", "", "4.6 - 8.0", "Specific Gravity", "1.015", "", "1.005 - 1.030" },
          {},
          { { {}, "u_ph", "6.0", "", ObservationFlag::normal },
            { {}, "u_sg", "1.015", "", ObservationFlag::normal } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cells.join(QLatin1Char(' ')).toStdString());
        QList<Row> rows;
        for (const QStringList &line : c.above)
            rows.append({ line, QString(), QString(), QString(), ObservationFlag::normal });
        rows.append({ c.cells, QString(), QString(), QString(), ObservationFlag::normal });
        const Table table { "a urine test's name beside a panel",
                            { "Test", "Result", "Unit", "Range", "Test", "Result", "Unit", "Range" },
                            rows,
                            { 40, 135, 180, 225, 290, 380, 425, 470 } };
        for (const Path path : { Path::pasted, Path::pdfColumns, Path::pdfCellsBelow }) {
            SCOPED_TRACE(nameOf(path));
            const LabReportReading reading = read(table, path);
            for (const QString &code : c.neverStored) {
                const auto stored
                    = std::find_if(reading.lines.cbegin(), reading.lines.cend(),
                                   [&](const ParsedLabLine &line) { return line.code == code; });
                EXPECT_EQ(stored, reading.lines.cend())
                    << code.toStdString() << " stored: " << stored->value.toStdString();
            }
            for (const Row &row : c.stored)
                expectStoredAsPrinted(reading, row.code, row.value, row.unit, row.flag, !reading.unread.isEmpty());
        }
    }
}
