/*
 * Runs medicines through a real store and checks what is written, listed, changed and deleted.
 * Medicines are added for a profile, read back through the store's lists, and compared with raw
 * table rows where a list would hide the detail, such as null columns, write stamps and deleted
 * rows. The fixture's clock sets both the current day and the write stamps, so the tests move it
 * forward where a day boundary, a creation order or a distinct stamp matters.
 */
#include "medical_fixture.h"

namespace corvane {
namespace {

class MedicinesTest : public MedicalFixture
{
protected:
    // Searches the list that includes ended courses, because several tests here use end dates
    // already past.
    MedicalItem listed(const QString &id)
    {
        for (const MedicalItem &item : store->listAllMedications(profileId)) {
            if (item.id == id)
                return item;
        }
        // This marks the test as failed without leaving the function, so an empty item is returned
        // and the caller's comparison fails as well.
        ADD_FAILURE() << "not listed: " << id.toStdString();
        return {};
    }
};

// Text is kept exactly, including the blanks around the name, but the kind has to match a known
// one letter for letter. "Allopathic" does not, so "other" is stored.
TEST_F(MedicinesTest, AddStoresTheTextsAsGivenAndAKnownKind)
{
    const QString id = store->addMedication(profileId,
                                            { .name = QStringLiteral(" Metformin "),
                                              .kind = QStringLiteral("Allopathic"),
                                              .strength = QStringLiteral("500 mg"),
                                              .instructions = QStringLiteral("after food"),
                                              .pillCount = 30,
                                              .restockOn = QStringLiteral("2024-04-01"),
                                              .dosageForm = QStringLiteral("tablet"),
                                              .endDate = QStringLiteral("2024-06-30") },
                                            QStringLiteral("v1"));
    // The summary says "Other" and not "Medicine" because it is built from the stored "other", not
    // from the text that was passed in.
    const MedicalItem expected {
        .id = id,
        .title = QStringLiteral(" Metformin "),
        .subtitle = QStringLiteral("Other · 500 mg · 30 left · restock 2024-04-01"),
        .kind = QStringLiteral("other"),
        .strength = QStringLiteral("500 mg"),
        .instructions = QStringLiteral("after food"),
        .pillCount = 30,
        .restockOn = QStringLiteral("2024-04-01"),
        .visitId = QStringLiteral("v1"),
        .dosageForm = QStringLiteral("tablet"),
        .endDate = QStringLiteral("2024-06-30"),
    };
    EXPECT_EQ(listed(id), expected);
    // Taking the first row is enough because this test adds a single medicine.
    const DbRow row = rows("SELECT start_date, prescribed_as, created_at, hlc FROM medication").first();
    // Fields the caller left out are stored as null, not as empty text.
    EXPECT_TRUE(row.value("start_date").isNull());
    EXPECT_TRUE(row.value("prescribed_as").isNull());
    EXPECT_EQ(row.value("hlc"), hlcOf(store->writeClock().latest()));
    // The write clock may run ahead of the wall clock but must not fall behind it, hence "at
    // least" and not "equal".
    EXPECT_GE(store->writeClock().latest(), clock.nowMs());
}

TEST_F(MedicinesTest, CurrentUntilTheEndDayHasPassed)
{
    // Monday 11 March 2024.
    struct Case
    {
        const char *name;
        std::optional<QString> endDate;
        bool current;
    };
    const Case cases[] = {
        { "no end day", std::nullopt, true },
        { "empty end day", QStringLiteral(""), true },
        { "blank end day", QStringLiteral("  "), true },
        { "ends in ten days", QStringLiteral("2024-03-21"), true },
        { "ends today", QStringLiteral("2024-03-11"), true },
        { "ended yesterday", QStringLiteral("2024-03-10"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A profile per case keeps the per-profile lists down to one medicine, so exact sizes and
        // ids can be compared.
        const QString profile = addProfile(QString::fromUtf8(c.name)).id;
        const QString id = addMedicine(QStringLiteral("Med"), c.endDate, profile);
        store->addMedicationSchedule(id, { QStringLiteral("23:59") });

        // An ended course disappears from the current list, the active names, today's doses, the
        // day states and the schedules. It stays in the full list, where its status reads
        // "completed".
        EXPECT_EQ(ids(store->listMedications(profile)), c.current ? QStringList { id } : QStringList {});
        EXPECT_EQ(ids(store->listAllMedications(profile)), QStringList { id });
        EXPECT_EQ(store->activeMedicationNames(profile).contains(id), c.current);
        EXPECT_EQ(store->listTodaysDoses(profile).size(), c.current ? 1 : 0);
        EXPECT_EQ(store->medicationDayStatesLastDays(profile).contains(id), c.current);
        // This call takes no profile and so also returns schedules of earlier cases; the count is
        // therefore narrowed to this medicine.
        const QList<MedicationScheduleInfo> schedules = store->listAllMedicationSchedules();
        EXPECT_EQ(std::count_if(schedules.cbegin(), schedules.cend(),
                                [&](const MedicationScheduleInfo &s) { return s.medicationId == id; }),
                  c.current ? 1 : 0);
        EXPECT_EQ(store->listAllMedications(profile).first().courseStatus(clock.now().date()),
                  c.current ? QStringLiteral("active") : QStringLiteral("completed"));
    }

    // Once the day after the last day begins, the course has ended.
    const QString ending = addMedicine(QStringLiteral("Course"), QStringLiteral("2024-03-21"));
    // The two times are one minute apart on either side of midnight: at 23:59 on 21 March the
    // course is active, at 00:00 on 22 March it is over. Nothing is written in between, so the
    // answer follows from the clock alone.
    clock.setNow(at(2024, 3, 21, 23, 59));
    EXPECT_TRUE(store->activeMedicationNames(profileId).contains(ending));
    clock.setNow(at(2024, 3, 22, 0, 0));
    EXPECT_FALSE(store->activeMedicationNames(profileId).contains(ending));
    // Empty because this is the only medicine of the fixture's own profile; the earlier ones
    // belong to the profiles made in the loop.
    EXPECT_TRUE(store->listMedications(profileId).isEmpty());
}

TEST_F(MedicinesTest, UpdateWritesEveryFieldAndKeepsTheVisit)
{
    const QString id = store->addMedication(profileId,
                                            { .name = QStringLiteral("A"),
                                              .kind = QStringLiteral("supplement"),
                                              .pillCount = 3,
                                              .restockOn = QStringLiteral("2024-04-01"),
                                              .dosageForm = QStringLiteral("syrup"),
                                              .endDate = QStringLiteral("2024-03-01") },
                                            QStringLiteral("v1"));
    // An update replaces the whole set of fields and does not merge. The count, restock day,
    // dosage form and end date are not passed here, so their old values must be gone afterwards.
    store->updateMedication(id, { .name = QStringLiteral("B"), .kind = QStringLiteral("ayurvedic") },
                            QStringLiteral("A"));
    // The visit is not part of the update's input, which is why "v1" survives while the other
    // omitted fields are cleared.
    EXPECT_EQ(listed(id),
              (MedicalItem { .id = id,
                             .title = QStringLiteral("B"),
                             .subtitle = QStringLiteral("Ayurvedic / AYUSH · prescribed as A"),
                             .kind = QStringLiteral("ayurvedic"),
                             .prescribedAs = QStringLiteral("A"),
                             .visitId = QStringLiteral("v1") }));

    // Leaving out the last argument clears the prescribed name again, so the summary shrinks to
    // the kind alone.
    store->updateMedication(id, { .name = QStringLiteral(" C "), .kind = QStringLiteral("herbal") });
    EXPECT_EQ(listed(id),
              (MedicalItem { .id = id,
                             .title = QStringLiteral(" C "),
                             .subtitle = QStringLiteral("Other"),
                             .kind = QStringLiteral("other"),
                             .visitId = QStringLiteral("v1") }));
}

TEST_F(MedicinesTest, AlternativeNameKeepsTheFirstPrescribedName)
{
    const QString id = addMedicine(QStringLiteral("Crocin"));
    store->setMedicationAlternative(id, QStringLiteral("Crocin"), QStringLiteral(" Dolo "));
    // "Dolo" is passed as the name being replaced, yet "Crocin" stays as the prescribed name: once
    // set, it is not overwritten by later switches.
    store->setMedicationAlternative(id, QStringLiteral("Dolo"), QStringLiteral("Calpol"));
    EXPECT_EQ(listed(id).title, QStringLiteral("Calpol"));
    EXPECT_EQ(listed(id).prescribedAs, QStringLiteral("Crocin"));
    EXPECT_EQ(listed(id).subtitle, QStringLiteral("Allopathic · prescribed as Crocin"));

    // A blank prescribed name counts as none.
    store->updateMedication(id, { .name = QStringLiteral("Calpol"), .kind = QStringLiteral("allopathic") },
                            QStringLiteral("  "));
    // The blank name written just before does not block a new one, so "Calpol", the name being
    // replaced, is recorded as prescribed.
    store->setMedicationAlternative(id, QStringLiteral("Calpol"), QStringLiteral("Pacimol"));
    EXPECT_EQ(listed(id).prescribedAs, QStringLiteral("Calpol"));

    // Nothing happens to a deleted medicine.
    store->softDeleteMedication(id);
    // Whole rows are compared, write stamp included, so even an update that changed nothing but
    // the stamp would be noticed.
    const QList<DbRow> before = rows("SELECT * FROM medication");
    store->setMedicationAlternative(id, QStringLiteral("Pacimol"), QStringLiteral("Other"));
    store->updateMedication(id, { .name = QStringLiteral("Other") });
    store->setMedicationVisitId(id, QStringLiteral("v9"));
    EXPECT_EQ(rows("SELECT * FROM medication"), before);
}

TEST_F(MedicinesTest, SoftDeleteTakesAllSchedulesTogetherAndKeepsTheLog)
{
    const QString id = addScheduledMedicine(QStringLiteral("A"), { QStringLiteral("8:00") });
    // After this and the next line, A has one deleted schedule and one live one, so the delete
    // below meets both. B is the control that must stay untouched.
    store->softDeleteMedicationSchedules(id);
    store->addMedicationSchedule(id, { QStringLiteral("9:00") });
    const QString kept = addScheduledMedicine(QStringLiteral("B"), { QStringLiteral("8:00") });
    store->logMedicationTaken(profileId, id, at(2024, 3, 11, 8, 0));

    // When the schedules cannot be deleted, the medicine stays as well.
    store->db().execute("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON medication_schedule "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Deleting marks rows by an UPDATE, which is what the trigger refuses. Both medicines still
    // being listed shows that the medicine and its schedules change together or not at all.
    EXPECT_THROW(store->softDeleteMedication(id), DatabaseError);
    EXPECT_EQ(ids(store->listMedications(profileId)).size(), 2);
    store->db().execute("DROP TRIGGER refuse");

    // Moving the clock forward sets this delete's stamp apart from those of the writes before it,
    // so equality with the current time proves a fresh stamp.
    clock.advanceMs(5000);
    store->softDeleteMedication(id);
    EXPECT_EQ(ids(store->listAllMedications(profileId)), QStringList({ kept }));
    const QString stamp = hlcOf(clock.nowMs());
    for (const DbRow &row :
         rows("SELECT deleted, hlc FROM medication_schedule WHERE medication_id = ?", { id })) {
        EXPECT_EQ(row.value("deleted"), 1);
        EXPECT_EQ(row.value("hlc"), stamp); // the one deleted before is stamped again
    }
    // Medicine and schedules carry the same stamp, as they are deleted in one go.
    EXPECT_EQ(rows("SELECT hlc FROM medication WHERE id = ?", { id }).first().value("hlc"), stamp);
    // The log records what was taken, so its row remains and is not marked as deleted.
    EXPECT_EQ(rows("SELECT * FROM medication_log WHERE medication_id = ? AND deleted = 0", { id }).size(), 1);
    EXPECT_TRUE(store->listMedicationSchedules(id).isEmpty());
    EXPECT_EQ(store->listMedicationSchedules(kept).size(), 1);
}

// The visit link alone decides membership: a course that ended in January and another profile's
// medicine are both included.
TEST_F(MedicinesTest, VisitListsOldestFirstWhateverTheProfileOrEndDay)
{
    const QString other = addProfile(QStringLiteral("Ravi")).id;
    const QString oldest = store->addMedication(
        profileId, { .name = QStringLiteral("A"), .endDate = QStringLiteral("2024-01-01") },
        QStringLiteral("v1"));
    // Each pause gives the next medicine a later creation time; without it the expected order
    // would not be determined.
    clock.advanceMs(1000);
    const QString othersMedicine
        = store->addMedication(other, { .name = QStringLiteral("B") }, QStringLiteral("v1"));
    clock.advanceMs(1000);
    const QString linkedLater = addMedicine(QStringLiteral("C"));
    // A link set afterwards counts like one given on creation, and the place in the list follows
    // the order in which the medicines were added.
    store->setMedicationVisitId(linkedLater, QStringLiteral("v1"));
    const QString unlinked
        = store->addMedication(profileId, { .name = QStringLiteral("D") }, QStringLiteral("v1"));
    // Passing no visit removes the link, so this medicine must be absent although it was added
    // with "v1".
    store->setMedicationVisitId(unlinked, std::nullopt);
    const QString deleted
        = store->addMedication(profileId, { .name = QStringLiteral("E") }, QStringLiteral("v1"));
    store->softDeleteMedication(deleted);

    EXPECT_EQ(ids(store->listMedicationsForVisit(QStringLiteral("v1"))),
              QStringList({ oldest, othersMedicine, linkedLater }));
    EXPECT_TRUE(store->listMedicationsForVisit(QStringLiteral("v2")).isEmpty());
}

} // namespace
} // namespace corvane
