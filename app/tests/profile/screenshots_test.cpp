/*
 * Builds a store with one richly filled profile and saves pictures of the profile page, its
 * contacts, the allergies section and the two presenter screens, once in the light theme and once
 * in the dark. The setup swaps in a small catalogue, reopens the store on it and only then writes
 * the records, so that codes, names and body systems fit together. The one test then walks through
 * the screens in order, saving the window after each step. Its only checks are that the pictures
 * could be saved.
 */
#include "features/presenter/presenter_session_screen.h"
#include "features/presenter/presenter_setup_screen.h"
#include "features/profile/profile_screen.h"

#include "support/catalog_file.h"
#include "support/screen_fixture.h"
#include "support/screenshot.h"
#include "support/time_zone_override.h"
#include "widgets/page_route.h"

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>

namespace corvane {
namespace {

// Pictures of the profile page and presenter mode for a person to look at;
// run under Xvfb by scripts/screenshots.sh. Skipped unless
// CORVANE_SCREENSHOT_DIR is set.
class ProfileScreenshots : public ScreenFixture
{
protected:
    // The folder is looked up before the base setup, so a skipped run leaves without building
    // anything; GTEST_SKIP returns from here and the test body does not run.
    void SetUp() override
    {
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        ScreenFixture::SetUp();
        // The open store is let go before the catalogue underneath it is replaced; reopen() below
        // brings a new one.
        store.reset();
        // Defines the four codes that content() records. LDL and weight have no short name, so the
        // pictures cover that case too.
        writeCatalogFile(
            shippedCatalogPath(), QStringLiteral("1"),
            { "INSERT INTO parameter VALUES ('tsh', 'Thyroid-stimulating hormone', 'TSH', 'uIU/mL', "
              "'endocrine'), ('hb', 'Haemoglobin', 'HB', 'g/dL', 'blood'), ('ldl', 'LDL Cholesterol', "
              "NULL, 'mg/dL', 'heart'), ('weight', 'Weight', NULL, 'kg', 'general')",
              "INSERT INTO body_system VALUES ('blood', 'Blood', NULL), ('general', 'General health', NULL), "
              "('endocrine', 'Endocrine', NULL), ('heart', 'Heart', NULL), ('liver', 'Liver', NULL), "
              "('kidney', 'Kidneys & urinary', NULL)" });
        // Removed before reopening, so that no catalogue left by the first opening can stand in
        // for the one just written.
        QFile::remove(QDir(documentsDir()).filePath(QStringLiteral("catalog.db")));
        reopen();
        window->resize(1400, 900);
        navigator->setGeometry(window->rect());
        // Has to follow reopen(), as it writes through the new store.
        content();
    }

