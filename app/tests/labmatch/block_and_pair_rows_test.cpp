// Rows read by what stands around them: a block's specimen and the one row
// of it whose name fits several specimens, a specimen's prefix before a
// name, a result on a line of its own under its test's name, name–value
// pairs joined by a hyphen in a message, and rows whose range comes first
// with other rows below them. Each report is read as pasted text and from a
// PDF written here, its cells in table columns and set a little below the
// name: every line stored is one the report prints, with its own range and
// flag, and every row of a known test not stored is named.

#include "flag.h"
#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "printed_result.h"
#include "support/pdf_file.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));
const QList<double> kColumns { 40, 220, 300, 370, 440, 500 };
const std::optional<double> none;

enum class Path { pasted, pdfColumns, pdfCellsBelow };
const QList<Path> kPaths { Path::pasted, Path::pdfColumns, Path::pdfCellsBelow };

const char *nameOf(Path path)
{
    return path == Path::pasted ? "pasted" : path == Path::pdfColumns ? "PDF, table columns" : "PDF, cells below the name";
}

// A line the report gives: its test, value and unit as printed (or the
// catalogue's spelling of the unit), its limits, and its flag where one is
// told. `orNamed`: the name of a row that may be named instead.
struct Line
{
    QString code;
    QString value;
    QString unit {};
    std::optional<double> low {};
    std::optional<double> high {};
    std::optional<ObservationFlag> flag {};
    QString orNamed {};
};

Line orNamed(const QString &name, Line line)
{
    line.orNamed = name;
    return line;
}

struct Report
{
    const char *name;
    QList<QStringList> rows; // the first is the column titles
    QList<Line> stored;
    QStringList named {}; // rows named among those not read, by their first words
    QList<Path> paths = kPaths;
    qsizetype newPageAt = -1; // the line a PDF's next page begins with
};

class BlockAndPairRowsTest : public ShippedCatalogFixture
{
protected:
    LabReportReading read(const Report &report, Path path)
    {
        if (path == Path::pasted) {
            QStringList text;
            for (QStringList cells : report.rows) {
                cells.removeAll(QString());
                text.append(cells.join(QStringLiteral("  ")));
            }
            return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
        }
        const bool below = path == Path::pdfCellsBelow;
        QList<TableLine> lines;
        for (qsizetype i = 0; i < report.rows.size(); ++i) {
            const bool row = i > 0 && report.rows.at(i).size() > 1;
            lines.append(
                { report.rows.at(i), below && row ? 20.0 : 16.0, below && row ? 5.0 : 0.0, i == report.newPageAt });
        }
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(file, lines, kColumns);
        return readReportPdf(*tables, file, kNow);
    }

    static bool isNamed(const QString &row, const QStringList &unread)
    {
        const QString key = printedRowKey(row).left(12);
        return std::any_of(unread.cbegin(), unread.cend(), [&](const QString &line) { return printedRowKey(line).contains(key); });
    }

    void expectRead(const Report &report)
    {
        SCOPED_TRACE(report.name);
        for (const Path path : report.paths) {
            SCOPED_TRACE(nameOf(path));
            const LabReportReading reading = read(report, path);
            const std::string named = "named: " + reading.unread.join(QStringLiteral(" | ")).toStdString();
            QList<bool> found(report.stored.size(), false);
            for (const ParsedLabLine &line : reading.lines) {
                const auto at = std::find_if(report.stored.cbegin(), report.stored.cend(), [&](const Line &want) {
                    return want.code == line.code && want.value == line.value && isPrintedUnit(want.unit, line)
                        && want.low == line.low && want.high == line.high;
                });
                if (at == report.stored.cend()) {
                    ADD_FAILURE() << "stored " << line.code.toStdString() << " = " << line.value.toStdString() << " ["
                                  << line.unit.toStdString() << "] " << (line.low ? line.low.value() : -1) << " .. "
                                  << (line.high ? line.high.value() : -1) << " from \""
                                  << line.sourceLine.toStdString() << "\"; " << named;
                    continue;
                }
                found[at - report.stored.cbegin()] = true;
                if (at->flag)
                    EXPECT_EQ(flagAsSaved(line), at->flag) << line.code.toStdString();
            }
            for (qsizetype i = 0; i < report.stored.size(); ++i) {
                const Line &want = report.stored.at(i);
                if (!found.at(i) && !(!want.orNamed.isEmpty() && isNamed(want.orNamed, reading.unread)))
                    ADD_FAILURE() << "not stored: " << want.code.toStdString() << " = " << want.value.toStdString()
                                  << "; " << named;
            }
            for (const QString &row : report.named)
                EXPECT_TRUE(isNamed(row, reading.unread)) << "not named: " << row.toStdString() << "; " << named;
        }
    }
};

