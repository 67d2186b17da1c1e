/*
 * Runs hand-made report rows through classifyRows and checks the type, section and upgrade mark
 * that come back, and runs single strings through looksLikeValueToken. Most cases go through
 * expectClassified, which turns lists of cell texts into rows with rowOf and compares the answer
 * row by row. The order of the rows is part of each case, because the same text can be a result,
 * noise or a note depending on what stands before it. The last test builds its own rows, since it
 * depends on where cells sit across the page and not on their texts alone.
 */
#include "extraction_fixtures.h"
#include "zoning.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::fixtures::s;
using corvane::fixtures::rowOf;

namespace {

// One row of a report and what classifyRows should make of it. The defaults describe a plain row
// before any heading: not upgraded and with no section. Once a heading has been met, the expected
// section is that heading's text, on the heading row itself too.
struct Expected
{
    QStringList cells;
    RowType type;
    bool upgraded = false;
    std::optional<QString> section = std::nullopt;
};

// Classifies the whole list in one call, so that earlier rows can influence later ones, and then
// compares by index. That pairing holds only while no row is dropped, so cases with empty rows
// need a test of their own.
void expectClassified(const QList<Expected> &report, const QStringList &knownUnits = {})
{
    QList<LayoutRow> rows;
    for (const Expected &e : report)
        rows.append(rowOf(e.cells));
    const QList<ClassifiedRow> classified = classifyRows(rows, knownUnits);
    // A wrong count ends this helper before at(i) could run past the shorter list. It does not end
    // the calling test, which goes on to its next statement.
    ASSERT_EQ(classified.size(), report.size());
    for (qsizetype i = 0; i < report.size(); ++i) {
        const Expected &e = report.at(i);
        const ClassifiedRow &got = classified.at(i);
        // The cells joined into one label, so that a failure names the row and not just its index.
        const std::string at = e.cells.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(rowTypeText(got.type), rowTypeText(e.type)) << at;
        EXPECT_EQ(got.upgraded, e.upgraded) << at;
        EXPECT_EQ(got.section, e.section) << at;
        // The row must come back with its text unchanged, which also shows that the order was
        // kept.
        EXPECT_EQ(got.row.text(), rowOf(e.cells).text()) << at;
    }
}

} // namespace

// Follows one report from top to bottom. A range standing alone, "12 - 15", counts as a heading
// and replaces the lipid section for the rows below it. "Page 1 of 2" is noise inside the table,
// but "Page 2 of 2" is a note because it follows "Consultant Pathologist". The "Result" title row
// then ends the notes, so "Platelets" is a result again.
TEST(Zoning, WalksHeaderResultsNotesAndFooter)
{
    const QString lipids = s("LIPID PROFILE");
    const QString range = s("12 - 15");
    expectClassified({
        {{s("City Diagnostics Lab")}, RowType::noise},
        {{s("Patient Name: A Kumar")}, RowType::noise},
        {{s("Units in mg/dL")}, RowType::noise},
        {{s("Age : 45 Years")}, RowType::result},
        {{s("Registered On: 12/03/2024 10:15 AM")}, RowType::noise},
        {{s("Test"), s("Result"), s("Unit"), s("Reference Range")}, RowType::headerRepeat},
        {{lipids}, RowType::heading, false, lipids},
        {{s("Total Cholesterol"), s("180"), s("mg/dL"), s("< 200")}, RowType::result, false, lipids},
        {{s("Desirable : < 200")}, RowType::band, false, lipids},
        {{s("Method : Enzymatic")}, RowType::attribute, false, lipids},
        {{s("(Calculated)")}, RowType::attribute, false, lipids},
        {{s("12.5")}, RowType::noise, false, lipids},
        {{range}, RowType::heading, false, range},
        {{s("8.5 10^3/µL")}, RowType::result, true, range},
        {{s("Page 1 of 2")}, RowType::noise, false, range},
        {{s("Haemoglobin 13.5 g/dL")}, RowType::noise, false, range},
        {{s("Test Name"), s("Result")}, RowType::headerRepeat, false, range},
        {{s("Haemoglobin 13.5 g/dL 13.0 - 17.0")}, RowType::result, false, range},
        {{s("Consultant Pathologist")}, RowType::note, false, range},
        {{s("Page 2 of 2")}, RowType::note, false, range},
        {{s("Result")}, RowType::headerRepeat, false, range},
        {{s("Platelets"), s("250")}, RowType::result, false, range},
        {{s("Interpretation: values outside the range")}, RowType::note, false, range},
    });
}

