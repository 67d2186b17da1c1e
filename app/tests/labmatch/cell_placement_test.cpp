// Which row a printed cell belongs to, read from where it stands. Each small
// report is printed into a PDF twice, its cells in their table columns and
// set a little below the test's name, and read back against the shipped
// catalogue; where pasted text prints the same shape it is read pasted too.
// A value is stored only under the test whose row prints it, or its line is
// named among those not read.

#include "ecma_regex.h"
#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "printed_result.h"
#include "support/pdf_file.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));
const QList<double> kColumns { 40, 250, 330, 420, 480, 530 };
const QStringList kHeader { "Test Description", "Result", "Unit", "Reference Range" };

enum Path { pasted = 1, inColumns = 2, cellsBelow = 4 };

QString pathName(Path path)
{
    switch (path) {
    case pasted:
        return QStringLiteral("pasted");
    case inColumns:
        return QStringLiteral("PDF, cells in columns");
    case cellsBelow:
        return QStringLiteral("PDF, cells below the name");
    }
    return {};
}

// A small report: its rows after the column titles, what it stores (each
// line as "code=value") and the lines it names as not read.
struct Shape
{
    QString name;
    QList<QStringList> rows;
    QStringList stored;
    QStringList named {};
    int paths = inColumns | cellsBelow;
    QList<double> columns = kColumns;
    QStringList header = kHeader;
    QList<qsizetype> newPageAt {}; // rows that start a page, with the column titles again
};

// A row of only a name, or of words in the name's column alone: a heading,
// never set lower.
bool isNameAlone(const QStringList &cells)
{
    return std::all_of(cells.cbegin() + 1, cells.cend(), [](const QString &cell) { return cell.isEmpty(); });
}

class CellPlacementTest : public ShippedCatalogFixture
{
protected:
    LabReportReading read(const Shape &shape, Path path)
    {
        if (path == pasted) {
            QStringList text { shape.header.join(QStringLiteral("  ")) };
            for (const QStringList &cells : shape.rows) {
                QStringList kept = cells;
                kept.removeAll(QString());
                text.append(kept.join(QStringLiteral("  ")));
            }
            return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
        }
        // As the generated reports set them: a row's cells 5 points below its
        // name, the rows 20 points apart.
        const bool below = path == cellsBelow;
        QList<TableLine> lines { { shape.header } };
        for (qsizetype i = 0; i < shape.rows.size(); ++i) {
            const QStringList &cells = shape.rows.at(i);
            if (shape.newPageAt.contains(i)) {
                lines.append({ { "Page 1 of 2" } });
                lines.append({ shape.header, 16, 0, true });
            }
            const bool row = !isNameAlone(cells) || cells.first().isEmpty();
            lines.append({ cells, below && row ? 20.0 : 16.0, below && row ? 5.0 : 0.0 });
        }
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(file, lines, shape.columns);
        return readReportPdf(*tables, file, kNow);
    }

    static QStringList storedOf(const LabReportReading &reading)
    {
        QStringList stored;
        for (const ParsedLabLine &line : reading.lines)
            stored.append(line.code + QLatin1Char('=') + line.value);
        stored.sort();
        return stored;
    }

    static bool isNamed(const QString &line, const QStringList &unread)
    {
        const QString key = printedRowKey(line);
        return std::any_of(unread.cbegin(), unread.cend(),
                           [&key](const QString &named) { return printedRowKey(named).contains(key); });
    }

    void expectRead(const QList<Shape> &shapes)
    {
        for (const Shape &shape : shapes) {
            for (const Path path : { pasted, inColumns, cellsBelow }) {
                if (!(shape.paths & path))
                    continue;
                SCOPED_TRACE(QString(shape.name + QStringLiteral(", ") + pathName(path)).toStdString());
                const LabReportReading reading = read(shape, path);
                QStringList expected = shape.stored;
                expected.sort();
                EXPECT_EQ(storedOf(reading), expected) << "named: " << reading.unread.join(" | ").toStdString();
                for (const QString &line : shape.named)
                    EXPECT_TRUE(isNamed(line, reading.unread))
                        << line.toStdString() << " is not named; named: " << reading.unread.join(" | ").toStdString();
            }
        }
    }
};

