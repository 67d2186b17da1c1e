/*
 * Checks how a day's doses are worked out from medication schedules and how taken or skipped marks
 * attach to them. The tests add medicines through the fixture and compare what the store lists
 * with what its tables hold. Expected values depend on the clock standing on Monday 11 March 2024,
 * 09:00, so a test that moves it back to create an earlier medicine has to restore it before
 * listing.
 */
#include "medical_fixture.h"

#include "dart_date.h"

namespace corvane {
namespace {

class DosesTest : public MedicalFixture
{
protected:
    // "08:00 Name status" per dose, in order.
    QStringList doseLines(const QString &profile)
    {
        QStringList lines;
        for (const MedicationDoseSlot &dose : store->listTodaysDoses(profile))
            lines.append(dose.hm + QLatin1Char(' ') + dose.name + QLatin1Char(' ')
                         + dose.status.value_or(QStringLiteral("-")));
        return lines;
    }

    // Writes the row by SQL instead of addMedicationSchedule, so that values such as the text
    // "two" for an interval reach the table as given. The row id is built from the medicine's id,
    // so call it once per medicine.
    void plantSchedule(const QString &medicationId, const QVariant &daysMask, const QVariant &intervalDays)
    {
        store->db().execute(
            "INSERT INTO medication_schedule (id, medication_id, rrule, times_json, days_mask, "
            "interval_days, created_at, updated_at, hlc) "
            "VALUES (?, ?, 'FREQ=DAILY', '[\"8:00\"]', ?, ?, 0, 0, 'x')",
            { QString(medicationId + QStringLiteral("-schedule")), medicationId, daysMask, intervalDays });
    }
};

TEST_F(DosesTest, TodaysDosesByTimeWithWhatWasMarked)
{
    // Monday 11 March 2024, 09:00.
    const QString a
        = addScheduledMedicine(QStringLiteral("A"), { QStringLiteral("8:00"), QStringLiteral("20:30") });
    // The slots are given out of order and replace the plain times; the list must still put 07:00
    // first and 13:05 after Alternate's 10:00.
    const QString b = addScheduledMedicine(
        QStringLiteral("B"), {},
        { .slots = { { 2.0, QStringLiteral("13:05") }, { 1.0, QStringLiteral("07:00") } } });
    // Masks start at Monday: both "0000011" and the shorter "01" begin with 0, so neither medicine
    // is due today.
    addScheduledMedicine(QStringLiteral("Weekends"), { QStringLiteral("9:00") }, { .daysMask = "0000011" });
    addScheduledMedicine(QStringLiteral("Tuesdays"), { QStringLiteral("9:00") }, { .daysMask = "01" });
    // Created last Thursday, every other day: Thu, Sat, Mon.
    clock.setNow(at(2024, 3, 7, 12, 0));
    const QString everyOther = addScheduledMedicine(QStringLiteral("Alternate"), { QStringLiteral("10:00") },
                                                    { .intervalDays = 2 });
    // Created on Saturday the 9th with an interval of 3, it next falls on Tuesday the 12th. By
    // Monday two days have passed, not a multiple of 3, so it must be absent.
    clock.setNow(at(2024, 3, 9, 12, 0));
    addScheduledMedicine(QStringLiteral("Third day"), { QStringLiteral("10:00") }, { .intervalDays = 3 });
    clock.setNow(at(2024, 3, 11, 9, 0));
    addScheduledMedicine(QStringLiteral("No times"), { QStringLiteral("8") });
    const QString other = addProfile(QStringLiteral("Ravi")).id;
    store->addMedicationSchedule(addMedicine(QStringLiteral("Ravi's"), std::nullopt, other),
                                 { QStringLiteral("8:00") });

    // The mark carries 45 seconds and still has to land on the 08:00 dose, so matching ignores
    // seconds.
    store->logMedicationTaken(profileId, a, at(2024, 3, 11, 8, 0, 45));
    store->logMedicationSkipped(profileId, b, at(2024, 3, 11, 7, 0));
    store->logMedicationTaken(profileId, a, at(2024, 3, 10, 20, 30)); // yesterday's slot
    store->logMedicationTaken(profileId, everyOther, at(2024, 3, 12, 10, 0)); // tomorrow's

    // Doses of the profile's medicines merge in time order, with "8:00" padded to "08:00". The
    // marks for yesterday's 20:30 and tomorrow's 10:00 leave today's doses at those times
    // unmarked.
    EXPECT_EQ(
        doseLines(profileId),
        QStringList({ "07:00 B skipped", "08:00 A taken", "10:00 Alternate -", "13:05 B -", "20:30 A -" }));
    const QList<MedicationDoseSlot> doses = store->listTodaysDoses(profileId);
    // Compares the whole slot: strength is not named here, so it must be absent, and scheduledAt
    // is the slot's own 08:00:00, not the 08:00:45 of the mark.
    EXPECT_EQ(doses.at(1),
              (MedicationDoseSlot { .medicationId = a,
                                    .name = QStringLiteral("A"),
                                    .kind = QStringLiteral("allopathic"),
                                    .hm = QStringLiteral("08:00"),
                                    .scheduledAt = at(2024, 3, 11, 8, 0),
                                    .status = QStringLiteral("taken") }));
    EXPECT_EQ(doseLines(other), QStringList({ "08:00 Ravi's -" }));
}

TEST_F(DosesTest, TimeBeyondMidnightAndStoredMasks)
{
    // 24:30 lies 30 minutes past the end of the day. The dose stays in Monday's list under that
    // label, while its scheduled moment is 00:30 on Tuesday the 12th.
    const QString late = addScheduledMedicine(QStringLiteral("Late"), { QStringLiteral("24:30") });
    const QList<MedicationDoseSlot> doses = store->listTodaysDoses(profileId);
    ASSERT_EQ(doses.size(), 1);
    EXPECT_EQ(doses.first().hm, QStringLiteral("24:30"));
    EXPECT_EQ(doses.first().scheduledAt, at(2024, 3, 12, 0, 30));
    store->softDeleteMedication(late);

    struct Case
    {
        const char *name;
        QVariant daysMask;
        QVariant intervalDays;
        bool due; // on Monday 11 March, the medicine created the same day
    };
    // A numeric interval above one decides alone; otherwise the mask does. With interval 3, Monday
    // is day 0, a multiple of 3, so the dose is due in spite of the zeros in the mask. With "two"
    // or 1, the leading 0 of "0111111" rules Monday out.
    const Case cases[] = {
        { "empty mask", QStringLiteral(""), QVariant(), false },
        { "interval that is no number", QStringLiteral("0111111"), QStringLiteral("two"), false },
        { "interval one", QStringLiteral("0111111"), 1, false },
        { "interval three", QStringLiteral("0000000"), 3, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addMedicine(QString::fromUtf8(c.name));
        plantSchedule(id, c.daysMask, c.intervalDays);
        EXPECT_EQ(store->listTodaysDoses(profileId).size(), c.due ? 1 : 0);
        // The count covers the whole profile, so this medicine must be gone before the next case
        // runs.
        store->softDeleteMedication(id);
    }
}

TEST_F(DosesTest, MarkingReplacesTheSlotsMarkBySoftDelete)
{
    const QString id = addScheduledMedicine(QStringLiteral("A"), { QStringLiteral("8:00") });
    const qint64 slot = toEpochMs(at(2024, 3, 11, 8, 0));
    store->logMedicationSkipped(profileId, id, at(2024, 3, 11, 8, 0, 10));
    clock.advanceMs(60000);
    store->logMedicationTaken(std::nullopt, id, at(2024, 3, 11, 8, 0, 45).addMSecs(500));

    const QList<DbRow> log = rows("SELECT scheduled_for, status, acted_at, acted_by_profile_id, created_at, "
                                  "updated_at, hlc, deleted FROM medication_log ORDER BY rowid");
    ASSERT_EQ(log.size(), 2);
    // The clock has not moved since the second mark, so this is the moment it was written.
    const qint64 now = clock.nowMs();
    const QString stamp = hlcOf(now);
    // The earlier mark stays as a deleted row, so that paired devices drop it too.
    EXPECT_EQ(log.at(0).value("status"), QStringLiteral("skipped"));
    EXPECT_EQ(log.at(0).value("acted_by_profile_id"), profileId);
    EXPECT_EQ(log.at(0).value("deleted"), 1);
    // The first row carries the second mark's stamp, not its own from a minute earlier, because
    // the soft delete is itself a write.
    EXPECT_EQ(log.at(0).value("hlc"), stamp);
    EXPECT_EQ(log.at(1),
              (DbRow { { "scheduled_for", slot },
                       { "status", "taken" },
                       { "acted_at", now },
                       { "acted_by_profile_id", QVariant() },
                       { "created_at", now },
                       { "updated_at", now },
                       { "hlc", stamp },
                       { "deleted", 0 } }));
    EXPECT_EQ(store->listTodaysDoses(profileId).first().status, QStringLiteral("taken"));

    // A mark that cannot be written leaves the earlier one in place.
    store->db().execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON medication_log "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // RAISE(ABORT) backs out only the insert itself. A soft delete of the "taken" row made before
    // it would have to be undone as well, or the slot would be left with no mark.
    EXPECT_THROW(store->logMedicationSkipped(profileId, id, at(2024, 3, 11, 8, 0)), DatabaseError);
    store->db().execute("DROP TRIGGER refuse");
    EXPECT_EQ(store->listTodaysDoses(profileId).first().status, QStringLiteral("taken"));
    EXPECT_EQ(rows("SELECT id FROM medication_log WHERE deleted = 0").size(), 1);
}

TEST_F(DosesTest, SchedulesOfAMedicineAndForTheAlerts)
{
    const QString id = addScheduledMedicine(QStringLiteral("A"), { QStringLiteral("8:00") });
    // Makes the second schedule the newer one, which is the one expected as primary below.
    clock.advanceMs(1000);
    store->addMedicationSchedule(
        id, {},
        { .slots = { { 0.5, QStringLiteral("08:00") }, { 1.0, QStringLiteral("9:30") } },
          .daysMask = QStringLiteral("1010100"),
          .intervalDays = 2,
          .doseUnit = QStringLiteral("ml") });
    const std::optional<DbRow> primary = store->primaryMedicationSchedule(id);
    ASSERT_TRUE(primary);
    // Each slot is stored with its own amount, the time as typed ("9:30" gets no leading zero) and
    // a whole amount as 1.0. The row's dose_amount stays null.
    EXPECT_EQ(primary->value("times_json"),
              QStringLiteral(R"([{"hm":"08:00","amount":0.5},{"hm":"9:30","amount":1.0}])"));
    EXPECT_EQ(primary->value("rrule"), QStringLiteral("FREQ=DAILY"));
    EXPECT_EQ(primary->value("days_mask"), QStringLiteral("1010100"));
    EXPECT_EQ(primary->value("interval_days"), 2);
    EXPECT_EQ(primary->value("dose_unit"), QStringLiteral("ml"));
    EXPECT_TRUE(primary->value("dose_amount").isNull());

    const QList<MedicalItem> schedules = store->listMedicationSchedules(id);
    ASSERT_EQ(schedules.size(), 2);
    // This list starts with the older schedule, and its title is the stored times_json unchanged.
    EXPECT_EQ(schedules.first().title, QStringLiteral(R"(["8:00"])"));
    EXPECT_EQ(schedules.first().subtitle, QStringLiteral("FREQ=DAILY"));

    const QString strong = store->addMedication(
        profileId,
        { .name = QStringLiteral("B"), .kind = QStringLiteral(""), .strength = QStringLiteral("5 mg") });
    // For the alerts, " 7:00 " is trimmed and "noon", which is no time, is dropped, while the
    // schedule stays for the time that is left. The schedule without times below is left out
    // entirely.
    store->addMedicationSchedule(strong, { QStringLiteral(" 7:00 "), QStringLiteral("noon") });
    store->addMedicationSchedule(addMedicine(QStringLiteral("Nothing to alert")), {});
    const QString other = addProfile(QStringLiteral("Ravi")).id;
    const QString ravis = addMedicine(QStringLiteral("C"), std::nullopt, other);
    store->addMedicationSchedule(ravis, { QStringLiteral("21:00") });

    // Every profile; the mask and interval are not applied.
    EXPECT_EQ(store->listAllMedicationSchedules(),
              QList<MedicationScheduleInfo>({
                  { id,
                    QStringLiteral("A"),
                    QStringLiteral("allopathic"),
                    { QStringLiteral("8:00") },
                    std::nullopt },
                  { id,
                    QStringLiteral("A"),
                    QStringLiteral("allopathic"),
                    { QStringLiteral("08:00"), QStringLiteral("9:30") },
                    std::nullopt },
                  { strong,
                    QStringLiteral("B"),
                    QStringLiteral("other"),
                    { QStringLiteral("7:00") },
                    QStringLiteral("5 mg") },
                  { ravis,
                    QStringLiteral("C"),
                    QStringLiteral("allopathic"),
                    { QStringLiteral("21:00") },
                    std::nullopt },
              }));

    store->softDeleteMedicationSchedules(id);
    EXPECT_FALSE(store->primaryMedicationSchedule(id));
    EXPECT_TRUE(store->listMedicationSchedules(id).isEmpty());
}

} // namespace
} // namespace corvane