const QStringList kHeader { "Test Description", "Result", "Unit", "Reference Range" };

} // namespace

// A urine examination after a blood count, under the headings of its
// parts only: its clear rows make it the urine's. "Occult Blood" fits the
// urine and the stool: it is read as the block's, or named alone, and
// leaves every other row of the block read.
TEST_F(BlockAndPairRowsTest, OneDoubtfulRowOfABlockTouchesOnlyItself)
{
    const QList<QStringList> haemogram { kHeader,
                                         { "HAEMOGRAM" },
                                         { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
                                         { "Platelet Count", "250", "10^3/µL", "150 - 410" } };
    const QList<Line> blood { { "hb", "13.5", "g/dL", 13.0, 17.0 }, { "plt", "250", "10^3/µL", 150.0, 410.0 } };
    const QList<Report> reports {
        { "a urine block with occult blood among its chemical rows",
          haemogram
              + QList<QStringList> { { "PHYSICAL EXAMINATION" },
                                     { "Colour", "Pale Yellow" },
                                     { "Specific Gravity", "1.020" },
                                     { "CHEMICAL EXAMINATION" },
                                     { "Protein", "Nil" },
                                     { "Sugar", "Nil" },
                                     { "Nitrite", "Negative" },
                                     { "Occult Blood", "Negative", "", "Negative" },
                                     { "MICROSCOPIC EXAMINATION" },
                                     { "Pus Cells", "2-3", "/hpf", "0-5" } },
          blood
              + QList<Line> { { "u_colour", "Pale Yellow" },
                              { "u_sg", "1.020" },
                              { "u_protein", "Nil" },
                              { "u_glucose", "Nil" },
                              { "u_nitrite", "Negative" },
                              orNamed("Occult Blood", { "u_blood", "Negative" }),
                              { "u_pus_cells", "2-3", "/hpf", 0.0, 5.0 } } },
        { "a stool block, its occult blood first",
          haemogram
              + QList<QStringList> { { "MACROSCOPIC EXAMINATION" },
                                     { "Occult Blood", "Negative" },
                                     { "Colour", "Brown" },
                                     { "Consistency", "Semi Solid" },
                                     { "MICROSCOPIC EXAMINATION" },
                                     { "Pus Cells", "1-2", "/hpf", "0 - 5" },
                                     { "Ova and Cysts", "Not Seen" } },
          blood
              + QList<Line> { orNamed("Occult Blood", { "stool_occult_blood", "Negative" }),
                              { "stool_colour", "Brown" },
                              { "stool_consistency", "Semi Solid" },
                              { "stool_pus_cells", "1-2", "/hpf", 0.0, 5.0 },
                              { "stool_ova_cysts", "Not Seen" } } },
        // Rows both print and no clear one: the block's specimen cannot be
        // told, and each row is named.
        { "a block of rows either specimen prints",
          haemogram
              + QList<QStringList> { { "MACROSCOPIC EXAMINATION" },
                                     { "Colour", "Yellowish Brown" },
                                     { "Occult Blood", "Negative" },
                                     { "MICROSCOPIC EXAMINATION" },
                                     { "Pus Cells", "Nil", "/hpf", "0 - 5" } },
          blood,
          { "Colour", "Occult Blood", "Pus Cells" } },
    };
    for (const Report &report : reports)
        expectRead(report);
}

// "P-CRP", "S-TSH", "B-Hb": a known name behind the prefix of a specimen
// it is done on is that test; a prefix of another specimen names the row.
TEST_F(BlockAndPairRowsTest, AKnownNameBehindASpecimensPrefix)
{
    const QStringList header { "Analys", "Resultat", "Enhet", "Referensintervall" };
    const QList<Report> reports {
        { "prefixes of blood and urine",
          { header,
            { "P-CRP", "12 *", "mg/L", "< 5" },
            { "S-TSH", "2.1", "mIU/L", "0.4 - 4.0" },
            { "B-Hb", "141", "g/L", "134 - 170" },
            { "fP-Glucose", "5.4", "mmol/L", "4.0 - 6.0" },
            { "U-Glucose", "Negative" },
            { "U-HbA1c", "6.1", "%", "< 6.5" } },
          { { "crp", "12", "mg/L", none, 5.0, ObservationFlag::high },
            { "tsh", "2.1", "mIU/L", 0.4, 4.0 },
            { "hb", "141", "g/L", 134.0, 170.0 },
            { "glu_f", "5.4", "mmol/L", 4.0, 6.0 },
            orNamed("U-Glucose", { "u_glucose", "Negative" }) },
          { "U-HbA1c" } },
        // An underscore joins the letters as a hyphen does; letters of the
        // urine before a blood test's name name the row; "B-Hb" with a unit
        // of blood ketones would be the initials of those ("BHB").
        { "underscores, and letters of another specimen",
          { header,
            { "S_Creatinine", "88", "µmol/L", "60 - 105" },
            { "B_HbA1c", "38", "mmol/mol", "27 - 42" },
            { "U-TSH", "2.1", "mIU/L", "0.4 - 4.0" },
            { "U-Albumin", "12", "mg/L", "< 20" },
            { "B-Hb", "14.1", "g/dL", "13.4 - 17.0" } },
          { { "creat", "88", "µmol/L", 60.0, 105.0 },
            { "hba1c_ifcc", "38", "mmol/mol", 27.0, 42.0 },
            orNamed("U-Albumin", { "u_microalb", "12", "mg/L", none, 20.0 }),
            { "hb", "14.1", "g/dL", 13.4, 17.0 } },
          { "U-TSH" } },
    };
    for (const Report &report : reports)
        expectRead(report);
}

// A test's name on a line of its own, its result on the next line after a
// caption ("Result: 101 mg/dL").
TEST_F(BlockAndPairRowsTest, AResultOnItsOwnLineUnderItsTestsName)
{
    const QList<Report> reports {
        { "a caption, the unit after the value",
          { kHeader, { "Glucose, Fasting" }, { "Result: 101 mg/dL" }, { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" } },
          { { "glu_f", "101", "mg/dL" }, { "hb", "13.5", "g/dL", 13.0, 17.0 } } },
        // The range after its own caption, on the value's line or the next;
        // the next test's name alone is no rest of the row above.
        { "captions of the value and of its range",
          { kHeader,
            { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "Serum Creatinine" },
            { "Result : 1.1 mg/dL   Reference Range: 0.7 - 1.3" },
            { "FERRITIN" },
            { "Result 85 ng/mL" },
            { "Normal Range: 30 - 400 ng/mL" },
            { "CRP" },
            { "Your Result: 7.2 H mg/L" },
            { "Biological Reference Interval: < 5.0" },
            { "TSH" },
            { "Observed Value: 2.4 µIU/mL" } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 },
            { "creat", "1.1", "mg/dL", 0.7, 1.3, ObservationFlag::normal },
            { "ferritin", "85", "ng/mL", 30.0, 400.0, ObservationFlag::normal },
            { "crp", "7.2", "mg/L", none, 5.0, ObservationFlag::high },
            { "tsh", "2.4", "µIU/mL" } } },
        // "Range:" alone captions a range too; stored without it, the value
        // would carry no flag.
        { "the range's caption a single word",
          { kHeader,
            { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "Glucose, Fasting" },
            { "Result: 5.4 mmol/L" },
            { "Range: 3.0 - 6.0 mmol/L" } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 },
            { "glu_f", "5.4", "mmol/L", 3.0, 6.0, ObservationFlag::normal } } },
    };
    for (const Report &report : reports)
        expectRead(report);
}

// "FBS-118 mg/dl": a name and its value joined by a hyphen in a message.
TEST_F(BlockAndPairRowsTest, NameValuePairsJoinedByAHyphenInAMessage)
{
    const QList<Report> reports {
        { "five pairs, some with their units",
          { kHeader,
            { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "FBS-118 mg/dl, PPBS-176 mg/dl, HbA1c-6.9%, TSH-2.4, Vit D-31.2 ng/ml." } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 },
            { "glu_f", "118", "mg/dl" },
            { "glu_pp", "176", "mg/dl" },
            { "hba1c", "6.9", "%" },
            { "tsh", "2.4" },
            { "vitd", "31.2", "ng/ml" } } },
        // A hyphen after a blank signs a number, one after a digit spans a
        // range or a date, one inside a name is the name's: no pair.
        { "hyphens that join no name to a value",
          { kHeader,
            { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "Advice: repeat FBS on 12-03-2025, WBC 4-10 is normal." },
            { "Impression: Base Excess -2.1 mmol/L, Anti-TPO 35 IU/mL, HBs-Antigen negative." },
            { "Urea-28 mg/dl, CA 19-9 21 U/mL" } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 }, orNamed("Urea-28", { "urea", "28", "mg/dl" }) } },
        // A word the catalogue knows as no unit where the unit stands: the
        // value is never stored without the unit it printed.
        { "a pair's unit the catalogue does not know",
          { kHeader,
            { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "Hb-13.2 g/dl, platelets 2.4 lakh." },
            { "Your platelets were 2.1 lakh." } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 }, orNamed("Hb-13.2", { "hb", "13.2", "g/dl" }) },
          { "Hb-13.2 g/dl, platelets", "Your platelets were" } },
    };
    for (const Report &report : reports)
        expectRead(report);
}