// Rows of a chemistry block, and what each stores.
struct Printed
{
    QStringList cells; // name, value, unit, range
    QString stored;
};

const QList<Printed> &chemistry()
{
    static const QList<Printed> rows {
        { { "Sodium", "139", "mmol/L", "135 - 145" }, "na=139" },
        { { "Potassium", "4.2", "mmol/L", "3.5 - 5.1" }, "k=4.2" },
        { { "Urea", "5.8", "mmol/L", "2.5 - 7.8" }, "urea=5.8" },
        { { "Creatinine", "88", "µmol/L", "60 - 110" }, "creat=88" },
        { { "Chloride", "101", "mmol/L", "98 - 107" }, "cl=101" },
    };
    return rows;
}

} // namespace

// "Potassium  Serum  4.2" with its cells below the name was stored as urea
// 4.2, the sodium above it as potassium: each value went to the next row's
// test. A column of specimens, methods, codes, categories or older results
// stands before the value or between it and its unit; the rows sit under
// a heading, with another after them, and run across a page.
TEST_F(CellPlacementTest, ACellBelongsToTheRowItsNamesLineIsOn)
{
    const QList<std::pair<QString, QStringList>> extras {
        { "a specimen", { "Serum", "Plasma", "Serum", "Whole Blood", "Serum" } },
        { "a method", { "ISE", "ISE", "Urease", "Enzymatic", "ISE" } },
        { "a code", { "CH101", "CH102", "CH118", "CH120", "CH103" } },
        { "a code of two digits", { "01", "07", "04", "10", "09" } },
        { "a category", { "Biochemistry", "Biochemistry", "Routine", "Routine", "Special" } },
        { "a previous result", { "141", "4.6", "6.0", "92", "103" } },
    };
    const auto titleOf = [](const QString &kind) {
        return kind == QLatin1String("a specimen") ? QStringLiteral("Specimen")
            : kind == QLatin1String("a method")    ? QStringLiteral("Method")
            : kind == QLatin1String("a previous result") ? QStringLiteral("Previous")
                                                   : QString();
    };
    QList<Shape> shapes;
    for (const auto &[kind, cells] : extras) {
        // Before the value, or between the value and its unit (where a code
        // or an older result there was read already).
        const bool twoDigits = kind == QLatin1String("a code of two digits");
        const bool firstOnly = kind == QLatin1String("a code") || twoDigits || kind == QLatin1String("a previous result");
        for (qsizetype at = 1; at <= (firstOnly ? 1 : 2); ++at) {
            Shape shape { QStringLiteral("%1 column at %2").arg(kind).arg(at) };
            shape.rows.append({ "RENAL FUNCTION TEST" });
            for (qsizetype r = 0; r < chemistry().size(); ++r) {
                QStringList row = chemistry().at(r).cells;
                row.insert(at, cells.at(r));
                shape.rows.append(row);
                shape.stored.append(chemistry().at(r).stored);
            }
            shape.rows.append({ "LIVER FUNCTION TEST" });
            QStringList albumin { "Albumin", "4.4", "g/dL", "3.5 - 5.2" };
            if (kind == QLatin1String("a previous result"))
                albumin.insert(at, QString()); // none before
            shape.rows.append(albumin);
            shape.stored.append("alb=4.4");
            QList<QString> header = kHeader;
            header.insert(at, titleOf(kind));
            shape.header = header;
            // Untitled, a code with a zero first is told from the value
            // before its unit, pasted too; "10" is not, and its row is named.
            if (twoDigits) {
                shape.paths |= pasted;
                shape.stored.removeAll(QStringLiteral("creat=88"));
                shape.named = { "Creatinine" };
            }
            // Pasted, an older result's column is told by its title too; a
            // row without an older result cannot say which column its one
            // number stands in.
            if (kind == QLatin1String("a previous result")) {
                Shape text = shape;
                text.paths = pasted;
                text.stored.removeAll(QStringLiteral("alb=4.4"));
                text.named = { "Albumin" };
                shapes.append(text);
            }
            shapes.append(shape);
            if (at == 1) {
                // The same block across a page.
                Shape broken = shape;
                broken.name += QStringLiteral(", a page break after its second row");
                broken.newPageAt = { 3 };
                shapes.append(broken);
            }
        }
    }
    // A count per field after a code: its range after its unit is no value.
    Shape counted { "a code column before a count per field" };
    counted.rows = { { "STOOL EXAMINATION" },
                     { "Colour", "Brown" },
                     { "Pus Cells", "B0330", "1-2", "/hpf", "0 - 5" },
                     { "Occult Blood", "Negative" } };
    counted.stored = { "stool_colour=Brown", "stool_pus_cells=1-2", "stool_occult_blood=Negative" };
    shapes.append(counted);
    expectRead(shapes);
}

