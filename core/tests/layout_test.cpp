/*
 * Checks how word boxes with page coordinates are rebuilt into rows of cells and from there into
 * text, and how a single box is written as JSON. Position decides first: centre lines put words in
 * a row, while gaps and column edges part them into cells. Content then decides which lines belong
 * together, such as a name and the values printed below it. Two optional callbacks supply
 * knowledge that geometry lacks: a NamesTest says whether a text names a test, a UnitsTest whether
 * it is a unit. The fixture helpers word and line build the boxes.
 */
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

// Shows the number of rows, their order and their wording in one comparison. The borders between
// cells are lost here, because a row's text joins its cells with blanks; cellTexts keeps them.
QStringList rowTexts(const QList<LayoutRow> &rows)
{
    QStringList texts;
    for (const LayoutRow &row : rows)
        texts.append(row.text());
    return texts;
}

// Needed where the split into cells is the point of a test: "Total Protein" reads the same as row
// text whether it is one cell or two.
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
    // The negative distances put the second word above the first, so the tolerance is seen to work
    // both ways.
    const struct {
        double apart;
        int rows;
    } cases[] = {{0.0, 1}, {3.0, 1}, {3.1, 2}, {-3.0, 1}, {-3.1, 2}};
    for (const auto &c : cases) {
        // Both boxes have the default height, so shifting the top by c.apart shifts the centre
        // line by the same amount.
        const QList<WordBox> boxes = {word(QStringLiteral("Sodium"), 40, 100),
                                      word(QStringLiteral("Potassium"), 200, 100 + c.apart)};
        EXPECT_EQ(rebuildLayout(boxes).size(), c.rows) << c.apart;
    }
}

// In words 10 points high, a gap of 12 still belongs to the cell and one of 12.5 starts a new
// cell.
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
        // "Total" reaches from 40 to 70, and the second word is placed relative to that right
        // edge, so the gap is exact.
        const WordBox first = word(QStringLiteral("Total"), 40, 100, 10, 1, 30);
        const WordBox second = word(QStringLiteral("Protein"), first.right() + c.gap, 100, 10, 1, 42);
        // The words are handed over in reverse, so the rebuild has to order them by position and
        // cannot rely on the order of arrival.
        const QList<LayoutRow> rows = rebuildLayout({second, first});
        // An assertion that ends the test on failure, because the next lines read the first row.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(cellTexts(rows.first()), c.cells) << c.gap;
        EXPECT_DOUBLE_EQ(rows.first().cells.first().x, 40);
        // A joined cell covers both words and the gap between them, 30 + 12 + 42 = 84 for the
        // second case. After a split the last cell is "Protein" alone, 42 wide.
        EXPECT_DOUBLE_EQ(rows.first().cells.last().width, c.cells.size() == 1 ? 30 + c.gap + 42 : 42);
    }
}

