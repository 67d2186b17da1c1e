/*
 * Fills a store with a full household, so that the whole shell can be shown with realistic and
 * overlong content. SetUp() creates the catalogue and the store, then the sync service, and last
 * runs history(), which calls medicines() and habits() on the way. Dates are counted from one
 * fixed moment in September 2026, and the shared clock is moved back for a while wherever a record
 * has to be older than others. Each step that moves the clock also puts it back, because the steps
 * after it read the current time again.
 */
#pragma once

#include "home_fixture.h"
#include "support/long_text.h"
#include "platform/biometrics.h"
#include "security/app_lock_controller.h"
#include "sync/lan_sync_service.h"
#include "theme/theme_controller.h"

#include <memory>

namespace corvane {

// What the whole shell needs, over a household with flags in several
// systems, due reminders, a medicine taken twice a day and prescribed at a
// visit, a filled-in profile with a condition, an allergy and a family
// history, a visit with its findings and a file, a doctor and a note, and
// two habits logged since June: the newest, selected, has a long name, an
// amount, a day note and a chart link. Its free text holds what people
// paste into it: links and IDs that no line is wide enough for. Beside
// them, names as long as households write them: a third habit, five more
// medicines with doses today, a test, a doctor seen at an older visit and
// a member of the family.
class ShellHistoryFixture : public HomeFixture
{
public:
    // The order matters: the sync service takes a reference to the store, and history() writes
    // into it, so the catalogue and store have to be set up first. moreCatalogRows() is virtual
    // and is called here, not in a constructor, so a derived fixture's rows are included.
    void SetUp() override
    {
        // Only %1 is replaced by arg(). The single '%' further on is followed by a quote, not a
        // digit, so it stays in the row as the unit.
        setUpWithCatalog(catalogRows()
                         << QStringLiteral(
                                "INSERT INTO parameter VALUES ('hba1c', '%1', 'HbA1c', '%', 'metabolic')")
                                .arg(longTestName())
                         << moreCatalogRows());
        sync = std::make_unique<LanSyncService>(*store);
        history();
    }

    void TearDown() override
    {
        // The base teardown runs while the sync service still exists, because a shell shown by a
        // test was given a reference to it. Resetting sync first would leave that reference
        // dangling.
        HomeFixture::TearDown();
        sync.reset();
    }

    // What a fixture adds to the catalogue.
    virtual QStringList moreCatalogRows() const { return {}; }

