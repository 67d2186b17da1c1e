/*
 * Checks the functions that turn stored observations into the home page's flagged list, report
 * counts, chip labels and selected index. The first two tests write reports through the fixture's
 * store and hand its observations to the functions. The label and selection tests need neither
 * store nor window and build their input by hand. Table cases run in a loop, and a failure prints
 * the input of its row.
 */
#include "features/home/home_logic.h"
#include "home_fixture.h"

using namespace corvane;

namespace {

class HomeLogicTest : public HomeFixture
{ };

// The code is merely the lower-cased name, so it need not match a catalogue row. That is enough
// where only the name and the flag matter.
ObservationRecord reading(const QString &name, std::optional<ObservationFlag> flag)
{
    ObservationRecord record;
    record.parameterCode = name.toLower();
    record.parameterName = name;
    record.flag = flag;
    return record;
}

} // namespace

TEST_F(HomeLogicTest, NeedsAttentionKeepsEachTestsNewestFlaggedReadingOfTheActiveProfile)
{
    const ProfileRecord bo = addProfile(QStringLiteral("Bo"));
    addReport(QStringLiteral("March"), at(2025, 3, 1), { high(QStringLiteral("chol")), low(QStringLiteral("tsh")) });
    addReport(QStringLiteral("April"), at(2025, 4, 1), { high(QStringLiteral("tsh")) });
    addReport(QStringLiteral("June"), at(2025, 6, 1), { normal(QStringLiteral("chol")), normal(QStringLiteral("hb")) });
    addReport(QStringLiteral("Bo's"), at(2025, 7, 1), { high(QStringLiteral("ldl")) }, bo.id);

    const QList<ObservationRecord> flagged = home::flaggedLatest(store->observations(), ann.id);
    // The March high stays after the June normal; of two flagged TSH readings the newer one counts.
    ASSERT_EQ(flagged.size(), 2);
    // Newest first: the TSH reading of April comes before the cholesterol of March.
    EXPECT_EQ(flagged.at(0).parameterCode, QStringLiteral("tsh"));
    EXPECT_EQ(flagged.at(0).flag, ObservationFlag::high);
    EXPECT_EQ(flagged.at(1).parameterCode, QStringLiteral("chol"));
    EXPECT_EQ(flagged.at(1).observedAt, at(2025, 3, 1));
    EXPECT_TRUE(home::flaggedLatest(store->observations(), std::nullopt).isEmpty());

    // The preferences hold the hidden codes, so hiding "tsh" leaves only "chol" of the two.
    const QList<ObservationRecord> shown
        = home::needsAttention(flagged, AttentionPrefs { { QStringLiteral("tsh") } });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst().parameterCode, QStringLiteral("chol"));
}

TEST_F(HomeLogicTest, FlaggedCountsFollowTheAskedReportsInOnePass)
{
    const ReportRecord march = addReport(
        QStringLiteral("March"), at(2025, 3, 1),
        { high(QStringLiteral("chol")), low(QStringLiteral("tsh")), normal(QStringLiteral("hb")) });
    const ReportRecord april
        = addReport(QStringLiteral("April"), at(2025, 4, 1), { normal(QStringLiteral("tsh")) });
    const ReportRecord june
        = addReport(QStringLiteral("June"), at(2025, 6, 1), { high(QStringLiteral("ldl")) });

    // Counts come back in the order of the ids asked for: June has one flagged reading, March two,
    // April none. An unknown id counts 0 and keeps its place, and a repeated id is answered each
    // time.
    const struct
    {
        QStringList ids;
        QList<int> counts;
    } cases[] = {
        { { june.id, march.id, april.id }, { 1, 2, 0 } },
        { { march.id, QStringLiteral("gone"), march.id }, { 2, 0, 2 } },
        { {}, {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(home::flaggedCountsOf(store->observations(), c.ids), c.counts)
            << c.ids.join(u',').toStdString();
}

TEST(HomeLogic, ChipLabelsTakeTwoWordsOfTheNameAndTheSide)
{
    // A longer name is cut after its second word. Critical flags read as plain "Low" or "High",
    // and abnormal reads as "High".
    const struct
    {
        const char *name;
        ObservationFlag flag;
        const char *label;
    } cases[] = {
        { "Total Cholesterol", ObservationFlag::high, "Total Cholesterol · High" },
        { "Fasting Plasma Glucose Level", ObservationFlag::low, "Fasting Plasma · Low" },
        { "TSH", ObservationFlag::criticalLow, "TSH · Low" },
        { "Urine Culture", ObservationFlag::abnormal, "Urine Culture · High" },
        { "Vitamin B12", ObservationFlag::criticalHigh, "Vitamin B12 · High" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(home::needsChipLabel(reading(QString::fromUtf8(c.name), c.flag)), QString::fromUtf8(c.label))
            << c.name;
}

TEST(HomeLogic, SelectionClampsToTheListAfterItShrinks)
{
    // An index at or past the end falls back to the last entry, so 4 of 3 gives 2. An empty list
    // gives 0, not -1.
    const struct
    {
        int index;
        qsizetype count;
        int clamped;
    } cases[] = { { 4, 3, 2 }, { 4, 0, 0 }, { 1, 3, 1 }, { 3, 3, 2 }, { 0, 1, 0 } };
    for (const auto &c : cases)
        EXPECT_EQ(home::clampSelection(c.index, c.count), c.clamped) << c.index << " of " << c.count;
}
