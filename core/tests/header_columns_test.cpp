#include "extraction_fixtures.h"
#include "header_columns.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::fixtures::s;
using corvane::fixtures::word;

namespace {

QString rolesOf(const QString &header)
{
    QStringList pieces;
    QList<qsizetype> cells;
    const QStringList byCell = header.split(QStringLiteral(" | "));
    for (qsizetype c = 0; c < byCell.size(); ++c) {
        for (const QString &piece : byCell.at(c).split(u' ', Qt::SkipEmptyParts)) {
            pieces.append(piece);
            cells.append(c);
        }
    }
    const std::optional<QList<HeaderTitle>> titles = headerTitlesOf(pieces, cells);
    if (!titles)
        return QStringLiteral("none");
    static const char *names[]
        = { "name", "result", "flag", "unit", "range", "previous", "specimen", "other" };
    QStringList roles;
    for (const HeaderTitle &title : *titles)
        roles.append(QString::fromLatin1(names[int(title.role)]));
    return roles.join(u' ');
}

// The tests a second table's rows may name.
bool known(const QString &name)
{
    return QStringList { "creatinine", "urea", "absolute eosinophil" }.contains(name.toLower());
}

UnitAliasMap units()
{
    UnitAliasMap aliases;
    for (const char *unit :
         { "g/dl", "mg/dl", "mmol/l", "u/l", "lakhs/cumm", "10^3/ul", "ug/dl", "%", "mg/l" })
        aliases.insert(QString::fromLatin1(unit), QString::fromLatin1(unit));
    return aliases;
}

} // namespace