// A row is a title row only when its cells are made up of column titles: "Haemoglobin Result"
// contains a title word but also a test name, so it must not match.
TEST(Zoning, ColumnTitleRows)
{
    const struct {
        QStringList cells;
        bool titles;
    } cases[] = {
        {{s("Result")}, true},
        {{s("Test Result Value"), s("Test Result Value")}, true},
        {{s("Investigation"), s("Observed Value"), s("Unit(s)"), s("Bio. Ref. Interval")}, true},
        {{s("Haemoglobin Result")}, false},
        {{s("Haemoglobin"), s("13.5")}, false},
    };
    for (const auto &c : cases) {
        // Each row is classified in a call of its own, so no earlier row can affect the outcome.
        const QList<ClassifiedRow> rows = classifyRows({rowOf(c.cells)}, {});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.first().type == RowType::headerRepeat, c.titles) << c.cells.join(QLatin1Char('|')).toStdString();
    }
}

// Both lists hold the same glucose, prose and urea rows. After one paragraph "Urea" is still a
// result; after two in a row it becomes a note.
TEST(Zoning, SecondWideParagraphOpensTheNotes)
{
    const QString prose = s("This test was performed on a fully automated analyser and the result was "
                            "verified by the laboratory.");
    expectClassified({
        {{s("Glucose"), s("92")}, RowType::result},
        {{prose}, RowType::note},
        {{s("Urea"), s("30")}, RowType::result},
    });
    expectClassified({
        {{s("Glucose"), s("92")}, RowType::result},
        {{prose}, RowType::note},
        {{prose}, RowType::note},
        {{s("Urea"), s("30")}, RowType::note},
    });
}

TEST(Zoning, SafetyNetUsesCatalogueUnits)
{
    const QList<Expected> report = {
        {{s("Total Cholesterol"), s("180")}, RowType::result},
        {{s("7.2 K/µl")}, RowType::noise},
    };
    // Without known units the lone value with a unit stays noise. The next call adds only the
    // units, and the same row becomes an upgraded result although the catalogue writes "K/µL" and
    // the row "K/µl".
    expectClassified(report);
    expectClassified({report.first(), {{s("7.2 K/µl")}, RowType::result, true}}, {s("K/µL"), s("%")});
}

// Plus signs count as a value both in a cell of their own and at the end of a single cell, so
// neither row may replace the urine heading as the section.
TEST(Zoning, UrineGradesAreResultsNotHeadings)
{
    const QString urine = s("URINE ROUTINE");
    expectClassified({
        {{s("Test"), s("Result")}, RowType::headerRepeat},
        {{urine}, RowType::heading, false, urine},
        {{s("Sugar"), s("+++")}, RowType::result, false, urine},
        {{s("Albumin ++")}, RowType::result, false, urine},
        {{s("Ketones"), s("Nil")}, RowType::result, false, urine},
    });
}

// Empty rows are left out of the answer: three rows go in and one comes out, so indexes no longer
// match the input.
TEST(Zoning, EmptyInputAndEmptyRows)
{
    EXPECT_TRUE(classifyRows({}, {}).isEmpty());
    const QList<ClassifiedRow> rows = classifyRows({LayoutRow{}, rowOf({s("Glucose"), s("92")}), LayoutRow{}}, {});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().type, RowType::result);
}

