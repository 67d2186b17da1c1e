#include "extraction_fixtures.h"
#include "json_writer.h"
#include "layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane;
using corvane::fixtures::line;
using corvane::fixtures::word;

namespace {

QStringList rowTexts(const QList<LayoutRow> &rows)
{
    QStringList texts;
    for (const LayoutRow &row : rows)
        texts.append(row.text());
    return texts;
}

QStringList cellTexts(const LayoutRow &row)
{
    QStringList texts;
    for (const LayoutCell &cell : row.cells)
        texts.append(cell.text());
    return texts;
}

} // namespace

TEST(LayoutRebuild, RowToleranceOnCentreLines)
{
    const struct {
        double apart;
        int rows;
    } cases[] = {{0.0, 1}, {3.0, 1}, {3.1, 2}, {-3.0, 1}, {-3.1, 2}};
    for (const auto &c : cases) {
        const QList<WordBox> boxes = {word(QStringLiteral("Sodium"), 40, 100),
                                      word(QStringLiteral("Potassium"), 200, 100 + c.apart)};
        EXPECT_EQ(rebuildLayout(boxes).size(), c.rows) << c.apart;
    }
}

TEST(LayoutRebuild, WideGapStartsNewCell)
{
    const struct {
        double gap;
        QStringList cells;
    } cases[] = {
        {4.0, {QStringLiteral("Total Protein")}},
        {12.0, {QStringLiteral("Total Protein")}},
        {12.5, {QStringLiteral("Total"), QStringLiteral("Protein")}},
    };
    for (const auto &c : cases) {
        const WordBox first = word(QStringLiteral("Total"), 40, 100, 10, 1, 30);
        const WordBox second = word(QStringLiteral("Protein"), first.right() + c.gap, 100, 10, 1, 42);
        const QList<LayoutRow> rows = rebuildLayout({second, first});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(cellTexts(rows.first()), c.cells) << c.gap;
        EXPECT_DOUBLE_EQ(rows.first().cells.first().x, 40);
        EXPECT_DOUBLE_EQ(rows.first().cells.last().width, c.cells.size() == 1 ? 30 + c.gap + 42 : 42);
    }
}

TEST(LayoutRebuild, NameRowJoinsTheValueRowBelowIt)
{
    struct Line {
        QStringList cells;
        double y;
        int page = 1;
    };
    const struct {
        const char *what;
        QList<Line> lines;
        QStringList rows;
    } cases[] = {
        {"name then values 2 pt below",
         {{{QStringLiteral("Haemoglobin")}, 100}, {{QStringLiteral("13.5 g/dL"), QStringLiteral("13.0 - 17.0")}, 112}},
         {QStringLiteral("Haemoglobin 13.5 g/dL 13.0 - 17.0")}},
        {"two names", {{{QStringLiteral("Haemoglobin")}, 100}, {{QStringLiteral("Platelets")}, 112}},
         {QStringLiteral("Haemoglobin"), QStringLiteral("Platelets")}},
        {"value on the next page", {{{QStringLiteral("Haemoglobin")}, 700}, {{QStringLiteral("13.5")}, 40, 2}},
         {QStringLiteral("Haemoglobin"), QStringLiteral("13.5")}},
        {"too far below", {{{QStringLiteral("Haemoglobin")}, 100}, {{QStringLiteral("13.5")}, 123}},
         {QStringLiteral("Haemoglobin"), QStringLiteral("13.5")}},
        {"name, value, value",
         {{{QStringLiteral("Glucose")}, 100}, {{QStringLiteral("92")}, 112}, {{QStringLiteral("< 100")}, 124}},
         {QStringLiteral("Glucose 92"), QStringLiteral("< 100")}},
        {"name, name, value",
         {{{QStringLiteral("Lipids")}, 100}, {{QStringLiteral("HDL")}, 112}, {{QStringLiteral("45")}, 124}},
         {QStringLiteral("Lipids"), QStringLiteral("HDL 45")}},
        {"a bare number cell is no name", {{{QStringLiteral("Result"), QStringLiteral("12")}, 100}, {{QStringLiteral("5")}, 112}},
         {QStringLiteral("Result 12"), QStringLiteral("5")}},
        {"letters with digits are a name", {{{QStringLiteral("HbA1c")}, 100}, {{QStringLiteral("5.6 %")}, 112}},
         {QStringLiteral("HbA1c 5.6 %")}},
        {"numbers alone are no name", {{{QStringLiteral("12 5")}, 100}, {{QStringLiteral("7")}, 112}},
         {QStringLiteral("12 5"), QStringLiteral("7")}},
        {"one cell a line: name, value, unit, range",
         {{{QStringLiteral("Platelet Count")}, 100},
          {{QStringLiteral("2.85")}, 112},
          {{QStringLiteral("lakhs/cumm")}, 124},
          {{QStringLiteral("1.50 - 4.10")}, 136},
          {{QStringLiteral("Haemoglobin")}, 148},
          {{QStringLiteral("13.5")}, 160}},
         {QStringLiteral("Platelet Count 2.85 lakhs/cumm 1.50 - 4.10"), QStringLiteral("Haemoglobin 13.5")}},
        {"one cell a line: a limit after the unit, a range with no unit",
         {{{QStringLiteral("Glucose")}, 100},
          {{QStringLiteral("92")}, 112},
          {{QStringLiteral("mg/dL")}, 124},
          {{QStringLiteral("< 100")}, 136},
          {{QStringLiteral("Urea")}, 148},
          {{QStringLiteral("31")}, 160},
          {{QStringLiteral("15 - 45")}, 172}},
         {QStringLiteral("Glucose 92 mg/dL < 100"), QStringLiteral("Urea 31 15 - 45")}},
    };
    for (const auto &c : cases) {
        QList<WordBox> boxes;
        for (const Line &l : c.lines)
            boxes += line(l.cells, l.y, l.page);
        EXPECT_EQ(rowTexts(rebuildLayout(boxes)), c.rows) << c.what;
    }
    // One cell a line, where the next test's name looks like a unit.
    const NamesTest names = [](const QString &text) { return text == QLatin1String("A/G"); };
    const QList<WordBox> ratio = line({ QStringLiteral("Albumin") }, 100) + line({ QStringLiteral("4.1") }, 112)
        + line({ QStringLiteral("A/G") }, 124) + line({ QStringLiteral("1.4") }, 136);
    EXPECT_EQ(rowTexts(rebuildLayout(ratio, names)), (QStringList { "Albumin 4.1", "A/G 1.4" }));
}