// A row without a value takes the row just below it if that one holds values, lies on the same
// page and is near enough. When two names stand above a value, the nearer one gets it, so "Lipids"
// remains a heading and "HDL" takes 45.
TEST(LayoutRebuild, NameRowJoinsTheValueRowBelowIt)
{
    // One printed line of a case: its cells, its top and its page. The page matters where y starts
    // again near the top of the next page.
    struct Line {
        QStringList cells;
        double y;
        int page = 1;
    };
    // Lines are 10 points high, so tops 12 apart leave a gap of 2 and tops at 100 and 123 leave
    // 13, which is too far. A limit right after a bare value, "92" then "< 100", stays a row of
    // its own, but it joins once a unit stands between them. A full range such as "15 - 45" joins
    // even without a unit. The titre cases put a name that starts with 25 underneath, so a row
    // wrongly taken for a bare name would swallow the next test.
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
        {"a result in words with its titre is a whole row",
         {{{QStringLiteral("ASO Titre"), QStringLiteral("Positive 1:200")}, 100},
          {{QStringLiteral("25 Hydroxy Vitamin D"), QStringLiteral("61")}, 112}},
         {QStringLiteral("ASO Titre Positive 1:200"), QStringLiteral("25 Hydroxy Vitamin D 61")}},
        {"so is a titre alone",
         {{{QStringLiteral("Widal O"), QStringLiteral("1:80")}, 100}, {{QStringLiteral("25 OH Vitamin D"), QStringLiteral("61")}, 112}},
         {QStringLiteral("Widal O 1:80"), QStringLiteral("25 OH Vitamin D 61")}},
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
    // By its place after "4.1" and by its slash "A/G" could well be a unit. The callback's answer
    // makes it the start of the next row, which then takes 1.4 as its value.
    const QList<WordBox> ratio = line({ QStringLiteral("Albumin") }, 100) + line({ QStringLiteral("4.1") }, 112)
        + line({ QStringLiteral("A/G") }, 124) + line({ QStringLiteral("1.4") }, 136);
    EXPECT_EQ(rowTexts(rebuildLayout(ratio, names)), (QStringList { "Albumin 4.1", "A/G 1.4" }));
}

// A line of words under a complete row may be the second half of its name or the start of
// something else. The callback is asked to decide, and without one the words are taken as part of
// the name.
TEST(LayoutRebuild, WordsUnderARowsNameContinueItUnlessTheyNameATestOfTheirOwn)
{
    // Matches whole texts only. The list holds "Mean Cell Haemoglobin", "Concentration (MCHC)" and
    // the two joined by a blank, so the layout can find that the joined text names a test as well
    // and prefer it to two separate tests.
    const NamesTest namesTest = [](const QString &text) {
        return QStringList { "Vitamin B12", "Total Cholesterol", "Mean Cell Haemoglobin", "Concentration (MCHC)",
                             "Mean Cell Haemoglobin Concentration (MCHC)" }
            .contains(text);
    };
    // Sets one cell 12 points below a complete row and in line with its name. An empty callback,
    // passed as {}, is a valid argument and must not be called.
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
        // Checked with and without the callback, because a closing line has to stay apart even
        // where unknown words would go on with the name.
        EXPECT_EQ(rows(closing, {}), (QStringList { "Vitamin B12 450 pg/mL", closing }));
        EXPECT_EQ(rows(closing, namesTest), (QStringList { "Vitamin B12 450 pg/mL", closing }));
    }
    // Both parts name tests, and so does the whole name.
    EXPECT_EQ(rowTexts(rebuildLayout(line({ QStringLiteral("Mean Cell Haemoglobin"), QStringLiteral("33.1") }, 100)
                                         + line({ QStringLiteral("Concentration (MCHC)") }, 112),
                                     namesTest)),
              QStringList { "Mean Cell Haemoglobin Concentration (MCHC) 33.1" });
    // An address below the name's rest is no value of a name it starts: a
    // number, then words.
    const NamesTest glucose = [](const QString &text) { return text.startsWith(QLatin1String("Plasma Glucose")); };
    // This callback accepts whatever begins with "Plasma Glucose", so the name still counts as a
    // test after "Fasting, Serum" has been added to it. The wrapped rest goes in before the
    // values, which were printed beside the first line. The address begins with 12 as a value row
    // might, yet it must remain a row of its own.
    EXPECT_EQ(rowTexts(rebuildLayout(line({ QStringLiteral("Plasma Glucose"), QStringLiteral("73"),
                                            QStringLiteral("mg/dl") },
                                          100)
                                         + line({ QStringLiteral("Fasting, Serum") }, 112)
                                         + line({ QStringLiteral("12 Lab Lane, Unit 4, Leeds LS2 9JT") }, 124),
                                     glucose)),
              (QStringList { "Plasma Glucose Fasting, Serum 73 mg/dl", "12 Lab Lane, Unit 4, Leeds LS2 9JT" }));
}

