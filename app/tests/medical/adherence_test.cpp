/*
 * Checks how dose markings become adherence figures: day states for the last seven days, day
 * states for a calendar month, and taken and skipped totals over thirty days. Medicines and marks
 * are written through the store while the fixture's clock stands at a chosen moment, and the clock
 * is put back before the figures are read. The day views file a mark under the day of its slot,
 * whereas the totals go by the moment of marking, so the tests set the two apart.
 */
#include "medical_fixture.h"

namespace corvane {
namespace {

// The helpers leave the clock where they found it, because the windows under test are measured
// from the current time at the moment of the query.
class AdherenceTest : public MedicalFixture
{
protected:
    // Marks a dose as the clock stands at the given moment, then puts the clock back.
    void markAt(const QDateTime &actedAt, const QString &medicationId, const QDateTime &slot,
                bool taken = true)
    {
        // The logging calls take no time of marking, so moving the clock is the way to set it. The
        // slot is passed separately and may lie on another day.
        const QDateTime now = clock.now();
        clock.setNow(actedAt);
        if (taken)
            store->logMedicationTaken(profileId, medicationId, slot);
        else
            store->logMedicationSkipped(profileId, medicationId, slot);
        clock.setNow(now);
    }

    // Marks the dose one minute after its slot, so a 23:30 dose is marked at 23:31 and slot and
    // marking share a day. Tests that need them apart call markAt.
    void mark(const QString &medicationId, const QDateTime &slot, bool taken = true)
    {
        markAt(slot.addSecs(60), medicationId, slot, taken);
    }