// "Glucose  Urine  Nil" was stored as blood glucose and "Occult blood  Urine
// Trace" as the stool's: a specimen's cell chooses the specimen's own test
// of the name, wherever it stands in the row, or the row is named.
TEST_F(CellPlacementTest, ASpecimenColumnChoosesTheSpecimensOwnTest)
{
    const QList<std::pair<QStringList, QString>> rows {
        { { "Glucose", "Urine", "Nil" }, "u_glucose=Nil" },
        { { "Occult blood", "Urine", "Trace" }, "u_blood=Trace" },
        { { "Protein", "Urine", "Trace" }, "u_protein=Trace" },
        { { "Ketones", "Urine", "Absent" }, "u_ketones=Absent" },
        { { "Creatinine", "Urine", "110", "mg/dL" }, "u_creat=110" },
        { { "Sodium", "Urine", "85", "mmol/L" }, "u_na=85" },
        { { "Occult Blood", "Stool", "Positive" }, "stool_occult_blood=Positive" },
        { { "Glucose", "Plasma", "92", "mg/dL", "70 - 140" }, "glu_r=92" },
        { { "Creatinine", "Serum", "0.9", "mg/dL", "0.7 - 1.3" }, "creat=0.9" },
        // No test of urine has these names.
        { { "MPV", "Urine", "7.2", "fL", "7.5 - 11.5" }, "" },
        { { "CRP", "Urine", "0.26", "mg/L", "Up to 0.50" }, "" },
    };
    QList<Shape> shapes;
    // The specimen beside the name, after the value, or last.
    for (const int where : { 1, 2, -1 }) {
        Shape shape { QStringLiteral("the specimen's cell at %1").arg(where) };
        for (const auto &[cells, stored] : rows) {
            QStringList row = cells;
            const QString specimen = row.takeAt(1);
            row.insert(where < 0 ? row.size() : std::min<qsizetype>(where, row.size()), specimen);
            shape.rows.append(row);
            if (stored.isEmpty())
                shape.named.append(row.first());
            else
                shape.stored.append(stored);
        }
        shapes.append(shape);
    }
    shapes.first().header = { "Test Description", "Specimen", "Result", "Unit", "Reference Range" };
    // An older result's date set so close that it runs into the specimen's cell.
    Shape dated { "an older result's date run into the specimen's cell" };
    dated.columns = { 40, 290, 345, 400, 455, 505 };
    dated.rows = { { "Basophils", "1.2", "1.6", "01/10/2024", "Urine", "0.0-2.0" },
                   { "Glucose", "Nil", "Nil", "01/10/2024", "Urine" },
                   { "Creatinine", "0.9", "1.0", "01/10/2024", "Serum", "0.7 - 1.3" } };
    dated.stored = { "u_glucose=Nil", "creat=0.9" };
    dated.named = { "Basophils" };
    shapes.append(dated);
    expectRead(shapes);
}

