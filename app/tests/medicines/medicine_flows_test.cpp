/*
 * Runs the add, edit, delete and rename flows against a real store and checks the stored data, the
 * pending alerts, the message shown and the callbacks to the page. The editor and the name prompt
 * are replaced by functions that return prepared answers, so these tests cover what happens after
 * the user has decided. Most tests add a medicine first and then change it, because the later
 * steps must update or withdraw alerts that the first one armed. The last test opens the real name
 * dialog instead.
 */
#include "data/database.h"
#include "features/medicines/medicine_flows.h"
#include "medicines_fixture.h"
#include "support/qt_printers.h"
#include "widgets/drug_name_field.h"
#include "widgets/text_label.h"

namespace corvane {
namespace {

// Stands in for a page that owns the flows. A test sets nextResult, calls a flow and then looks at
// the store and the scheduler.
class MedicineFlowsTest : public MedicinesFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the flows are built from the store, notifications and
        // drug index that it provides.
        MedicinesFixture::SetUp();
        profile();
        page = new QWidget;
        flows = new MedicineFlows(
            *store, notifications.get(), page, [this] { ++changes; }, [this] { ++reloads; }, drugIndex.get());
        // Replaces the editor dialog: it records what the flow passed in and returns nextResult
        // straight away, as if the user had pressed Save.
        flows->openEditor = [this](QWidget *, const QList<FollowUpOption> &options,
                                   const std::optional<MedicalItem> &initial) {
            offered = options;
            editedItem = initial;
            return nextResult;
        };
        show(page);
    }

    // Builds the smallest complete result. Restock, stock and end date stay unset unless a test
    // fills them in.
    static MedicineEditorResult result(const QString &name, const QList<MedTimeSlot> &slots)
    {
        MedicineEditorResult r;
        r.name = name;
        r.kind = QStringLiteral("allopathic");
        r.dosageForm = QStringLiteral("tablet");
        r.doseUnit = QStringLiteral("tablets");
        r.slots = slots;
        return r;
    }

    MedicalItem only()
    {
        const QList<MedicalItem> all = store->listAllMedications(profileId);
        EXPECT_EQ(all.size(), 1);
        // value(0) gives a default item when the list is empty, so a failed count is reported
        // without reading past the end.
        return all.value(0);
    }

    QWidget *page = nullptr;
    MedicineFlows *flows = nullptr;
    // Stays set between calls, so a second flow in the same test gets the same answer unless the
    // test changes it.
    std::optional<MedicineEditorResult> nextResult;
    QList<FollowUpOption> offered;
    std::optional<MedicalItem> editedItem;
    int changes = 0;
    // Counted apart from changes, so a test can tell that each callback ran exactly once.
    int reloads = 0;
};

TEST_F(MedicineFlowsTest, AddStoresTheMedicineItsScheduleAndArmsItsAlerts)
{
    // The visit is stored before the flow runs, because its follow-up date has to appear among the
    // choices given to the editor.
    store->addVisit(profileId, { .visitedAt = clock.now(), .followUpDate = QStringLiteral("2026-01-20") });
    nextResult = result(QStringLiteral("Metformin"), { { 1.0, "08:00" }, { 2.0, "20:00" } });
    nextResult->restock = QStringLiteral("2026-05-10");
    nextResult->pills = QStringLiteral("60");
    nextResult->stockNote = QStringLiteral("About 20 days of stock at this dose.");
    flows->addMedicine();

    EXPECT_EQ(offered, (QList<FollowUpOption> { { "2026-01-20", "Follow-up · 20 Jan 2026" } }));
    const MedicalItem added = only();
    EXPECT_EQ(added.title, QStringLiteral("Metformin"));
    EXPECT_EQ(added.pillCount, 60);
    EXPECT_EQ(added.restockOn, QStringLiteral("2026-05-10"));
    // The stock note from the editor is added after the saved message; without a note the message
    // ends at the name.
    EXPECT_EQ(snackText(), QStringLiteral("Saved Metformin. About 20 days of stock at this dose."));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(reloads, 1);

    const auto restock = scheduler.pendingAlert(restockId(added.id));
    ASSERT_TRUE(restock);
    EXPECT_EQ(restock->title, QStringLiteral("Restock Metformin"));
    // The restock date has no time of its own, so the alert is set for 9:00 local time on that
    // day.
    EXPECT_EQ(restock->when.toLocalTime(), QDateTime(QDate(2026, 5, 10), QTime(9, 0)));
    // Dose alerts are identified by medicine and clock time, so two times give two separate
    // alerts.
    EXPECT_TRUE(pending(doseId(added.id, "08:00")));
    EXPECT_TRUE(pending(doseId(added.id, "20:00")));
}