    // Members are initialised in the order they are declared, so biometrics has to stand before
    // lock, which takes it.
    ThemeController theme { secureStorage };
    UnsupportedBiometrics biometrics;
    AppLockController lock { secureStorage, biometrics, clock };
    // A pointer, because the service needs the store and can only be made in SetUp().
    std::unique_ptr<LanSyncService> sync;

private:
    void history()
    {
        // September: the medicine's month track shows the longest month name.
        clock.setNow(QDateTime(QDate(2026, 9, 14), QTime(9, 30)));
        // Every date below counts from this value, 14 September 2026 at 09:30. Changing the day
        // shifts the reports, visits and reminders together, but not the fixed dates in habits().
        const QDateTime now = clock.now();
        // The two numbers after a value are its lower and upper limit, and nullopt leaves that
        // side open. Here 92 lies within 70 to 100. In the lipid report 232 and 158 are above
        // their upper limits, 36 is below its lower limit of 40, and 140 stays under 150.
        addReport(QStringLiteral("Glucose check"), now.addDays(-240),
                  { ranged(QStringLiteral("glu"), QStringLiteral("92"), 70, 100) });
        // A stored title with its id, as an import leaves it.
        addReport(QStringLiteral("Lipid_Profile_3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f"), now.addDays(-120),
                  { ranged(QStringLiteral("chol"), QStringLiteral("232"), std::nullopt, 200),
                    ranged(QStringLiteral("ldl"), QStringLiteral("158"), std::nullopt, 130),
                    ranged(QStringLiteral("hdl"), QStringLiteral("36"), 40, std::nullopt),
                    ranged(QStringLiteral("trig"), QStringLiteral("140"), std::nullopt, 150) });
        // TSH is 5.8 here, on 16 July, and 4.6 in the recheck on 11 September. Both are above 4.0,
        // so the latest reading is still flagged and the trend has two points.
        addReport(
            QStringLiteral("Thyroid Profile"), now.addDays(-60),
            { ranged(QStringLiteral("tsh"), QStringLiteral("5.8"), 0.4, 4.0, QStringLiteral("uIU/mL")),
              ranged(QStringLiteral("ft4"), QStringLiteral("1.1"), 0.8, 1.8, QStringLiteral("ng/dL")) });
        // The second glucose reading, 108 against a limit of 100, turns a code that was in range
        // in January into a flagged one.
        addReport(QStringLiteral("Fasting glucose"), now.addDays(-30),
                  { ranged(QStringLiteral("glu"), QStringLiteral("108"), 70, 100) });
        // 11.2 is below the lower limit of 12, so this system is flagged on the low side.
        addReport(QStringLiteral("Complete Blood Count"), now.addDays(-10),
                  { ranged(QStringLiteral("hb"), QStringLiteral("11.2"), 12, 16, QStringLiteral("g/dL")) });
        // This code is in the catalogue only because SetUp() adds its row, and its display name
        // there is the long one.
        addReport(QStringLiteral("Sugar review"), now.addDays(-5),
                  { ranged(QStringLiteral("hba1c"), QStringLiteral("7.4"), 4, 5.6, QStringLiteral("%")) });
        addReport(
            QStringLiteral("Thyroid recheck"), now.addDays(-3),
            { ranged(QStringLiteral("tsh"), QStringLiteral("4.6"), 0.4, 4.0, QStringLiteral("uIU/mL")) });
        // Due an hour before the fixed time, and the next one two days before it, so both are
        // overdue when the shell is shown.
        store->addReminder(ann.id, QStringLiteral("retest"), QStringLiteral("Retest TSH"), now.addSecs(-3600),
                           QStringLiteral("tsh"));
        store->addReminder(ann.id, QStringLiteral("custom"),
                           QStringLiteral("Book the lipid follow-up, ref CITY-LAB-2026-0914-LIPID-FOLLOWUP"),
                           now.addDays(-2), std::nullopt);

        ProfileChanges details;
        details.sex = QStringLiteral("female");
        details.dob = QStringLiteral("1988-07-21");
        details.bloodGroup = QStringLiteral("B+");
        details.heightCm = 164;
        store->updateProfile(ann.id, std::nullopt, details);
        store->createProfile({ .name = longPersonName(), .relation = QStringLiteral("mother") });
        store->reload();
        store->recordVital(QStringLiteral("weight"), ann.id, QStringLiteral("Weight"), QStringLiteral("kg"),
                           QStringLiteral("81.5"));
        store->addCondition(ann.id, QStringLiteral("Hypothyroidism (ICD-10:E03.9/SNOMED:40930008)"));
        store->addAllergy(ann.id, QStringLiteral("Penicillin"), QStringLiteral("Hives; see ") + longLink(),
                          QStringLiteral("Severe"));
        store->addFamilyHistory(ann.id, QStringLiteral("Thyroid disease"), QStringLiteral("Mother"));
        // The provider and the visit after it use the same longDoctorName(), so the doctor's entry
        // and the visit name the same person.
        store->upsertProvider(ann.id,
                              { .name = longDoctorName(),
                                .specialty = QStringLiteral("Endocrinology and Diabetology"),
                                .clinic = QStringLiteral("Lakeside Hospital") });
        store->addVisit(ann.id,
                        { .doctorName = longDoctorName(),
                          .visitedAt = now.addDays(-75),
                          .reason = QStringLiteral("Sugar and thyroid review") });
        store->upsertProvider(ann.id,
                              { .name = QStringLiteral("Dr Meera Rao"),
                                .specialty = QStringLiteral("Endocrinology"),
                                .clinic = QStringLiteral("City Diabetes and Thyroid Clinic"),
                                .phone = QStringLiteral("+91 98450 12345"),
                                .notes = QStringLiteral("Reports go to the portal: ") + longLink() });
        // The record is kept because its id ties the file and the medicine below to this visit.
        // The visit falls on 25 August and the follow-up on 6 October, which are 42 days apart and
        // agree with the six weeks in the notes.
        const VisitRecord visit = store->addVisit(
            ann.id,
            { .doctorName = QStringLiteral("Dr Meera Rao"),
              .visitedAt = now.addDays(-20),
              .reason = QStringLiteral("Thyroid review"),
              .diagnosis = QStringLiteral("TSH above range on two reports; dose raised to 50 mcg, lab ref ")
                  + longId(),
              .notes = QStringLiteral("Recheck TSH and free T4 in six weeks, fasting not needed. Results: ")
                  + longLink() + QStringLiteral(" and the lab's copy ") + longId()
                  + QStringLiteral(" to bring along."),
              .followUpDate = now.date().addDays(22).toString(Qt::ISODate) });
        // The content is just the opening bytes of a PDF, enough for an attachment with a name and
        // a type but not a document that can be displayed.
        store->addAttachmentBytes(QByteArray("%PDF"), QStringLiteral("visit"), visit.id,
                                  QStringLiteral("application/pdf"),
                                  QStringLiteral("thyroid-review-prescription-and-notes.pdf"));
        // Has to come before the next medicine is added, and it returns with the clock back at the
        // fixed time.
        medicines();
        const QString medicine = store->addMedication(
            ann.id,
            { .name = QStringLiteral("Thyronorm"),
              .kind = QStringLiteral("allopathic"),
              .strength = QStringLiteral("50 mcg"),
              .instructions = QStringLiteral("Empty stomach, 30 minutes before breakfast; leaflet ") + longLink(),
              .restockOn = now.date().addDays(12).toString(Qt::ISODate) },
            visit.id);
        // At 09:30 the first dose time has passed and the second is still ahead, so the day holds
        // one of each.
        store->addMedicationSchedule(medicine, { QStringLiteral("07:00"), QStringLiteral("21:00") });
        store->setMedicationAlternative(medicine, QStringLiteral("Thyronorm"), QStringLiteral("Levothyroxine"));
        // Start and end are the same date, 9 September, which makes it a note for a single day.
        // That is also the day of the HbA1c report.
        store->addNote(ann.id,
                       { .title = QStringLiteral("Tired in the afternoons"),
                         .body = QStringLiteral("Since the dose change; to mention at the follow-up. Log: ")
                             + longLink(),
                         .whenKind = QStringLiteral("day"),
                         .startYmd = now.date().addDays(-5).toString(Qt::ISODate),
                         .endYmd = now.date().addDays(-5).toString(Qt::ISODate),
                         .chartCodes = { QStringLiteral("tsh") },
                         .tags = { QStringLiteral("Symptom") } });
        habits();
    }

