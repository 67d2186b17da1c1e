// No line that prints a result may vanish: each is stored as printed or
// named among the lines not read. These are the shapes that once fell
// between the two (two tables side by side with a name wrapped round its
// value, names the word lists took for something else, values printed with
// a leading zero). Each case is a small report read as pasted text (a name
// too wide for its column copied on lines of its own, its value between
// them) and from a PDF in both of its layouts, against the shipped catalogue.

#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "printed_result.h"
#include "support/pdf_file.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));

struct Stored
{
    QString code;
    QString value;
    QString unit;
};

enum class Fate {
    noResult, // never named
    storedOrNamed, // stored as `right` (none: a test the catalogue cannot read), or named
    stored, // read plainly: stored as `right`
};

struct Row
{
    QStringList cells;
    Fate fate;
    QList<Stored> right {};
};

Row noResult(const QStringList &cells)
{
    return { cells, Fate::noResult };
}

Row storedOrNamed(const QStringList &cells, const QList<Stored> &right)
{
    return { cells, Fate::storedOrNamed, right };
}

Row stored(const QStringList &cells, const QList<Stored> &right)
{
    return { cells, Fate::stored, right };
}

struct Case
{
    const char *name;
    QList<double> columns;
    QList<Row> rows;
};

const QStringList kTwoPanelsHeader { "Test", "Result", "Unit", "Range", "Test", "Result", "Unit", "Range" };
const QList<double> kOneTable { 40, 230, 320, 390 };
const QList<double> kTwoPanels { 40, 130, 165, 215, 300, 390, 425, 475 };

QList<Case> cases()
{
    return {
        // The first table's name wraps in its column: as copied, its value
        // stands between the name's two lines, the second table's row beside it.
        { "two tables side by side, a wrapped name in the first",
          kTwoPanels,
          { noResult({ "COMPLETE BLOOD COUNT" }), noResult(kTwoPanelsHeader),
            stored({ "Hemoglobin", "14.1", "g/dL", "13.0-17.0", "Sodium", "139", "mmol/L", "136-145" },
                   { { "hb", "14.1", "g/dL" }, { "na", "139", "mmol/L" } }),
            storedOrNamed({ "Mean Corpuscular Volume (MCV)", "78 L", "fl", "(80 - 100)", "Serum Uric Acid", "5.4",
                            "mg/dl", "(2.4 - 7.0)" },
                          { { "mcv", "78", "fL" }, { "uric", "5.4", "mg/dL" } }),
            stored({ "Platelets", "256", "10^3/uL", "150-450", "Potassium", "4.2", "mmol/L", "3.5-5.1" },
                   { { "plt", "256", "10^3/uL" }, { "k", "4.2", "mmol/L" } }) } },
        // Rows of the first table alone, the second's cells left empty.
        { "two tables side by side, a wrapped name with no row beside it",
          kTwoPanels,
          { noResult(kTwoPanelsHeader),
            stored({ "Iron (CLIA)", "23 L", "ug/dl", "(50 - 175)", "Sodium", "139", "mmol/L", "136-145" },
                   { { "iron", "23", "ug/dL" }, { "na", "139", "mmol/L" } }),
            storedOrNamed({ "Dengue NS1 Antigen", "Negative" }, { { "dengue_ns1", "Negative", "" } }),
            stored({ "Hb", "12", "g/dl" }, { { "hb", "12", "g/dL" } }),
            storedOrNamed({ "25 Hydroxy Vitamin D (25-OH Vit D)", "65", "ng/mL", "30-100" },
                          { { "vitd", "65", "ng/mL" } }),
            stored({ "Basophils", "1.2", "%", "0.0-2.0" }, { { "baso_pct", "1.2", "%" } }) } },
        // Its unit before its value, a limit for its value; the name wraps round them.
        { "a wrapped name round a limit and no value",
          { 40, 125, 200, 260 },
          { noResult({ "Test", "Result", "Unit", "Reference Range" }),
            stored({ "Calcium", "9.1", "mg/dL", "(8.6 - 10.3)" }, { { "ca", "9.1", "mg/dL" } }),
            storedOrNamed({ "Whole Blood LDL Cholesterol (Calculated)", "mg/dL", "< 35", "< 100" }, {}),
            stored({ "Fasting Insulin", "29.4 High", "µIU/mL", "(2.6 - 24.9)" }, { { "insulin_f", "29.4", "µIU/mL" } }) } },
        // A count printed with a leading zero, as a differential prints them.
        { "differential counts with a leading zero",
          kOneTable,
          { noResult({ "Test", "Result", "Unit", "Reference Range" }),
            stored({ "Neutrophils", "58", "%", "40 - 80" }, { { "neut_pct", "58", "%" } }),
            stored({ "Eosinophils", "03", "%", "01 - 06" }, { { "eos_pct", "3", "%" } }),
            stored({ "Monocytes", "05", "%", "02 - 10" }, { { "mono_pct", "5", "%" } }),
            stored({ "Basophils", "00", "%", "00 - 02" }, { { "baso_pct", "0", "%" } }) } },
    };
}

