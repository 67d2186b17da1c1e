/*
 * Checks where reference ranges come from: the catalogue's default range for a sex, and
 * suggestions built from ranges entered before. The builder functions are tested on plain rows,
 * without a store, for grouping, ranking and labels. The last test runs the whole path, from
 * addManualPanel() for two profiles to the suggestions the store returns for one of them.
 */
#include "catalog_store_fixture.h"

#include "data/ref_range_suggestions.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using RefRangesTest = CatalogStoreFixture;

// Among the rows of the given sex the one with the largest age wins; if there are none, the "any"
// rows are used. For "M" that is the row at 6570, so 13.5 to 17.5 and not 13 to 17.
TEST_F(RefRangesTest, DefaultRangeBySexWithTheLargestAgeAndAnySexAsFallback)
{
    useCatalog(
        { "INSERT INTO default_ref_range VALUES ('hb', 'M', 0, 13, 17), ('hb', 'M', 6570, 13.5, 17.5), "
          "('hb', 'any', 0, 12, 16), ('tsh', 'any', 0, NULL, 4.5)" });
    struct Case
    {
        const char *code;
        std::optional<QString> sex;
        std::optional<DefaultRefRange> range;
    };
    // The sex is compared exactly: "m" finds no row of its own and falls back to 12 to 16. A NULL
    // bound stays missing in the result instead of turning into 0.
    const QList<Case> cases = {
        { "hb", "M", DefaultRefRange { 13.5, 17.5 } }, // age is not considered
        { " hb ", "M", DefaultRefRange { 13.5, 17.5 } },
        { "hb", "m", DefaultRefRange { 12, 16 } },
        { "hb", "F", DefaultRefRange { 12, 16 } }, // no rows of its own
        { "hb", std::nullopt, DefaultRefRange { 12, 16 } },
        { "tsh", "F", DefaultRefRange { std::nullopt, 4.5 } },
        { "zzz", "M", std::nullopt },
        { "  ", "M", std::nullopt },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(store->defaultRefRange(QLatin1String(c.code), c.sex), c.range)
            << c.code << " " << c.sex.value_or(QStringLiteral("none")).toStdString();
    }
}

