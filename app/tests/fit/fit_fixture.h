/*
 * Fills a store with one richly documented member and her relatives, so that screens can be tested
 * with full and overlong content. SetUp() builds the catalogue, starts the notifications, then
 * writes the household through the store. The catalogue has to come first, because the reports
 * refer to its test codes. Tests take what they need from the stored history, from the lipids and
 * visit records kept along the way, and from services(), which joins the notifications with the
 * fake file services. waitFor() lets them wait on work that finishes in the event loop.
 */
#pragma once

#include "features/visits/care_services.h"
#include "notifications/reminder_notifications.h"
#include "platform/fake_alert_scheduler.h"
#include "support/catalog_screen_fixture.h"
#include "support/fake_file_services.h"
#include "support/lab_test_catalog.h"
#include "support/long_text.h"
#include "support/time_zone_override.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

namespace corvane {

// A household of three over a catalogue with body systems, the names a
// pasted report matches, and a lipid panel of six tests. Ann, the active
// member, has a full history: reports in and out of range, a visit with a
// file, a medicine, conditions, allergies, immunizations, a procedure,
// family history and emergency contacts. Her free text holds a link and an
// ID that no line is wide enough for; the names of a relative, a medicine,
// a test and a doctor are as long as households write them.
class FitFixture : public CatalogScreenFixture
{
public:
    // household() uses the store and ann, neither of which this class creates, so the base setup
    // has to run before it.
    void SetUp() override
    {
        setUpWithCatalog(catalogue());
        notifications.init();
        household();
    }

    // The result holds a pointer to this fixture's notifications, so a screen that was given it
    // must not outlive the fixture.
    CareServices services() { return { &notifications, files.services() }; }

    // Ann as stored now (the fixture changed her after adding her).
    ProfileRecord annNow() const
    {
        // household() updates Ann in the store but does not assign ann again, so the current
        // record is searched for by id. If the id is not listed, the earlier copy is returned.
        for (const ProfileRecord &profile : store->profiles()) {
            if (profile.id == ann.id)
                return profile;
        }
        return ann;
    }

