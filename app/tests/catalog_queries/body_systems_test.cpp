/*
 * Checks how the store sums up a person's results by body system, and how it looks up a system's
 * names, texts and parameters. Each test loads a small catalogue through the fixture, then adds
 * profiles and observations where it needs them, and reads the answers back from the store.
 * Summaries and organ flags come from the same observations but follow different rules, so several
 * cases expect them to differ.
 */
#include "catalog_store_fixture.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using BodySystemsTest = CatalogStoreFixture;

constexpr qint64 kEarlier = 1'700'000'000'000;
// 86'400'000 is 24 × 60 × 60 × 1000, one day in milliseconds, so the later reading is clearly the
// newer one.
constexpr qint64 kLater = kEarlier + 86'400'000;

// find() gives a null pointer for a system that is not in the map. That case and an entry without
// a flag both become nullopt here, so a test that must tell them apart has to look at the map's
// codes.
std::optional<ObservationFlag> flagOf(const OrganFlags &flags, const QString &code)
{
    const std::optional<ObservationFlag> *flag = flags.find(code);
    return flag ? *flag : std::nullopt;
}

TEST_F(BodySystemsTest, OrganSummariesAndFlagsFollowTheLatestValueOfEachTest)
{
    struct Reading
    {
        const char *code;
        qint64 at;
        // Left empty when the observation is stored without a flag, which is different from
        // storing "normal".
        std::optional<QString> flag;
    };
    struct Case
    {
        // Serves as the failure label and also as the name of the profile created for the case.
        const char *what;
        QList<Reading> readings;
        OrganSummary liver;
        std::optional<ObservationFlag> liverFlag;
    };
    // The two results part ways on purpose. With alt low and ast critical_high, the summary counts
    // one on each side and reports high, while the map reports low because alt comes first in the
    // catalogue. The last two numbers of a summary are the high and the low count, each test
    // counted once by its newest value.
    const QList<Case> cases = {
        { "never measured", {}, { "liver", "Liver", std::nullopt, 0, 0 }, std::nullopt },
        { "abnormal counts high, low counts low",
          { { "alt", kEarlier, "abnormal" }, { "ast", kEarlier, "low" } },
          { "liver", "Liver", ObservationFlag::high, 1, 1 },
          ObservationFlag::abnormal },
        { "a value without a flag is normal",
          { { "alt", kEarlier, std::nullopt } },
          { "liver", "Liver", ObservationFlag::normal, 0, 0 },
          ObservationFlag::normal },
        { "only the newest value of a test counts",
          { { "alt", kEarlier, "high" }, { "alt", kLater, "normal" } },
          { "liver", "Liver", ObservationFlag::normal, 0, 0 },
          ObservationFlag::normal },
        { "the map takes the first out-of-range flag in catalogue order, not the gravest",
          { { "alt", kEarlier, "low" }, { "ast", kEarlier, "critical_high" } },
          { "liver", "Liver", ObservationFlag::high, 1, 1 },
          ObservationFlag::low },
        { "critical low is on the low side",
          { { "ast", kLater, "critical_low" }, { "alt", kEarlier, "normal" } },
          { "liver", "Liver", ObservationFlag::low, 0, 1 },
          ObservationFlag::criticalLow },
    };
    useCatalog(kSampleCatalog);
    // Another person's values never count.
    const QString other = addProfile(QStringLiteral("Other")).id;
    plantObservation(other, QStringLiteral("alt"), kLater, QStringLiteral("critical_high"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own profile, since the readings of earlier cases stay in the store.
        // Sharing one profile would let them change the later results.
        const QString self = addProfile(QLatin1String(c.what)).id;
        store->switchProfile(self);
        for (const Reading &reading : c.readings)
            plantObservation(self, QLatin1String(reading.code), reading.at, reading.flag);

        const QList<OrganSummary> summaries = store->organSummaries();
        const auto liver = std::find_if(summaries.cbegin(), summaries.cend(), [](const OrganSummary &s) {
            return s.code == QStringLiteral("liver");
        });
        // Must come before the iterator is read; a missing liver summary would otherwise be a read
        // past the end of the list.
        ASSERT_NE(liver, summaries.cend());
        EXPECT_EQ(*liver, c.liver);
        EXPECT_EQ(flagOf(store->organFlags(), QStringLiteral("liver")), c.liverFlag);
    }
}

// The text names only the side that the flag points to. With 2 high and 1 low under a high flag it
// is "2 high", and the low one is not mentioned.
TEST_F(BodySystemsTest, StatusTexts)
{
    EXPECT_EQ((OrganSummary { "x", "X", std::nullopt, 0, 0 }).statusText(), QStringLiteral("Not tested"));
    EXPECT_EQ((OrganSummary { "x", "X", ObservationFlag::high, 2, 1 }).statusText(),
              QStringLiteral("2 high"));
    EXPECT_EQ((OrganSummary { "x", "X", ObservationFlag::low, 0, 3 }).statusText(), QStringLiteral("3 low"));
    EXPECT_EQ((OrganSummary { "x", "X", ObservationFlag::normal, 0, 0 }).statusText(),
              QStringLiteral("In range"));
}

TEST_F(BodySystemsTest, EndocrineIsLeftOutOfSummariesOnlyWhileAProfileIsActive)
{
    useCatalog(kSampleCatalog);
    QStringList codes;
    // No profile exists yet, so every system is listed, endocrine included, and none may carry a
    // flag.
    for (const OrganSummary &summary : store->organSummaries()) {
        codes.append(summary.code);
        EXPECT_EQ(summary.flag, std::nullopt);
    }
    EXPECT_EQ(codes, QStringList({ "blood", "endocrine", "heart", "immune", "kidney", "liver", "lungs" }));
    EXPECT_TRUE(store->organFlags().isEmpty());

    // No observation is added, so any change in the results below comes from the profile alone.
    addProfile(QStringLiteral("Self"));
    codes.clear();
    for (const OrganSummary &summary : store->organSummaries())
        codes.append(summary.code);
    EXPECT_EQ(codes, QStringList({ "blood", "heart", "immune", "kidney", "liver", "lungs" }));
    QStringList flagged;
    // Only the codes are collected. The map must hold an entry for every system, even untested
    // ones, and it keeps endocrine although the summaries leave it out.
    for (const auto &[code, flag] : store->organFlags())
        flagged.append(code);
    EXPECT_EQ(flagged, QStringList({ "blood", "endocrine", "heart", "immune", "kidney", "liver", "lungs" }));
}

TEST_F(BodySystemsTest, SystemsComeFromParameterSystemWhenNoParameterNamesOne)
{
    // Here alt has a null system code and urea one made of blanks. Both must count as unset, so
    // that the link in parameter_system decides.
    useCatalog(
        { "INSERT INTO body_system VALUES ('liver', 'Liver', NULL), ('kidney', 'Kidney', NULL)",
          "INSERT INTO parameter VALUES ('alt', 'ALT', NULL, NULL, NULL), ('urea', 'Urea', NULL, NULL, '  ')",
          "INSERT INTO parameter_system VALUES ('alt', 'liver'), ('urea', 'kidney')" });
    const QString self = addProfile(QStringLiteral("Self")).id;
    plantObservation(self, QStringLiteral("alt"), kEarlier, QStringLiteral("high"));

    const QList<OrganSummary> summaries = store->organSummaries();
    ASSERT_EQ(summaries.size(), 2);
    // Liver is second although it was inserted first, so the result does not follow the order of
    // insertion.
    EXPECT_EQ(summaries.at(1), (OrganSummary { "liver", "Liver", ObservationFlag::high, 1, 0 }));
    EXPECT_EQ(store->systemForParameter(QStringLiteral("urea")),
              QStringLiteral("kidney")); // blank system_code
    EXPECT_EQ(store->systemForParameter(QStringLiteral("zzz")), std::nullopt);
}

TEST_F(BodySystemsTest, DescriptiveLookUps)
{
    // The added English row covers three cases at once: a name with blanks around it, an empty
    // text and a null. The German row for the same system must not be picked up.
    useCatalog(
        kSampleCatalog
        + QStringList { "INSERT INTO system_info VALUES ('kidney', 'en', ' Kidneys ', 'Filter blood.', '', "
                        "NULL, 'x', 'y'), ('kidney', 'de', 'Nieren', 'a', 'b', 'c', 'd', 'e')" });

    EXPECT_EQ(store->bodySystems().first(), (BodySystem { "blood", "Blood" }));
    EXPECT_EQ(store->bodySystemMeta(QStringLiteral("kidney")),
              (BodySystemMeta { "kidneys", "Kidneys & urinary" }));
    EXPECT_EQ(store->bodySystemMeta(QStringLiteral("zzz")), BodySystemMeta());
    // Each parameter contributes its name followed by its code, so two parameters give four
    // entries.
    EXPECT_EQ(store->parameterNamesForSystem(QStringLiteral("kidney")),
              QStringList({ "Urea", "urea", "Creatinine", "creat" }));
    EXPECT_EQ(store->systemForParameter(QStringLiteral("ast")), QStringLiteral("liver"));

    const CatalogTexts texts = store->systemInfo(QStringLiteral("kidney"));
    QStringList keys;
    for (const auto &[key, text] : texts)
        keys.append(key);
    // All six keys must be there in this order, even where the text is missing; the missing ones
    // show as nullopt below.
    EXPECT_EQ(keys,
              QStringList(
                  { "name", "what_it_does", "why_its_tested", "key_tests", "good_to_know", "closing_line" }));
    EXPECT_EQ(texts.value(QStringLiteral("name")), QStringLiteral("Kidneys"));
    // The empty text and the null must both read as no text, so callers have one case to handle. A
    // system without any row gives an empty result instead.
    EXPECT_EQ(texts.value(QStringLiteral("why_its_tested")), std::nullopt);
    EXPECT_EQ(texts.value(QStringLiteral("key_tests")), std::nullopt);
    EXPECT_TRUE(store->systemInfo(QStringLiteral("liver")).isEmpty());
}

} // namespace
} // namespace corvane
