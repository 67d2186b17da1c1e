/*
 * Checks the rules that turn a profile and its readings into the texts of the vitals tiles: age,
 * the line under the name, BMI, weight, height and the small line that says when and how a value
 * came in. The functions under test take plain records and, where it matters, the day to count
 * from, so the tests need neither a store nor a window. Readings come from one small builder, and
 * the longer tests walk a table of cases. The last test covers the limits on typed weights and
 * heights.
 */
#include "features/profile/profile_vitals.h"

#include "support/qt_printers.h"
#include "support/time_zone_override.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Sets only the fields these functions are tested on. A case that leaves out the later arguments
// gets a reading of 5 March 2024 with no source and an empty report id.
ObservationRecord reading(const QString &value, const QString &unit, const QDateTime &at = QDateTime(QDate(2024, 3, 5), QTime(9, 0)),
                          const std::optional<QString> &source = std::nullopt, const QString &reportId = QString())
{
    ObservationRecord r;
    r.valueReported = value;
    r.unitReported = unit;
    r.observedAt = at;
    r.source = source;
    r.reportId = reportId;
    return r;
}

TEST(ProfileVitals, AgeTurnsOnTheBirthdayAndTheMetaLineJoinsWhatIsKnown)
{
    // The year difference is 34, but on 14 June the birthday is still a day away, so one year
    // comes off; on the 15th it no longer does.
    EXPECT_EQ(ageFromDob(QStringLiteral("1990-06-15"), QDate(2024, 6, 14)), 33);
    EXPECT_EQ(ageFromDob(QStringLiteral("1990-06-15"), QDate(2024, 6, 15)), 34);
    // A date without dashes is read too, while a day-first one gives no age instead of a guess.
    EXPECT_EQ(ageFromDob(QStringLiteral("19900615"), QDate(2024, 7, 1)), 34);
    EXPECT_EQ(ageFromDob(QStringLiteral("15/06/1990"), QDate(2024, 7, 1)), std::nullopt);

    ProfileRecord profile { .id = QStringLiteral("p"), .name = QStringLiteral("Asha"), .relation = QString() };
    // No profile gives an empty line, whereas a profile with an empty relation still reads
    // "Other".
    EXPECT_EQ(profileMetaLine(std::nullopt, QDate(2024, 1, 1)), QString());
    EXPECT_EQ(profileMetaLine(profile, QDate(2024, 1, 1)), QStringLiteral("Other"));
    profile.sex = QStringLiteral("female");
    profile.dob = QStringLiteral("1990-06-15");
    profile.relation = QStringLiteral("self");
    EXPECT_EQ(profileMetaLine(profile, QDate(2024, 6, 15)), QStringLiteral("Female \u00b7 34 yrs \u00b7 You"));
    // A single letter is only capitalised, not spelled out. The unreadable birth date drops out
    // together with its separator.
    profile.sex = QStringLiteral("f");
    profile.dob = QStringLiteral("not a date");
    EXPECT_EQ(profileMetaLine(profile, QDate(2024, 6, 15)), QStringLiteral("F \u00b7 You"));
}

