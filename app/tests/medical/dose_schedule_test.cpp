/*
 * Checks the rules for reading and writing dose times and for deciding whether a medicine is due
 * on a day. Reading a list into slots and finding the clock in a time text are separate steps, so
 * a slot may hold a text that has no clock. Days follow a weekday mask or, when the interval is
 * above one, a count from the day of creation that leaves the mask aside.
 */
#include "data/dose_schedule.h"

#include <QJsonArray>

#include "medical_fixture.h"

namespace corvane {
namespace {

// QString::number drops trailing zeros, so an amount of 2.0 shows as "x2". No slots give an empty
// text, which is what the unreadable inputs expect.
QString slotsText(const QList<MedTimeSlot> &slots)
{
    QStringList parts;
    for (const MedTimeSlot &slot : slots)
        parts.append(slot.hm + QLatin1Char('x') + QString::number(slot.amount));
    return parts.join(QLatin1Char(' '));
}

TEST(DoseTimeListTest, ReadsObjectsAndBareTimes)
{
    struct Case
    {
        const char *name;
        QVariant value;
        const char *expected; // "hm x amount" per slot
    };
    // Bare texts are trimmed and need a colon, so "8" is dropped, while an object keeps any hm
    // that is not blank, even "morning". An unusable element is skipped on its own, but malformed
    // JSON loses the whole list. An amount that is missing, not numeric, zero or negative becomes
    // 1.
    const Case cases[] = {
        { "bare times", QStringLiteral(R"(["8:00", " 20:30 "])"), "8:00x1 20:30x1" },
        { "objects", QStringLiteral(R"([{"hm":"08:00","amount":2.0},{"hm":"21:00","amount":0.5}])"),
          "08:00x2 21:00x0.5" },
        { "time in place of hm", QStringLiteral(R"([{"time":"7:15","amount":1}])"), "7:15x1" },
        { "hm null falls back to time", QStringLiteral(R"([{"hm":null,"time":"7:15"}])"), "7:15x1" },
        { "amounts that mean one unit",
          QStringLiteral(R"([{"hm":"1:00","amount":0},{"hm":"2:00","amount":-3},{"hm":"3:00"},)"
                         R"({"hm":"4:00","amount":"two"},{"hm":"5:00","amount":true}])"),
          "1:00x1 2:00x1 3:00x1 4:00x1 5:00x1" },
        { "amount as text", QStringLiteral(R"([{"hm":"8:00","amount":"0.5"}])"), "8:00x0.5" },
        { "an object needs no colon", QStringLiteral(R"([{"hm":"morning"}])"), "morningx1" },
        { "skipped elements", QStringLiteral(R"(["8", "", 800, null, {"amount":2}, {"hm":"  "}, "9:00"])"),
          "9:00x1" },
        { "a number as hm", QStringLiteral(R"([{"hm":8}])"), "8x1" },
        { "malformed JSON", QStringLiteral(R"(["8:00")"), "" },
        { "not a list", QStringLiteral(R"({"hm":"8:00"})"), "" },
        { "empty text", QString(), "" },
        { "null", QVariant(), "" },
        { "a number", QVariant(42), "" },
        { "decoded list",
          QVariantList { QStringLiteral("6:45"), QVariantMap { { "hm", "22:00" }, { "amount", 3 } } },
          "6:45x1 22:00x3" },
        { "decoded JSON array", QVariant(QJsonArray { QStringLiteral("6:45") }), "6:45x1" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(slotsText(parseMedTimeSlots(c.value)), QString::fromUtf8(c.expected));
    }
}

TEST(DoseTimeListTest, WritesObjectsInKeyOrderOrBareTexts)
{
    // The initialisers give the amount first, whereas the written objects put hm first.
    const QList<MedTimeSlot> slots = { { 1.0, QStringLiteral("08:00") }, { 0.5, QStringLiteral("20:30") } };
    // When there are slots, the plain times are left out. A whole amount is written with its
    // decimal, as 1.0, and the comparison is by exact text.
    const QString written = medTimesJson({ QStringLiteral("ignored") }, slots);
    EXPECT_EQ(written, QStringLiteral(R"([{"hm":"08:00","amount":1.0},{"hm":"20:30","amount":0.5}])"));
    EXPECT_EQ(parseMedTimeSlots(written), slots);

    EXPECT_EQ(medTimesJson({ QStringLiteral("8:00"), QStringLiteral("20:30") }, {}),
              QStringLiteral(R"(["8:00","20:30"])"));
    EXPECT_EQ(medTimesJson({}, {}), QStringLiteral("[]"));
}

TEST(DoseTimeListTest, ClockOfATimeText)
{
    struct Case
    {
        const char *time;
        const char *hm; // empty: no clock
        int hour;
        int minute;
    };
    // Only a text without a colon has no clock. Otherwise a part that is no number, or too large
    // like 99999999999, counts as 0, and anything after the minutes is ignored. Hours are not held
    // to 23, so "24:30" stays as it is.
    const Case cases[] = {
        { "8:00", "08:00", 8, 0 },
        { "20:30", "20:30", 20, 30 },
        { "8:5", "08:05", 8, 5 },
        { "24:30", "24:30", 24, 30 },
        { "08:00:45", "08:00", 8, 0 },
        { "a:b", "00:00", 0, 0 },
        { "7:", "07:00", 7, 0 },
        { " 9 : 15 ", "09:15", 9, 15 },
        { "8", "", 0, 0 },
        { "99999999999:00", "00:00", 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        const std::optional<DoseClock> clock = parseDoseClock(QString::fromUtf8(c.time));
        // An empty expectation stands for no clock, and the loop moves on before the optional is
        // dereferenced.
        if (!*c.hm) {
            EXPECT_FALSE(clock);
            continue;
        }
        ASSERT_TRUE(clock);
        EXPECT_EQ(clock->hour, c.hour);
        EXPECT_EQ(clock->minute, c.minute);
        EXPECT_EQ(clock->hm(), QString::fromUtf8(c.hm));
    }
    EXPECT_EQ(doseSlotKey(QStringLiteral("m1"), QStringLiteral("08:05")), QStringLiteral("m1|08:05"));
}

TEST(DoseDayRuleTest, WeekdayMasks)
{
    const QDate monday(2024, 3, 11);
    struct Case
    {
        const char *mask;
        const char *dueDays; // Monday to Sunday
    };
    // The mask is read by position from Monday, and only the character 1 makes a day due. Days
    // beyond a short mask are not due, and characters after the seventh are ignored. In "0x1y1z1"
    // the third, fifth and seventh characters are 1: Wednesday, Friday and Sunday.
    const Case cases[] = {
        { "1111111", "1111111" }, { "1010100", "1010100" },     { "11", "1100000" },
        { "", "0000000" },        { "0000001xyz1", "0000001" }, { "0x1y1z1", "0010101" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        QString due;
        for (int i = 0; i < 7; ++i) {
            const bool scheduled = medicationDayIsScheduled(monday.addDays(i), QString::fromUtf8(c.mask),
                                                            std::nullopt, monday);
            due.append(scheduled ? QLatin1Char('1') : QLatin1Char('0'));
        }
        EXPECT_EQ(due, QString::fromUtf8(c.dueDays));
        // An interval of one or less leaves the mask in charge.
        for (const qint64 interval : { 1, 0, -2 }) {
            EXPECT_EQ(medicationDayIsScheduled(monday, QString::fromUtf8(c.mask), interval, monday),
                      c.dueDays[0] == '1');
        }
    }
}

TEST(DoseDayRuleTest, EveryNthDayFromTheCreationDay)
{
    const QDate monday(2024, 3, 11);
    struct Case
    {
        qint64 interval;
        std::optional<QDate> createdOn;
        int firstOffset; // days from monday
        const char *dueDays; // from firstOffset on
    };
    // The seven-day case is created on Wednesday the 13th, so offsets 2 and 9 are due, and Monday
    // and Tuesday fall before creation.
    const Case cases[] = {
        { 3, monday, -3,
          "000"
          "1001001001" }, // nothing before creation; Mon, Thu, Sun, Wed
        { 2, monday, 0, "10101010" },
        { 7, monday.addDays(2), 0, "0010000001" },
        // Unknown creation: every day anchors itself.
        { 3, std::nullopt, -3, "1111111" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.interval);
        QString due;
        // The expected text sets the number of days checked, since the loop runs to its
        // terminating zero. In the first case the two literals join into 13 days, from the Friday
        // before to the Wednesday of the week after.
        for (int i = 0; c.dueDays[i]; ++i) {
            // The mask says "never" and is not consulted.
            const bool scheduled = medicationDayIsScheduled(
                monday.addDays(c.firstOffset + i), QStringLiteral("0000000"), c.interval, c.createdOn);
            due.append(scheduled ? QLatin1Char('1') : QLatin1Char('0'));
        }
        EXPECT_EQ(due, QString::fromUtf8(c.dueDays));
    }
}

} // namespace
} // namespace corvane