    QString medicineCreatedAt(const QDateTime &createdAt, const QString &name, const QStringList &times,
                              const MedicationScheduleOptions &options = {},
                              const std::optional<QString> &endDate = std::nullopt)
    {
        const QDateTime now = clock.now();
        clock.setNow(createdAt);
        const QString id = addMedicine(name, endDate);
        store->addMedicationSchedule(id, times, options);
        clock.setNow(now);
        return id;
    }
};

TEST_F(AdherenceTest, LastSevenDaysPerCurrentMedicine)
{
    // Today is Monday 11 March 2024; the window is 5 to 11 March.
    const QDateTime created = at(2024, 3, 1, 10, 0);
    const QString twice = medicineCreatedAt(created, "Twice", { "8:00", "20:00" });
    const QString mondays = medicineCreatedAt(created, "Mon Wed Fri", { "9:00" }, { .daysMask = "1010100" });
    const QString late = medicineCreatedAt(created, "Late", { "23:30" });
    // This medicine and the next must be missing from the result: one has no dose time, and the
    // other ended yesterday, although six days of the window fall within its course.
    medicineCreatedAt(created, "No times", {});
    medicineCreatedAt(created, "Ended", { "8:00" }, {}, QStringLiteral("2024-03-10"));
    const QString other = addProfile(QStringLiteral("Ravi")).id;
    store->addMedicationSchedule(addMedicine(QStringLiteral("Ravi's"), std::nullopt, other), { "8:00" });

    mark(twice, at(2024, 3, 4, 8, 0)); // before the window
    mark(twice, at(2024, 3, 8, 8, 0));
    // With two doses a day, the 8th has one taken and one skipped and is partial, the 9th has both
    // skipped and is none, and the 10th has both taken and is done. Today only the morning dose is
    // marked, which makes it partial.
    mark(twice, at(2024, 3, 8, 20, 0), false);
    mark(twice, at(2024, 3, 9, 8, 0), false);
    mark(twice, at(2024, 3, 9, 20, 0), false);
    mark(twice, at(2024, 3, 10, 8, 0));
    mark(twice, at(2024, 3, 10, 20, 0));
    mark(twice, at(2024, 3, 11, 8, 0));
    mark(mondays, at(2024, 3, 6, 9, 0), false);
    // Marked after midnight, counted on the slot's day.
    markAt(at(2024, 3, 10, 0, 10), late, at(2024, 3, 9, 23, 30));

    const OrderedMap<QString, DoseDayStates> states = store->medicationDayStatesLastDays(profileId);
    QStringList medicines;
    for (const auto &[id, days] : states)
        medicines.append(id);
    EXPECT_EQ(medicines, QStringList({ twice, mondays, late }));
    EXPECT_EQ(stateLines(states.value(twice)),
              QStringList({ "2024-03-05 none", "2024-03-06 none", "2024-03-07 none", "2024-03-08 partial",
                            "2024-03-09 none", "2024-03-10 done", "2024-03-11 partial" }));
    // Every day counts as due here, whatever the mask; skipped is none.
    EXPECT_EQ(stateWords(states.value(mondays)), QStringLiteral("none none none none none none none"));
    // The window starts on the 5th, so the fifth word is the 9th. Going by the marking at 00:10
    // would put the dose on the 10th, the sixth word.
    EXPECT_EQ(stateWords(states.value(late)), QStringLiteral("none none none none done none none"));

    EXPECT_TRUE(store->medicationDayStatesLastDays(other).contains(
        store->activeMedicationNames(other).keys().first()));
    EXPECT_TRUE(store->medicationDayStatesLastDays(addProfile(QStringLiteral("Empty")).id).isEmpty());
}

TEST_F(AdherenceTest, MonthView)
{
    // Created Monday 4 March, due Mon/Wed/Fri until Monday 25 March; today is the 11th.
    const QString id = medicineCreatedAt(at(2024, 3, 4, 10, 0), "Course", { "8:00", "20:00" },
                                         { .daysMask = "1010100" }, QStringLiteral("2024-03-25"));
    // Here the mask and the course count, and skipped is a state of its own. The 4th has both
    // doses taken and is done, the 5th is off in spite of its mark, the 6th has one of two and is
    // partial, and the 8th has only a skip. Today, the 11th, is due without a mark and reads none;
    // later due days up to the 25th are future.
    mark(id, at(2024, 3, 4, 8, 0));
    mark(id, at(2024, 3, 4, 20, 0));
    mark(id, at(2024, 3, 5, 8, 0)); // not a due day
    mark(id, at(2024, 3, 6, 20, 0));
    mark(id, at(2024, 3, 6, 8, 0), false);
    mark(id, at(2024, 3, 8, 8, 0), false);
    mark(id, at(2024, 3, 8, 8, 0), false); // marked twice, one live mark

    // The date only picks the month: the 20th yields all 31 days, starting from the 1st.
    const DoseDayStates march = store->medicationMonthDayStates(id, QDate(2024, 3, 20));
    ASSERT_EQ(march.size(), 31);
    EXPECT_EQ(march.entries().front().first, QStringLiteral("2024-03-01"));
    EXPECT_EQ(march.entries().back().first, QStringLiteral("2024-03-31"));
    EXPECT_EQ(stateWords(march),
              QStringLiteral("off off off done off partial off skipped off off none off future off "
                             "future off off future off future off future off off future "
                             "off off off off off off"));

    EXPECT_EQ(store->medicationMonthDayStates(id, QDate(2024, 2, 1)).size(), 29);
    EXPECT_EQ(stateWords(store->medicationMonthDayStates(id, QDate(2024, 4, 30))),
              QStringList(30, QStringLiteral("off")).join(QLatin1Char(' ')));

    // A medicine without dose times is off every day; a missing or deleted one has no month.
    const QString noTimes = medicineCreatedAt(at(2024, 3, 1, 0, 0), "No times", { "noon" });
    EXPECT_EQ(stateWords(store->medicationMonthDayStates(noTimes, QDate(2024, 3, 1))),
              QStringList(31, QStringLiteral("off")).join(QLatin1Char(' ')));
    EXPECT_TRUE(store->medicationMonthDayStates(QStringLiteral("missing"), QDate(2024, 3, 1)).isEmpty());
    EXPECT_TRUE(store->medicationMonthDayStates(noTimes, QDate()).isEmpty());
    store->softDeleteMedication(noTimes);
    EXPECT_TRUE(store->medicationMonthDayStates(noTimes, QDate(2024, 3, 1)).isEmpty());
}

TEST_F(AdherenceTest, MonthViewTakesTheSlotsOfAllSchedulesAndTheLastMask)
{
    const QString id = medicineCreatedAt(at(2024, 3, 1, 0, 0), "Two schedules", { "8:00" });
    // The slots of both schedules add up, while this later mask, Saturday and Sunday, decides the
    // days for the whole medicine. Friday the 1st and Monday the 4th are therefore off, even
    // though the first schedule has a dose at 8:00.
    store->addMedicationSchedule(id, { "20:00" }, { .daysMask = "0000011" });
    mark(id, at(2024, 3, 2, 8, 0)); // Saturday: one of two
    mark(id, at(2024, 3, 3, 8, 0)); // Sunday: both
    mark(id, at(2024, 3, 3, 20, 0));
    const QStringList firstWeek
        = stateLines(store->medicationMonthDayStates(id, QDate(2024, 3, 1))).mid(0, 4);
    EXPECT_EQ(firstWeek,
              QStringList({ "2024-03-01 off", "2024-03-02 partial", "2024-03-03 done", "2024-03-04 off" }));
}

TEST_F(AdherenceTest, ThirtyDayCountsByMarkingTime)
{
    // Now is 11 March 2024 09:00; the window opens 30×24 hours earlier.
    const QDateTime now = clock.now();
    // The LL suffix makes the product 64-bit: thirty days are 2,592,000,000 ms, more than a 32-bit
    // int can hold.
    const QDateTime opens = now.addMSecs(-30LL * 24 * 60 * 60 * 1000);
    const QString a = medicineCreatedAt(at(2024, 1, 1), "A", { "8:00", "23:30" });
    const QString ended
        = medicineCreatedAt(at(2024, 1, 1), "Ended", { "8:00" }, {}, QStringLiteral("2024-03-01"));
    const QString deleted = medicineCreatedAt(at(2024, 1, 1), "Deleted", { "8:00" });
    const QString other = addProfile(QStringLiteral("Ravi")).id;
    const QString ravis = addMedicine(QStringLiteral("Ravi's"), std::nullopt, other);

    markAt(opens, a, at(2024, 2, 9, 23, 30)); // the slot lies before the window, the marking inside
    markAt(opens.addMSecs(-1), a, at(2024, 2, 10, 8, 0)); // just before
    markAt(now, a, at(2024, 3, 11, 8, 0));
    markAt(now.addSecs(-60), a, at(2024, 3, 10, 8, 0), false);
    markAt(now.addSecs(-30), a, at(2024, 3, 10, 8, 0)); // replaces the skip
    markAt(now.addSecs(-60), a, at(2024, 3, 9, 8, 0), false);
    markAt(now.addSecs(1), a, at(2024, 3, 9, 23, 30)); // not yet
    markAt(now.addSecs(-60), ended, at(2024, 3, 1, 8, 0));
    markAt(now.addSecs(-60), deleted, at(2024, 3, 1, 8, 0));
    store->softDeleteMedication(deleted);
    // The helper logs under the fixture's profile, yet the dose is expected in Ravi's total and
    // not in this one: the owner of the medicine decides where a mark counts.
    markAt(now.addSecs(-60), ravis, at(2024, 3, 1, 8, 0));

    // The three for the first medicine are the marks made at the opening instant, at the current
    // instant, and in place of the skip, so both ends of the window are included. The ended
    // medicine adds one, giving four taken in all, and the deleted one adds nothing. The skip left
    // is that of 9 March.
    const QHash<QString, int> expected { { a, 3 }, { ended, 1 } };
    EXPECT_EQ(store->takenCountsLastDays(profileId), expected);
    EXPECT_EQ(store->countDoseOutcomesLastDays(profileId), (DoseOutcomeCounts { .skipped = 1, .taken = 4 }));
    EXPECT_EQ(store->countDoseOutcomesLastDays(other), (DoseOutcomeCounts { .skipped = 0, .taken = 1 }));
    const QString empty = addProfile(QStringLiteral("Empty")).id;
    EXPECT_TRUE(store->takenCountsLastDays(empty).isEmpty());
    EXPECT_EQ(store->countDoseOutcomesLastDays(empty), DoseOutcomeCounts {});
}

} // namespace
} // namespace corvane