// Outer blanks, a decimal comma and a leading limit sign are accepted. A bare range such as "12 -
// 15" is no value, but with a unit behind it, as in "12 - 15 mg", it is.
TEST(Zoning, ValueTokens)
{
    const struct {
        const char *text;
        bool value;
    } cases[] = {
        {"12.5", true},       {" 12,5 ", true},     {"≤ 5", true},        {"5 /hpf", true},
        {"Positive", true},   {"not detected", true}, {"1,234,567", true},
        {"92 mg/dL", true},   {"12 - 15", false},   {"12 - 15 mg", true}, {"Haemoglobin", false},
        {"", false},          {"   ", false},
        // urine grades: a run of one to four "+" standing alone
        {"+", true},          {"++++", true},       {"Albumin ++ ", true},
        {"+++++", false},     {"Blood Group O+", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(looksLikeValueToken(s(c.text)), c.value) << c.text;
}

// A note or a page's foot between result rows ends the table only for rows
// that are not set as its result rows are: a row with its name in the
// names' column, a number and a unit in the columns of the rows' cells is a
// result again.
TEST(Zoning, ARowInTheTablesColumnsAfterANoteOrAPageFootIsAResult)
{
    // Builds a row whose cells start at fixed columns in place of the positions rowOf gives them.
    // There are four columns, so a row may have at most four cells.
    const auto tableRow = [](const QStringList &cells) {
        static const double columns[] = { 40, 250, 330, 420 };
        LayoutRow row = rowOf(cells);
        for (qsizetype c = 0; c < row.cells.size(); ++c) {
            LayoutCell &cell = row.cells[c];
            // Taken before cell.x changes, because the words must move by the same distance as
            // their cell. A cell at 100 meant for the second column shifts by 150, and its word at
            // 110 lands on 260.
            const double shift = columns[c] - cell.x;
            cell.x += shift;
            for (WordBox &w : cell.words)
                w.x += shift;
        }
        return row;
    };
    // The urea row shows that a result in the table's columns ends a note, which is why the page
    // foot after it is noise and not a note. The cholesterol row has a name, a number and a unit
    // too, but keeps rowOf's positions, so it stays a note.
    const struct
    {
        LayoutRow row;
        RowType type;
    } report[] = {
        { tableRow({ s("Test"), s("Result"), s("Unit"), s("Reference Range") }), RowType::headerRepeat },
        { tableRow({ s("Glucose"), s("92"), s("mg/dL"), s("70 - 100") }), RowType::result },
        { rowOf({ s("Note: Fasting glucose 100 - 125 mg/dL is impaired") }), RowType::note },
        { tableRow({ s("Urea"), s("30"), s("mg/dL"), s("15 - 40") }), RowType::result },
        { rowOf({ s("Page 1 of 2") }), RowType::noise },
        { tableRow({ s("Creatinine"), s("0.9 H"), s("mg/dL"), s("0.7 - 1.3") }), RowType::result },
        { rowOf({ s("Interpretation:") }), RowType::note },
        // Not a result row's cells: a range and words, a limit alone, a row in other columns.
        { tableRow({ s("HbA1c"), s("5.7 - 6.4"), s("%"), s("Prediabetes") }), RowType::note },
        { tableRow({ s("Desirable"), s("< 200"), s("mg/dL") }), RowType::note },
        { rowOf({ s("Cholesterol"), s("180"), s("mg/dL") }), RowType::note },
    };
    QList<LayoutRow> rows;
    for (const auto &r : report)
        rows.append(r.row);
    const QList<ClassifiedRow> classified = classifyRows(rows, {});
    // The loop below indexes report and rows with the same i, so the counts must agree first.
    ASSERT_EQ(classified.size(), qsizetype(std::size(report)));
    for (qsizetype i = 0; i < classified.size(); ++i)
        EXPECT_EQ(rowTypeText(classified.at(i).type), rowTypeText(report[i].type)) << rows.at(i).text().toStdString();
}
