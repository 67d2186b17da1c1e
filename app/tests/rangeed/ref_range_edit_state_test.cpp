/*
 * Checks the range editor's state by itself, without widgets: how typed texts become limits and
 * bands, which mode the state is in, and what a snapshot of it stores. Tables of cases build a
 * state, often through fromBands or singleRange, change it step by step and compare the result. A
 * state moves between a single range, stages and conditions while holding its texts, rows and
 * choice side by side, so the cases check both what a step changes and what it leaves alone. The
 * last test adds suggestions from history, as chips and as autofill.
 */
#include "range_printers.h"
#include "widgets/ref_range_edit_state.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane {
namespace {

using Bands = QList<RefBand>;
using Rows = QList<RefBandRow>;
using Selection = std::optional<qsizetype>;

// Both ends are open: Desirable has no low and High has no high. The outer limits are the lowest
// low and the highest high that are present, so 200 and 239, and not the 240 where High starts.
const Bands kLipidStages
    = { RefBand("Desirable", std::nullopt, 200), RefBand("Borderline", 200, 239), RefBand("High", 240) };
// Both bands start at 70, so the high tells which one was used: 140 for Non-fasting, 99 for
// Fasting.
const Bands kGlucoseConditions = { RefBand("Non-fasting", 70, 140), RefBand("Fasting", 70, 99) };

// Builds a state without history. The band list is passed on even when it is empty, which the
// state has to treat as no bands at all.
RefRangeEditState fromBands(const Bands &bands, const QString &low = {}, const QString &high = {})
{
    return RefRangeEditState({}, {}, { .low = low, .high = high, .initialBands = bands });
}

RefRangeEditState singleRange(const QString &low, const QString &high)
{
    return RefRangeEditState({}, {}, { .low = low, .high = high });
}

// A state after the steps an editor would make.
RefRangeEditState edited(RefRangeEditState state, const std::function<void(RefRangeEditState &)> &steps)
{
    // The state came in by value, so the steps change a copy, and one expression can build a
    // finished state inside a const table.
    steps(state);
    return state;
}

TEST(RefRangeEditState, TextsReadAsLimitsAndRowsAsBands)
{
    struct Case
    {
        const char *text;
        std::optional<double> limit;
    };
    // Commas are dropped wherever they stand, so 1,250 gives 1250, 1,2,3 gives 123 and a lone
    // comma leaves nothing. The whole text has to be one number: 4-6 and 1.2.3 give no limit
    // instead of their first part.
    const QList<Case> limits = {
        { "1,250", 1250 },       { " 3.5 ", 3.5 },      { "-2", -2 },
        { ".5", 0.5 },           { "1,2,3", 123 },      { "", std::nullopt },
        { " , ", std::nullopt }, { "-", std::nullopt }, { "1.2.3", std::nullopt },
        { "4-6", std::nullopt },
    };
    for (const Case &c : limits)
        EXPECT_EQ(parseRefLimit(QString::fromUtf8(c.text)), c.limit) << c.text;

    struct RowCase
    {
        const char *what;
        RefBandRow row;
        std::optional<RefBand> band;
    };
    // A band needs at least one readable limit; a label or a safe flag alone is not enough. A
    // blank label becomes no label, so the second row gives an unnamed band with only a high of 5.
    const QList<RowCase> rows = {
        { "label trimmed, both limits",
          { " Adult ", "13", "1,700", true },
          RefBand("Adult", 13, 1700, true) },
        { "blank label is none", { "  ", "", "5", false }, RefBand(std::nullopt, std::nullopt, 5, false) },
        { "a label alone is no band", { "Adult", "", " ", true }, std::nullopt },
        { "limits that are not numbers are no band", { "Adult", "-", "1.2.3" }, std::nullopt },
    };
    for (const RowCase &c : rows)
        EXPECT_EQ(c.row.toBand(), c.band) << c.what;

    // Rows shown from stored bands: whole numbers without a fraction.
    EXPECT_EQ(RefBandRow::fromBand(RefBand("Adult", 13, 17.5, false)),
              (RefBandRow { "Adult", "13", "17.5", false }));
    // On the way back an absent label or limit becomes empty text, and an unset safe flag stays
    // unset.
    EXPECT_EQ(RefBandRow::fromBand(RefBand(std::nullopt, std::nullopt, 0.25)),
              (RefBandRow { "", "", "0.25" }));
}

TEST(RefRangeEditState, ModeFromTheBandLabels)
{
    struct Case
    {
        QStringList labels;
        RefRangeMode mode;
    };
    // One condition label among the bands is enough, as with Adult next to a trimester label.
    // Fasting alone stays a stage while Nonfasting alone is a condition, and None shows that
    // starting with the same three letters does not suffice. No bands at all count as stages.
    const QList<Case> cases = {
        { { "Non-fasting", "Fasting" }, RefRangeMode::condition },
        { { "Fasting" }, RefRangeMode::stage },
        { { "Adult", "Child" }, RefRangeMode::stage },
        { { "Adult", "Pregnant, 2nd TRIMESTER" }, RefRangeMode::condition },
        { { "Postpartum" }, RefRangeMode::condition },
        { { "Post-menopausal" }, RefRangeMode::condition },
        { { "Non-pregnant" }, RefRangeMode::condition },
        { { "Nonfasting" }, RefRangeMode::condition },
        { { "None" }, RefRangeMode::stage },
        { {}, RefRangeMode::stage },
    };
    for (const Case &c : cases) {
        Bands bands;
        // The bands all get the same limits, so only the labels can decide the mode.
        for (const QString &label : c.labels)
            bands.append(RefBand(label, 1, 2));
        EXPECT_EQ(modeFromBands(bands), c.mode) << c.labels.join(QLatin1Char('/')).toStdString();
    }
}

TEST(RefRangeEditState, BuiltStatesAndWhatTheyStore)
{
    struct Case
    {
        const char *what;
        RefRangeEditState state;
        RefRangeMode mode;
        qsizetype rows;
        // False in this table only in condition mode; single and stage states need no choice to
        // pass.
        bool hasSelectedCondition;
        // Filled in the order bands, high, low, so the values none, 5, 3.5 mean a range from 3.5
        // to 5.
        RefRangeSnapshot snapshot;
    };
    // In stage mode each side of the stored range is settled on its own. With the lipid stages and
    // nothing typed, Desirable gives no low and a high of 200; with 150 typed as the low, that low
    // is stored and the high still comes from Desirable. Adult 4 to 10 and Child 3 to 12 include
    // no such band, so the widest span, 3 to 12, is stored.
    const QList<Case> cases = {
        { "single range",
          singleRange("1,250", "x"),
          RefRangeMode::single,
          0,
          true,
          { std::nullopt, std::nullopt, 1250 } },
        { "stages preferred, nothing typed",
          RefRangeEditState({}, {}, { .preferStages = true }),
          RefRangeMode::stage,
          2,
          true,
          {} },
        { "stage rows without limits store the single range",
          RefRangeEditState({}, {}, { .low = "3.5", .high = "5", .preferStages = true }),
          RefRangeMode::stage,
          2,
          true,
          { std::nullopt, 5, 3.5 } },
        { "empty initial bands are no bands",
          fromBands({}, "1", "2"),
          RefRangeMode::single,
          0,
          true,
          { std::nullopt, 2, 1 } },
        { "stage bands: the desirable band's limits when no single limits",
          fromBands(kLipidStages),
          RefRangeMode::stage,
          3,
          true,
          { kLipidStages, 200, std::nullopt } },
        { "stage bands: typed single limits win over the bands' range",
          fromBands(kLipidStages, "150", ""),
          RefRangeMode::stage,
          3,
          true,
          { kLipidStages, 200, 150 } },
        { "stage bands with outer limits",
          fromBands({ RefBand("Adult", 4, 10), RefBand("Child", 3, 12) }),
          RefRangeMode::stage,
          2,
          true,
          { Bands { RefBand("Adult", 4, 10), RefBand("Child", 3, 12) }, 12, 3 } },
        { "condition bands with no choice take the first band",
          fromBands(kGlucoseConditions),
          RefRangeMode::condition,
          2,
          false,
          { kGlucoseConditions, 140, 70 } },
        { "condition chosen",
          edited(fromBands(kGlucoseConditions), [](auto &s) { s.selectCondition(1); }),
          RefRangeMode::condition,
          2,
          true,
          { kGlucoseConditions, 99, 70 } },
        { "a choice past the bands is clamped but not a choice",
          edited(fromBands(kGlucoseConditions), [](auto &s) { s.selectCondition(5); }),
          RefRangeMode::condition,
          2,
          false,
          { kGlucoseConditions, 99, 70 } },
        { "a row without limits drops out before the choice counts",
          edited(fromBands(kGlucoseConditions),
                 [](auto &s) {
                     // Row 0 now yields no band, so Fasting is stored alone, at index 0. The
                     // choice of 1 then points past the stored list: the limits are clamped to
                     // Fasting, 70 to 99, but hasSelectedCondition is false.
                     s.setRow(0, { "Non-fasting", "", "" });
                     s.selectCondition(1);
                 }),
          RefRangeMode::condition,
          2,
          false,
          { Bands { RefBand("Fasting", 70, 99) }, 99, 70 } },
        { "rows kept in single mode are not stored",
          edited(fromBands(kLipidStages, "1", "2"), [](auto &s) { s.switchMode(RefRangeMode::single); }),
          RefRangeMode::single,
          3,
          true,
          { std::nullopt, 239, 200 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.state.mode(), c.mode);
        // Rows are counted as shown, so a row that yields no band still counts here while the
        // snapshot leaves it out.
        EXPECT_EQ(c.state.rows().size(), c.rows);
        EXPECT_EQ(c.state.hasSelectedCondition(), c.hasSelectedCondition);
        EXPECT_EQ(c.state.snapshot(), c.snapshot);
    }
    // Built bands carry no choice: the owner sets it when it knows.
    EXPECT_EQ(fromBands(kGlucoseConditions).selectedCondition(), std::nullopt);
}

TEST(RefRangeEditState, ModeSwitchKeepsRowsAndCarriesLimits)
{
    struct Case
    {
        const char *what;
        RefRangeEditState state;
        RefRangeMode to;
        // Whether the switch has to be confirmed first. In this table that is so when going to
        // single from rows with limits, where the typed low and high get overwritten.
        bool asks;
        QString low;
        QString high;
        Rows rows;
        Selection selected;
    };
    // The lipid stages as editable texts, blank where a band has no limit. Switching modes must
    // not change them.
    const Rows lipidRows
        = { { "Desirable", "", "200" }, { "Borderline", "200", "239" }, { "High", "240", "" } };
    // Leaving single mode without rows makes two: the first takes the range with its spaces
    // trimmed, the second is blank, and the single texts keep their spaces. Going to single puts
    // the outer limits in place of 1 and 2, which gives 200 and 239 for the lipid stages. When no
    // band has a low, the low turns blank instead of keeping the 1.
    const QList<Case> cases = {
        { "single to stage starts rows from the range",
          singleRange(" 3.5 ", "5"),
          RefRangeMode::stage,
          false,
          " 3.5 ",
          "5",
          { { "", "3.5", "5" }, {} },
          std::nullopt },
        { "single to condition selects the first row",
          singleRange("", ""),
          RefRangeMode::condition,
          false,
          "",
          "",
          { {}, {} },
          0 },
        { "stage to condition keeps the rows", fromBands(kLipidStages), RefRangeMode::condition, false, "",
          "", lipidRows, 0 },
        { "condition to stage clears the choice",
          edited(fromBands(kGlucoseConditions), [](auto &s) { s.selectCondition(1); }),
          RefRangeMode::stage,
          false,
          "",
          "",
          { { "Non-fasting", "70", "140" }, { "Fasting", "70", "99" } },
          std::nullopt },
        { "back to condition keeps an earlier choice",
          edited(fromBands(kGlucoseConditions),
                 [](auto &s) {
                     s.selectCondition(1);
                     // Going to single sets low and high to the outer limits 70 and 140, even
                     // though the chosen Fasting ends at 99. The rows and the choice stay, so
                     // switching back does not fall to row 0.
                     s.switchMode(RefRangeMode::single);
                 }),
          RefRangeMode::condition,
          false,
          "70",
          "140",
          { { "Non-fasting", "70", "140" }, { "Fasting", "70", "99" } },
          1 },
        { "stage to single takes the outer limits", fromBands(kLipidStages, "1", "2"), RefRangeMode::single,
          true, "200", "239", lipidRows, std::nullopt },
        { "bands without a low leave the low blank",
          fromBands({ RefBand("Adult", std::nullopt, 5.5), RefBand("Child", std::nullopt, 6) }, "1", "2"),
          RefRangeMode::single,
          true,
          "",
          "6",
          { { "Adult", "", "5.5" }, { "Child", "", "6" } },
          std::nullopt },
        { "rows without limits: no question, limits stay",
          RefRangeEditState({}, {}, { .low = "4", .high = "9", .preferStages = true }),
          RefRangeMode::single,
          false,
          "4",
          "9",
          { {}, {} },
          std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The table is const and switching changes the state, so each case works on a copy.
        RefRangeEditState state = c.state;
        // Asked before the switch, because the answer depends on the state that is about to be
        // left.
        EXPECT_EQ(state.switchNeedsConfirmation(c.to), c.asks);
        state.switchMode(c.to);
        EXPECT_EQ(state.mode(), c.to);
        EXPECT_EQ(state.low(), c.low);
        EXPECT_EQ(state.high(), c.high);
        EXPECT_EQ(state.rows(), c.rows);
        EXPECT_EQ(state.selectedCondition(), c.selected);
    }
}

TEST(RefRangeEditState, StageSnapshotKeepsTheLimitsCarriedFromSingle)
{
    RefRangeEditState state = singleRange("3.5", "5");
    // Starts the rows from 3.5 to 5, while the single texts stay as they are and still decide the
    // stored limits.
    state.switchMode(RefRangeMode::stage);
    state.setRow(0, { "Adult", "4", "6" });
    state.setRow(1, { "Child", "2", "8" });
    // The rows now span 2 to 8, yet the stored range stays 3.5 to 5, since limits present in the
    // single texts win over those of the bands.
    EXPECT_EQ(state.snapshot(),
              (RefRangeSnapshot { Bands { RefBand("Adult", 4, 6), RefBand("Child", 2, 8) }, 5, 3.5 }));

    // Applying a whole band set, unlike editing rows, replaces the single limits too: the lower of
    // 4 and 2, and the higher of 6 and 8.
    state.applyBandSet({ RefBand("Adult", 4, 6), RefBand("Child", 2, 8) });
    EXPECT_EQ(state.snapshot().low, 2);
    EXPECT_EQ(state.snapshot().high, 8);
}

TEST(RefRangeEditState, RemovingRowsKeepsTheChosenBand)
{
    struct Case
    {
        const char *what;
        Selection selected;
        qsizetype removed;
        QStringList left;
        Selection selectedAfter;
    };
    // The choice follows the band and not the index: with C chosen at 2, removing row 0 moves the
    // choice to 1. When the chosen band itself goes, the choice falls to the first row, or to the
    // new last row if it was the last. Index 3 is past the three rows and changes nothing.
    const QList<Case> cases = {
        { "the chosen row, not the last: the first", 1, 1, { "A", "C" }, 0 },
        { "the chosen last row: the new last", 2, 2, { "A", "B" }, 1 },
        { "a row above the choice: the same band", 2, 0, { "B", "C" }, 1 },
        { "a row below the choice: unchanged", 0, 2, { "A", "B" }, 0 },
        { "no choice stays none", std::nullopt, 1, { "A", "C" }, std::nullopt },
        { "an index out of range removes nothing", 1, 3, { "A", "B", "C" }, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RefRangeEditState state = fromBands({ RefBand("A", 1), RefBand("B", 2), RefBand("C", 3) });
        state.selectCondition(c.selected);
        state.removeRow(c.removed);
        QStringList left;
        for (const RefBandRow &row : state.rows())
            left.append(row.label);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(state.selectedCondition(), c.selectedAfter);
    }

    RefRangeEditState one = fromBands({ RefBand("A", 1) });
    // One row has to remain, so this call has no effect and A keeps its texts.
    one.removeRow(0);
    EXPECT_EQ(one.rows(), (Rows { { "A", "1", "" } })) << "the last row stays";
    one.addRow();
    EXPECT_EQ(one.rows(), (Rows { { "A", "1", "" }, {} }));
}

TEST(RefRangeEditState, HistoryChipsAndAutofill)
{
    // Each entry is low, high, unit and count, listed by falling count. The chips expected below
    // stand for the first three, so 1 to 2 gets none, and a unit of only spaces is left out of the
    // text.
    const QList<RefRangeSuggestion> ranges = {
        { 4, 10, QStringLiteral("mg/dL"), 3 },
        { 3.5, std::nullopt, std::nullopt, 2 },
        { std::nullopt, 12, QStringLiteral(" "), 1 },
        { 1, 2, std::nullopt, 1 },
    };
    // Each entry is the bands, their unit and a count. The third set has four bands, one more than
    // its chip spells out.
    const QList<RefBandSetSuggestion> bandSets = {
        { kGlucoseConditions, QStringLiteral("mg/dL"), 4 },
        { { RefBand("Adult", 13, 17) }, std::nullopt, 2 },
        { { RefBand("Desirable", std::nullopt, 200), RefBand("Borderline", 200, 239), RefBand("High", 240),
            RefBand("Very high", 300) },
          QStringLiteral("mg/dL"),
          1 },
    };
    const RefRangeEditState offered(bandSets, ranges);
    EXPECT_EQ(offered.rangeChipLabels(), (QStringList { "4\u201310 mg/dL", "\u2265 3.5", "\u2264 12" }));
    // The first chip has no count of its own; the caption checked below shows it, 4 for the first
    // set. The later chips end with theirs.
    EXPECT_EQ(offered.bandSetChipLabels(),
              (QStringList {
                  "Non-fasting 70\u2013140 \u00b7 Fasting 70\u201399 mg/dL", "Adult 13\u201317 (2\u00d7)",
                  // The bands beyond the third stand apart from the last limit.
                  "Desirable \u2264 200 \u00b7 Borderline 200\u2013239 \u00b7 High \u2265 240 mg/dL "
                  "\u00b7 +1 more (1\u00d7)" }));
    EXPECT_EQ(offered.bandHistoryCaption(), QStringLiteral("From your history (4\u00d7)"));
    // Without band sets there is no count to show, so the caption is empty.
    EXPECT_EQ(RefRangeEditState().bandHistoryCaption(), QString());

    // A range chip replaces both limits, a missing one with a blank.
    RefRangeEditState chosen = singleRange("1", "2");
    // Index 1 is the range with a low of 3.5 and no high, so the old high of 2 has to go.
    chosen.applySuggestion(ranges.at(1));
    EXPECT_EQ(chosen.low(), QStringLiteral("3.5"));
    EXPECT_EQ(chosen.high(), QString());

    struct BandSetCase
    {
        const char *what;
        Bands bands;
        RefRangeMode mode;
        Rows rows;
        Selection selected;
        QString low;
        QString high;
    };
    // The mode follows from the labels of the new set. An empty set still leaves one blank row to
    // type in, and it blanks the limits 1 and 2 instead of keeping them.
    const QList<BandSetCase> bandSetCases = {
        { "condition set: first chosen, outer limits",
          kGlucoseConditions,
          RefRangeMode::condition,
          { { "Non-fasting", "70", "140" }, { "Fasting", "70", "99" } },
          0,
          "70",
          "140" },
        { "stage set: no choice",
          kLipidStages,
          RefRangeMode::stage,
          { { "Desirable", "", "200" }, { "Borderline", "200", "239" }, { "High", "240", "" } },
          std::nullopt,
          "200",
          "239" },
        { "an empty set leaves one empty row", {}, RefRangeMode::stage, { {} }, std::nullopt, "", "" },
    };
    for (const BandSetCase &c : bandSetCases) {
        SCOPED_TRACE(c.what);
        // Starts from 1 to 2 in condition mode with row 1 chosen, so that a limit, mode or choice
        // left over from before shows up as a failure.
        RefRangeEditState state = edited(singleRange("1", "2"), [](auto &s) {
            s.switchMode(RefRangeMode::condition);
            s.selectCondition(1);
        });
        state.applyBandSet(c.bands);
        EXPECT_EQ(state.mode(), c.mode);
        EXPECT_EQ(state.rows(), c.rows);
        EXPECT_EQ(state.selectedCondition(), c.selected);
        EXPECT_EQ(state.low(), c.low);
        EXPECT_EQ(state.high(), c.high);
    }

    struct AutofillCase
    {
        const char *what;
        RefRangeEditState state;
        RefRangeMode mode;
        QString low;
        QString high;
    };
    // Ranges are filled before bands. In the first case the limits become 4 and 10, so the band
    // step no longer finds a blank range and the mode stays single.
    const auto autofilled = [](RefRangeEditState state) {
        state.autofillRefsFromHistory();
        state.autofillBandsFromHistory();
        return state;
    };
    // Autofill acts only where nothing was entered: spaces count as blank, but a high of 7 alone
    // stops both steps, and so does a stage row with a limit although low and high are blank. With
    // only band sets known, the first is applied in full, which gives condition mode and its outer
    // limits 70 and 140.
    const QList<AutofillCase> autofillCases = {
        { "blank range: the most frequent range",
          autofilled(RefRangeEditState(bandSets, ranges, { .low = " ", .high = "" })), RefRangeMode::single,
          "4", "10" },
        { "one limit typed: nothing", autofilled(RefRangeEditState(bandSets, ranges, { .high = "7" })),
          RefRangeMode::single, "", "7" },
        { "blank and only band sets known: the most frequent set",
          autofilled(RefRangeEditState(bandSets, {})), RefRangeMode::condition, "70", "140" },
        { "stage rows with a limit: nothing",
          autofilled(RefRangeEditState(bandSets, {}, { .initialBands = Bands { RefBand("Adult", 1) } })),
          RefRangeMode::stage, "", "" },
        { "no history: nothing", autofilled(RefRangeEditState()), RefRangeMode::single, "", "" },
    };
    for (const AutofillCase &c : autofillCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.state.mode(), c.mode);
        EXPECT_EQ(c.state.low(), c.low);
        EXPECT_EQ(c.state.high(), c.high);
    }
}

} // namespace
} // namespace corvane