TEST_F(MedicineFlowsTest, AddWithoutATimeOrRestockSavesTheMedicineAlone)
{
    nextResult = result(QStringLiteral("Zinc"), {});
    // This text is not a date, so no alert can be set from it, yet the medicine is still saved.
    nextResult->restock = QStringLiteral("next week");
    flows->addMedicine();
    const MedicalItem added = only();
    EXPECT_TRUE(store->listMedicationSchedules(added.id).isEmpty());
    EXPECT_FALSE(pending(restockId(added.id)));
    EXPECT_EQ(scheduler.pendingCount(), 0);
    EXPECT_EQ(snackText(), QStringLiteral("Saved Zinc."));
}

TEST_F(MedicineFlowsTest, AFailedScheduleLeavesNoMedicineBehind)
{
    Database db = openUserDb();
    // The trigger makes SQLite refuse the schedule insert while the medicine itself can still be
    // written. That is the point at which a half-finished add could leave a medicine without its
    // times.
    db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON medication_schedule "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    nextResult = result(QStringLiteral("Metformin"), { { 1.0, "08:00" } });
    flows->addMedicine();
    EXPECT_EQ(snackText(), QStringLiteral("Could not save this medicine. Try again."));
    EXPECT_TRUE(store->listAllMedications(profileId).isEmpty()) << "a retry would duplicate it";
    EXPECT_EQ(scheduler.pendingCount(), 0);
    // The page is told even after a failure, so it shows what the store now holds.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(reloads, 1);
}

