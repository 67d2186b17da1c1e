/*
 * Exercises the pure functions behind the medicine editor, with no widgets and no store. They turn
 * typed text such as day masks, amounts and stock counts into summary sentences, units, schedule
 * slots and a restock date with its note. Most tests run a table of literal inputs and compare
 * whole results, so one wrong field fails the case. Where the outcome depends on the current day,
 * a fixed day is passed in, which keeps the expected dates stable.
 */
#include "data/care_records.h"
#include "features/medicines/medicine_editor_logic.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Passed in as today, so that no result depends on the machine's clock. Expected dates count from
// here: the visit on 2026-01-20 used below is 15 days ahead.
const QDate kToday(2026, 1, 5);

TEST(MedicineEditorLogic, FrequencySummaryFollowsModeAndMask)
{
    // The mask runs from Monday to Sunday, so 1111100 is Monday to Friday and 0000011 is the
    // weekend. An interval that is not a number reads as 2, and a short mask counts its missing
    // days as off: 1011 gives 3 days.
    const struct
    {
        FreqMode mode;
        const char *mask;
        const char *interval;
        const char *summary;
    } cases[] = {
        { FreqMode::daily, "1111111", "2", "Taken every day — off days none." },
        { FreqMode::interval, "1111111", "3", "Taken every 3 days from course start — other days show ×." },
        // The summary shows what was typed; raising to 2 happens on save.
        { FreqMode::interval, "1111111", "1", "Taken every 1 days from course start — other days show ×." },
        { FreqMode::interval, "1111111", "x", "Taken every 2 days from course start — other days show ×." },
        { FreqMode::specific, "0000000", "2", "Pick at least one day." },
        { FreqMode::specific, "0010000", "2", "Once a week on the day you selected — other days show ×." },
        { FreqMode::specific, "0000011", "2", "Weekends only — weekdays show ×." },
        { FreqMode::specific, "0100100", "2", "Twice a week on selected days — other days show ×." },
        { FreqMode::specific, "1111100", "2", "Weekdays (Mon–Fri) — weekends show ×." },
        { FreqMode::specific, "1011", "2", "3 days a week — unselected days show × on the month track." },
        { FreqMode::specific, "1110001", "2", "4 days a week — unselected days show × on the month track." },
    };
    for (const auto &c : cases) {
        // The expected sentences hold dashes and × outside ASCII, so the literals are decoded as
        // UTF-8 before comparing.
        EXPECT_EQ(freqSummary(c.mode, QString::fromUtf8(c.mask), QString::fromUtf8(c.interval)),
                  QString::fromUtf8(c.summary))
            << c.mask << " " << c.interval;
    }
    // A short mask is filled with zeros on the right and a long one is cut, so the result has
    // seven places in both cases.
    EXPECT_EQ(paddedDayMask(QStringLiteral("11")), QStringLiteral("1100000"));
    EXPECT_EQ(paddedDayMask(QStringLiteral("111111111")), QStringLiteral("1111111"));
}

TEST(MedicineEditorLogic, DoseUnitsAndStockLabelsFollowTheForm)
{
    EXPECT_EQ(doseUnitForForm(QStringLiteral("syrup")), QStringLiteral("ml"));
    EXPECT_EQ(doseUnitForForm(QStringLiteral("inhaler")), QStringLiteral("puffs"));
    EXPECT_EQ(doseUnitForForm(QStringLiteral("powder")), QStringLiteral("units"));
    // The label opens with a capital for a word such as Capsules but leaves ml in lower case, so
    // it is not simply the dose unit with its first letter raised.
    EXPECT_EQ(stockFieldLabel(QStringLiteral("capsule")), QStringLiteral("Capsules left (optional)"));
    EXPECT_EQ(stockFieldLabel(QStringLiteral("syrup")), QStringLiteral("ml left (optional)"));
    EXPECT_EQ(dosageFormOptions().size(), 8);
}

TEST(MedicineEditorLogic, UnitsPerDayAndSlotsReadAmountsSafely)
{
    // Halves are summed before rounding: 0.5 + 0.5 is 1, while rounding each row up first would
    // give 2.
    const QList<DoseRowText> halves { { "08:00", "0.5" }, { "20:00", "0.5" } };
    EXPECT_EQ(unitsPerDay(halves), 1);
    // A small fraction still counts as one unit a day. A result of 0 would leave nothing to divide
    // the stock by.
    EXPECT_EQ(unitsPerDay({ { "08:00", "0.3" } }), 1);
    // The row whose time does not read adds nothing: 1.5 alone rounds up to 2, whereas counting
    // the 4 as well would give 5.5.
    EXPECT_EQ(unitsPerDay({ { "08:00", "1.5" }, { "nope", "4" } }), 2);
    // Not-a-number and infinite amounts count as unreadable: 0 in the sum, 1 in a slot.
    const QList<DoseRowText> odd {
        { "08:00", "NaN" }, { "12:00", "Infinity" }, { "20:00", "-2" }, { "21", "1" }
    };
    EXPECT_EQ(unitsPerDay(odd), 1);
    const QList<MedTimeSlot> slots = doseSlotsOf(odd);
    // Four rows give three slots because "21" has no minutes and is not taken as a time. The
    // assert stops the test before at() could reach past the end.
    ASSERT_EQ(slots.size(), 3);
    EXPECT_EQ(slots.at(0), (MedTimeSlot { 1.0, "08:00" }));
    EXPECT_EQ(slots.at(1), (MedTimeSlot { 1.0, "12:00" }));
    // A negative amount is replaced by 1 in the slot as well; the row keeps its time.
    EXPECT_EQ(slots.at(2), (MedTimeSlot { 1.0, "20:00" }));
    // 1e300 does not fit an integer, so the sum has to be limited before it is converted.
    EXPECT_EQ(unitsPerDay({ { "08:00", "1e300" } }), kMaxEditorCount);
}