class LostLinesTest : public ShippedCatalogFixture
{
protected:
    // As copied from the PDF: cells three blanks apart, a name too wide for
    // its column on lines of its own with its cells between them.
    LabReportReading pasted(const Case &shape)
    {
        const double nameWidth = shape.columns.at(1) - shape.columns.at(0);
        const QString gap = QStringLiteral("   ");
        QStringList text;
        for (const Row &row : shape.rows) {
            QStringList cells = row.cells;
            const QStringList name = row.fate == Fate::noResult ? QStringList { cells.first() }
                                                         : tableCellLines(cells.first(), nameWidth);
            cells.removeFirst();
            const QString rest = cells.join(gap);
            if (name.size() > 1)
                text << name.first() << rest << name.mid(1).join(QLatin1Char(' '));
            else
                text << (rest.isEmpty() ? name.first() : name.first() + gap + rest);
        }
        return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
    }

    LabReportReading fromPdf(const Case &shape, bool cellsBelow)
    {
        QList<TableLine> lines;
        for (const Row &row : shape.rows)
            lines.append(reportTableLine(row.cells, row.fate != Fate::noResult, cellsBelow));
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(path, lines, shape.columns);
        return readReportPdf(*tables, path, kNow);
    }

    // As printed, or the same number ("03" of a count with a leading zero).
    static bool sameValue(const QString &printed, const QString &stored)
    {
        bool a = false;
        bool b = false;
        const double x = printed.toDouble(&a);
        const double y = stored.toDouble(&b);
        return printed == stored || (a && b && x == y);
    }

    // Every result stored as printed or its row named; a row that reads
    // plainly is stored; no line of no result named.
    void expectAccounted(const Case &shape, const LabReportReading &reading)
    {
        QString seen = QStringLiteral("stored:");
        for (const ParsedLabLine &line : reading.lines)
            seen += QStringLiteral(" %1=%2 [%3];").arg(line.code, line.value, line.unit);
        seen += QStringLiteral(" named: ") + reading.unread.join(QStringLiteral(" | "));
        SCOPED_TRACE(seen.toStdString());
        QList<const ParsedLabLine *> used;
        for (const Row &row : shape.rows) {
            const QString printed = row.cells.join(QLatin1Char(' '));
            const QString key = printedRowKey(printed);
            // Named: the row whole, or the start of its name (of its first
            // line where the name wraps in its column) with its value.
            const QString value = printedRowKey(row.cells.value(1));
            QStringList starts { printedRowKey(row.cells.first()).left(12) };
            starts << printedRowKey(tableCellLines(row.cells.first(), shape.columns.at(1) - shape.columns.at(0)).first());
            const bool named = std::any_of(reading.unread.cbegin(), reading.unread.cend(), [&](const QString &line) {
                const QString unread = printedRowKey(line);
                return unread.contains(key)
                    || (row.fate != Fate::noResult && unread.contains(value)
                        && std::any_of(starts.cbegin(), starts.cend(), [&](const QString &start) {
                               return unread.startsWith(start);
                           }));
            });
            if (row.fate == Fate::noResult) {
                EXPECT_FALSE(named) << "named, no result: \"" << printed.toStdString() << "\"";
                continue;
            }
            int storedCount = 0;
            for (const Stored &right : row.right) {
                for (const ParsedLabLine &line : reading.lines) {
                    if (line.code == right.code && sameValue(right.value, line.value) && isUnitAsPrinted(right.unit, line)
                        && !used.contains(&line)) {
                        used.append(&line);
                        ++storedCount;
                        break;
                    }
                }
            }
            if (row.fate == Fate::stored)
                EXPECT_EQ(storedCount, row.right.size()) << "not read: \"" << printed.toStdString() << "\"";
            else
                EXPECT_TRUE((!row.right.isEmpty() && storedCount == row.right.size()) || named)
                    << "lost without a name: \"" << printed.toStdString() << "\"";
        }
        for (const ParsedLabLine &line : reading.lines) {
            EXPECT_TRUE(used.contains(&line)) << "stored " << line.code.toStdString() << " = "
                                              << line.value.toStdString() << " [" << line.unit.toStdString()
                                              << "] from \"" << line.sourceLine.toStdString() << "\"";
        }
    }

