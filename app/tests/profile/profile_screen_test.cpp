/*
 * Checks the profile page against a store with no, one or two profiles: tiles, history blocks,
 * contacts, timeline and the dialogs that change them. Tests mostly fill the store first, build
 * the page with makePage(), then read it back through its visible texts, its tiles or its event
 * and section lists. Dialogs hold up the call that opens them, so the typing and button presses
 * are queued with later() before that call. The page reports outward through two callbacks, which
 * the fixture records in changes and tabs.
 */
#include "features/profile/profile_screen.h"

#include "features/profile/medical_history.h"
#include "support/fit_check.h"
#include "support/screen_fixture.h"
#include "support/time_zone_override.h"
#include "widgets/elided_label.h"
#include "widgets/stat_tile.h"
#include "widgets/text_label.h"

#include <QAbstractButton>

namespace corvane {
namespace {

class ProfileScreenTest : public ScreenFixture
{
protected:
    // Called after the test's first records are stored, so the page starts from them. Both
    // callbacks write into this fixture, which must therefore outlive the page.
    ProfileScreen *makePage()
    {
        auto *page = new ProfileScreen(*store, [this] { ++changes; }, true, [this](int tab) { tabs.append(tab); },
                                       FileServices::system());
        show(page);
        return page;
    }

    // Gathers what a reader of the page could see, for whole-text comparison: "Condition 6" does
    // not match a longer title that merely contains it.
    static QStringList texts(QWidget *root)
    {
        QCoreApplication::processEvents(); // rebuilt parts show once the loop runs
        QStringList all;
        for (TextLabel *label : root->findChildren<TextLabel *>()) {
            // Asks whether the label would show if root did, so a label inside a hidden part is
            // skipped too.
            if (!label->isVisibleTo(root))
                continue;
            // An elided label may hold a shortened text at the current width; its full text keeps
            // the checks independent of window size.
            auto *elided = qobject_cast<ElidedLabel *>(label);
            all.append(elided ? elided->fullText() : label->text());
        }
        return all;
    }

    // A missing tile gives two empty strings, so the comparison fails with both values printed
    // instead of following a null pointer.
    static std::pair<QString, QString> tileOf(ProfileScreen *page, const QString &caption)
    {
        StatTile *t = page->tile(caption);
        return t ? std::pair(t->value(), t->detail()) : std::pair(QString(), QString());
    }

    // Keeps day texts such as "today" from depending on the time zone of the machine.
    TimeZoneOverride utc { "UTC" };
    // Counts the calls of the page's change callback, so a dialog that saved nothing can be told
    // from one that did.
    int changes = 0;
    QList<int> tabs;
};

TEST_F(ProfileScreenTest, WithoutAProfileEverythingIsEmptyAndNothingOpens)
{
    ProfileScreen *page = makePage();
    EXPECT_FALSE(page->isLoading());
    const QStringList shown = texts(page);
    EXPECT_TRUE(shown.contains(QStringLiteral("Profile")));
    // The count is exact: a block that loses its empty note fails as surely as one too many.
    EXPECT_EQ(shown.count(QStringLiteral("None yet")), 5);
    EXPECT_TRUE(shown.contains(QStringLiteral("None added yet")));
    EXPECT_TRUE(shown.contains(QStringLiteral("0 contacts")));
    EXPECT_EQ(tileOf(page, QStringLiteral("BMI")), std::pair(QStringLiteral("\u2014"), QStringLiteral("needs height + weight")));
    EXPECT_FALSE(named<QAbstractButton>(page, QStringLiteral("Edit details"))->isEnabled());
    // No tile can be tapped.
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        // A tile that could be tapped would be found among the buttons under its caption.
        for (const char *caption : { "Blood group", "Height", "Weight", "BMI" })
            EXPECT_NE(button->accessibleName(), QString::fromLatin1(caption));
    }
    // With no profile this must return without a dialog. No answer is queued, so an open dialog
    // would have nobody to close it.
    page->setWeight();
    EXPECT_EQ(top(), nullptr);
}

TEST_F(ProfileScreenTest, BlocksShowFourItemsAndContactsThree)
{
    const QString id = addProfile(QStringLiteral("Asha")).id;
    store->reload();
    // Of six conditions the block shows four, newest first: 6, 5, 4 and 3. That leaves "+2 more"
    // and keeps Condition 2 off the page.
    for (int i = 1; i <= 6; ++i)
        store->addCondition(id, QStringLiteral("Condition %1").arg(i));
    for (int i = 1; i <= 5; ++i)
        store->addEmergencyContact(id, QStringLiteral("Contact %1").arg(i), QStringLiteral("Friend"), std::nullopt);
    ProfileScreen *page = makePage();
    const QStringList shown = texts(page);
    EXPECT_TRUE(shown.contains(QStringLiteral("+2 more")));
    EXPECT_TRUE(shown.contains(QStringLiteral("5 contacts")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Condition 6")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Condition 2")));
    // Each contact shown carries its relation, so three of these mean three of the five contacts,
    // while the heading still counts all five.
    EXPECT_EQ(shown.count(QStringLiteral("Friend")), 3);
    // The limit of four is for the block alone; the timeline's list has every condition, and
    // contacts add nothing to it.
    EXPECT_EQ(page->events().size(), 6);
}