    // Older than the medicine prescribed at the visit, so that it stays the
    // one selected; eight doses today with it.
    void medicines()
    {
        const QDateTime now = clock.now();
        // Moves the clock to 5 August for the five medicines added here.
        clock.setNow(now.addDays(-40));
        // Matched to the names by index, so longMedicineNames() may return at most four names, or
        // times[i] reads past the end. With four names these give five doses, the syrup adds one
        // and the medicine from the visit two, which makes the eight.
        const QStringList times[] = { { QStringLiteral("06:30") },
                                      { QStringLiteral("08:00") },
                                      { QStringLiteral("08:00"), QStringLiteral("20:00") },
                                      { QStringLiteral("21:30") } };
        const QStringList names = longMedicineNames();
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString id = store->addMedication(ann.id,
                                                    { .name = names.at(i),
                                                      .kind = QStringLiteral("allopathic"),
                                                      .strength = QStringLiteral("500 mg") });
            store->addMedicationSchedule(id, times[i]);
        }
        const QString syrup = store->addMedication(ann.id,
                                                   { .name = longSyrupName(),
                                                     .kind = QStringLiteral("allopathic"),
                                                     .strength = QStringLiteral("5 ml"),
                                                     .dosageForm = QStringLiteral("Syrup") });
        store->addMedicationSchedule(syrup, { QStringLiteral("13:00") });
        // Without this the medicine from the visit would be added at the same earlier time, and
        // would no longer be the newer one.
        clock.setNow(now);
    }