TEST(ProfileVitals, BmiTextsCutOffAndUnits)
{
    struct Case
    {
        const char *what;
        std::optional<double> height;
        std::optional<ObservationRecord> weight;
        BmiTile expected;
    };
    // BMI is kilograms over metres squared: 72 / 1.7² = 24.9, and 160 lb is about 72.57 kg, which
    // gives 25.1. At 100 cm the BMI equals the weight, which lets a case sit right at the cut-off.
    // An empty unit counts as kilograms, and a weight that cannot be used reads as a missing one.
    const QList<Case> cases {
        { "72 kg at 170 cm", 170, reading("72", "kg"), { "24.9", "above cut-off (23)" } },
        // 22.96 rounds to 23.0 but stays under the cut-off.
        { "judged unrounded", 100, reading("22.96", "kg"), { "23.0", "vs cut-off 23" } },
        { "exactly 23", 100, reading("23", ""), { "23.0", "above cut-off (23)" } },
        { "pounds are converted", 170, reading("160", "lb"), { "25.1", "above cut-off (23)" } },
        { "lbs too", 170, reading("160", " LBS "), { "25.1", "above cut-off (23)" } },
        { "grams", 170, reading("72000", "g"), { "24.9", "above cut-off (23)" } },
        { "a unit it cannot convert", 170, reading("72", "stone"), { "\u2014", "needs weight" } },
        { "no number", 170, reading("heavy", "kg"), { "\u2014", "needs weight" } },
        { "zero weight", 170, reading("0", "kg"), { "\u2014", "needs weight" } },
        { "no weight", 170, std::nullopt, { "\u2014", "needs weight" } },
        { "no height", std::nullopt, reading("72", "kg"), { "\u2014", "needs height" } },
        { "neither", std::nullopt, std::nullopt, { "\u2014", "needs height + weight" } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(bmiTile(c.height, c.weight), c.expected) << c.what;
}

TEST(ProfileVitals, TileTextsKeepTheReadingsOwnText)
{
    // Pounds stay pounds here, unlike in the BMI. An empty unit shows as kg, and text that is no
    // number is kept whole.
    EXPECT_EQ(weightValueText(reading("160", "lb")), QStringLiteral("160 lb"));
    EXPECT_EQ(weightValueText(reading(" 72.46 ", "")), QStringLiteral("72.5 kg"));
    EXPECT_EQ(weightValueText(reading("about 70", "kg")), QStringLiteral("about 70 kg"));
    EXPECT_EQ(weightValueText(std::nullopt), QStringLiteral("\u2014"));
    EXPECT_EQ(heightValueText(172.0), QStringLiteral("172 cm"));
    // 172.25 is exact in binary, so this is a true tie, and it has to round up.
    EXPECT_EQ(heightValueText(172.25), QStringLiteral("172.3 cm"));
    EXPECT_EQ(heightValueText(std::nullopt), QStringLiteral("\u2014"));
}

TEST(ProfileVitals, EffectiveHeightAndSubLines)
{
    // Comes before any reading is built, because QDateTime(QDate, QTime) means local time and the
    // texts below depend on the calendar day.
    const TimeZoneOverride utc("UTC");
    const QDate today(2026, 1, 5);
    ProfileRecord profile { .id = QStringLiteral("p"), .name = QStringLiteral("A"), .relation = QStringLiteral("self") };
    profile.heightCm = 165;
    const ObservationRecord tooTall = reading("300", "cm", QDateTime(QDate(2024, 3, 5), QTime(9, 0)), QStringLiteral("manual"));
    // A reading outside 50–280 cm gives way to the profile, but still names itself below.
    EXPECT_EQ(effectiveHeightCm(profile, tooTall), 165.0);
    EXPECT_EQ(heightSub(tooTall, 165.0, today), QStringLiteral("Mar 2024 \u00b7 manual"));
    EXPECT_EQ(effectiveHeightCm(profile, reading("172", "cm")), 172.0);
    // Without a reading, the height passed in decides whether the line says who set it or invites
    // a click.
    EXPECT_EQ(heightSub(std::nullopt, 165.0, today), QStringLiteral("set by you"));
    EXPECT_EQ(heightSub(std::nullopt, std::nullopt, today), QStringLiteral("click to set"));
    // With no profile height left to fall back on, the 300 cm reading must give no height at all.
    profile.heightCm = std::nullopt;
    EXPECT_EQ(effectiveHeightCm(profile, tooTall), std::nullopt);

    struct Case
    {
        std::optional<QString> source;
        QString reportId;
        QDateTime at;
        QString expected;
    };
    // The source outweighs the report id: "manual" and "healthkit" keep their own word although a
    // report is named. A reading from the same day says "today", others give month and year, and
    // with neither source nor report the date stands alone.
    const QList<Case> cases {
        { QStringLiteral("manual"), QStringLiteral("r1"), QDateTime(today, QTime(8, 0)), "today \u00b7 manual" },
        { QStringLiteral("pdf"), QStringLiteral("r1"), QDateTime(QDate(2024, 3, 9), QTime(8, 0)), "Mar 2024 \u00b7 report" },
        { QStringLiteral("healthkit"), QStringLiteral("r1"), QDateTime(QDate(2024, 3, 9), QTime(8, 0)), "Mar 2024 \u00b7 phone" },
        { QStringLiteral("health_connect"), QString(), QDateTime(QDate(2024, 3, 9), QTime(8, 0)), "Mar 2024 \u00b7 phone" },
        { std::nullopt, QString(), QDateTime(QDate(2024, 3, 9), QTime(8, 0)), "Mar 2024" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(vitalWhenSub(reading("70", "kg", c.at, c.source, c.reportId), today), c.expected) << c.expected.toStdString();
    EXPECT_EQ(vitalWhenSub(std::nullopt, today), QStringLiteral("click to set"));
}

TEST(ProfileVitals, WeightAndHeightLimits)
{
    // Both ends belong to the range, and blanks around the number do no harm.
    for (const char *text : { "15", "400", "72.5", " 80 " })
        EXPECT_TRUE(validWeightInput(QString::fromLatin1(text))) << text;
    // "7e1kg" must not be cut down to its leading number, since 7e1 is 70 and would pass.
    for (const char *text : { "14.9", "400.5", "", "abc", "NaN", "Infinity", "7e1kg" })
        EXPECT_FALSE(validWeightInput(QString::fromLatin1(text))) << text;
    for (const char *text : { "50", "280", "172.5" })
        EXPECT_TRUE(validHeightInput(QString::fromLatin1(text))) << text;
    for (const char *text : { "49.9", "280.1", "tall" })
        EXPECT_FALSE(validHeightInput(QString::fromLatin1(text))) << text;
    // Whole numbers carry no decimal; others are rounded to one.
    EXPECT_EQ(vitalNumberText(72), QStringLiteral("72"));
    EXPECT_EQ(vitalNumberText(72.46), QStringLiteral("72.5"));
}

} // namespace
} // namespace corvane