TEST(LayoutRebuild, WordsUnderARowsNameContinueItUnlessTheyNameATestOfTheirOwn)
{
    const NamesTest namesTest = [](const QString &text) {
        return QStringList { "Vitamin B12", "Total Cholesterol", "Mean Cell Haemoglobin", "Concentration (MCHC)",
                             "Mean Cell Haemoglobin Concentration (MCHC)" }
            .contains(text);
    };
    const auto rows = [&](const QString &under, const NamesTest &names) {
        return rowTexts(rebuildLayout(line({ QStringLiteral("Vitamin B12"), QStringLiteral("450"),
                                             QStringLiteral("pg/mL") },
                                           100)
                                          + line({ under }, 112),
                                      names));
    };
    // A heading that names a test stands as a row of its own.
    EXPECT_EQ(rows(QStringLiteral("Total Cholesterol"), namesTest),
              (QStringList { "Vitamin B12 450 pg/mL", "Total Cholesterol" }));
    // Without a way to tell, and for words that name no test, they go on
    // with the name.
    EXPECT_EQ(rows(QStringLiteral("Total Cholesterol"), {}), QStringList { "Vitamin B12 Total Cholesterol 450 pg/mL" });
    EXPECT_EQ(rows(QStringLiteral("Cobalamin"), namesTest), QStringList { "Vitamin B12 Cobalamin 450 pg/mL" });
    // A report's closing line ends the report, not the name above it.
    for (const QString &closing : { QStringLiteral("End of Report"), QStringLiteral("Consultant Pathologist") }) {
        EXPECT_EQ(rows(closing, {}), (QStringList { "Vitamin B12 450 pg/mL", closing }));
        EXPECT_EQ(rows(closing, namesTest), (QStringList { "Vitamin B12 450 pg/mL", closing }));
    }
    // Both parts name tests, and so does the whole name.
    EXPECT_EQ(rowTexts(rebuildLayout(line({ QStringLiteral("Mean Cell Haemoglobin"), QStringLiteral("33.1") }, 100)
                                         + line({ QStringLiteral("Concentration (MCHC)") }, 112),
                                     namesTest)),
              QStringList { "Mean Cell Haemoglobin Concentration (MCHC) 33.1" });
}

TEST(LayoutRebuild, ANameThatStartsWithANumberIsNoValueRow)
{
    const NamesTest namesTest = [](const QString &text) {
        return QStringList { "25 Hydroxy Vitamin D (25-OH Vit D)", "17 OH Progesterone" }.contains(text);
    };
    const auto rows = [&](const QStringList &below) {
        return rowTexts(rebuildLayout(line({ QStringLiteral("VITAMINS") }, 100) + line(below, 112), namesTest));
    };
    EXPECT_EQ(rows({ QStringLiteral("25 Hydroxy Vitamin D (25-OH Vit D)"), QStringLiteral("18.4"),
                     QStringLiteral("ng/mL") }),
              (QStringList { "VITAMINS", "25 Hydroxy Vitamin D (25-OH Vit D) 18.4 ng/mL" }));
    EXPECT_EQ(rows({ QStringLiteral("17 OH Progesterone"), QStringLiteral("1.2") }),
              (QStringList { "VITAMINS", "17 OH Progesterone 1.2" }));
    // A value with its unit in one cell is still the values of the name above.
    EXPECT_EQ(rows({ QStringLiteral("18.4 ng/mL"), QStringLiteral("30 - 100") }),
              QStringList { "VITAMINS 18.4 ng/mL 30 - 100" });
}