// "Hepatitis C Antibody (Anti-HCV)  Non Reactive" was stored as "Reactive"
// where the rows of numbers set a column at "Reactive" and "Non" stood
// between the result's and the unit's columns; "Blood Group  B Rh Negative"
// as "Negative". A result in words is its whole cell.
TEST_F(CellPlacementTest, AResultInWordsIsItsWholeCell)
{
    const double unitColumn = 330;
    // The result's first words set so that its last starts at the unit's column.
    const auto before = [&](const QString &words) { return unitColumn - tableTextWidth(words + QLatin1Char(' ')); };
    const QList<QString> results { "Non Reactive", "Not Detected", "B Rh Negative", "O Rh Positive", "Weakly Reactive" };
    QList<double> columns { 40, 250 };
    for (const QString &result : results)
        columns.append(before(result.section(QLatin1Char(' '), 0, -2)));
    std::sort(columns.begin(), columns.end());
    columns << unitColumn << 420;
    // The cells of a row: its name, then its value in the result's column or
    // its words where they make their last start at the unit's column.
    const auto row = [&](const QString &name, const QString &value, const QString &unit = {}, const QString &range = {}) {
        QStringList cells(columns.size());
        cells[0] = name;
        const bool words = unit.isEmpty() && value.contains(QLatin1Char(' '));
        cells[words ? columns.indexOf(before(value.section(QLatin1Char(' '), 0, -2))) : 1] = value;
        cells[columns.size() - 2] = unit;
        cells[columns.size() - 1] = range;
        return cells;
    };
    const QList<std::pair<QStringList, QStringList>> blocks {
        { { "Hepatitis C Antibody (Anti-HCV)", "Non Reactive", "HBsAg", "Non Reactive", "VDRL", "Non Reactive" },
          { "anti_hcv=Non Reactive", "hbsag=Non Reactive", "vdrl=Non Reactive" } },
        { { "Blood Group", "B Rh Negative" }, { "blood_group=B Rh Negative" } },
        { { "Blood Group", "O Rh Positive" }, { "blood_group=O Rh Positive" } },
        { { "Dengue NS1 Antigen", "Not Detected" }, { "dengue_ns1=Not Detected" } },
        { { "HIV I & II Antibody", "Weakly Reactive" }, { "hiv=Weakly Reactive" } },
    };
    QList<Shape> shapes;
    for (const auto &[printed, stored] : blocks) {
        Shape shape { printed.first() + QStringLiteral(" between rows of numbers") };
        shape.columns = columns;
        shape.header = row("Test Description", "Result", "Unit", "Reference Range");
        shape.rows.append(row("Haemoglobin", "13.5", "g/dL", "13.0 - 17.0"));
        for (qsizetype i = 0; i + 1 < printed.size(); i += 2)
            shape.rows.append(row(printed.at(i), printed.at(i + 1)));
        shape.rows.append(row("Creatinine", "0.9", "mg/dL", "0.7 - 1.3"));
        shape.stored = stored + QStringList { "hb=13.5", "creat=0.9" };
        shapes.append(shape);
    }
    // After a note between the rows, the rows set in the table's columns are
    // still its rows.
    Shape noted = shapes.at(1);
    noted.name += QStringLiteral(", after a note");
    noted.rows.insert(1, row("Note: Fasting glucose 100 - 125 mg/dL is impaired", {}));
    noted.rows.move(3, 2);
    shapes.append(noted);
    expectRead(shapes);
}