TEST(HeaderColumns, EveryWordOfAHeaderIsATitleAndATestsNameComesFirst)
{
    const struct
    {
        const char *header;
        const char *roles;
    } cases[] = {
        { "Test Name | Result | Unit | Ref. Interval | Method", "name result unit range other" },
        { "Test Name Result Unit Ref. Interval Method", "name result unit range other" },
        { "Test | Result | Flag | Units | Ref. Range | Comment", "name result flag unit range other" },
        { "Investigation Observed Value Unit(s) Biological Reference Interval Remarks",
          "name result unit range other" },
        { "Test | Result | Flag | Previous | Previous | Units | Reference Range",
          "name result flag previous previous unit range" },
        { "Test | 12/01/2025 | 03/08/2024 | Unit", "name result result unit" },
        { "Test | 12 Jan 2025 | 03 Aug 2024 | Unit", "name result result unit" },
        { "Parameter | Specimen | Result | Units | Lab Code", "name specimen result unit other" },
        { "Test Result Unit Range Test Result Unit Range", "name result unit range name result unit range" },
        // Not a header: a word of no title, no test's name first, one title.
        { "Test performed at City Lab", "none" },
        { "Result | Unit | Method", "none" },
        { "Haemoglobin | 13.5 | g/dL", "none" },
        { "Investigations", "none" },
        // A title never runs across two cells.
        { "Test | Name | Result", "none" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(rolesOf(s(c.header)), s(c.roles)) << c.header;
}

// Pasted, the cells under a column of no part of the result go, wherever the
// column stands; a row whose cells are not certain stays as printed.
TEST(HeaderColumns, PastedRowsLoseTheCellsOfTheColumnsTitledAsNoResult)
{
    const QString methodLast = QStringLiteral("Test Name Result Unit Ref. Interval Method");
    const QString commentLast = QStringLiteral("Test Result Flag Units Ref. Range Comment");
    const QString between = QStringLiteral("Test Result Unit Method Range");
    const QString before = QStringLiteral("Test   Method   Result   Unit   Range");
    const struct
    {
        QString header;
        const char *row;
        const char *read; // the row's line(s) after, "\n" between two; "" for the row as printed
    } cases[] = {
        { methodLast, "Haemoglobin 14.1 g/dL 13.0 - 17.0 Cyanmethemoglobin",
          "Haemoglobin 14.1 g/dL 13.0 - 17.0" },
        { methodLast, "Platelet Count 2.61 lakhs/cumm 1.50 - 4.10 Electrical Impedance",
          "Platelet Count 2.61 lakhs/cumm 1.50 - 4.10" },
        { commentLast, "Gamma GT 96 H U/L < 55 check liver function test", "Gamma GT 96 H U/L < 55" },
        { commentLast, "Potassium 5.8 H mmol/L 3.5 - 5.1 repeat in 2 weeks",
          "Potassium 5.8 H mmol/L 3.5 - 5.1" },
        // No range printed: plain words only may be the comment's.
        { commentLast, "Sodium 139 mmol/L rechecked", "Sodium 139 mmol/L" },
        { between, "Albumin 4.4 g/dL Bromocresol Green 3.5 - 5.2", "Albumin 4.4 g/dL 3.5 - 5.2" },
        { before, "Glucose   Hexokinase   92   mg/dL   70 - 100", "Glucose   92   mg/dL   70 - 100" },
        { methodLast, "Haemoglobin\t14.1\tg/dL\t13.0 - 17.0\tCyanmethemoglobin",
          "Haemoglobin\t14.1\tg/dL\t13.0 - 17.0" },
        // One blank apart, a column before the result cannot be told from the name.
        { QStringLiteral("Test Method Result Unit Range"), "Glucose Hexokinase 92 mg/dL 70 - 100", "" },
        // A unit the reader does not know may be the one the row printed: kept.
        { methodLast, "Haemoglobin (HGB) 131 \u0433/\u043b 120 - 160 Cyanmethemoglobin", "" },
        { methodLast, "Gliadin IgA 5 GPL Elisa", "" },
        { commentLast, "Ferritin 120 ng per mL see note", "" },
        { commentLast, "HBsAg Non Reactive fasting sample", "HBsAg Non Reactive" },
        { commentLast, "Total Proteins 7.7 g/dl repeat in 2 weeks", "Total Proteins 7.7 g/dl" },
        { commentLast, "Total Proteins 7.7 g/dl repeat if < 6.4", "" },
        { methodLast, "CA 19-9 21 U/mL < 37 Electrochemiluminescence", "CA 19-9 21 U/mL < 37" },
        { methodLast, "Vitamin D 25 Hydroxy 30 ng/mL 30 - 100 Chemiluminescence",
          "Vitamin D 25 Hydroxy 30 ng/mL 30 - 100" },
        // Words, or the cells of a wide gap, that read as no row.
        { methodLast, "BIOCHEMISTRY", "" },
        { methodLast, "Interpretation: values above 55 U/L suggest liver disease", "" },
        { commentLast, "Note: ALT above 55 U/L needs review", "" },
        { before, "Glucose 92   mg/dL   70 - 100", "" },
        // Two tables side by side: a line each.
        { QStringLiteral("Test Result Flag Unit Range Test Result Flag Unit Range"),
          "WBC 11.6 H 10^3/uL 4.0-11.0 Creatinine 1.42 H mg/dL 0.70-1.30",
          "Creatinine 1.42 H mg/dL 0.70-1.30\nWBC 11.6 H 10^3/uL 4.0-11.0" },
        { QStringLiteral("Test Result Unit Range Test Result Unit Range"),
          "TG (CLIA) 178 H < 150 Creatinine 34 H mg/L < 30",
          "Creatinine 34 H mg/L < 30\nTG (CLIA) 178 H < 150" },
        // Cells on a line of their own, the name wrapped round them.
        { commentLast, "1.1 uIU/mL (0.4 - 4.5) verified", "1.1 uIU/mL (0.4 - 4.5)" },
        // A row of the first table only, its range apart from its unit.
        { QStringLiteral("Test Result Flag Unit Range Test Result Flag Unit Range"), "PSA 1.0 ng/mL < 4.0",
          "" },
        // A second table's name no test is known by: no second table.
        { QStringLiteral("Test Result Unit Range Test Result Unit Range"),
          "Vitamin D 25 Hydroxy 30 ng/mL 30 - 100", "" },
        { QStringLiteral("Test   Result   Unit   Range   Test   Result   Unit   Range"),
          "Haemoglobin   13.2   g/dL   13.0-17.0   Urea   31   mg/dL   15-40",
          "Urea   31   mg/dL   15-40\nHaemoglobin   13.2   g/dL   13.0-17.0" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        const QString row = s(c.row);
        const QString read
            = withoutNamedColumnCells(c.header + u'\n' + row, units(), known).section(u'\n', 1);
        EXPECT_EQ(read.toStdString(), (*c.read ? s(c.read) : row).toStdString());
    }
    // A name wrapped in the first table's column stays under its row; one
    // set in from the margin is the second table's.
    const QString panels = QStringLiteral("Test Result Unit Range Test Result Unit Range\n");
    EXPECT_EQ(withoutNamedColumnCells(
                  panels + "Absolute Eosinophil 69 /cumm 20 to 500 Urea 31 mg/dL 15-40\nCount (AEC)", units(),
                  known)
                  .toStdString(),
              panels.toStdString()
                  + "Urea 31 mg/dL 15-40\nAbsolute Eosinophil 69 /cumm 20 to 500\nCount (AEC)");
    EXPECT_EQ(withoutNamedColumnCells(panels
                                          + "Urea 31 mg/dL 15-40 Absolute Eosinophil 69 /cumm 20 to 500\n"
                                            "                             Count (AEC)",
                                      units(), known)
                  .toStdString(),
              panels.toStdString()
                  + "Urea 31 mg/dL 15-40\nAbsolute Eosinophil 69 /cumm 20 to 500\n                           "
                    "  Count (AEC)");
    // The header loses those titles too.
    EXPECT_EQ(withoutNamedColumnCells(methodLast, units(), known).toStdString(),
              "Test Name Result Unit Ref. Interval");
    EXPECT_EQ(withoutNamedColumnCells(before, units(), known).toStdString(), "Test   Result   Unit   Range");
}

// Laid out, a cell is the column's it starts under: up to where the next
// column starts, and never a line across the table.
TEST(HeaderColumns, LaidOutRowsLoseTheCellsThatStartUnderSuchATitle)
{
    const auto row = [](const QList<std::pair<const char *, double>> &cells, double top) {
        LayoutRow out;
        out.top = top;
        out.height = 10;
        for (const auto &[text, at] : cells) {
            LayoutCell cell;
            double x = at;
            cell.x = x;
            for (const QString &piece : s(text).split(u' ', Qt::SkipEmptyParts)) {
                cell.words.append(word(piece, x, top));
                x += cell.words.last().w + 4;
            }
            cell.width = cell.words.last().right() - cell.x;
            out.cells.append(cell);
        }
        return out;
    };
    const QList<LayoutRow> rows {
        row({ { "Test", 40 }, { "Method", 160 }, { "Result", 260 }, { "Unit", 320 }, { "Remarks", 420 } },
            100),
        row({ { "Glucose", 40 }, { "Hexokinase 92", 170 }, { "mg/dL", 320 }, { "check sample", 420 } }, 120),
        row({ { "sample", 420 } }, 132),
        row({ { "Note: a fasting glucose of 100 - 125 mg/dL is impaired fasting glucose", 40 } }, 150),
    };
    QStringList texts;
    for (const LayoutRow &laid : withoutNamedColumnCells(rows))
        texts.append(laid.text());
    EXPECT_EQ(texts,
              QStringList({ "Test Result Unit", "Glucose 92 mg/dL",
                            "Note: a fasting glucose of 100 - 125 mg/dL is impaired fasting glucose" }));
}
