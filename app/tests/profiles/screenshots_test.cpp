/*
 * Walks through the screens once per brightness, saves a picture at each stage and checks that it
 * was saved. Onboarding is pictured first, before there is a household; the sample family is then
 * added once and shared by both brightness passes. The dialogs are pictured by steps queued ahead
 * of the call that opens them, and each dialog is dismissed before the next one is opened.
 */
#include "features/family/family_screen.h"
#include "features/family/profile_card.h"
#include "features/profiles/onboarding_screen.h"
#include "support/screen_fixture.h"
#include "support/screenshot.h"

using namespace corvane;

namespace {

// Pictures of onboarding, the family page and the member dialogs for a
// person to look at; scripts/screenshots.sh runs this under Xvfb. Skipped
// unless CORVANE_SCREENSHOT_DIR names a folder.
class ProfilesScreenshots : public ScreenFixture
{
protected:
    void SetUp() override
    {
        out = screenshotDir();
        // GTEST_SKIP returns from SetUp, so the base set-up and the window work below are left out
        // and the test body does not run.
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        ScreenFixture::SetUp();
        // The navigator takes its size from the window, so the window is resized first.
        window->resize(1440, 900);
        navigator->setGeometry(window->rect());
    }

    // A picture that cannot be saved fails the test but lets the remaining ones be taken.
    void save(const QString &name) { EXPECT_TRUE(saveScreenshot(window.get(), out, name)); }

    // Adds three members with unequal data: Ann has a panel, a medication and a weight, Ben has
    // only a birth date, and Maya has a relation in free text and no birth date.
    void household()
    {
        const ProfileRecord ann = store->createProfile({ .name = QStringLiteral("Ann Example"),
                                                         .relation = QStringLiteral("self"),
                                                         .dob = QStringLiteral("1988-02-03") });
        store->createProfile({ .name = QStringLiteral("Ben"),
                               .relation = QStringLiteral("spouse"),
                               .dob = QStringLiteral("1986-11-20") });
        store->createProfile({ .name = QStringLiteral("Maya"), .relation = QStringLiteral("Aunt") });
        ManualObservationInput ldl
            = line(QStringLiteral("ldl"), QStringLiteral("168"), QStringLiteral("mg/dL"));
        // At 168 against an upper limit of 130, this result lies above its range; the other line
        // gets no limit here.
        ldl.refHigh = 130;
        store->addManualPanel(QDateTime(QDate(2024, 3, 2), QTime(8, 0)), ann.id, QStringLiteral("Lipids"),
                              { ldl, line(QStringLiteral("hdl"), QStringLiteral("52")) });
        store->addMedication(ann.id, { .name = "Atorvastatin", .kind = "tablet" });
        store->recordVital(QStringLiteral("weight"), ann.id, QStringLiteral("Weight"), QStringLiteral("kg"),
                           QStringLiteral("64.5"));
    }

    QString out;
};

} // namespace

TEST_F(ProfilesScreenshots, OnboardingFamilyAndDialogs)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        // Set before the screen is built, so the screen is created under the theme its pictures
        // are tagged with.
        applyLumenaryTheme(b);
        auto *onboarding = new OnboardingScreen(*store);
        show(onboarding);
        save(QStringLiteral("onboarding-%1").arg(tag));
        type(onboarding, QStringLiteral("Your name"), QStringLiteral("Ann Example"));
        pickDate(named<SelectFieldBase>(onboarding, QStringLiteral("Date of birth (optional)")),
                 QDate(1988, 2, 3));
        save(QStringLiteral("onboarding-filled-%1").arg(tag));
    }

    // Runs once, between the loops: inside a loop the second pass would add the three members
    // again.
    household();
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        auto *family = new FamilyScreen(*store, [] {});
        show(family);
        save(QStringLiteral("family-%1").arg(tag));

        // The steps capture by reference, so they have to run before this pass ends and tag goes
        // away.
        later([&] {
            save(QStringLiteral("edit-profile-%1").arg(tag));
            type(top(), QStringLiteral("Height (cm, optional)"), QStringLiteral("300"));
            // The steps count on the dialog staying open after Save with a height of 300, since
            // they picture it again and dismiss it themselves.
            press(top(), QStringLiteral("Save"));
            save(QStringLiteral("edit-profile-height-%1").arg(tag));
            top()->dismiss();
        });
        // The control's name is the action followed by the card's accessible name, which tells
        // apart the same control on different cards.
        press(family->cards().at(2), QStringLiteral("Edit profile ") + family->cards().at(2)->accessibleName());

        later([&] {
            choose(top(), QStringLiteral("Relation to you"), QStringLiteral("Other"));
            save(QStringLiteral("add-member-%1").arg(tag));
            top()->dismiss();
        });
        family->addMember();

        later([&] {
            save(QStringLiteral("delete-member-%1").arg(tag));
            // Dismissing leaves the member in place, so the dark pass still finds cards at
            // positions 1 and 2.
            top()->dismiss();
        });
        press(family->cards().at(1), QStringLiteral("Delete member ") + family->cards().at(1)->accessibleName());
    }
}
