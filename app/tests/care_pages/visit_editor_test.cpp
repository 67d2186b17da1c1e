/*
 * Drives the add and edit visit dialogs by clicking, typing and choosing as a user would, then
 * checks what reached the store, the alert scheduler and the change counter. A test passes its
 * steps to add or edit, which open the prompt under onRoute; the steps act on the open dialog, and
 * once they end it with Save or Cancel the prompt's result comes back to the test. Checks on the
 * dialog therefore sit inside the steps, and checks on stored data come after them. The last test
 * needs no window and exercises the form's state and its date parsing directly.
 */
#include "care_pages_fixture.h"

#include "features/visits/visit_editor.h"
#include "widgets/clinical_attachments.h"
#include "widgets/drug_name_field.h"

#include <QCheckBox>
#include <QLabel>

namespace corvane {
namespace {

// Holds what the dialog tests share: a widget to open the prompts from, a counter behind their
// change callback, and wrappers that turn a prompt into a single call with a result.
class VisitEditorTest : public CarePagesFixture
{
public:
    void SetUp() override
    {
        CarePagesFixture::SetUp();
        host = new QWidget;
        show(host);
    }

    // True means the visit was saved; a cancelled dialog or a failing store gives false. The
    // prefill is a doctor's name, matched against the listed doctors, and without one the dialog
    // opens with no doctor suggested.
    bool add(const std::function<void(Route *)> &steps, const std::optional<QString> &prefill = std::nullopt)
    {
        return onRoute(steps, [&] {
            return promptAddVisit(host, [this] { ++changes; }, *store, prefill, services());
        });
    }

    // Gives back the visit as saved, or nothing after Cancel. The dialog starts from the record
    // passed in, so a second edit should pass a freshly read one.
    std::optional<VisitRecord> edit(const VisitRecord &visit, const std::function<void(Route *)> &steps)
    {
        return onRoute(steps, [&] {
            return promptEditVisit(host, [this] { ++changes; }, *store, visit, services());
        });
    }

    void save(Route *route) { click(route, QStringLiteral("Save")); }

    // The medicines linked to the visit as "title/strength", oldest first.
    QStringList medicinesOf(const QString &visitId)
    {
        QStringList lines;
        // A medicine without a strength still gets its slash, so Metformin reads "Metformin/". The
        // expected lists below rely on that form.
        for (const MedicalItem &medicine : store->listMedicationsForVisit(visitId))
            lines.append(medicine.title + QLatin1Char('/') + medicine.strength.value_or(QString()));
        return lines;
    }