// Cells set a little below their name, as a value centred beside a name of
// two lines is: each printed row is rebuilt of its own words alone.
TEST(LayoutRebuild, CellsSetBelowTheNameKeepToTheirRow)
{
    // Places single words freely, which line cannot do, as it sets all its cells at one height.
    const auto at = [](const QString &text, double x, double y, double h = 10) { return word(text, x, y, h); };
    const struct
    {
        const char *what;
        QList<WordBox> boxes;
        QStringList rows;
    } cases[] = {
        { "the next name, alone on its line below the cells, is no second line of this name",
          QList<WordBox> { at("Monocytes", 40, 100) }
              + line({ "7", "2 to 10" }, 105, 1, 200)
              + line({ "LDL Cholesterol" }, 125)
              + line({ "Up to 100", "mg/dL", "37" }, 130, 1, 200),
          { "Monocytes 7 2 to 10", "LDL Cholesterol Up to 100 mg/dL 37" } },
        { "a name's second line beside the cells is the name's",
          QList<WordBox> { at("Mean Cell", 40, 100) } + line({ "33.1", "g/dL" }, 105, 1, 200) + line({ "Haemoglobin" }, 112),
          { "Mean Cell Haemoglobin 33.1 g/dL" } },
        // "Neutrophils" | "2000 to" | "/cumm" | "< 3306", "7000" below "2000 to".
        { "a range's end wrapped below it, in a row that has its value",
          line({ "Neutrophils", "2000 to", "/cumm", "< 3306" }, 100) + QList<WordBox> { at("7000", 150, 112) },
          { "Neutrophils 2000 to 7000 /cumm < 3306" } },
        // The value glued to the name's last word makes one box of both lines.
        { "a flag and the cells after it below a value that ran into the name",
          QList<WordBox> { at("Total", 40, 100), at("(Calculated) 4.3", 76, 100, 15) }
              + line({ "High", "ng/ml", "< 4.0" }, 105, 1, 220)
              + line({ "Urea" }, 125) + line({ "31", "mg/dL" }, 130, 1, 200),
          { "Total (Calculated) 4.3 High ng/ml < 4.0", "Urea 31 mg/dL" } },
    };
    // The rows are joined into one std::string so that a mismatch is printed as readable text.
    for (const auto &c : cases)
        EXPECT_EQ(rowTexts(rebuildLayout(c.boxes)).join(" | ").toStdString(), c.rows.join(" | ").toStdString())
            << c.what;
}

// A row that begins with a number looks like the values of the name above it. The callback has to
// be asked about its first cell before the row is merged upwards, or "25 Hydroxy Vitamin D" would
// become a result of "VITAMINS".
TEST(LayoutRebuild, ANameThatStartsWithANumberIsNoValueRow)
{
    const NamesTest namesTest = [](const QString &text) {
        return QStringList { "25 Hydroxy Vitamin D (25-OH Vit D)", "17 OH Progesterone" }.contains(text);
    };
    // Puts the given cells one line below "VITAMINS", a line that has the shape of a name still
    // waiting for its values.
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
    // Nor is a numbered name's first line, its rest wrapped below it: the
    // name part above goes on with its own row.
    EXPECT_EQ(rowTexts(rebuildLayout(line({ QStringLiteral("Thyroid Stimulating"), QStringLiteral("1.1") }, 100)
                                         + line({ QStringLiteral("Hormone (TSH)") }, 112)
                                         + line({ QStringLiteral("25 Hydroxy Vitamin"), QStringLiteral("86") }, 128)
                                         + line({ QStringLiteral("D, Serum") }, 140),
                                     namesTest)),
              (QStringList { "Thyroid Stimulating Hormone (TSH) 1.1", "25 Hydroxy Vitamin D, Serum 86" }));
}