// A row that prints its range before its value is followed by rows of
// other tests: each is a row of its own, never a band of the row above.
TEST_F(BlockAndPairRowsTest, RowsBelowARangeFirstRowAreNoBandsOfIt)
{
    const QStringList header { "Test", "Reference Range", "Unit", "Result", "Flag" };
    const QList<Report> reports {
        { "glucose, a heading, then electrolytes",
          { header,
            { "Glucose Fasting", "70 - 99", "mg/dl", "108", "H" },
            { "Electrolytes" },
            { "Sodium", "136 - 145", "mmol/l", "139" },
            { "Potassium", "3,5 - 5,1", "mmol/l", "4,8" } },
          { { "glu_f", "108", "mg/dl", 70.0, 99.0, ObservationFlag::high },
            { "na", "139", "mmol/l", 136.0, 145.0, ObservationFlag::normal },
            { "k", "4.8", "mmol/l", 3.5, 5.1, ObservationFlag::normal } } },
        { "a limit first on top, then a heading and two rows",
          { header,
            { "HbA1c", "< 6,0", "%", "6,4", "H" },
            { "Kidney Function" },
            { "Uric Acid", "2,4 - 5,7", "mg/dl", "4,9" },
            { "Sodium", "136 - 145", "mmol/l", "141" } },
          { { "hba1c", "6.4", "%", none, 6.0, ObservationFlag::high },
            { "uric", "4.9", "mg/dl", 2.4, 5.7, ObservationFlag::normal },
            { "na", "141", "mmol/l", 136.0, 145.0, ObservationFlag::normal } } },
        // Names the catalogue does not know: never another row's bands. Set
        // a row's space below, a heading in another language may be the
        // name's rest: the row is named then.
        { "rows in another language below",
          { header,
            { "HbA1c", "< 6,0", "%", "6,4", "H" },
            { "Nierenwerte" },
            { "Harnsaeure", "2,4 - 5,7", "mg/dl", "4,9" },
            { "Natrium", "136 - 145", "mmol/l", "141" } },
          { orNamed("HbA1c", { "hba1c", "6.4", "%", none, 6.0, ObservationFlag::high }) } },
    };
    for (const Report &report : reports)
        expectRead(report);
}