    QWidget *host = nullptr;
    // Goes up by one for a saved add or edit and stays put after Cancel or a failed save, so its
    // value proves how often the caller was told of a change.
    int changes = 0;
};

TEST_F(VisitEditorTest, AddingWithAFollowUpKeepsOneReminderAndArmsIt)
{
    // The doctor has to be listed before the dialog opens, since the prefill is looked up among
    // the stored names and the clinic label is filled from the match.
    store->upsertProvider(profileId, { .name = QStringLiteral("Dr Rao"), .clinic = QStringLiteral("City Clinic") });
    ASSERT_TRUE(add(
        [this](Route *route) {
            // The padding is deliberate: the stored reason and the reminder's title are both
            // expected without it.
            type(route, QStringLiteral("Reason"), QStringLiteral("  Knee pain "));
            // A doctor named in another case is the listed one.
            EXPECT_EQ(named<SelectFieldBase>(route, QStringLiteral("Doctor (optional)"))->valueLabel(),
                      QStringLiteral("Dr Rao"));
            EXPECT_EQ(named<QLabel>(route, QStringLiteral("Hospital / clinic: City Clinic"))->isVisible(), true);
            // Picking a day renames the button, from "Follow-up date (optional)" to "Follow-up: 4
            // Feb 2026", so it must be looked up by its new name from here on.
            pickDate(named<QAbstractButton>(route, QStringLiteral("Follow-up date (optional)")), QDate(2026, 2, 4));
            EXPECT_NE(named<QAbstractButton>(route, QStringLiteral("Follow-up: 4 Feb 2026")), nullptr);
            save(route);
        },
        QStringLiteral("dr rao")));
    EXPECT_EQ(changes, 1);

    const QList<VisitRecord> visits = store->listVisits(profileId);
    ASSERT_EQ(visits.size(), 1);
    const VisitRecord visit = visits.constFirst();
    EXPECT_EQ(visit.reason, QStringLiteral("Knee pain"));
    EXPECT_EQ(visit.providerName, QStringLiteral("Dr Rao"));
    // The follow-up is kept as text in year-month-day form, not as a point in time; the reminder
    // below turns it into midnight of that day.
    EXPECT_EQ(visit.followUpDate, QStringLiteral("2026-02-04"));
    EXPECT_EQ(visit.visitedAt, clock.now());

    const std::optional<ReminderRecord> reminder = store->findVisitFollowUpReminder(profileId, visit.id);
    ASSERT_TRUE(reminder);
    EXPECT_EQ(reminder->title, QStringLiteral("Follow-up: Knee pain"));
    EXPECT_EQ(reminder->kind, QStringLiteral("visit"));
    EXPECT_EQ(reminder->dueAt, QDateTime(QDate(2026, 2, 4), QTime(0, 0)));
    // The alert's id is worked out from the reminder's id and the word "due". It is computed while
    // the reminder exists and used again further down, after the reminder has been removed.
    const int due = ReminderNotifications::reminderAlertId(reminder->id, QStringLiteral("due"));
    ASSERT_TRUE(scheduler.pendingAlert(due));
    // A reminder due at midnight alerts at nine.
    EXPECT_EQ(scheduler.pendingAlert(due)->when, QDateTime(QDate(2026, 2, 4), QTime(9, 0)));

    // Editing: a blank reason retitles it; clearing the follow-up removes it and its alert.
    ASSERT_TRUE(edit(visit, [this](Route *route) {
        type(route, QStringLiteral("Reason"), QStringLiteral("   "));
        save(route);
    }));
    // Three spaces trim to no reason at all, so the title falls back to plain wording with no
    // colon. The reminder is still found by its visit, which shows that the edit kept one for it.
    EXPECT_EQ(store->findVisitFollowUpReminder(profileId, visit.id)->title, QStringLiteral("Follow-up visit"));
    // The visit is read again because the one held above still carries the old reason, which this
    // edit would otherwise save back.
    const std::optional<VisitRecord> cleared = edit(store->listVisits(profileId).constFirst(), [this](Route *route) {
        click(route, QStringLiteral("Clear follow-up"));
        EXPECT_NE(named<QAbstractButton>(route, QStringLiteral("Follow-up date (optional)")), nullptr);
        save(route);
    });
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->followUpDate, std::nullopt);
    // Clearing the follow-up must leave the rest of the visit alone, the doctor and clinic
    // included.
    EXPECT_EQ(cleared->providerClinic, QStringLiteral("City Clinic"));
    EXPECT_TRUE(followUpRows(visit.id).isEmpty());
    EXPECT_FALSE(scheduler.pendingAlert(due));
    EXPECT_TRUE(scheduler.calls().contains(QStringLiteral("cancel %1").arg(due)));
    // One add and two edits, each saved once, make three.
    EXPECT_EQ(changes, 3);
}

TEST_F(VisitEditorTest, AnEmptyAddSavesABareVisitAndCancelSavesNothing)
{
    // With a doctor listed and no prefill the field starts at "None". An empty list behaves
    // differently: there a blank prefill starts the form at a new doctor, as the last test in this
    // group shows.
    store->upsertProvider(profileId, { .name = QStringLiteral("Dr Rao") });
    EXPECT_FALSE(add([](Route *route) { click(route, QStringLiteral("Cancel")); }));
    EXPECT_TRUE(store->listVisits(profileId).isEmpty());
    EXPECT_EQ(changes, 0);

    ASSERT_TRUE(add([this](Route *route) {
        EXPECT_EQ(named<SelectFieldBase>(route, QStringLiteral("Doctor (optional)"))->valueLabel(), QStringLiteral("None"));
        save(route);
    }));
    const VisitRecord visit = store->listVisits(profileId).value(0);
    EXPECT_EQ(visit.providerId, std::nullopt);
    // Fields left untouched are saved as null, not as empty text, so readers can tell a missing
    // value by the optional alone.
    EXPECT_EQ(visit.reason, std::nullopt);
    EXPECT_EQ(visit.diagnosis, std::nullopt);
    EXPECT_EQ(visit.followUpDate, std::nullopt);
    EXPECT_TRUE(store->listReminders(profileId).isEmpty());
    // With no follow-up there is nothing to arm, and the save is expected to make no scheduler
    // call whatever, not even a cancel.
    EXPECT_TRUE(scheduler.calls().isEmpty());
}

TEST_F(VisitEditorTest, AnUnknownDoctorIsCreatedAndANewDoctorCanBeTyped)
{
    ASSERT_TRUE(add(
        [this](Route *route) {
            EXPECT_EQ(named<SelectFieldBase>(route, QStringLiteral("Doctor (optional)"))->valueLabel(),
                      QStringLiteral("New doctor…"));
            // A prefill that matches no listed doctor selects the new doctor choice and lands,
            // trimmed, in the name field. Saving then adds that name to the doctors.
            EXPECT_EQ(field(route, QStringLiteral("New doctor name"))->text(), QStringLiteral("Dr Iyer"));
            save(route);
        },
        QStringLiteral("  Dr Iyer ")));
    EXPECT_EQ(store->listDoctorNames(), QStringList { QStringLiteral("Dr Iyer") });

    // "None" in Edit saves the visit without its doctor.
    const std::optional<VisitRecord> edited = edit(store->listVisits(profileId).constFirst(), [this](Route *route) {
        choose(route, QStringLiteral("Doctor (optional)"), QStringLiteral("None"));
        save(route);
    });
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->providerName, std::nullopt);
    EXPECT_EQ(store->listVisits(profileId).constFirst().providerId, std::nullopt);
}