// Columns found in the rows of a table can part words that the gap rule alone would keep together.
// They can also cut a single box in two where a unit was printed without a blank after the text
// before it.
TEST(LayoutRebuild, AWordAtAColumnsEdgeStartsACellThere)
{
    // The width is given for each word, because the cases depend on where a box ends relative to
    // the edges at 150 and 205.
    const auto at = [](const char *text, double x, double y, double w) {
        return word(QString::fromUtf8(text), x, y, 10, 1, w);
    };
    // A table whose columns start at 40, 150 and 205.
    const QList<WordBox> table { at("Test", 40, 80, 20),   at("Result", 150, 80, 30), at("Unit", 205, 80, 20),
                                 at("Iron", 40, 92, 20),   at("72", 150, 92, 12),     at("ug/dL", 205, 92, 30) };
    const NamesTest names = [](const QString &text) {
        return QStringList { "Alanine Transaminase", "Haemoglobin" }.contains(text);
    };
    // Several entries end alike on purpose. "Haemoglobing/dL" can be cut before "g/dL" or before
    // "ng/dL"; the first cut leaves "Haemoglobin", which names a test, while the second leaves
    // "Haemoglobi". So the longest unit that fits is not always the right one, and the name in
    // front has to be checked.
    const UnitsTest units = [](const QString &text) {
        return QStringList { "IU/L", "U/L", "g/dL", "ng/dL", "mmol/L", "/hpf" }.contains(text);
    };
    // In the first case "Saturation" ends at 148 and "%" starts at 150. A gap of 2 is far below
    // the 12 that still joins words, so the column edge alone starts the new cell. The glued words
    // are boxes that reach over an edge: "TransaminaseIU/L" runs from 80 to 169 across 150, and
    // "1.32mmol/L" from 176 to 231 across 205. A sentence has to stay whole even though its word
    // "within" starts exactly at 150.
    const struct {
        const char *what;
        QList<WordBox> words;
        QList<QStringList> cells; // of the rows after the table's two
    } cases[] = {
        { "a unit set close after a name that fills its column, the name's rest wrapped below",
          { at("Transferrin", 40, 110, 52), at("Saturation", 95, 110, 53), at("%", 150, 110, 9), at("19", 205, 110, 12),
            at("(Jaffe,", 40, 122, 29), at("2009)", 72, 122, 29) },
          { { "Transferrin Saturation (Jaffe, 2009)", "%", "19" } } },
        { "a value set close after the name",
          { at("Red", 40, 110, 18), at("Blood", 61, 110, 26), at("Cell", 90, 110, 20), at("Count", 113, 110, 35),
            at("5.5", 150, 110, 15), at("M/uL", 205, 110, 25), at("(CLIA)", 40, 122, 32) },
          { { "Red Blood Cell Count (CLIA)", "5.5", "M/uL" } } },
        { "a unit glued to the name's last word",
          { at("Alanine", 40, 110, 37), at("TransaminaseIU/L", 80, 110, 89), at("70", 205, 110, 12) },
          { { "Alanine Transaminase", "IU/L", "70" } } },
        { "where the start names a test, the unit is not the longer one the letters also spell",
          { at("Haemoglobing/dL", 40, 110, 130), at("13.5", 205, 110, 20) },
          { { "Haemoglobin", "g/dL", "13.5" } } },
        { "a word across the edge stays whole where no start of it ends a name",
          { at("Cortisol", 40, 110, 40), at("is", 83, 110, 8), at("20.6", 94, 110, 20), at("µg/dL", 117, 110, 30),
            at("12", 205, 110, 12) },
          { { "Cortisol is 20.6 µg/dL", "12" } } },
        { "a middle cell wrapped onto the line below in its column",
          { at("Estimated", 40, 110, 50), at("GFR", 93, 110, 22), at("mL/min/1.73", 150, 110, 53),
            at("133", 205, 110, 18), at("m²", 150, 122, 12) },
          { { "Estimated GFR", "mL/min/1.73 m²", "133" } } },
        { "a line run on over a column's edge, wrapped at the margin: the next line is none of its cells' rest",
          { at("Remarks", 40, 110, 40), at("FBS", 150, 110, 18), at("104", 171, 110, 31), at("mg/dL,", 205, 110, 30),
            at("Hb", 238, 110, 12), at("13", 253, 110, 10), at("-", 266, 110, 4), at("review", 273, 110, 30),
            at("with", 150, 122, 20), at("physician", 173, 122, 40) },
          { { "Remarks", "FBS 104", "mg/dL, Hb 13 - review" }, { "with physician" } } },
        { "a range's end run into the unit set at the edge",
          { at("Calcium", 40, 110, 37), at("1.12", 150, 110, 18), at("-", 170, 110, 4),
            at("1.32mmol/L", 176, 110, 55) },
          { { "Calcium", "1.12 - 1.32", "mmol/L" } } },
        { "a result in words run into the unit set at the edge, on a line of its own",
          { at("Occasional/hpf", 150, 110, 75) },
          { { "Occasional", "/hpf" } } },
        { "a line of one cell, a sentence, keeps its words together",
          { at("Your", 40, 110, 24), at("result", 68, 110, 34), at("was", 106, 110, 20), at("well", 130, 110, 18),
            at("within", 150, 110, 34), at("range", 188, 110, 30) },
          { { "Your result was well within range" } } },
    };
    for (const auto &c : cases) {
        // The table rows go in with the words of the case, because it is their cells that
        // establish the columns.
        const QList<LayoutRow> rows = rebuildLayout(table + c.words, names, units);
        QList<QStringList> cells;
        // Skips the title row and the "Iron" row. Should the rebuild return fewer rows than
        // expected, the loop does not run and the comparison fails without an index out of range.
        for (qsizetype r = 2; r < rows.size(); ++r)
            cells.append(cellTexts(rows.at(r)));
        EXPECT_EQ(cells, c.cells) << c.what;
    }
}