// A star beside a value marks it out of range; the unit and the limit after
// it are still the row's, and tell its flag.
TEST_F(BlockAndPairRowsTest, AStarredValueKeepsTheRangeAfterItsUnit)
{
    const QStringList header { "Test", "Result", "", "Unit", "Reference Range" };
    const QList<Report> reports {
        { "limits and a range after a star",
          { header,
            { "GPT/ALT", "44", "*", "U/L", "< 41" },
            { "HDL Cholesterol", "35", "*", "mg/dL", "> 40" },
            { "Creatinine", "1.5", "*", "mg/dL", "0.7 - 1.3" },
            { "Potassium", "4.2", "", "mmol/L", "3.5 - 5.1" } },
          { { "alt", "44", "U/L", none, 41.0, ObservationFlag::high },
            { "hdl", "35", "mg/dL", 40.0, none, ObservationFlag::low },
            { "creat", "1.5", "mg/dL", 0.7, 1.3, ObservationFlag::high },
            { "k", "4.2", "mmol/L", 3.5, 5.1, ObservationFlag::normal } } },
    };
    for (const Report &report : reports)
        expectRead(report);
}

// "Eosinophils-0.4": a pair without a unit under a share's name is the
// count only by its value's size; a range would tell, a message prints
// none. The line is named, and its other pairs are read.
TEST_F(BlockAndPairRowsTest, APairsValueAloneTellsNoShareFromItsCount)
{
    const QList<QStringList> haemogram { kHeader, { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" } };
    const Line hb { "hb", "13.5", "g/dL", 13.0, 17.0 };
    const QList<Report> reports {
        { "a share's value a count may take too",
          haemogram
              + QList<QStringList> { { "ENDOCRINOLOGY" },
                                     { "Oestradiol-163 pg/mL, Eosinophils-0.4, Serum Potassium-4.7, "
                                       "Bilirubin-0.9 mg/dL." },
                                     { "HAEMATOLOGY" } },
          { hb, { "estradiol", "163", "pg/mL" }, { "k", "4.7" }, { "bil_t", "0.9", "mg/dL" } },
          { "Oestradiol-163" } },
        // The count printed as a row already; the pair's value is still no
        // count of its own.
        { "the count a row of its own",
          haemogram
              + QList<QStringList> { { "Eosinophils", "596 H", "/cumm", "(20 - 500)" },
                                     { "Eosinophils-0.3, TIBC-465." } },
          { hb, { "eos_abs", "596", "/cumm", 20.0, 500.0, ObservationFlag::high }, { "tibc", "465" } },
          { "Eosinophils-0.3" } },
        // A value the share's name takes stays the share's.
        { "a value the share takes",
          haemogram + QList<QStringList> { { "Impression: Neutrophils-45, Urea-28 mg/dl." } },
          { hb, { "neut_pct", "45" }, { "urea", "28", "mg/dl" } } },
        // One only the count could be is no share's, and is named too.
        { "a value only the count takes",
          haemogram + QList<QStringList> { { "Impression: Lymphocytes-3200, Urea-28 mg/dl." } },
          { hb, { "urea", "28", "mg/dl" } },
          { "Impression" } },
    };
    for (const Report &report : reports)
        expectRead(report);
}

// A page may break anywhere in a result set on lines of their own: its
// value and its range's caption still say whose they are.
TEST_F(BlockAndPairRowsTest, APageBreakInACaptionedResult)
{
    const QList<QStringList> rows { kHeader,
                                    { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
                                    { "Glucose, Fasting" },
                                    { "Value: 91 mg/dl" },
                                    { "Reference Range: 70 to 100" },
                                    { "Creatinine", "0.9", "mg/dL", "0.7 - 1.3" } };
    const QList<Line> stored { { "hb", "13.5", "g/dL", 13.0, 17.0 },
                               { "glu_f", "91", "mg/dl", 70.0, 100.0, ObservationFlag::normal },
                               { "creat", "0.9", "mg/dL", 0.7, 1.3 } };
    for (qsizetype at = 2; at < rows.size(); ++at) {
        Report report { "a page break before one of its lines", rows, stored };
        // The name alone at a page's foot reads as the wrapped end of the
        // name above: the value cut from it is named.
        if (at == 3)
            report.stored[1] = orNamed("Value: 91", stored.at(1));
        report.paths = { Path::pdfColumns, Path::pdfCellsBelow };
        report.newPageAt = at;
        SCOPED_TRACE(rows.at(at).first().toStdString());
        expectRead(report);
    }
}

// A row of labelled bands ("Low: < 7,5, High: > 11,5") followed by another
// test's row whose result is a word: that row, its unit before its range,
// is no band of the row above, which keeps its own and its flag.
TEST_F(BlockAndPairRowsTest, ARowBelowBandsIsNoneOfThem)
{
    const QList<QStringList> banded { kHeader,
                                      { "Mean Platelet Volume", "03", "10,4", "fL", "Low: < 7,5, High: > 11,5" } };
    const Line mpv { "mpv", "10.4", "fL", 7.5, 11.5, ObservationFlag::normal };
    const QList<Report> reports {
        { "a word result, a flag and a unit below",
          banded
              + QList<QStringList> { { "Bilirubin Direct (Calculated)", "Present", "H", "mg/dL", "0,0 - 0,3" },
                                     { "PTH (Intact)", "18", "pg/mL", "15-65" } },
          { mpv, { "pth", "18", "pg/mL", 15.0, 65.0 } },
          { "Bilirubin Direct" } },
        { "a word result and a unit below",
          banded + QList<QStringList> { { "Albumin", "Normal", "g/dL", "3,5 - 5,2" } },
          { mpv, orNamed("Albumin", { "alb", "Normal" }) } },
    };
    for (const Report &report : reports)
        expectRead(report);
}