TEST_F(MedicineFlowsTest, EditReplacesTheScheduleKeepsHistoryAndRearmsAlerts)
{
    nextResult = result(QStringLiteral("Metformin"), { { 1.0, "08:00" }, { 1.0, "20:00" } });
    nextResult->restock = QStringLiteral("2026-02-01");
    flows->addMedicine();
    const MedicalItem added = only();
    // The dose is logged at a time that the edit below removes, so the count at the end shows that
    // history does not depend on the schedule.
    store->logMedicationTaken(profileId, added.id, QDateTime(clock.now().date(), QTime(8, 0)));

    nextResult = result(QStringLiteral("Metformin XR"), { { 1.0, "09:00" }, { 1.0, "20:00" } });
    nextResult->restock = QStringLiteral("2026-02-15");
    flows->editMedicine(added);
    EXPECT_EQ(editedItem, added);
    EXPECT_EQ(snackText(), QStringLiteral("Updated Metformin XR."));
    // One schedule holds both times. Two here would mean that the edit added a schedule beside the
    // old one.
    EXPECT_EQ(store->listMedicationSchedules(added.id).size(), 1);
    EXPECT_FALSE(pending(doseId(added.id, "08:00"))) << "a removed time keeps no alert";
    EXPECT_TRUE(pending(doseId(added.id, "09:00")));
    // The 20:00 time is in both versions, so its alert keeps its id but has to be armed again to
    // carry the new name.
    EXPECT_EQ(scheduler.pendingAlert(doseId(added.id, "20:00"))->title,
              QStringLiteral("Time for Metformin XR"));
    EXPECT_EQ(scheduler.pendingAlert(restockId(added.id))->when.toLocalTime().date(), QDate(2026, 2, 15));
    EXPECT_EQ(store->takenCountsLastDays(profileId).value(added.id), 1) << "dose history stays";

    // No time left and the restock cleared: every alert of it goes.
    nextResult = result(QStringLiteral("Metformin XR"), {});
    flows->editMedicine(only());
    EXPECT_TRUE(store->listMedicationSchedules(added.id).isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(MedicineFlowsTest, EndingACourseWithdrawsItsDoseAlerts)
{
    nextResult = result(QStringLiteral("Amoxicillin"), { { 1.0, "08:00" } });
    flows->addMedicine();
    const MedicalItem added = only();
    ASSERT_TRUE(pending(doseId(added.id, "08:00")));
    // The course ended the day before today, so the dose time stays in the result but must no
    // longer raise an alert.
    nextResult->endDate = QStringLiteral("2026-01-04");
    flows->editMedicine(added);
    EXPECT_FALSE(pending(doseId(added.id, "08:00")));
}

TEST_F(MedicineFlowsTest, DeleteAsksFirstThenWithdrawsDoseAndRestockAlerts)
{
    nextResult = result(QStringLiteral("Metformin"), { { 1.0, "08:00" } });
    nextResult->restock = QStringLiteral("2026-02-01");
    flows->addMedicine();
    nextResult = result(QStringLiteral("Zinc"), { { 1.0, "21:00" } });
    flows->addMedicine();
    // The listing puts the medicine added last first, so Metformin is at the end.
    const MedicalItem metformin = store->listAllMedications(profileId).constLast();
    const MedicalItem zinc = store->listAllMedications(profileId).constFirst();
    // The two adds have already been counted, so the counter restarts to measure the deletion
    // alone.
    changes = 0;

    onRoute([](Route *route) { press(route, QStringLiteral("Cancel")); },
            [&] { flows->deleteMedicine(metformin); });
    EXPECT_EQ(store->listAllMedications(profileId).size(), 2);
    // The handler presses nothing, which stands for closing the question without an answer. That
    // must count as a no.
    onRoute([](Route *) {}, [&] { flows->deleteMedicine(metformin); });
    EXPECT_EQ(store->listAllMedications(profileId).size(), 2) << "a dismissed dialog changes nothing";
    EXPECT_EQ(changes, 0);

    onRoute(
        [&](Route *route) {
            EXPECT_EQ(qobject_cast<LumenaryDialog *>(route)->titleLabel()->text(),
                      QStringLiteral("Delete medicine?"));
            press(route, QStringLiteral("Delete"));
        },
        [&] { flows->deleteMedicine(metformin); });
    EXPECT_EQ(store->listAllMedications(profileId), (QList<MedicalItem> { zinc }));
    EXPECT_EQ(snackText(), QStringLiteral("Deleted Metformin."));
    EXPECT_FALSE(pending(doseId(metformin.id, "08:00")));
    EXPECT_FALSE(pending(restockId(metformin.id)));
    // Only the alerts of the deleted medicine go; the other medicine keeps its own.
    EXPECT_TRUE(pending(doseId(zinc.id, "21:00")));
    EXPECT_EQ(changes, 1);
}

TEST_F(MedicineFlowsTest, AnAlternativeNameKeepsTheFirstPrescribedName)
{
    nextResult = result(QStringLiteral("Levothyroxine"), { { 1.0, "07:00" } });
    flows->addMedicine();
    QStringList asked;
    // Taken in order, one for each call: two new names, a blank one and a cancel. The blank and
    // the cancel must change nothing.
    QList<std::optional<QString>> answers { QStringLiteral("  Thyronorm "), QStringLiteral("Eltroxin"),
                                            QStringLiteral("   "), std::nullopt };
    flows->askAlternativeName = [&](QWidget *, const QString &prescribed) {
        asked.append(prescribed);
        return answers.takeFirst();
    };
    flows->markAlternative(only());
    EXPECT_EQ(only().title, QStringLiteral("Thyronorm"));
    EXPECT_EQ(only().prescribedAs, QStringLiteral("Levothyroxine"));
    EXPECT_EQ(snackText(), QStringLiteral("Now listed as Thyronorm."));
    // The pending alert has to be armed again after the rename, or it would still show the old
    // name.
    EXPECT_EQ(scheduler.pendingAlert(doseId(only().id, "07:00"))->title,
              QStringLiteral("Time for Thyronorm"));

    flows->markAlternative(only());
    EXPECT_EQ(only().title, QStringLiteral("Eltroxin"));
    // The second rename replaces the title but keeps the first prescribed name, not the Thyronorm
    // it was listed under in between.
    EXPECT_EQ(only().prescribedAs, QStringLiteral("Levothyroxine"));
    const int before = changes;
    flows->markAlternative(only());
    flows->markAlternative(only());
    EXPECT_EQ(only().title, QStringLiteral("Eltroxin"));
    EXPECT_EQ(changes, before);
    // Each prompt shows the prescribed name, even when the medicine is already listed under
    // another one.
    EXPECT_EQ(asked, (QStringList { "Levothyroxine", "Levothyroxine", "Levothyroxine", "Levothyroxine" }));
}

TEST_F(MedicineFlowsTest, TheAlternativeDialogSubmitsATrimmedNameOnly)
{
    const auto name = onRoute(
        [](Route *route) {
            press(route, QStringLiteral("Update"));
            EXPECT_FALSE(route->isFinished()) << "an empty field does nothing";
            // The spaces are typed on purpose: the dialog trims the name before returning it.
            QTest::keyClicks(route->findChild<DrugNameField *>()->lineEdit(), QStringLiteral("  Thyro "));
            press(route, QStringLiteral("Update"));
        },
        [&] { return askAlternativeNameDialog(page, QStringLiteral("Levothyroxine"), drugIndex.get()); });
    EXPECT_EQ(name, QStringLiteral("Thyro"));
}

} // namespace
} // namespace corvane