TEST_F(VisitEditorTest, MedicinesAreCreatedLinkedMovedAndUnlinked)
{
    // This earlier visit owns Metformin at the start, so linking it to the new visit has to take
    // it away from here.
    const VisitRecord other = addVisit(clock.now().addDays(-10), QStringLiteral("Earlier"));
    const QString moved = store->addMedication(profileId, { .name = QStringLiteral("Metformin"), .kind = QStringLiteral("allopathic") }, other.id);
    const QString unlinked = store->addMedication(profileId, { .name = QStringLiteral("Aspirin"), .kind = QStringLiteral("other") });

    ASSERT_TRUE(add([&](Route *route) {
        type(route, QStringLiteral("Medication name"), QStringLiteral("Amoxicillin"));
        type(route, QStringLiteral("Strength"), QStringLiteral("500 mg"));
        click(route, QStringLiteral("Add medication to list"));
        // The button moves the draft into the list and empties the name, which is why the same
        // medicine can be typed once more below.
        EXPECT_EQ(field(route, QStringLiteral("Medication name"))->text(), QString());
        // Typed again without the button: Save adds it once, equal to the last one listed.
        type(route, QStringLiteral("Medication name"), QStringLiteral(" Amoxicillin "));
        type(route, QStringLiteral("Strength"), QStringLiteral("500 mg"));
        // These steps are for the second dialog, so they are queued before the click that opens
        // it; when they run, top() is the link dialog and no longer the visit's.
        later([this] {
            Route *link = top();
            // A fatal assertion leaves just this function, not the test, but that is enough to
            // keep the steps from using a null dialog.
            ASSERT_NE(link, nullptr);
            QCheckBox *metformin = nullptr;
            for (QCheckBox *box : link->findChildren<QCheckBox *>()) {
                if (box->text() == QStringLiteral("Metformin"))
                    metformin = box;
            }
            ASSERT_NE(metformin, nullptr);
            // Link stays disabled until a box is ticked, so an empty choice can't be confirmed.
            EXPECT_FALSE(buttonNamed(link, QStringLiteral("Link"))->isEnabled());
            metformin->setChecked(true);
            click(link, QStringLiteral("Link"));
        });
        click(route, QStringLiteral("Link existing"));
        save(route);
    }));
    const VisitRecord visit = store->listVisits(profileId).constFirst();
    // Metformin comes first because it was added to the store before the dialog opened.
    // Amoxicillin appears once although it was typed twice: the trimmed draft equals the last one
    // listed, so Save skips it.
    EXPECT_EQ(medicinesOf(visit.id), (QStringList { "Metformin/", "Amoxicillin/500 mg" }));
    EXPECT_TRUE(store->listMedicationsForVisit(other.id).isEmpty());

    // Unlinking runs before linking, so a medicine unlinked and linked again stays linked.
    ASSERT_TRUE(edit(visit, [&](Route *route) {
        click(route, QStringLiteral("Unlink from visit Metformin"));
        later([this] {
            // Ticks Metformin and clears any other box, so the link dialog returns that one
            // medicine whatever else it offers.
            for (QCheckBox *box : top()->findChildren<QCheckBox *>())
                box->setChecked(box->text() == QStringLiteral("Metformin"));
            click(top(), QStringLiteral("Link"));
        });
        click(route, QStringLiteral("Link existing"));
        // The button's name carries the strength when there is one, so it differs from
        // Metformin's, which ends at the name.
        click(route, QStringLiteral("Unlink from visit Amoxicillin · 500 mg"));
        save(route);
    }));
    EXPECT_EQ(medicinesOf(visit.id), QStringList { QStringLiteral("Metformin/") });
    Q_UNUSED(unlinked)
}