// A test's name alone on its line and its cells on the next, whatever the
// cells start with: a lab's code, the unit, a specimen; an older result and
// its date after the value.
TEST_F(CellPlacementTest, ANameAloneOnItsLineTakesTheCellsOnTheNext)
{
    const QList<double> columns { 40, 200, 260, 320, 380, 460 };
    const QList<std::pair<QList<QStringList>, QString>> rows {
        { { { "Alkaline Phosphatase" }, { "", "04", "57", "U/L", "40 - 129" } }, "alp=57" },
        { { { "Alanine Aminotransferase (ALT)" }, { "", "U/L", "21", "7 - 55" } }, "alt=21" },
        { { { "Platelet Count" }, { "", "213", "H", "240", "16/03/2024", "150 to 410" } }, "plt=213" },
        { { { "Serum Ferritin" }, { "", "Serum", "45", "ng/mL", "30 - 400" } }, "ferritin=45" },
        { { { "Free T4" }, { "", "01", "1.7", "ng/dL", "0.8 - 1.8" } }, "ft4=1.7" },
        // A code of three digits, which a pasted line cannot tell from a
        // value; one of two digits, zero first, it can, with no unit after the value too.
        { { { "Free T4" }, { "", "010", "1.7", "ng/dL", "0.8 - 1.8" } }, "ft4=1.7" },
        { { { "Free T4" }, { "", "01", "1.7", "", "0.8 - 1.8" } }, "ft4=1.7" },
        { { { "Thyroid Stimulating Hormone" }, { "", "0.4 - 4.5", "µIU/mL", "2.4" } }, "tsh=2.4" },
        // A range in brackets first, a unit of two words: no value line of its own.
        { { { "Packed Cell Volume (PCV)" }, { "", "(36 - 50)", "%", "49" } }, "hct=49" },
        { { { "Estimated GFR" }, { "", "137", "mL/min/1.73 m²", "> 90" } }, "egfr=137" },
        { { { "ESR" }, { "", "9", "mm/1st hr", "0-20" } }, "esr=9" },
        { { { "Random Blood Sugar" }, { "", "70-140", "mg/dL", "< 161" } }, "glu_r=<161" },
    };
    QList<Shape> shapes;
    for (const auto &[lines, stored] : rows) {
        Shape shape { lines.first().first() + QStringLiteral(" above ") + lines.last().join(QLatin1Char(' ')) };
        shape.columns = columns;
        shape.paths = pasted | inColumns | cellsBelow;
        shape.rows = { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" } };
        shape.rows += lines;
        shape.rows.append({ "Creatinine", "0.9", "mg/dL", "0.7 - 1.3" });
        shape.stored = { stored, "hb=13.5", "creat=0.9" };
        // Pasted, a code of two digits with a zero first, then a value, is
        // told from the value; any other code is not, and the row is named,
        // as it is on one line.
        static const QRegularExpression told = ecmaRegex(QStringLiteral(R"(^0\d$)"));
        const QStringList &cells = lines.last();
        const bool code = cells.size() > 3 && cells.at(2).front().isDigit() && !cells.at(1).contains(u' ')
            && cells.at(1).front().isDigit();
        if (code && !ecmaTest(told, cells.at(1))) {
            Shape named = shape;
            named.paths = pasted;
            named.stored = { "hb=13.5", "creat=0.9" };
            named.named = { lines.first().first() };
            shapes.append(named);
            shape.paths = inColumns | cellsBelow;
        }
        shapes.append(shape);
    }
    // Pasted from a narrow column, a name wrapped round its cells: its first
    // line alone is another test's name ("Plasma Glucose"), never stored as
    // that; the whole name is the fasting glucose's.
    Shape wrapped { "a name wrapped round its cells, pasted" };
    wrapped.paths = pasted;
    wrapped.rows = { { "Plasma Glucose" }, { "", "102", "High", "91", "11/04/2024", "(70 - 100)" }, { "Fasting" },
                     { "Creatinine", "0.9", "mg/dL", "0.7 - 1.3" } };
    wrapped.stored = { "creat=0.9", "glu_f=102" };
    shapes.append(wrapped);
    expectRead(shapes);
}

// "Plasma Glucose  IM442  mg/dL  80" with "Fasting" below was stored as a
// random glucose: a column's cell or the unit between the name and the
// value stopped the name's rest from joining it. Every column and order of
// cells: the row is the whole name's test, or named, never its first line's.
TEST_F(CellPlacementTest, ANamesRestBelowItsRowReachesItPastTheColumnsBetween)
{
    const struct
    {
        QString first, rest, value, unit, range, whole, firstAlone;
    } names[] = {
        { "Plasma Glucose", "Fasting", "80", "mg/dL", "70 - 100", "glu_f", "glu_r" },
        { "Blood Urea", "Nitrogen (BUN)", "14", "mg/dL", "7 - 20", "bun", "urea" },
    };
    const QStringList extras { {}, "IM442", "Hexokinase", "Serum", "Biochemistry", "CH-118" };
    const QList<double> kNarrowName { 40, 135, 210, 270, 340, 420 };
    const QList<QList<int>> orders { { 0, 1, 2 }, { 1, 0, 2 }, { 2, 1, 0 }, { 0, 2, 1 } };
    for (const auto &name : names) {
        for (const QString &extra : extras) {
            for (const QList<int> &order : orders) {
                const QStringList parts { name.value, name.unit, name.range };
                QStringList cells { name.first };
                for (const int part : order)
                    cells.append(parts.at(part));
                if (!extra.isEmpty())
                    cells.insert(1, extra);
                // Pasted, the rest is copied on a line of its own; the PDF
                // wraps the whole name in a narrow column.
                Shape shape { cells.join(QStringLiteral(" | ")) + QStringLiteral(" / ") + name.rest };
                shape.rows = { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, cells, { name.rest },
                               { "Creatinine", "0.9", "mg/dL", "0.7 - 1.3" } };
                Shape printed = shape;
                printed.columns = kNarrowName;
                printed.rows.removeAt(2);
                printed.rows[1][0] = name.first + QLatin1Char(' ') + name.rest;
                ASSERT_EQ(tableCellLines(printed.rows.at(1).first(), kNarrowName.at(1) - kNarrowName.at(0)),
                          (QStringList { name.first, name.rest }));
                for (const Path path : { pasted, inColumns, cellsBelow }) {
                    SCOPED_TRACE(QString(shape.name + QStringLiteral(", ") + pathName(path)).toStdString());
                    const LabReportReading reading = read(path == pasted ? shape : printed, path);
                    for (const ParsedLabLine &line : reading.lines) {
                        EXPECT_NE(line.code, name.firstAlone);
                        if (line.code == name.whole)
                            EXPECT_EQ(line.value, name.value);
                    }
                    const bool stored = std::any_of(reading.lines.cbegin(), reading.lines.cend(),
                                                    [&](const ParsedLabLine &line) { return line.code == name.whole; });
                    EXPECT_TRUE(stored || isNamed(name.first, reading.unread))
                        << "neither stored nor named; named: " << reading.unread.join(" | ").toStdString();
                }
            }
        }
    }
}

// A cumulative report whose current column is certain: the newest column
// last, its header repeated at the top of the next page. A name that
// reaches nearer the first result column than the end of the "Test" title
// is still the name; only the current column's result is stored.
TEST_F(CellPlacementTest, ACumulativeReportGivesItsCurrentColumnOnly)
{
    const QList<double> columns { 40, 200, 280, 360, 440, 495 };
    const QList<QStringList> titles {
        { "Previous", "Previous", "Current" },
        { "12/05/2024", "03/09/2024", "14/02/2025" },
        { "12 May 2024", "03 Sep 2024", "Current" },
    };
    const QList<QStringList> rows {
        { "Haemoglobin (Photometry)", "11.2", "12.8", "13.6", "g/dL", "12.0 - 17.0" },
        { "Capillary Blood Glucose", "123", "", "111", "mg/dL", "70 - 140" },
        { "HbA1c (Glycated Haemoglobin)", "5.2", "5.9", "6.1", "%", "4.0 - 5.6" },
        { "Plasma Glucose Fasting", "86", "99", "92", "mg/dL", "70 - 100" },
        { "Serum Albumin", "5.2", "4.0", "3.4", "g/dL", "3.5 - 5.2" },
    };
    const QStringList stored { "hb=13.6", "glu_cap=111", "hba1c=6.1", "glu_f=92", "alb=3.4" };
    QList<Shape> shapes;
    for (const QStringList &dates : titles) {
        Shape shape { QStringLiteral("under ") + dates.join(QStringLiteral(" | ")) };
        shape.columns = columns;
        shape.header = QStringList { "Test" } + dates + QStringList { "Unit", "Reference Range" };
        shape.rows = rows;
        shape.stored = stored;
        shapes.append(shape);
        Shape broken = shape;
        broken.name += QStringLiteral(", the header again on a second page");
        broken.newPageAt = { 2 };
        shapes.append(broken);
    }
    expectRead(shapes);
}

// Rows read again after a note between them keep the section a heading
// among the notes opens: "Protein" under a liver panel is the serum's,
// "Sodium" under a urine heading the urine's.
TEST_F(CellPlacementTest, RowsAfterANoteKeepTheSectionItsHeadingOpens)
{
    Shape shape { "a heading after a note" };
    shape.rows = { { "Glucose", "92", "mg/dL", "70 - 140" },
                   { "Note: Fasting glucose 100 - 125 mg/dL is impaired" },
                   { "LIVER FUNCTION TEST" },
                   { "Protein", "7.3", "g/dL", "6.0 - 8.3" },
                   { "Bilirubin", "0.6", "mg/dL", "0.2 - 1.2" },
                   { "End of Report" },
                   { "URINE ROUTINE EXAMINATION" },
                   { "Sodium", "85", "mmol/L", "20 - 220" } };
    shape.stored = { "glu_r=92", "tp=7.3", "bil_t=0.6", "u_na=85" };
    expectRead({ shape });
}
