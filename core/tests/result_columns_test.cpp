#include "extraction_fixtures.h"
#include "printed_result.h"
#include "result_columns.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::fixtures::word;

namespace {

// The header's current title as printed; "-" where the header does not say,
// "none" for a header of one result column.
QString currentTitleOf(const QStringList &pieces, const QList<qsizetype> &cellOfPiece = {})
{
    const std::optional<ResultColumns> columns = resultColumnsOf(pieces, cellOfPiece);
    if (!columns)
        return QStringLiteral("none");
    if (!columns->current)
        return QStringLiteral("-");
    const ResultColumns::Title &title = columns->titles.at(*columns->current);
    return pieces.mid(title.first, title.last - title.first + 1).join(QLatin1Char(' '));
}

const QList<double> kAt { 40, 200, 280, 360, 420 };

// A laid-out row: each cell's words from its column on, an empty cell left out.
LayoutRow tableRow(const QStringList &cells, double top)
{
    LayoutRow row;
    row.top = top;
    row.height = 10;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        LayoutCell cell;
        double x = kAt.at(i);
        cell.x = x;
        for (const QString &piece : cells.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            cell.words.append(word(piece, x, top));
            x += cell.words.last().w + 4;
        }
        if (cell.words.isEmpty())
            continue;
        cell.width = cell.words.last().right() - cell.x;
        row.cells.append(cell);
    }
    return row;
}

} // namespace