    // The profile comes first because every later record hangs on its id. Sections get two entries
    // where it helps to see a list, and some optional details are left out, such as the reaction
    // to dust mites.
    void content()
    {
        ProfileChanges details;
        details.sex = QStringLiteral("female");
        details.dob = QStringLiteral("1988-07-21");
        details.bloodGroup = QStringLiteral("B+");
        details.heightCm = 164;
        id = store->createProfile({ .name = QStringLiteral("Asha Menon"), .relation = QStringLiteral("self") }).id;
        store->updateProfile(id, std::nullopt, details);
        store->reload();
        // With the height of 164 cm this makes a BMI of 63.5 / 1.64² = 23.6, just over the cut-off
        // of 23.
        store->recordVital(QStringLiteral("weight"), id, QStringLiteral("Weight"), QStringLiteral("kg"), QStringLiteral("63.5"));
        store->addCondition(id, QStringLiteral("Hypothyroidism"));
        // The statement has no WHERE and dates every condition stored so far. It must therefore
        // stay ahead of Migraine, which is meant to show without an onset.
        store->db().execute(QStringLiteral("UPDATE condition SET onset_date = '2019-03-14'"));
        store->addCondition(id, QStringLiteral("Migraine"));
        store->addAllergy(id, QStringLiteral("Penicillin"), QStringLiteral("Hives"), QStringLiteral("Severe"));
        store->addAllergy(id, QStringLiteral("Dust mites"), std::nullopt, QStringLiteral("Mild"));
        store->addImmunization(id, QStringLiteral("Influenza"), QStringLiteral("2025-10-02"));
        store->addImmunization(id, QStringLiteral("Tdap"), QStringLiteral("2021-06-11"));
        store->addProcedure(id, QStringLiteral("Appendectomy"), QStringLiteral("2009-04-20"));
        store->addFamilyHistory(id, QStringLiteral("Type 2 diabetes"), QStringLiteral("Mother"));
        store->addFamilyHistory(id, QStringLiteral("Hypertension"), QStringLiteral("Father"));
        store->addEmergencyContact(id, QStringLiteral("Ravi Menon"), QStringLiteral("Husband"), QStringLiteral("+91 98450 12345"));
        store->addEmergencyContact(id, QStringLiteral("Lata Iyer"), QStringLiteral("Sister"), QStringLiteral("+91 99001 22334"));
        store->addMedication(id, { .name = QStringLiteral("Levothyroxine"), .kind = QStringLiteral("allopathic"),
                                   .strength = QStringLiteral("75 mcg"), .instructions = QStringLiteral("Before breakfast") });
        store->addVisit(id, { .doctorName = QStringLiteral("Dr Meera Rao"),
                              .visitedAt = QDateTime(QDate(2025, 12, 18), QTime(10, 0)),
                              .reason = QStringLiteral("Thyroid review"),
                              .diagnosis = QStringLiteral("TSH slightly high; dose raised to 75 mcg") });
        // Mixes results: TSH 5.8 is above 4.5, haemoglobin 12.9 lies within 12 to 15.5, and LDL
        // 128 is above 100 with no lower limit given.
        store->addManualPanel(QDateTime(QDate(2025, 12, 10), QTime(8, 0)), id, QStringLiteral("Thyroid and blood"),
                              { ranged(QStringLiteral("tsh"), QStringLiteral("5.8"), QStringLiteral("uIU/mL"), 0.4, 4.5),
                                ranged(QStringLiteral("hb"), QStringLiteral("12.9"), QStringLiteral("g/dL"), 12, 15.5),
                                ranged(QStringLiteral("ldl"), QStringLiteral("128"), QStringLiteral("mg/dL"), std::nullopt, 100) });
        // Only one visit was added, so the first is the one the attachment belongs to.
        const VisitRecord visit = store->listVisits(id).first();
        // The bytes are just the signature a PDF starts with; the entry is there to be listed, not
        // opened.
        store->addAttachmentBytes(QByteArray("%PDF"), QStringLiteral("visit"), visit.id, QStringLiteral("application/pdf"),
                                  QStringLiteral("thyroid-review-notes.pdf"));
    }

    // Adds reference limits to a plain line; an empty optional leaves that side open.
    static ManualObservationInput ranged(const QString &code, const QString &value, const QString &unit,
                                         std::optional<double> low, std::optional<double> high)
    {
        ManualObservationInput input = line(code, value, unit);
        input.refLow = low;
        input.refHigh = high;
        return input;
    }

    // A picture that fails to save is reported, but the remaining ones are still taken.
    void save(const QString &name) { EXPECT_TRUE(saveScreenshot(window.get(), out, name)); }

    // As a member it is in force before SetUp runs, so records are written and drawn in the same
    // zone.
    TimeZoneOverride utc { "UTC" };
    QString out;
    QString id;
};

TEST_F(ProfileScreenshots, ProfileAndPresenter)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        // Set before the widgets of this round are created, so they are built under the theme they
        // are pictured in.
        applyLumenaryTheme(b);

        auto *profile = new ProfileScreen(*store, [] {}, true, [](int) {});
        profile->setProperty("surface", QStringLiteral("paper"));
        // A QWidget subclass paints a style sheet background only with this attribute set.
        profile->setAttribute(Qt::WA_StyledBackground);
        show(profile);
        save(QStringLiteral("profile-%1").arg(tag));
        // The emergency contacts under the history card.
        for (QScrollArea *scroll : profile->findChildren<QScrollArea *>()) {
            // The width tells the narrow column from the main one, which keeps its position.
            if (scroll->width() <= 400)
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        }
        save(QStringLiteral("profile-contacts-%1").arg(tag));
        // Arranged before the section opens, because the picture and the dismissal have to happen
        // while it is on top.
        later([&] {
            save(QStringLiteral("profile-allergies-%1").arg(tag));
            top()->dismiss();
        });
        profile->openSection(HistorySection::Allergies, QStringLiteral("Allergies"));

        auto *home = new QWidget;
        show(home);
        auto *setup = new PresenterSetupScreen(*store, nullptr);
        (new PageRoute(setup, QStringLiteral("Present to doctor")))->open(home);
        save(QStringLiteral("presenter-setup-%1").arg(tag));
        setup->start();
        save(QStringLiteral("presenter-session-%1").arg(tag));
        // Closes whatever is still open, topmost first, so the dark round does not start on the
        // light round's routes.
        while (top())
            top()->finish();
    }
}

} // namespace
} // namespace corvane