TEST_F(VisitEditorTest, TheMedicineNameOffersLibraryNamesAndKeepsTheChosenOne)
{
    ASSERT_TRUE(add([&](Route *route) {
        auto *name = route->findChild<DrugNameField *>();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->textField()->label(), QStringLiteral("Medication name"));
        EXPECT_FALSE(name->lineEdit()->hasFocus()) << "the name field does not take the focus";

        // Suggestions answer the user's own typing in the field they are in.
        name->lineEdit()->setFocus();
        type(route, QStringLiteral("Medication name"), QStringLiteral("amox"));
        ASSERT_TRUE(name->suggestionsShown());
        QStringList offered;
        for (const DrugSuggestion &suggestion : name->suggestions())
            offered.append(suggestion.name);
        // Both names start with the typed letters, and the shorter is offered first. The key
        // presses below depend on this order.
        EXPECT_EQ(offered, (QStringList { "Amoxicillin", "Amoxicillin and clavulanate" }));

        // Enter takes the highlighted name and leaves the dialog open.
        QTest::keyClick(name->lineEdit(), Qt::Key_Down);
        // One press of Down was enough to reach the second name, so Return is expected to take
        // "Amoxicillin and clavulanate" and not the first one offered.
        QTest::keyClick(name->lineEdit(), Qt::Key_Return);
        EXPECT_FALSE(route->isFinished());
        EXPECT_FALSE(name->suggestionsShown());
        EXPECT_EQ(name->text(), QStringLiteral("Amoxicillin and clavulanate"));
        type(route, QStringLiteral("Strength"), QStringLiteral("625 mg"));
        click(route, QStringLiteral("Add medication to list"));
        EXPECT_EQ(name->text(), QString());

        // A name typed without choosing a suggestion is kept as typed.
        type(route, QStringLiteral("Medication name"), QStringLiteral("Amox syrup"));
        // The draft was not added with the button, so Save has to pick it up. The strength field
        // was emptied with the last add, hence "Amox syrup/" with nothing after the slash.
        save(route);
    }));
    EXPECT_EQ(medicinesOf(store->listVisits(profileId).constFirst().id),
              (QStringList { "Amoxicillin and clavulanate/625 mg", "Amox syrup/" }));
}

TEST_F(VisitEditorTest, FilesAreStoredOnSaveAndRemovedOnlyOnSave)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("note.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4 note");
    file.close();
    // The picker answers from this queue, one list of paths for each time it is opened, so the
    // answer must be in place before the attach button is clicked.
    files.picker->queued.append({ file.fileName() });
    ASSERT_TRUE(add([this](Route *route) {
        click(route, QStringLiteral("Attach PDF or image"));
        EXPECT_NE(buttonNamed(route, QStringLiteral("Add another file")), nullptr);
        save(route);
    }));
    const VisitRecord visit = store->listVisits(profileId).constFirst();
    ASSERT_EQ(store->listAttachments(QStringLiteral("visit"), visit.id).size(), 1);

    // Removed and cancelled: still there. Removed and saved: gone.
    EXPECT_FALSE(edit(visit, [this](Route *route) {
        click(route, QStringLiteral("Remove note.pdf"));
        click(route, QStringLiteral("Cancel"));
    }));
    EXPECT_EQ(store->listAttachments(QStringLiteral("visit"), visit.id).size(), 1);
    ASSERT_TRUE(edit(visit, [this](Route *route) {
        click(route, QStringLiteral("Remove note.pdf"));
        save(route);
    }));
    EXPECT_TRUE(store->listAttachments(QStringLiteral("visit"), visit.id).isEmpty());
}