TEST(LayoutRebuild, MergedRowSpansBothLines)
{
    const QList<LayoutRow> rows =
        rebuildLayout(line({QStringLiteral("Haemoglobin")}, 100) + line({QStringLiteral("13.5")}, 112));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows.first().top, 100);
    EXPECT_DOUBLE_EQ(rows.first().height, 22);
    EXPECT_EQ(rows.first().cells.size(), 2);
}

TEST(LayoutRebuild, CleansBoxesAndOrdersPages)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    WordBox tinyBox = word(QStringLiteral(" Tiny\u00a0"), 40, 100, 0);
    tinyBox.w = -5;
    QList<WordBox> boxes = {
        word(QStringLiteral("Page3"), 40, 100, 10, 3),
        word(QStringLiteral("  "), 40, 100),
        tinyBox,
        word(QStringLiteral("Page2"), 40, 100, 10, 2),
        word(QStringLiteral("Lost"), nan, 100),
        word(QStringLiteral("Lost"), 40, inf),
        word(QStringLiteral("Sizeless"), 400, 100, nan, 1, nan),
    };
    const QList<LayoutRow> rows = rebuildLayout(boxes);
    EXPECT_EQ(rowTexts(rows), (QStringList{QStringLiteral("Tiny Sizeless"), QStringLiteral("Page2"), QStringLiteral("Page3")}));
    ASSERT_FALSE(rows.isEmpty());
    const WordBox &tiny = rows.first().cells.first().words.first();
    EXPECT_EQ(tiny.text, QStringLiteral("Tiny"));
    EXPECT_DOUBLE_EQ(tiny.w, 1);
    EXPECT_DOUBLE_EQ(tiny.h, 1);
    EXPECT_DOUBLE_EQ(rows.first().cells.last().words.first().h, 1);
    EXPECT_EQ(rows.at(1).page, 2);
    EXPECT_EQ(rows.at(2).page, 3);

    EXPECT_TRUE(rebuildLayout({}).isEmpty());
    EXPECT_TRUE(rebuildLayout({word(QStringLiteral(" \t"), 1, 1), word(QString(), 5, 5)}).isEmpty());
    EXPECT_EQ(layoutRowsToText({}), QString());
    EXPECT_EQ(layoutRowsToText({LayoutRow{}, fixtures::rowOf({QStringLiteral("A")}), LayoutRow{}}), QStringLiteral("A"));
}

// Each word a little below the last: the pairwise reading order is not
// transitive, and the sort must still be safe and keep every word once.
TEST(LayoutRebuild, NonTransitiveChainIsSafe)
{
    QList<WordBox> boxes;
    for (int i = 0; i < 3000; ++i)
        boxes.append(word(QStringLiteral("w%1").arg(i), 5000 - i * 1.5, 100 + i * 0.4, 10, 1, 1));
    const QList<LayoutRow> rows = rebuildLayout(boxes);
    int words = 0;
    double lastTop = -1;
    for (const LayoutRow &row : rows) {
        for (const LayoutCell &cell : row.cells)
            words += int(cell.words.size());
        EXPECT_GE(row.top, lastTop - 3.0);
        lastTop = row.top;
    }
    EXPECT_EQ(words, 3000);
}

TEST(LayoutRebuild, LargePagesKeepEveryRow)
{
    const struct {
        const char *what;
        int rows;
        int perRow;
    } cases[] = {{"500 rows of 40 words", 500, 40}, {"20,000 rows of one word", 20000, 1}};
    for (const auto &c : cases) {
        QList<WordBox> boxes;
        for (int r = 0; r < c.rows; ++r) {
            for (int i = 0; i < c.perRow; ++i)
                boxes.append(word(QStringLiteral("v%1").arg(i), 10 + i * 40, 20 + r * 12.0, 10, 1, 20));
        }
        const QList<LayoutRow> rows = rebuildLayout(boxes);
        EXPECT_EQ(rows.size(), c.rows) << c.what;
        EXPECT_EQ(rows.first().cells.size(), c.perRow) << c.what;
    }
}

TEST(WordBox, JsonKeepsKeyOrderAndWritesFontOnlyWhenSet)
{
    WordBox box = word(QStringLiteral("Hb"), 5, 10.5, 8, 2, 12);
    EXPECT_EQ(box.toJson().toCompactText(),
              QStringLiteral(R"({"text":"Hb","x":5.0,"y":10.5,"w":12.0,"h":8.0,"conf":100,"page":2,"source":"textLayer"})"));
    box.font = QStringLiteral("Arial");
    EXPECT_TRUE(box.toJson().toCompactText().endsWith(QStringLiteral(R"("source":"textLayer","font":"Arial"})")));
    EXPECT_EQ(wordBoxSourceText(box.source), QStringLiteral("WordBoxSource.textLayer"));
}