    // Lets the event loop run until the condition holds; false when it never does.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
    {
        QElapsedTimer waited;
        waited.start();
        // The condition is tested before the timer, so one that already holds returns at once, and
        // one that comes true during the last wait still counts. qWait() handles events while it
        // waits, which lets timers and queued calls make progress.
        while (!condition()) {
            if (waited.hasExpired(timeoutMs))
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    // The first report of the history, a lipid panel.
    ReportRecord lipids;
    // The visit, with its findings and notes.
    VisitRecord visit;

    FakeFileServices files;
    FakeAlertScheduler scheduler;
    // Members are built in the order they are declared, so the scheduler has to stay above this
    // line. The clock belongs to a base class and exists earlier still.
    ReminderNotifications notifications { scheduler, clock };

    // The text is built on the first call and lives until the program ends, so the reference stays
    // valid. Three lines without a result come before ten results. Five of those are outside their
    // printed range: haemoglobin (11.2 under 12.0), total cholesterol, LDL, TSH and fasting
    // glucose (108 over 100).
    static const QString &pastedReport()
    {
        static const QString text = QStringLiteral("City Diagnostics, 14 Park Road\n"
                                                   "Sample Collected: 02/03/2024 08:10\n"
                                                   "Test Result Unit Reference\n"
                                                   "Haemoglobin 11.2 g/dL 12.0 - 15.5\n"
                                                   "TLC 7.5 10^3/uL 4.0 - 11.0\n"
                                                   "Serum Creatinine 0.9 mg/dL 0.5 - 1.1\n"
                                                   "Total Cholesterol 232 mg/dL 0 - 200\n"
                                                   "HDL Cholesterol 52 mg/dL 40 - 60\n"
                                                   "LDL Cholesterol 158 mg/dL 0 - 130\n"
                                                   "Triglycerides 140 mg/dL 0 - 150\n"
                                                   "VLDL Cholesterol 28 mg/dL 5 - 40\n"
                                                   "TSH 6.1 uIU/mL 0.4 - 4.0\n"
                                                   "Glucose Fasting 108 mg/dL 70 - 100");
        return text;
    }

private:
    // Statements that extend the shared lab catalogue, run in list order: the shared ones come
    // first, and the new tests are inserted before the panel rows and aliases that name their
    // codes.
    static QStringList catalogue()
    {
        // In the HbA1c row, arg() replaces %1 with the long name and leaves the bare '%' alone,
        // since no digit follows it; that one is the unit. The name goes into the SQL unescaped,
        // so it must not contain a single quote. The LDL and VLDL aliases are given with and
        // without the space. The heart is the one system that gets a description here, which a
        // page about another system would lack.
        return labTestCatalog()
            + QStringList {
                  "INSERT INTO parameter VALUES ('ldl', 'LDL cholesterol', 'LDL', 'mg/dL', 'heart'), "
                  "('trig', 'Triglycerides', NULL, 'mg/dL', 'heart'), "
                  "('vldl', 'VLDL cholesterol', 'VLDL', 'mg/dL', 'heart'), "
                  "('chol_hdl', 'Total cholesterol to HDL ratio', NULL, 'ratio', 'heart'), "
                  "('weight', 'Weight', NULL, 'kg', 'general')",
                  QStringLiteral("INSERT INTO parameter VALUES ('hba1c', '%1', 'HbA1c', '%', 'metabolic')")
                      .arg(longTestName()),
                  "INSERT INTO panel_parameter VALUES ('lipid', 'ldl', 3), ('lipid', 'trig', 4), "
                  "('lipid', 'vldl', 5), ('lipid', 'chol_hdl', 6)",
                  "INSERT INTO parameter_alias VALUES ('ldl cholesterol', 'ldl'), ('ldlcholesterol', 'ldl'), "
                  "('triglycerides', 'trig'), ('vldl cholesterol', 'vldl'), ('vldlcholesterol', 'vldl')",
                  "INSERT INTO body_system VALUES ('blood', 'Blood', 'red and white cells'), "
                  "('heart', 'Heart & vessels', 'cholesterol and fats'), ('kidney', 'Kidneys', 'filtering'), "
                  "('metabolic', 'Metabolic', 'sugar'), ('thyroid', 'Thyroid', 'thyroid gland'), "
                  "('general', 'General health', NULL)",
                  "INSERT INTO system_info (system_code, lang, name, what_it_does, key_tests) VALUES "
                  "('heart', 'en', 'Heart & vessels', 'Moves blood through the body; the fats in it are "
                  "measured to judge the risk to the vessels.', 'Total cholesterol; LDL; HDL; Triglycerides')",
              };
    }

    void household()
    {
        // Taken once, so that the reports and the visit are spaced from the same moment.
        const QDateTime now = clock.now();
        ProfileChanges details;
        details.sex = QStringLiteral("female");
        details.dob = QStringLiteral("1988-07-21");
        details.bloodGroup = QStringLiteral("B+");
        details.heightCm = 164;
        store->updateProfile(ann.id, std::nullopt, details);
        // Three relatives are added beside Ann, with unequal detail: one has a date of birth, and
        // the last has the overlong name.
        store->createProfile({ .name = QStringLiteral("Ravi Menon"),
                               .relation = QStringLiteral("spouse"),
                               .dob = QStringLiteral("1986-11-20") });
        store->createProfile({ .name = QStringLiteral("Lata Iyer"), .relation = QStringLiteral("Aunt") });
        store->createProfile({ .name = longPersonName(), .relation = QStringLiteral("mother") });
        store->reload();

        // Glucose always inside its range, TSH rising past its upper limit.
        addReport(QStringLiteral("Thyroid and sugar"), now.addDays(-300),
                  { ranged(QStringLiteral("tsh"), QStringLiteral("2.1"), 0.4, 4.0, QStringLiteral("uIU/mL")),
                    ranged(QStringLiteral("glu_f"), QStringLiteral("82"), 70, 100) });
        // TSH climbs from 2.1 to 3.2 here and to 4.6 in the newest report, against an upper limit
        // of 4.0. Glucose goes 82, 96, 90 within 70 to 100.
        addReport(QStringLiteral("Thyroid and sugar"), now.addDays(-200),
                  { ranged(QStringLiteral("tsh"), QStringLiteral("3.2"), 0.4, 4.0, QStringLiteral("uIU/mL")),
                    ranged(QStringLiteral("glu_f"), QStringLiteral("96"), 70, 100) });
        // A missing lower bound makes a range with an upper limit alone. Four of the six values
        // are out: cholesterol 232 over 200, HDL 36 under 40, LDL 158 over 130, and the ratio 6.4
        // (232 / 36) over 5. The record is kept because tests open this report and attach a file
        // to it.
        lipids = addReport(QStringLiteral("Lipid Profile"), now.addDays(-120),
                           { ranged(QStringLiteral("chol"), QStringLiteral("232"), std::nullopt, 200),
                             ranged(QStringLiteral("hdl"), QStringLiteral("36"), 40, 60),
                             ranged(QStringLiteral("ldl"), QStringLiteral("158"), std::nullopt, 130),
                             ranged(QStringLiteral("trig"), QStringLiteral("140"), std::nullopt, 150),
                             ranged(QStringLiteral("vldl"), QStringLiteral("28"), 5, 40),
                             ranged(QStringLiteral("chol_hdl"), QStringLiteral("6.4"), std::nullopt, 5,
                                    QStringLiteral("ratio")) });
        // Both repeated values are now just inside their limits, 198 under 200 and 122 under 130,
        // so these tests have a reading on either side of the line.
        addReport(QStringLiteral("Lipid recheck"), now.addDays(-20),
                  { ranged(QStringLiteral("chol"), QStringLiteral("198"), std::nullopt, 200),
                    ranged(QStringLiteral("ldl"), QStringLiteral("122"), std::nullopt, 130) });
        // Haemoglobin and HbA1c appear in this report alone, which gives tests with a single
        // reading, one below its range and one above.
        addReport(QStringLiteral("Thyroid and sugar"), now.addDays(-3),
                  { ranged(QStringLiteral("tsh"), QStringLiteral("4.6"), 0.4, 4.0, QStringLiteral("uIU/mL")),
                    ranged(QStringLiteral("glu_f"), QStringLiteral("90"), 70, 100),
                    ranged(QStringLiteral("hb"), QStringLiteral("11.2"), 12, 16, QStringLiteral("g/dL")),
                    ranged(QStringLiteral("hba1c"), QStringLiteral("7.4"), 4, 5.6, QStringLiteral("%")) });
        // Weight is recorded with no reference range, unlike the reports' values.
        store->recordVital(QStringLiteral("weight"), ann.id, QStringLiteral("Weight"), QStringLiteral("kg"),
                           QStringLiteral("63.5"));

        store->addCondition(ann.id, QStringLiteral("High cholesterol"));
        store->addCondition(ann.id, QStringLiteral("Hypothyroidism"));
        // The link stands inside a free-text field, where a line has no space to break at.
        store->addAllergy(ann.id, QStringLiteral("Penicillin"), QStringLiteral("Hives; see ") + longLink(),
                          QStringLiteral("Severe"));
        // An allergy without a reaction, beside the one whose reaction is long.
        store->addAllergy(ann.id, QStringLiteral("Dust mites"), std::nullopt, QStringLiteral("Mild"));
        store->addImmunization(ann.id, QStringLiteral("Influenza"), QStringLiteral("2025-10-02"));
        store->addImmunization(ann.id, QStringLiteral("Tdap"), QStringLiteral("2021-06-11"));
        store->addProcedure(ann.id, QStringLiteral("Appendectomy"), QStringLiteral("2009-04-20"));
        store->addFamilyHistory(ann.id, QStringLiteral("Heart disease"), QStringLiteral("Father"));
        store->addFamilyHistory(ann.id, QStringLiteral("Type 2 diabetes"), QStringLiteral("Mother"));
        store->addEmergencyContact(ann.id, QStringLiteral("Ravi Menon"), QStringLiteral("Husband"),
                                   QStringLiteral("+91 98450 12345"));
        store->addMedication(ann.id,
                             { .name = QStringLiteral("Atorvastatin"),
                               .kind = QStringLiteral("allopathic"),
                               .strength = QStringLiteral("10 mg"),
                               .instructions = QStringLiteral("At night; leaflet ") + longLink() });
        // The name is the same as the visit's doctor below.
        store->upsertProvider(ann.id,
                              { .name = QStringLiteral("Dr Meera Rao"), .clinic = QStringLiteral("City Clinic") });
        store->upsertProvider(ann.id,
                              { .name = longDoctorName(),
                                .specialty = QStringLiteral("Endocrinology and Diabetology"),
                                .clinic = QStringLiteral("Lakeside Hospital") });
        // The id is kept because the dose times are added to it separately; the medicine added
        // before it has none.
        const QString metformin = store->addMedication(ann.id,
                                                       { .name = longMedicineNames().at(2),
                                                         .kind = QStringLiteral("allopathic"),
                                                         .strength = QStringLiteral("500 mg") });
        store->addMedicationSchedule(metformin, { QStringLiteral("08:00"), QStringLiteral("20:00") });
        // The visit falls two days after the recheck report, so its diagnosis agrees with LDL
        // going from 158 to 122. The follow-up date is fixed text and does not move with the
        // clock.
        visit = store->addVisit(ann.id,
                                { .doctorName = QStringLiteral("Dr Meera Rao"),
                                  .visitedAt = now.addDays(-18),
                                  .reason = QStringLiteral("Cholesterol review"),
                                  .diagnosis = QStringLiteral("LDL down; statin kept at 10 mg, lab ref ") + longId(),
                                  .notes = QStringLiteral("Results: ") + longLink(),
                                  .followUpDate = QStringLiteral("2026-04-06") });
        // The file hangs on visit.id, so the visit must be stored first. The bytes are just the
        // marker that opens a PDF, not a document that could be displayed.
        store->addAttachmentBytes(QByteArray("%PDF"), QStringLiteral("visit"), visit.id,
                                  QStringLiteral("application/pdf"), QStringLiteral("review-notes.pdf"));
    }

    // Built along with the fixture, before SetUp() runs, so the household's dates are made and
    // later shown in UTC, whatever zone the machine is set to.
    TimeZoneOverride _utc { "UTC" };
};

} // namespace corvane