TEST(ResultColumns, TheHeaderSaysWhichColumnIsCurrentOrNot)
{
    const struct
    {
        QStringList pieces;
        const char *current;
    } cases[] = {
        { { "Test", "12/01/2025", "03/08/2024", "Unit", "Reference Range" }, "12/01/2025" },
        { { "Test", "03/08/2024", "12/01/2025", "Unit" }, "12/01/2025" },
        { { "Test", "03-Aug-2024", "12-Jan-2025", "09-Mar-2023" }, "12-Jan-2025" },
        // Day first: 02/03 is the 2nd of March, after the 3rd of February.
        { { "Test", "03/02/2025", "02/03/2025" }, "02/03/2025" },
        // A PDF's words: a date of three words is one title.
        { { "Test", "12", "Jan", "2025", "03", "Aug", "2024", "Unit" }, "12 Jan 2025" },
        { { "Test", "Current", "Previous", "Unit" }, "Current" },
        { { "Test", "Previous Result", "This Report", "Unit" }, "This Report" },
        { { "Test", "Current Result", "03/08/2024" }, "Current Result" },
        { { "Test", "Result", "03/08/2024", "Unit" }, "Result" },
        { { "Test", "Result 1", "Result 2", "Unit" }, "-" },
        { { "Test", "12/01/2025", "Previous", "Unit" }, "-" },
        { { "Test", "12/01/2025", "12/01/2025", "Unit" }, "-" },
        { { "Test", "Result", "Previous", "Current" }, "Current" },
        { { "Test Description", "Result", "Unit", "Reference Range" }, "none" },
        { { "Test", "Current Result", "Unit", "Reference Range" }, "none" },
        { { "Test", "12/01/2025", "Unit", "Reference Range" }, "none" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(currentTitleOf(c.pieces), QString::fromUtf8(c.current)) << c.pieces.join(" | ").toStdString();
    // Where the cells are known, a title is never run across two of them.
    const struct
    {
        QStringList pieces;
        QList<qsizetype> cells;
        const char *current;
    } placed[] = {
        { { "Test", "Previous", "Result", "Unit" }, { 0, 1, 2, 3 }, "Result" },
        { { "Test", "Prior", "Value", "Current", "Unit" }, { 0, 1, 2, 3, 4 }, "Current" },
        { { "Test", "Previous", "Result", "Unit" }, { 0, 1, 1, 2 }, "none" },
        { { "Test", "03", "Aug", "2024", "12", "Jan", "2025" }, { 0, 1, 1, 1, 2, 2, 2 }, "12 Jan 2025" },
    };
    for (const auto &c : placed)
        EXPECT_EQ(currentTitleOf(c.pieces, c.cells), QString::fromUtf8(c.current)) << c.pieces.join(" | ").toStdString();
}

TEST(ResultColumns, PastedRowsKeepTheCurrentCellOnlyWhereTheirCellsAreCertain)
{
    const QString dated = QStringLiteral("Test\t12/01/2025\t03/08/2024\tUnit\tReference Range");
    const QString spaced = QStringLiteral("Test   03/08/2024   12/01/2025   Unit   Reference Range");
    const QString oneBlank = QStringLiteral("Test 12/01/2025 03/08/2024 Unit Reference Range");
    const QString flagged = QStringLiteral("Test Result Flag Previous Previous Units Reference Range");
    const QString flaggedApart
        = QStringLiteral("Test   Result   Flag   Previous   Previous   Units   Reference Range");
    const struct
    {
        QString header;
        QString row;
        const char *read; // the row as read; "?" for a row named, "" for one left as it is
        const char *cleaned = nullptr; // the row as cleaned up, where its words are not the printed ones
    } cases[] = {
        { dated, "HbA1c\t8.2 H\t7.6\t%\t4.0 - 5.6", "HbA1c 8.2 H % 4.0 - 5.6" },
        { dated, "Sodium\t139\t\tmmol/L\t135 - 145", "Sodium 139 mmol/L 135 - 145" },
        { dated, "HbA1c\t\t7.6\t%\t4.0 - 5.6", "?" },
        // The clean-up parts a flag from its value: the words no longer match the cells.
        { dated, "HbA1c\t8.2H\t7.6\t%\t4.0 - 5.6", "?", "HbA1c 8.2 H 7.6 % 4.0 - 5.6" },
        { spaced, "HbA1c   7.6   8.2 H   %   4.0 - 5.6", "HbA1c 8.2 H % 4.0 - 5.6" },
        { spaced, "HbA1c   8.2   %   4.0 - 5.6", "?" },
        // A range left out at the end shifts no cell; a result left out does.
        { dated, "HbA1c\t8.2\t7.6\t%", "HbA1c 8.2 %" },
        { spaced, "HbA1c   7.6   8.2 H   %", "HbA1c 8.2 H %" },
        { spaced, "HbA1c   8.2 H   %", "?" },
        // Nor do a unit and a range both left out, every result printed.
        { spaced, "LDL/HDL Ratio   1.9   2.2", "LDL/HDL Ratio 2.2" },
        { spaced, "LDL/HDL Ratio   2.2", "?" },
        // One blank apart: a row reads when it prints a number under each title.
        { oneBlank, "HbA1c 8.2 7.6 % 4.0 - 5.6", "HbA1c 8.2 % 4.0 - 5.6" },
        { oneBlank, "Potassium 5.9 H 4.1 L mmol/L 3.5 - 5.1", "Potassium 5.9 H mmol/L 3.5 - 5.1" },
        { oneBlank, "Sodium 139 141 135 - 145", "Sodium 139 135 - 145" },
        { QStringLiteral("Test 03 Aug 2024 12 Jan 2025 Unit Reference Range"), "Urea 31 28 mg/dL 15 - 40",
          "Urea 28 mg/dL 15 - 40" },
        { QStringLiteral("Test Previous Current Unit"), "Uric Acid 6.1 7.9 H mg/dL",
          "Uric Acid 7.9 H mg/dL" },
        { oneBlank, "HbA1c 8.2 % 4.0 - 5.6", "?" },
        { oneBlank, "Glucose tolerance 2 hour 7.2 6.1 mmol/L", "?" },
        { oneBlank, "HbA1c 8.2 7.6 <5.7", "?" },
        { QStringLiteral("Test Result 1 Result 2 Unit"), "Basophils 1.1 0.9 %", "?" },
        // A title run into the next column's: a missing cell could hide anywhere.
        { QStringLiteral("Test   Current   21/06/2024 Unit   Reference Range"),
          "Gamma GT   22   U/L   (5 - 61)", "?" },
        { dated, "HbA1c\t7.6\t%\t4.0 - 5.6\t", "?" },
        // Keyed as the clean-up prints the row.
        { dated, "WBC\t13\t12\t10^3/\u00b5L\t(4 - 11)", "WBC 13 x10^3/uL (4 - 11)",
          "WBC 13 12 x10^3/uL (4 - 11)" },
        { QStringLiteral("Test\tResult 1\tResult 2\tUnit"), "Basophils\t1.1\t0.9\t%", "?" },
        { QStringLiteral("Test\tResult\tUnit\tReference Range"), "Urea\t28\tmg/dL\t15 - 40", "" },
        // A flag's column between the current result and the previous ones,
        // left empty or not.
        { flagged, "Potassium 4.6 4.9 4.4 mmol/L 3.5 - 5.1", "Potassium 4.6 mmol/L 3.5 - 5.1" },
        { flagged, "Sodium 150 H 140 138 mmol/L 135 - 145", "Sodium 150 H mmol/L 135 - 145" },
        { flaggedApart, "Potassium   4.6   4.9   4.4   mmol/L   3.5 - 5.1",
          "Potassium 4.6 mmol/L 3.5 - 5.1" },
        { flaggedApart, "Sodium   150   H   140   138   mmol/L   135 - 145",
          "Sodium 150 H mmol/L 135 - 145" },
        { flaggedApart, "Potassium   4.6   4.9   mmol/L   3.5 - 5.1", "?" },
        { QStringLiteral("Test   Previous   Previous   Result   Flag   Units"),
          "Creatinine   1.2   1.1   1.6   H   mg/dL", "Creatinine 1.6 H mg/dL" },
        { QStringLiteral("Test   Previous   Previous   Result   Flag   Units"), "Urea   31   28   26   mg/dL",
          "Urea 26 mg/dL" },
        { QStringLiteral("Test Previous Previous Result Flag Units"), "Creatinine 1.2 1.1 1.6 H mg/dL",
          "Creatinine 1.6 H mg/dL" },
        // "Previous Result" one blank apart: a previous column and the
        // current one, and a row of one number cannot tell whose it is.
        { QStringLiteral("Test Previous Result Flag Units Reference Range"),
          "Fibrinogen 303 292 mg/dL 200-400", "Fibrinogen 292 mg/dL 200-400" },
        { QStringLiteral("Test Previous Result Flag Units Reference Range"),
          "TSH (Ultrasensitive) 4.0 uIU/ml (0.4 - 4.5)", "?" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        CumulativeTextRows rows = cumulativeTextRows({ c.header, c.row });
        const QString cleaned = c.cleaned
            ? QString::fromUtf8(c.cleaned)
            : c.row.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).join(' ');
        const QString current = rows.currentOnly(cleaned);
        const QString key = printedRowKey(cleaned);
        const QString read = rows.unsure.contains(key) ? QStringLiteral("?")
            : rows.keptWords.contains(key)             ? current
                                                       : QString();
        EXPECT_EQ(read, QString::fromUtf8(c.read));
    }
}

TEST(ResultColumns, LaidOutRowsKeepTheWordsUnderTheCurrentTitle)
{
    const QList<LayoutRow> rows {
        tableRow({ "Test", "03-Aug-2024", "12-Jan-2025", "Unit", "Reference Range" }, 100),
        tableRow({ "Sodium", "", "139", "mmol/L", "135 - 145" }, 116),
        tableRow({ "Potassium", "4.1", "5.9 H", "mmol/L", "3.5 - 5.1" }, 132),
        tableRow({ "Chloride", "101", "", "mmol/L", "98 - 107" }, 148),
        tableRow({ "Urine Glucose", "Nil", "Nil" }, 164),
        tableRow({ "ELECTROLYTES" }, 180),
        tableRow({ "Test", "Result 1", "Result 2", "Unit" }, 196),
        tableRow({ "Basophils", "", "1.1", "%" }, 212),
        tableRow({ "Test", "Result", "Unit", "Reference Range" }, 228),
        tableRow({ "Urea", "28", "mg/dL", "15 - 40" }, 244),
    };
    QStringList unsure;
    QStringList read;
    for (const LayoutRow &row : withCurrentResultColumnOnly(rows, &unsure))
        read.append(row.text());
    EXPECT_EQ(read,
              QStringList({ "Test 03-Aug-2024 12-Jan-2025 Unit Reference Range", "Sodium 139 mmol/L 135 - 145",
                            "Potassium 5.9 H mmol/L 3.5 - 5.1", "Chloride 101 mmol/L 98 - 107", "Urine Glucose Nil Nil",
                            "ELECTROLYTES", "Test Result 1 Result 2 Unit", "Basophils 1.1 %", "Test Result Unit Reference Range",
                            "Urea 28 mg/dL 15 - 40" }));
    EXPECT_EQ(unsure, QStringList({ "Chloride 101 mmol/L 98 - 107", "Urine Glucose Nil Nil", "Basophils 1.1 %" }));
}