// Rows with the same low and high form one suggestion whatever their unit. The unit is then chosen
// by count within the group.
TEST(RefRangeSuggestions, GroupedByRangeMostFrequentFirst)
{
    using Rows = QList<RefRangeHistoryRow>;
    using Suggestions = QList<RefRangeSuggestion>;
    struct Case
    {
        const char *what;
        Rows rows;
        Suggestions suggestions;
    };
    // In the first case the range 4 to 10 has three rows; trimmed, "mg/dL" occurs twice and
    // "mmol/L" once, so "mg/dL" is shown with a count of 3. The range from 3.5 has the lower low
    // but only one row, so it comes second. A blank unit becomes no unit.
    const QList<Case> cases = {
        { "count first, the most frequent unit with it",
          { { 4, 10, "mg/dL" }, { 3.5, 10, "" }, { 4, 10, "mmol/L" }, { 4, 10, " mg/dL " } },
          { { 4, 10, QStringLiteral("mg/dL"), 3 }, { 3.5, 10, std::nullopt, 1 } } },
        { "equal counts: lower low first, a missing low last",
          { { std::nullopt, 10, "" }, { 5, 10, "" }, { 4, 12, "" } },
          { { 4, 12, std::nullopt, 1 }, { 5, 10, std::nullopt, 1 }, { std::nullopt, 10, std::nullopt, 1 } } },
        { "a missing bound is a value of its own; rows without either are skipped",
          { { 4, std::nullopt, "" }, { 4, 10, "" }, { std::nullopt, std::nullopt, "mg/dL" } },
          { { 4, 10, std::nullopt, 1 }, { 4, std::nullopt, std::nullopt, 1 } } },
        { "units tied: code-unit order, so a capital wins",
          { { 4, 10, "mg/dl" }, { 4, 10, "mg/dL" } },
          { { 4, 10, QStringLiteral("mg/dL"), 2 } } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(buildRefRangeSuggestions(c.rows), c.suggestions) << c.what;
}

// Two band sets are the same if their bounded bands agree in bounds and in label, with case and
// outer spaces ignored.
TEST(RefRangeSuggestions, BandSetsGroupedByTheirKey)
{
    const QList<RefBand> desirable
        = { RefBand(QStringLiteral("Desirable"), std::nullopt, 200), RefBand(QStringLiteral("High"), 240) };
    // Differs from the set above in case, spaces, the extra flag and an unbounded band, none of
    // which keeps the two apart.
    const QList<RefBand> shouted = { RefBand(QStringLiteral(" DESIRABLE "), std::nullopt, 200, true),
                                     RefBand(QStringLiteral("high"), 240), RefBand(QStringLiteral("Note")) };
    const QList<RefBand> other = { RefBand(QStringLiteral("A"), 1, 2) };
    // The set "other" comes first in the input but has one row against two, so it ends up second.
    // Rows without bands, or with only unbounded ones, add nothing.
    const QList<RefBandSetSuggestion> suggestions = buildRefBandSetSuggestions({
        { other, "" },
        { shouted, "mg/dL" },
        { desirable, "mg/dL" },
        { QList<RefBand> { RefBand(QStringLiteral("Note")) }, "mg/dL" }, // no bounded band
        { std::nullopt, "mg/dL" },
    });
    ASSERT_EQ(suggestions.size(), 2);
    // The first row of a set gives its bands (without the unbounded one).
    EXPECT_EQ(suggestions.at(0), (RefBandSetSuggestion { shouted.first(2), QStringLiteral("mg/dL"), 2 }));
    EXPECT_EQ(suggestions.at(1), (RefBandSetSuggestion { other, std::nullopt, 1 }));
}

// Whole numbers lose their decimals. A range with one bound is written with a sign for at most or
// at least, and one with both bounds with a dash.
TEST(RefRangeSuggestions, Labels)
{
    EXPECT_EQ(formatRefNum(150.0), QStringLiteral("150"));
    EXPECT_EQ(formatRefNum(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(formatRefNum(4.25), QStringLiteral("4.25"));
    EXPECT_EQ((RefRangeSuggestion { 4, 10, std::nullopt, 3 }).rangeLabel(), QStringLiteral("4\u201310"));
    EXPECT_EQ((RefRangeSuggestion { std::nullopt, 5.5, std::nullopt, 1 }).rangeLabel(),
              QStringLiteral("\u2264 5.5"));
    EXPECT_EQ((RefRangeSuggestion { 40, std::nullopt, std::nullopt, 1 }).rangeLabel(),
              QStringLiteral("\u2265 40"));

    struct Case
    {
        QList<RefBand> bands;
        std::optional<QString> unit;
        QString label;
    };
    // The chip shows three bands at most: of the five from A to E, two are left and become "+2
    // more", placed after the unit. Without bands there is only a dash, and the unit is dropped. A
    // blank label leaves the bare range.
    const QList<Case> cases = {
        { {}, QStringLiteral("mg/dL"), QStringLiteral("\u2014") },
        { { RefBand(QStringLiteral(" Desirable "), std::nullopt, 200), RefBand(std::nullopt, 240) },
          QStringLiteral(" mg/dL "),
          QStringLiteral("Desirable \u2264 200 \u00b7 \u2265 240 mg/dL") },
        { { RefBand(QStringLiteral("A"), 1, 2), RefBand(QStringLiteral("B"), 2, 3),
            RefBand(QStringLiteral("C"), 3, 4), RefBand(QStringLiteral("D"), 4, 5),
            RefBand(QStringLiteral("E"), 5, 6) },
          QStringLiteral("U/L"),
          QStringLiteral("A 1\u20132 \u00b7 B 2\u20133 \u00b7 C 3\u20134 U/L \u00b7 +2 more") },
        { { RefBand(QStringLiteral("  "), 0.5, 1) }, std::nullopt, QStringLiteral("0.5\u20131") },
    };
    for (const Case &c : cases)
        EXPECT_EQ((RefBandSetSuggestion { c.bands, c.unit, 1 }).chipLabel(), c.label);
}

// A band counts only if it has a bound, so a list with nothing but a label is as empty as no list.
// Text fields count as empty when they hold only white space.
TEST(RefRangeSuggestions, EmptinessOfTheRangeFields)
{
    const QList<RefBand> labelOnly = { RefBand(QStringLiteral("Note")) };
    const QList<RefBand> bounded = { RefBand(QStringLiteral("High"), 240) };
    struct Case
    {
        std::optional<QList<RefBand>> bands;
        QString low;
        QString high;
        bool empty;
    };
    const QList<Case> cases = {
        { std::nullopt, " ", "\t", true },
        { std::nullopt, "4", "", false },
        { labelOnly, "", "", true },
        { bounded, "", "", false },
        { QList<RefBand>(), "", " 9 ", false },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(refsAndBandsEmpty(c.bands, c.low, c.high), c.empty);
        // With no bands given, both functions have to agree.
        if (!c.bands)
            EXPECT_EQ(refsBothEmpty(c.low, c.high), c.empty);
    }
}

// The person's own rows come before the family's, oldest first within each, and this order decides
// whose spelling of a band label is kept. The ranking is still by count over all rows.
TEST_F(RefRangesTest, HistoryIsThePersonsOwnFirstThenTheFamilys)
{
    const QString self = addProfile(QStringLiteral("Self")).id;
    const QString other = addProfile(QStringLiteral("Other")).id;
    // Stores one "tc" line that carries both a range and a band set, so each call feeds both kinds
    // of suggestion.
    const auto panel = [&](const QString &profileId, int day, const QString &label, double low, double high) {
        ManualObservationInput input
            = line(QStringLiteral("tc"), QStringLiteral("180"), QStringLiteral("mg/dL"));
        input.refLow = low;
        input.refHigh = high;
        input.refBands
            = QList<RefBand> { RefBand(label, std::nullopt, 200), RefBand(QStringLiteral("High"), 240) };
        store->addManualPanel(QDateTime(QDate(2024, 1, day), QTime(9, 0)), profileId,
                              QStringLiteral("Lipids"), { input });
    };
    // Entered out of date order, and with a different spelling on the family's oldest row and on
    // the person's newer one. Sorting by date alone would yield "DESIRABLE", and keeping the order
    // of entry for the person's rows would yield "desirable".
    panel(other, 1, QStringLiteral("DESIRABLE"), 100, 200);
    panel(self, 5, QStringLiteral("desirable"), 120, 200);
    panel(self, 3, QStringLiteral("Desirable"), 120, 200);
    panel(other, 2, QStringLiteral("Desirable"), 100, 200);
    panel(other, 4, QStringLiteral("Desirable"), 100, 200);

    const QList<RefBandSetSuggestion> bandSets = store->refBandSetSuggestions(self, QStringLiteral("tc"));
    // All five rows fall into one set because their labels differ only in case.
    ASSERT_EQ(bandSets.size(), 1);
    EXPECT_EQ(bandSets.first().count, 5);
    EXPECT_EQ(bandSets.first().bands.first().label(), QStringLiteral("Desirable")); // own oldest

    const QList<RefRangeSuggestion> ranges = store->refRangeSuggestions(self, QStringLiteral("tc"));
    ASSERT_EQ(ranges.size(), 2);
    // The family's range has three rows and the person's own has two, so the family's leads.
    EXPECT_EQ(ranges.at(0), (RefRangeSuggestion { 100, 200, QStringLiteral("mg/dL"), 3 }));
    EXPECT_EQ(ranges.at(1), (RefRangeSuggestion { 120, 200, QStringLiteral("mg/dL"), 2 }));
    // Codes are matched exactly, so "TC" finds none of the rows stored under "tc".
    EXPECT_TRUE(store->refRangeSuggestions(self, QStringLiteral("TC")).isEmpty());
}

} // namespace
} // namespace corvane