// The name covers 100 to 110 and the value 112 to 122, so the merged row starts at 100 and is 22
// high, the gap included. Name and value remain two cells although they stand one above the other.
TEST(LayoutRebuild, MergedRowSpansBothLines)
{
    const QList<LayoutRow> rows =
        rebuildLayout(line({QStringLiteral("Haemoglobin")}, 100) + line({QStringLiteral("13.5")}, 112));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows.first().top, 100);
    EXPECT_DOUBLE_EQ(rows.first().height, 22);
    EXPECT_EQ(rows.first().cells.size(), 2);
}

// Boxes can arrive with blank text, with positions that are not finite, without a usable size or
// with pages out of order. Those that cannot be placed or hold no text are dropped, and the others
// are repaired.
TEST(LayoutRebuild, CleansBoxesAndOrdersPages)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // No height and a negative width: both are raised to 1, so the box keeps a real extent. The
    // no-break space after the text is trimmed like the ordinary blank before it.
    WordBox tinyBox = word(QStringLiteral(" Tiny\u00a0"), 40, 100, 0);
    tinyBox.w = -5;
    // The pages come as 3, 1 and 2 and must leave in ascending order. "Lost" has no finite place
    // and goes, while "Sizeless" has a valid position and is kept although its size is not a
    // number.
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
    // Ends the test here if nothing was rebuilt, since the checks below read the first row.
    ASSERT_FALSE(rows.isEmpty());
    const WordBox &tiny = rows.first().cells.first().words.first();
    EXPECT_EQ(tiny.text, QStringLiteral("Tiny"));
    EXPECT_DOUBLE_EQ(tiny.w, 1);
    EXPECT_DOUBLE_EQ(tiny.h, 1);
    EXPECT_DOUBLE_EQ(rows.first().cells.last().words.first().h, 1);
    EXPECT_EQ(rows.at(1).page, 2);
    EXPECT_EQ(rows.at(2).page, 3);

    // No input and input of blank words alone both give an empty list, not a row without cells.
    EXPECT_TRUE(rebuildLayout({}).isEmpty());
    EXPECT_TRUE(rebuildLayout({word(QStringLiteral(" \t"), 1, 1), word(QString(), 5, 5)}).isEmpty());
    EXPECT_EQ(layoutRowsToText({}), QString());
    // Rows without cells leave no blank lines behind: the text is "A" with no line break before or
    // after it.
    EXPECT_EQ(layoutRowsToText({LayoutRow{}, fixtures::rowOf({QStringLiteral("A")}), LayoutRow{}}), QStringLiteral("A"));
}