// Files of one name, saved or waiting to be saved, are told apart as a
// visit's files are in its pane: by their size, then the day each was saved,
// then their place among those alike in all of it. Removing one names the
// rest anew, and Save stores the ones left.
TEST_F(VisitEditorTest, FilesOfOneNameAreToldApartWhetherSavedOrWaiting)
{
    const VisitRecord visit = addVisit(clock.now(), QStringLiteral("Cough"));
    // Sets the day on which the next file counts as saved; "added 3 Jan 2026" in the names below
    // comes from it.
    clock.setNow(QDateTime(QDate(2026, 1, 3), QTime(9, 0)));
    store->addAttachmentBytes(QByteArray(2048, 's'), QStringLiteral("visit"), visit.id,
                              QStringLiteral("application/pdf"), QStringLiteral("scan.pdf"));
    QTemporaryDir dir;
    // Files of one name can't share a folder, so the caller gives each its own. The file is closed
    // when it goes out of scope, which puts its content on disk before the path is used.
    const auto file = [&dir](const QString &folder, const QString &name, const QByteArray &content) {
        QDir(dir.path()).mkpath(folder);
        QFile out(dir.filePath(folder + QLatin1Char('/') + name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return out.fileName();
    };
    // Same name and same length, 2048 bytes or 2 KB, but different content: after saving, the
    // bytes are what tells which of the two was kept.
    const QByteArray first(2048, 'a');
    const QByteArray second(2048, 'b');
    files.picker->queued.append(
        { file(QStringLiteral("1"), QStringLiteral("scan.pdf"), first),
          file(QStringLiteral("2"), QStringLiteral("scan.pdf"), second),
          file(QStringLiteral("3"), QStringLiteral("scan.pdf"), QByteArray(5120, 'c')),
          file(QStringLiteral("1"), QStringLiteral("note.pdf"), "%PDF-1.4 note") });
    const auto removeNames = [](Route *route) {
        QStringList names;
        for (QAbstractButton *button : route->findChildren<QAbstractButton *>()) {
            if (button->accessibleName().startsWith(QStringLiteral("Remove ")) && button->isVisibleTo(route))
                names.append(button->accessibleName());
        }
        return names;
    };
    ASSERT_TRUE(edit(visit, [&](Route *route) {
        click(route, QStringLiteral("Add another file"));
        // The saved scan is told apart by its day. The two waiting ones share a size and have no
        // day yet, so they are numbered. The third is alone at 5120 bytes, or 5 KB, and needs just
        // its size, while note.pdf has a name of its own and needs nothing more.
        EXPECT_EQ(
            removeNames(route),
            (QStringList { "Remove scan.pdf, 2 KB, added 3 Jan 2026", "Remove scan.pdf, 2 KB, 1 of 2",
                           "Remove scan.pdf, 2 KB, 2 of 2", "Remove scan.pdf, 5 KB", "Remove note.pdf" }));
        // What a sighted user reads under each name of the kind.
        QStringList shown;
        for (const QLabel *label : route->findChildren<QLabel *>()) {
            if (label->isVisibleTo(route))
                shown.append(label->text());
        }
        for (const char *line : { "2 KB · added 3 Jan 2026", "2 KB", "5 KB" })
            EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line;
        click(route, QStringLiteral("Remove scan.pdf, 2 KB, 2 of 2"));
        // With one waiting 2 KB scan left, its number goes away, so a button's name must be looked
        // up anew after a removal.
        EXPECT_EQ(removeNames(route),
                  (QStringList { "Remove scan.pdf, 2 KB, added 3 Jan 2026", "Remove scan.pdf, 2 KB",
                                 "Remove scan.pdf, 5 KB", "Remove note.pdf" }));
        save(route);
    }));
    QList<QByteArray> stored;
    for (const AttachmentRecord &saved : store->listAttachments(QStringLiteral("visit"), visit.id))
        stored.append(store->blobContent(saved.sha256));
    // One file saved earlier plus three of the four waiting ones.
    EXPECT_EQ(stored.size(), 4);
    EXPECT_TRUE(stored.contains(first));
    EXPECT_FALSE(stored.contains(second));
}

TEST_F(VisitEditorTest, AStoreThatFailsIsReportedAndNothingIsClaimed)
{
    // Renaming the table makes statements on visit fail inside the database, so the error takes
    // the same path as a real one.
    store->db().execute(QStringLiteral("ALTER TABLE visit RENAME TO visit_gone"));
    EXPECT_FALSE(add([this](Route *route) {
        type(route, QStringLiteral("Reason"), QStringLiteral("Cough"));
        save(route);
    }));
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not save the visit: "))) << snackText().toStdString();
    EXPECT_EQ(changes, 0);
}

TEST_F(VisitEditorTest, AlertFailuresLeaveTheVisitAndItsReminderStored)
{
    // Calls onRoute directly because add would pass the working services. The visit and its
    // reminder must be stored, and the change reported, even though arming the alert fails.
    ASSERT_TRUE(onRoute(
        [this](Route *route) {
            type(route, QStringLiteral("Reason"), QStringLiteral("Check"));
            pickDate(named<QAbstractButton>(route, QStringLiteral("Follow-up date (optional)")), QDate(2026, 3, 1));
            save(route);
        },
        [&] { return promptAddVisit(host, [this] { ++changes; }, *store, std::nullopt, failingServices()); }));
    const VisitRecord visit = store->listVisits(profileId).constFirst();
    EXPECT_TRUE(store->findVisitFollowUpReminder(profileId, visit.id));
    EXPECT_EQ(changes, 1);
}

TEST(VisitFormStateTest, DraftMedicinesFollowUpDaysAndDoctorChoice)
{
    VisitFormState state;
    state.draftName = QStringLiteral("  ");
    state.draftStrength = QStringLiteral("5 mg");
    state.flushDraftMedicine();
    EXPECT_TRUE(state.pendingMedicines.isEmpty()) << "a strength without a name is dropped";

    state.draftName = QStringLiteral("A");
    state.addDraftMedicine();
    state.draftName = QStringLiteral("A");
    state.draftStrength = QStringLiteral("5 mg");
    state.addDraftMedicine();
    // Once trimmed, this draft equals the last one listed, A with 5 mg, so flushing adds nothing
    // and the count stays at two. The draft's strength is emptied all the same.
    state.draftName = QStringLiteral(" A ");
    state.draftStrength = QStringLiteral("5 mg ");
    state.flushDraftMedicine();
    EXPECT_EQ(state.pendingMedicines.size(), 2);
    EXPECT_EQ(state.draftStrength, QString());

    // Days may lack leading zeros, and a day past the month's end rolls over: February 2024 has 29
    // days, so the 30th becomes 1 March. Too few or too many parts, a part that is not a number,
    // or empty text give no day, shown here as a null QDate.
    const struct
    {
        const char *text;
        QDate day;
    } days[] = {
        { "2024-3-5", QDate(2024, 3, 5) },  { "2024-02-30", QDate(2024, 3, 1) },
        { "2024-03", QDate() },             { "2024-03-05-1", QDate() },
        { "2024-0x-05", QDate() },          { "", QDate() },
    };
    for (const auto &c : days) {
        const auto day = parseFollowUpDay(QString::fromUtf8(c.text));
        EXPECT_EQ(day.value_or(QDate()), c.day) << c.text;
    }

    state.doctorNames = { QStringLiteral("Dr Rao") };
    state.startWithDoctor(std::nullopt);
    // Empty text is the choice for no doctor, distinct from the newDoctor marker checked below.
    EXPECT_EQ(state.doctorChoice, QString());
    state.doctorNames.clear();
    state.startWithDoctor(QStringLiteral(" "));
    EXPECT_EQ(state.doctorChoice, VisitFormState::newDoctor);
    state.newDoctorName = QStringLiteral("  ");
    EXPECT_EQ(state.savedDoctorName(), std::nullopt) << "a blank new doctor is no doctor";
}

} // namespace
} // namespace corvane