    // The clock is set to a later day before each habit, 30 May, 1 June and 2 June, so the walk is
    // the newest. It returns to the real moment before the log entries are written.
    void habits()
    {
        const QDateTime now = clock.now();
        const QDate today = now.date();
        // The oldest habit: listed last.
        clock.setNow(QDateTime(QDate(2026, 5, 30), QTime(8, 0)));
        // Gets no log entries, so it shows how a habit looks with a long name and an empty
        // history.
        store->addHabit(ann.id,
                        { .title = longHabitName(),
                          .kind = QStringLiteral("yes_no"),
                          .daysMask = QStringLiteral("1111111") });
        clock.setNow(QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
        const QString tablet = store->addHabit(ann.id,
                                               { .title = QStringLiteral("Thyroid tablet"),
                                                 .kind = QStringLiteral("yes_no"),
                                                 .daysMask = QStringLiteral("1111111"),
                                                 .reminderEnabled = true,
                                                 .reminderHm = QStringLiteral("07:00") });
        clock.setNow(QDateTime(QDate(2026, 6, 2), QTime(8, 0)));
        const QString walkTitle = QStringLiteral("Brisk evening walk around the lake after dinner");
        // The mask has five days on and two off, in line with the log loop below, which writes
        // entries for this habit from Monday to Friday only.
        const QString walk = store->addHabit(ann.id,
                                             { .title = walkTitle,
                                               .kind = QStringLiteral("duration"),
                                               .goalValue = 30,
                                               .unitLabel = QStringLiteral("minutes"),
                                               .daysMask = QStringLiteral("1111100"),
                                               .reminderEnabled = true,
                                               .reminderHm = QStringLiteral("19:30"),
                                               .chartCodes = { QStringLiteral("glu") } });
        clock.setNow(now);
        // Runs from 1 July up to and including today, which is 76 days. The entries depend only on
        // the date, so every run gives the same history.
        for (QDate day = QDate(2026, 7, 1); day <= today; day = day.addDays(1)) {
            const QString key = day.toString(Qt::ISODate);
            // Leaves out days such as the 5th, 10th and 15th, so the tablet's history has gaps and
            // its streaks end.
            if (day.day() % 5 != 0)
                store->addHabitLogEntry(tablet, ann.id, ann.id, key, QStringLiteral("yes_no"),
                                        { .done = true });
            // Skips weekends and days divisible by 4. The value runs from 15 to 39 minutes, on
            // both sides of the goal of 30: 1 July gives 15 + 7 = 22, and 14 September gives 15 +
            // 98 % 25 = 38.
            if (day.dayOfWeek() <= 5 && day.day() % 4 != 0)
                store->addHabitLogEntry(walk, ann.id, ann.id, key, QStringLiteral("duration"),
                                        { .value = double(15 + (day.day() * 7) % 25), .goalValue = 30 });
        }
        // The note is for 11 September, a Friday with an entry of 15 + 77 % 25 = 17 minutes, which
        // suits a walk that was cut short.
        store->upsertHabitDayNote(
            walk, walkTitle, ann.id, today.addDays(-3).toString(Qt::ISODate),
            QStringLiteral("Cut short by the rain; finished on the treadmill at home. Route: ") + longLink());
    }
};

} // namespace corvane