// The history card writes a stored day as the timeline and the section
// list do; text that is no day stays as typed.
TEST_F(ProfileScreenTest, TheHistoryCardWritesStoredDaysAsEveryOtherPage)
{
    const QString id = addProfile(QStringLiteral("Asha")).id;
    store->reload();
    store->addImmunization(id, QStringLiteral("Tdap"), QStringLiteral("2021-06-11"));
    store->addProcedure(id, QStringLiteral("Appendectomy"), QStringLiteral("as a child"));
    // The stored ISO day must be gone as well as the readable one present, since the page could
    // otherwise show both.
    const QStringList shown = texts(makePage());
    EXPECT_TRUE(shown.contains(QStringLiteral("11 Jun 2021")));
    EXPECT_FALSE(shown.contains(QStringLiteral("2021-06-11")));
    EXPECT_TRUE(shown.contains(QStringLiteral("as a child")));
}

TEST_F(ProfileScreenTest, WeightDialogStoresOnlyWhatLiesInRange)
{
    const QString id = addProfile(QStringLiteral("Asha")).id;
    store->reload();
    ProfileScreen *page = makePage();
    // Queues the typing and Save first, because setWeight() returns only when its dialog has
    // closed. The text is captured by value for that later run.
    const auto enter = [&](const QString &text) {
        later([&, text] {
            type(top(), QStringLiteral("Weight (kg)"), text);
            press(top(), QStringLiteral("Save"));
        });
        page->setWeight();
    };
    // 14.9 and 400.5 lie just outside the two limits, 15 and 400. Neither may leave a reading
    // behind.
    enter(QStringLiteral("14.9"));
    EXPECT_EQ(snackText(), QStringLiteral("Enter a weight between 15 and 400 kg."));
    enter(QStringLiteral("400.5"));
    EXPECT_FALSE(store->latestObservation(QStringLiteral("weight"), id));
    // Saving an empty field is no error and no entry. The zero below covers all three tries so
    // far.
    enter(QString());
    EXPECT_EQ(changes, 0);
    enter(QStringLiteral("72"));
    const auto stored = store->latestObservation(QStringLiteral("weight"), id);
    ASSERT_TRUE(stored);
    // The value is kept as typed, "72", with no decimals added.
    EXPECT_EQ(stored->valueReported, QStringLiteral("72"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(tileOf(page, QStringLiteral("Weight")), std::pair(QStringLiteral("72 kg"), QStringLiteral("today \u00b7 manual")));
}

TEST_F(ProfileScreenTest, HeightAndBloodGroupFlows)
{
    const QString id = addProfile(QStringLiteral("Asha")).id;
    store->reload();
    ProfileScreen *page = makePage();
    const auto enter = [&](const QString &text) {
        later([&, text] {
            type(top(), QStringLiteral("Height (cm)"), text);
            press(top(), QStringLiteral("Save"));
        });
        page->setHeight();
    };
    // Just over the upper limit of 280; the profile is left without a height.
    enter(QStringLiteral("280.1"));
    EXPECT_EQ(snackText(), QStringLiteral("Enter a height between 50 and 280 cm."));
    enter(QStringLiteral("170"));
    EXPECT_EQ(store->profiles().first().heightCm, 170.0);
    EXPECT_EQ(tileOf(page, QStringLiteral("Height")).first, QStringLiteral("170 cm"));
    // An empty height, unlike an empty weight, is a change: it removes the 170 from the profile.
    enter(QString());
    EXPECT_EQ(store->profiles().first().heightCm, std::nullopt);

    later([&] { press(top(), QStringLiteral("O+")); });
    page->setBloodGroup();
    EXPECT_EQ(tileOf(page, QStringLiteral("Blood group")), std::pair(QStringLiteral("O+"), QStringLiteral("set by you")));
    // Clear takes the group out of the profile altogether, so the stored value is absent and not
    // an empty text.
    later([&] { press(top(), QStringLiteral("Clear")); });
    page->setBloodGroup();
    EXPECT_EQ(tileOf(page, QStringLiteral("Blood group")),
              std::pair(QStringLiteral("\u2014"), QStringLiteral("click to set")));
    EXPECT_EQ(store->profiles().first().bloodGroup, std::nullopt);
}

// A height reading dated five days on (its device's clock ran ahead), then
// a height saved here: the tile, and the profile, show the one saved last.
TEST_F(ProfileScreenTest, TheHeightTileShowsTheHeightSavedLastNotTheOneDatedLatest)
{
    const QString id = addProfile(QStringLiteral("Asha")).id;
    const QDateTime rightNow = clock.now();
    // 5 × 24 × 3600 × 1000 = 432,000,000 ms, five days. The reading takes its time from this
    // clock, so it is dated ahead of everything that follows.
    clock.advanceMs(5LL * 24 * 3600 * 1000);
    store->recordVital(QStringLiteral("height"), id, QStringLiteral("Height"), QStringLiteral("cm"),
                       QStringLiteral("170"));
    // Back to the present before the page is built, so the height saved below gets the earlier
    // date of the two.
    clock.setNow(rightNow);
    ProfileScreen *page = makePage();
    ASSERT_EQ(tileOf(page, QStringLiteral("Height")).first, QStringLiteral("170 cm"));

    later([&] {
        type(top(), QStringLiteral("Height (cm)"), QStringLiteral("180"));
        press(top(), QStringLiteral("Save"));
    });
    page->setHeight();
    // A tile that chose by date would still show 170 here.
    EXPECT_EQ(tileOf(page, QStringLiteral("Height")).first, QStringLiteral("180 cm"));
    EXPECT_EQ(store->profiles().first().heightCm, 180.0);
}

TEST_F(ProfileScreenTest, AProfileSwitchShowsOnlyTheNewProfilesHistory)
{
    const QString first = addProfile(QStringLiteral("Asha")).id;
    const QString second = addProfile(QStringLiteral("Ravi")).id;
    // Chosen outright, so the test does not depend on which profile is current after two have been
    // added.
    store->switchProfile(first);
    store->reload();
    // Records go to the profile named by id, whichever is current, so Ravi's condition is already
    // stored while Asha's page is shown.
    store->addCondition(first, QStringLiteral("Asthma"));
    store->addCondition(second, QStringLiteral("Gout"));
    ProfileScreen *page = makePage();
    ASSERT_EQ(page->sectionItems(HistorySection::Conditions).size(), 1);
    EXPECT_EQ(page->sectionItems(HistorySection::Conditions).first().title, QStringLiteral("Asthma"));

    store->switchProfile(second);
    // The switch is made in the store, behind the page's back; rebuild() is what makes the page
    // read the new profile. Sections, timeline and name must all follow, with nothing of Asha's
    // left.
    page->rebuild();
    EXPECT_EQ(page->shownProfileId(), second);
    ASSERT_EQ(page->sectionItems(HistorySection::Conditions).size(), 1);
    EXPECT_EQ(page->sectionItems(HistorySection::Conditions).first().title, QStringLiteral("Gout"));
    ASSERT_EQ(page->events().size(), 1);
    EXPECT_EQ(page->events().first().title, QStringLiteral("Gout diagnosed"));
    EXPECT_TRUE(texts(page).contains(QStringLiteral("Ravi")));
}

TEST_F(ProfileScreenTest, TimelineTapsOpenTheirPages)
{
    const QString id = addProfile(QStringLiteral("Asha")).id;
    store->reload();
    ProfileScreen *page = makePage();
    // No visit or medicine is stored, so the event alone decides where the tap leads. The tab
    // numbers are recorded in the order of the taps.
    page->onTimelineEventTap({ .id = QStringLiteral("visit:1"), .category = TimelineCategory::Visits });
    page->onTimelineEventTap({ .id = QStringLiteral("med:1"), .category = TimelineCategory::Medicines });
    EXPECT_EQ(tabs, (QList<int> { 9, 6 }));

    // A condition opens its section's list; a condition added there shows on the page once it closes.
    later([&] {
        auto *list = top()->findChild<SectionListView *>();
        ASSERT_NE(list, nullptr);
        // A dialog within a dialog: the inner answer is queued before list->add(), which waits for
        // the name to be saved. Only then is the list itself on top again, ready for Close.
        later([&] {
            type(top(), QStringLiteral("Condition name"), QStringLiteral("Asthma"));
            press(top(), QStringLiteral("Save"));
        });
        list->add();
        press(top(), QStringLiteral("Close"));
    });
    page->onTimelineEventTap({ .id = QStringLiteral("condition:1"), .category = TimelineCategory::Conditions });
    EXPECT_EQ(top(), nullptr);
    ASSERT_EQ(page->sectionItems(HistorySection::Conditions).size(), 1);
    EXPECT_TRUE(texts(page).contains(QStringLiteral("Asthma")));
    // At least one, as the number of times the list reports a change is not fixed here.
    EXPECT_GE(changes, 1);
}

// The page beside the sidebar and under the top bar, in the smallest window
// and a common one: the tiles' notes read whole, and nothing is cut, nor
// runs past the columns (timeline cards whose titles do not wrap did).
TEST_F(ProfileScreenTest, HeaderAndColumnsFitTheSmallestAndACommonWindow)
{
    const QString id = addProfile(QStringLiteral("Ann")).id;
    store->reload();
    store->addMedication(id,
                         { .name = QStringLiteral("Levothyroxine"),
                           .kind = QStringLiteral("allopathic"),
                           .strength = QStringLiteral("50 mcg"),
                           .instructions = QStringLiteral("Before breakfast") });
    store->addVisit(id,
                    { .doctorName = QStringLiteral("Dr Meera Rao"),
                      .visitedAt = QDateTime(QDate(2025, 11, 5), QTime(10, 0)),
                      .reason = QStringLiteral("Cholesterol follow-up") });
    for (int i = 1; i <= 4; ++i)
        store->addCondition(id, QStringLiteral("Condition %1").arg(i));
    ProfileScreen *page = makePage();
    // One medicine, one visit and four conditions make the six events, so each kind of timeline
    // card used here is measured below.
    ASSERT_EQ(page->events().size(), 6);
    for (const QSize room : { QSize(852, 603), QSize(1192, 803) }) {
        window->resize(room);
        // The navigator is sized by hand to fill the window; the wait and the posted events then
        // let the new layout settle before anything is measured.
        navigator->setGeometry(window->rect());
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents();
        const std::string where = std::to_string(room.width());
        // Compared with an empty list so that a failure names the widgets that were cut.
        EXPECT_EQ(cutWidgets(page), QStringList()) << where;
        for (const char *caption : { "Blood group", "Height", "Weight", "BMI" }) {
            const ElidedLabel *note = page->tile(QString::fromLatin1(caption))->detailLabel();
            // A note may wrap, so its line breaks are read as spaces. It then equals the full text
            // only if no part was elided.
            EXPECT_EQ(QString(note->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')), note->fullText())
                << caption << " at " << where;
        }
    }
}

} // namespace
} // namespace corvane