// Each word a little below the last: the pairwise reading order is not
// transitive, and the sort must still be safe and keep every word once.
TEST(LayoutRebuild, NonTransitiveChainIsSafe)
{
    QList<WordBox> boxes;
    // Each word lies 1.5 to the left of the last and 0.4 below it. Words 0 and 7 are 2.8 apart and
    // could share a row, and so could 7 and 14, but 0 and 14 are 5.6 apart. A comparison that
    // treats near heights as equal gives std::sort no consistent order on such input, and the
    // behaviour would be undefined.
    for (int i = 0; i < 3000; ++i)
        boxes.append(word(QStringLiteral("w%1").arg(i), 5000 - i * 1.5, 100 + i * 0.4, 10, 1, 1));
    const QList<LayoutRow> rows = rebuildLayout(boxes);
    int words = 0;
    double lastTop = -1;
    for (const LayoutRow &row : rows) {
        for (const LayoutCell &cell : row.cells)
            words += int(cell.words.size());
        // A row may start up to 3 points above the one before it, which is the row tolerance; a
        // larger step back means that the reading order broke.
        EXPECT_GE(row.top, lastTop - 3.0);
        lastTop = row.top;
    }
    // Fewer words would mean that some were lost, more that some were put into two rows.
    EXPECT_EQ(words, 3000);
}

// One case has many words to a row, the other very many rows, so both directions of growth are
// covered.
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
            // Words 20 wide are set 40 apart, which leaves gaps of 20. That is wider than a cell
            // allows, so each word becomes a cell and the first row must have perRow of them.
            for (int i = 0; i < c.perRow; ++i)
                boxes.append(word(QStringLiteral("v%1").arg(i), 10 + i * 40, 20 + r * 12.0, 10, 1, 20));
        }
        const QList<LayoutRow> rows = rebuildLayout(boxes);
        EXPECT_EQ(rows.size(), c.rows) << c.what;
        EXPECT_EQ(rows.first().cells.size(), c.perRow) << c.what;
    }
}

// The JSON is compared as exact text, so the key order and the form of the numbers are fixed too:
// positions and sizes are written with a decimal, "5.0", while conf and page are whole numbers.
TEST(WordBox, JsonKeepsKeyOrderAndWritesFontOnlyWhenSet)
{
    // After x and y the helper takes height, page and width in that order: 8 becomes "h", 2
    // becomes "page" and 12 becomes "w".
    WordBox box = word(QStringLiteral("Hb"), 5, 10.5, 8, 2, 12);
    EXPECT_EQ(box.toJson().toCompactText(),
              QStringLiteral(R"({"text":"Hb","x":5.0,"y":10.5,"w":12.0,"h":8.0,"conf":100,"page":2,"source":"textLayer"})"));
    // An empty font leaves the key out altogether; once set, it is written last, so the keys
    // before it keep their places.
    box.font = QStringLiteral("Arial");
    EXPECT_TRUE(box.toJson().toCompactText().endsWith(QStringLiteral(R"("source":"textLayer","font":"Arial"})")));
    // As text the source carries the name of its type in front, whereas the JSON above holds just
    // "textLayer".
    EXPECT_EQ(wordBoxSourceText(box.source), QStringLiteral("WordBoxSource.textLayer"));
}