    void expectAccountedOnEachPath(const Case &shape)
    {
        SCOPED_TRACE(shape.name);
        {
            SCOPED_TRACE("pasted");
            expectAccounted(shape, pasted(shape));
        }
        {
            SCOPED_TRACE("PDF, cells beside the name");
            expectAccounted(shape, fromPdf(shape, false));
        }
        {
            SCOPED_TRACE("PDF, cells below the name");
            expectAccounted(shape, fromPdf(shape, true));
        }
    }
};

} // namespace

TEST_F(LostLinesTest, EveryResultIsStoredAsPrintedOrNamed)
{
    for (const Case &shape : cases()) {
        expectAccountedOnEachPath(shape);
    }
}

namespace {

// Rows the line account took for no result: names of letters and dots, a
// unit no list holds, a value below zero under its name, a row long enough
// to pass for prose, a word result no list holds, a message's pairs.
QList<Case> rowsOfNamesAndCellsNoListHolds()
{
    const QStringList header { "Test", "Result", "Unit", "Reference Range" };
    const QList<double> columns { 40, 235, 290, 360 };
    return {
        { "names of letters and dots, decimal commas",
          columns,
          { noResult(header), storedOrNamed({ "V.G.M.", "91", "fL", "(78 - 97)" }, {}),
            storedOrNamed({ "T.C.M.H.", "30,7", "pg", "(26,3 - 32,8)" }, {}),
            storedOrNamed({ "C.C.M.H.", "33,7", "g/dL", "(32,4 - 36,3)" }, {}) } },
        { "a blood gas in kPa, a base excess below zero",
          columns,
          { noResult(header), storedOrNamed({ "pCO2", "6,9", "kPa", "[4,7 - 6,0]" }, {}),
            storedOrNamed({ "pO2", "9,8", "kPa", "[11,0 - 14,4]" }, {}),
            storedOrNamed({ "cBase(Ecf)", "-2,4", "mmol/L", "[-3,0 - 3,0]" }, {}),
            storedOrNamed({ "cK+", "4,9", "mmol/L", "[3,5 - 4,6]" }, { { "k", "4.9", "mmol/L" } }) } },
        { "a filtration rate per body surface, its formula in the name",
          columns,
          { noResult(header),
            storedOrNamed({ "Filtrado glomerular estimado (CKD-EPI)", "81", "mL/min/1,73m²", "> 60" }, {}),
            storedOrNamed({ "DFG selon CKD-EPI", "> 90", "mL/min/1,73m²", "(> 60)" }, {}) } },
        { "a word result no list holds, its range a word",
          columns,
          { noResult({ "STOOL ROUTINE EXAMINATION" }), noResult(header),
            storedOrNamed({ "Reaction", "Acidic", "", "Alkaline" }, {}),
            storedOrNamed({ "Occult Blood", "Negative", "", "Negative" },
                          { { "stool_occult_blood", "Negative", "" } }) } },
        { "a message of pairs joined by hyphens, no unit",
          { 40, 520 },
          { noResult({ "Dr. Meenakshi Iyer: Good evening, your reports have come." }),
            storedOrNamed({ "Creatinine-1.1, Urea-32, Uric acid-7.4 (slightly high)." },
                          { { "creat", "1.1", "" }, { "urea", "32", "" }, { "uric", "7.4", "" } }),
            noResult({ "Repeat FBS, PPBS and HbA1c after 3 months, then review." }) } },
    };
}

} // namespace

TEST_F(LostLinesTest, RowsOfNamesAndCellsNoWordListHoldsAreStoredOrNamed)
{
    for (const Case &shape : rowsOfNamesAndCellsNoListHolds()) {
        expectAccountedOnEachPath(shape);
    }
}