TEST(MedicineEditorLogic, RestockPlansCountFromStockAndVisit)
{
    const QList<DoseRowText> twice { { "08:00", "1" }, { "20:00", "1" } };
    const QList<DoseRowText> double1 { { "08:00", "2" } };
    const std::optional<QString> visit = QStringLiteral("2026-01-20");
    // Stock days are the count divided by the units per day, rounded down, and the notice is then
    // taken off: 30 / 2 = 15, less 3 gives 12 days from today. A count of 1 at 2 a day gives 0
    // days, and its alert falls 3 days in the past without being moved to today.
    const struct
    {
        const char *name;
        RestockMode mode;
        // Text as typed. Blank stock leaves a fromStock plan empty, but a nextVisit plan can still
        // work from the visit alone.
        const char *pills;
        // Days of notice, taken off whichever day the plan counts back from.
        const char *alert;
        // With both a visit and stock, the earlier day wins: 10 units at 2 a day last until 10
        // January, before the visit on the 20th, so 2 days of notice give the 8th. A visit that is
        // not a date falls back to the stock.
        std::optional<QString> followUp;
        QList<DoseRowText> rows;
        // A default plan, written {}, means no date and no note. The none and date modes expect it
        // even though stock is given.
        RestockPlan plan;
    } cases[] = {
        { "30 at 2 a day",
          RestockMode::fromStock,
          "30",
          "3",
          std::nullopt,
          twice,
          { kToday.addDays(12), "About 15 days of stock at this dose." } },
        { "1 at 2 a dose",
          RestockMode::fromStock,
          "1",
          "3",
          std::nullopt,
          double1,
          { kToday.addDays(-3), "About 0 days of stock at this dose." } },
        { "one day left",
          RestockMode::fromStock,
          "2",
          "0",
          std::nullopt,
          twice,
          { kToday.addDays(1), "About 1 day of stock at this dose." } },
        { "blank stock", RestockMode::fromStock, "", "3", std::nullopt, twice, {} },
        { "visit, no stock, on the day",
          RestockMode::nextVisit,
          "",
          "0",
          visit,
          twice,
          { QDate(2026, 1, 20), "Reminder on this visit." } },
        { "visit, no stock, a day before",
          RestockMode::nextVisit,
          "",
          "1",
          visit,
          twice,
          { QDate(2026, 1, 19), "Reminder 1 day before this visit." } },
        { "stock outlasts the visit",
          RestockMode::nextVisit,
          "100",
          "2",
          visit,
          twice,
          { QDate(2026, 1, 18), "Alert before stock runs out or the visit." } },
        { "stock runs out first",
          RestockMode::nextVisit,
          "10",
          "2",
          visit,
          twice,
          { kToday.addDays(3), "Alert before stock runs out or the visit." } },
        { "visit that does not read",
          RestockMode::nextVisit,
          "30",
          "3",
          QStringLiteral("next month"),
          twice,
          { kToday.addDays(12), "About 15 days of stock at this dose." } },
        { "none", RestockMode::none, "30", "3", std::nullopt, twice, {} },
        { "date", RestockMode::date, "30", "3", std::nullopt, twice, {} },
        // Huge counts are held within range instead of overflowing the date.
        { "huge stock",
          RestockMode::fromStock,
          "99999999999",
          "3",
          std::nullopt,
          double1,
          { kToday.addDays(kMaxEditorCount / 2 - 3), "About 18250 days of stock at this dose." } },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(planRestock(c.mode, QString::fromUtf8(c.pills), QString::fromUtf8(c.alert), c.followUp,
                              c.rows, kToday),
                  c.plan)
            << c.name;
    }
}

TEST(MedicineEditorLogic, FollowUpOptionsAreUpcomingDistinctDaysNearestFirst)
{
    const auto visit = [](const char *followUp, const char *provider) {
        VisitRecord record;
        record.id = QString::fromUtf8(followUp);
        record.followUpDate = QString::fromUtf8(followUp);
        // An empty provider leaves the name unset, whereas the blank "  " is stored as given; both
        // have to end up labelled "Follow-up".
        if (*provider)
            record.providerName = QString::fromUtf8(provider);
        return record;
    };
    // "2026-3-5" and "2026-03-05" are one day, and the earlier entry in the list supplies the
    // label, hence Dr Rao. Today is kept, yesterday and unreadable text are dropped, and the
    // spaces around 2026-02-01 are ignored.
    const QList<VisitRecord> visits {
        visit("2026-3-5", "Dr Rao"),   visit("2026-01-05", ""),       visit("2026-01-04", "Dr Old"),
        visit("next month", "Dr Who"), visit("2026-03-05", "Dr Two"), visit(" 2026-02-01 ", "  "),
    };
    const QList<FollowUpOption> options = upcomingFollowUps(visits, kToday);
    const QList<FollowUpOption> expected {
        { "2026-01-05", "Follow-up · 5 Jan 2026" },
        { "2026-02-01", "Follow-up · 1 Feb 2026" },
        { "2026-03-05", "Dr Rao · 5 Mar 2026" },
    };
    EXPECT_EQ(options, expected);
}

} // namespace
} // namespace corvane
