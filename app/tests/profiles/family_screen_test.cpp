/*
 * Exercises the family page: the cards and what they say about each member, and switching, adding,
 * editing and deleting from them. The page reads from the store and calls back after a change,
 * which the fixture counts, so a test can check the screen, the stored profiles and the number of
 * notices together. Two profiles exist from the start, Ann as the active one and Ben without a
 * relation. Cards are looked up afresh after a change, once the event loop has run. The later
 * tests cover store failures and use by keyboard.
 */
#include "features/family/family_screen.h"
#include "features/family/profile_card.h"
#include "features/family/profile_summary.h"
#include "features/tests/tests_logic.h"
#include "support/keyboard_check.h"
#include "support/screen_fixture.h"
#include "widgets/pill.h"
#include "widgets/text_label.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QStyleHints>

using namespace corvane;

namespace {

class FamilyScreenTest : public ScreenFixture
{
public:
    // Ann is created first and is the active profile in the tests below; several of them rely on
    // that. Ben's empty relation brings up the fallback texts and makes the edit dialog ask for a
    // description.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        ann = store->createProfile({ .name = "Ann", .relation = "self", .dob = "1988-01-20" });
        ben = store->createProfile({ .name = "Ben", .relation = "" });
    }

    // Makes a new page each time, so a test calls it again to see data added since. The count of
    // changes runs on across calls.
    FamilyScreen *open()
    {
        page = new FamilyScreen(*store, [this] { ++changes; });
        show(page);
        QTest::qWait(0); // lets the cards take their places
        return page;
    }

    // Finds a card by its accessible name, which is the profile's name, or "Unnamed profile" where
    // that is empty. After a rename the new name has to be used.
    ProfileCard *card(const QString &name) const
    {
        for (ProfileCard *c : page->cards()) {
            if (c->accessibleName() == name)
                return c;
        }
        ADD_FAILURE() << "no card for " << name.toStdString();
        return nullptr;
    }

    // Every text the card shows, sorted.
    static QStringList texts(ProfileCard *card)
    {
        QStringList all;
        for (QLabel *label : card->findChildren<QLabel *>()) {
            if (label->isVisibleTo(card) && !label->text().isEmpty())
                all.append(label->text());
        }
        for (Pill *pill : card->findChildren<Pill *>())
            all.append(pill->text());
        all.sort();
        return all;
    }

    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

    // Gives an empty record when the id is unknown, so a comparison with a real name fails without
    // a message of its own.
    ProfileRecord byId(const QString &id) const
    {
        for (const ProfileRecord &p : store->profiles()) {
            if (p.id == id)
                return p;
        }
        return {};
    }

    QStringList names() const
    {
        QStringList all;
        for (const ProfileRecord &p : store->profiles())
            all.append(p.name);
        return all;
    }

    // Copies from the time of creation; after an edit the tests read the profile again by its id.
    ProfileRecord ann;
    ProfileRecord ben;
    FamilyScreen *page = nullptr;
    // Counts how often the page has reported a change. A cancelled or failed action must leave it
    // alone.
    int changes = 0;
};

TEST(ProfileAge, CountsWholeYearsAtToday)
{
    // With today fixed at 5 January 2026, a birthday on the 5th counts as reached and one on the
    // 6th does not: born 2025-01-05 gives 1, a day later 0. Only 1 takes the singular. A birth
    // date still to come has no age, while one of today gives 0.
    const QDate today(2026, 1, 5);
    const QList<std::pair<std::optional<QString>, std::optional<QString>>> cases {
        { "2025-01-05", "1 yr" },       { "2025-01-06", "0 yrs" },  { "2026-01-05", "0 yrs" },
        { "2026-01-06", std::nullopt }, { "1988-01-20", "37 yrs" }, { "1988-01-05", "38 yrs" },
        { "1988-02-01", "37 yrs" },     { "", std::nullopt },       { "someday", std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto &[dob, age] : cases)
        EXPECT_EQ(profileAgeLabel(dob, today), age) << dob.value_or("(none)").toStdString();
}

TEST_F(FamilyScreenTest, CardsTellWhoEachMemberIsAndWhatIsRecorded)
{
    // The birth date lies ahead, so the card shows the date but no age next to "Aunt".
    const ProfileRecord cleo
        = store->createProfile({ .name = "Cleo", .relation = "Aunt", .dob = "2027-01-01" });
    store->createProfile({ .name = "", .relation = "sibling" });
    // 168 is over the limit of 130, and the later 100 is back under it; only the later one may
    // decide the card's state.
    ManualObservationInput high = line("ldl", "168", "mg/dL");
    high.refHigh = 130;
    ManualObservationInput normal = line("ldl", "100", "mg/dL");
    normal.refHigh = 130;
    store->addManualPanel(QDateTime(QDate(2024, 3, 2), QTime(8, 0)), ann.id, "Lipids",
                          { high, line("WEIGHT", "70", "kg") });
    // The code is written in capitals in one panel and in small letters in the other. The weight
    // line takes the newest whatever the case, and trims value and unit. The tracked count goes by
    // the codes as written, which makes three: ldl, WEIGHT and weight.
    store->addManualPanel(QDateTime(QDate(2025, 6, 1), QTime(8, 0)), ann.id, "Lipids",
                          { normal, line("weight", " 64.5 ", " kg ") });
    // Has no unit, so the card shows the bare number.
    store->addManualPanel(QDateTime(QDate(2025, 7, 1), QTime(8, 0)), cleo.id, "Scale",
                          { line("Weight", "58") });
    // Current medicines: no end day, or one not yet passed.
    store->addMedication(cleo.id, { .name = "Iron", .kind = "tablet" });
    store->addMedication(cleo.id, { .name = "Amoxicillin", .kind = "capsule", .endDate = "2026-01-04" });
    // Ends on the day the card counts as today and is still current. Together with Iron, which has
    // no end, that makes two; Amoxicillin ended the day before.
    store->addMedication(cleo.id, { .name = "Ibuprofen", .kind = "tablet", .endDate = "2026-01-05" });
    open();

    ASSERT_EQ(page->cards().size(), 4);
    // The active profile is the first card here, and only one may be marked.
    EXPECT_TRUE(page->cards().at(0)->isActive());
    EXPECT_FALSE(page->cards().at(1)->isActive());
    // A test whose latest reading is back in range is not flagged, as on the
    // tests page.
    EXPECT_EQ(texts(card("Ann")),
              sorted({ "Ann", "You · currently viewing · 37 yrs", "In range", "DOB 20 Jan 1988",
                       "Weight 64.5 kg · 1 Jun 2025", "Tracked", "3", "parameters", "Reports", "2",
                       "since 2024", "Meds", "0", "none", "Last test 1 Jun 2025" }));
    // Without any test there is nothing to be in range.
    EXPECT_EQ(texts(card("Ben")),
              sorted({ "Ben", "Family", "Tracked", "0", "parameters", "Reports", "0", "Meds", "0", "none",
                       "No tests yet" }));
    EXPECT_EQ(texts(card("Cleo")),
              sorted({ "Cleo", "Aunt", "In range", "DOB 1 Jan 2027", "Weight 58 · 1 Jul 2025", "Tracked", "1",
                       "parameters", "Reports", "1", "since 2025", "Meds", "2", "current",
                       "Last test 1 Jul 2025" }));
    EXPECT_TRUE(texts(card("Unnamed profile")).contains("Sibling"));

    // The active profile with no relation reads as the user; "self" elsewhere reads "You".
    store->switchProfile(ben.id);
    // A new page is opened because the profile was switched in the store directly and not by a
    // click on a card.
    open();
    EXPECT_TRUE(texts(card("Ben")).contains("You · currently viewing"));
    EXPECT_TRUE(texts(card("Ann")).contains("You · 37 yrs"));
}

// The family card and the tests page count flagged tests with one rule, and
// the counts read in the right number.
TEST_F(FamilyScreenTest, FlaggedCountsAgreeWithTheTestsPage)
{
    const auto ranged = [](const QString &code, const QString &value, double high) {
        ManualObservationInput input = line(code, value, QStringLiteral("mg/dL"));
        input.refHigh = high;
        return input;
    };
    // The two tests swap places: LDL goes from 168 to 100 with a limit of 130, triglycerides from
    // 90 to 190 with a limit of 150. Each panel has one result out of range, but only the second
    // panel's counts now.
    store->addManualPanel(QDateTime(QDate(2024, 3, 2), QTime(8, 0)), ann.id, "Lipids",
                          { ranged("ldl", "168", 130), ranged("tg", "90", 150) });
    store->addManualPanel(QDateTime(QDate(2025, 6, 1), QTime(8, 0)), ann.id, "Lipids",
                          { ranged("ldl", "100", 130), ranged("tg", "190", 150) });
    open();
    // Both sides are computed from the same store, so a change to the rule in one place alone
    // shows up here.
    EXPECT_EQ(ProfileSummary::of(*store, ann.id).attentionCount,
              deriveTests(store->observations(), ann.id).flaggedCount);
    const QStringList shown = texts(card("Ann"));
    EXPECT_TRUE(shown.contains("1 flagged")) << shown.join(", ").toStdString();
    EXPECT_TRUE(shown.contains("1 needs attention")) << shown.join(", ").toStdString();

    // LDL is over its limit again while the newest triglycerides are still 190, so two are flagged
    // and the verb turns plural.
    store->addManualPanel(QDateTime(QDate(2025, 7, 1), QTime(8, 0)), ann.id, "Lipids",
                          { ranged("ldl", "170", 130) });
    open();
    EXPECT_TRUE(texts(card("Ann")).contains("2 need attention"));
}

TEST_F(FamilyScreenTest, ClickingACardSwitchesToItsProfile)
{
    open();
    ProfileCard *target = card("Ben");
    // Aims at the lower middle to hit the card itself; a press on one of its buttons would edit or
    // delete instead of switching.
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() * 3 / 4));
    EXPECT_EQ(store->activeProfileId(), ben.id);
    EXPECT_EQ(changes, 1);
    // Lets the page update its cards first. They are then looked up by name, as the earlier
    // pointer may no longer be the card on screen.
    QTest::qWait(0);
    EXPECT_TRUE(card("Ben")->isActive());
    EXPECT_FALSE(card("Ann")->isActive());
}

TEST_F(FamilyScreenTest, AddMemberCreatesTheProfileAfterTheOthers)
{
    struct Case
    {
        const char *what;
        std::function<void(FamilyScreenTest &, Route *)> steps;
        // Empty when nothing may be created. The id is left out because it is not known
        // beforehand.
        std::optional<ProfileRecord> created; // without id
    };
    const QList<Case> cases {
        { "another relation described, with a birth date",
          [](FamilyScreenTest &t, Route *d) {
              t.type(d, "Name", "  Cleo ");
              t.choose(d, "Relation to you", "Other");
              t.press(d, "Add");
              EXPECT_FALSE(d->isFinished()) << "other needs a description";
              t.type(d, "Describe the relation", " Aunt ");
              t.pickDate(t.named<QAbstractButton>(d, "Set"), QDate(1990, 6, 7));
              // Once a date is picked the button changes its name, so "Set" can no longer be
              // found.
              EXPECT_NE(t.named<QAbstractButton>(d, "Change"), nullptr);
              t.press(d, "Add");
          },
          ProfileRecord { .name = "Cleo", .relation = "Aunt", .dob = "1990-06-07" } },
        { "the relation offered first",
          [](FamilyScreenTest &t, Route *d) {
              // The relation is not touched, so the first entry of the list has to be stored.
              t.type(d, "Name", "Dot");
              t.press(d, "Add");
          },
          ProfileRecord { .name = "Dot", .relation = "mother" } },
        { "a blank name",
          [](FamilyScreenTest &t, Route *d) {
              t.type(d, "Name", "   ");
              t.press(d, "Add");
          },
          std::nullopt },
        { "cancelled",
          [](FamilyScreenTest &t, Route *d) {
              t.type(d, "Name", "Eve");
              t.press(d, "Cancel");
          },
          std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open();
        // Set back for every case, while the profiles added by earlier cases stay; that is why the
        // names are taken just before the dialog opens.
        changes = 0;
        const QStringList before = names();
        onRoute([&](Route *dialog) { c.steps(*this, dialog); }, [&] { page->addMember(); });
        // Adding somebody must not switch to them, whatever the outcome.
        EXPECT_EQ(store->activeProfileId(), ann.id);
        if (!c.created) {
            EXPECT_EQ(names(), before);
            EXPECT_EQ(changes, 0);
            continue;
        }
        EXPECT_EQ(changes, 1);
        // Stops the test if nothing was added, as the last profile would then be an older one.
        ASSERT_EQ(store->profiles().size(), before.size() + 1);
        ProfileRecord added = store->profiles().constLast();
        // Cleared so that the whole record can be compared with the expected one, which has no id.
        added.id.clear();
        EXPECT_EQ(added, *c.created);
        QTest::qWait(0);
        EXPECT_EQ(page->cards().constLast()->accessibleName(), c.created->name);
    }
}

TEST_F(FamilyScreenTest, EditButtonAndLongPressOpenTheProfileDialog)
{
    open();
    onRoute(
        [&](Route *dialog) {
            type(dialog, "Name", "Benjamin");
            // A profile stored without a relation edits as another relation to describe.
            type(dialog, "Describe the relation", "Cousin");
            press(dialog, "Save");
        },
        [&] { press(card("Ben"), "Edit profile Ben"); });
    EXPECT_EQ(byId(ben.id).name, QStringLiteral("Benjamin"));
    EXPECT_EQ(byId(ben.id).relation, QStringLiteral("Cousin"));
    EXPECT_EQ(changes, 1);
    QTest::qWait(0);

    // A long press edits too, and its release is no click on the card.
    ProfileCard *target = card("Benjamin");
    const QPoint spot(target->width() / 2, target->height() * 3 / 4);
    // Uses the platform's own interval, so the press lasts as long as Qt's settings ask for.
    const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval();
    QString title;
    // Registered before the press, because the dialog opens while the button is still held. The
    // title it notes also tells the loop below that the dialog has appeared.
    onNextRoute([&](Route *dialog) {
        if (auto *lumenary = qobject_cast<LumenaryDialog *>(dialog))
            title = lumenary->titleLabel()->text();
    });
    QTest::mousePress(target, Qt::LeftButton, {}, spot);
    QTest::qWait(hold);
    // Held until the dialog has come and gone, however late its timer fires.
    for (QDeadlineTimer deadline(5000); title.isEmpty() && !deadline.hasExpired();)
        QTest::qWait(10);
    // Only now can the release arrive at the card. If it counted as a click, the page would switch
    // to Ben and report a change, which the last two checks rule out.
    QTest::mouseRelease(target, Qt::LeftButton, {}, spot);
    EXPECT_EQ(title, QStringLiteral("Edit profile"));
    // Still the one change from the first dialog: opening the second and closing it without a save
    // reports nothing.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(store->activeProfileId(), ann.id);
}

TEST_F(FamilyScreenTest, DeletingAMemberAsksFirstAndKeepsTheLastProfile)
{
    open();
    QString message;
    // The first round only reads the question and cancels, after which both members must still be
    // there.
    onRoute(
        [&](Route *dialog) {
            EXPECT_EQ(qobject_cast<LumenaryDialog *>(dialog)->titleLabel()->text(), "Delete family member?");
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                if (label->text().startsWith("Remove "))
                    message = label->text();
            }
            press(dialog, "Cancel");
        },
        [&] { press(card("Ann"), "Delete member Ann"); });
    EXPECT_EQ(message,
              QStringLiteral("Remove Ann from this device? Their records stay in the vault until you "
                             "clear data; sync will tombstone this profile."));
    EXPECT_EQ(names(), (QStringList { "Ann", "Ben" }));

    // Deleting the active profile makes the first one left active.
    onRoute([&](Route *dialog) { press(dialog, "Delete"); }, [&] { press(card("Ann"), "Delete member Ann"); });
    EXPECT_EQ(names(), QStringList { "Ben" });
    EXPECT_EQ(store->activeProfileId(), ben.id);
    // One deletion, one notice; the cancelled round before it has not added any.
    EXPECT_EQ(changes, 1);
    QTest::qWait(0);

    // The last one stays, with a word instead of a question.
    press(card("Ben"), "Delete member Ben");
    // No dialog may open for the last profile. The refusal comes as a short notice, and the card
    // stays.
    EXPECT_EQ(top(), nullptr);
    EXPECT_EQ(snackText(), QStringLiteral("Keep at least one profile on this device."));
    EXPECT_EQ(names(), QStringList { "Ben" });
    EXPECT_EQ(changes, 1);
}

TEST_F(FamilyScreenTest, AProfileGoneMeanwhileShowsTheStoreErrorAndChangesNothing)
{
    store->createProfile({ .name = "Cleo", .relation = "sister" });
    // Narrow enough for both rows of cards to fit: offscreen, drag scrolling
    // swallows clicks once the page can scroll.
    window->resize(900, 860);
    navigator->setGeometry(window->rect());
    open();
    // Deleted behind the page's back, after its cards were built, so Ben's card is still there to
    // be pressed.
    store->softDeleteProfile(ben.id);

    onRoute([&](Route *dialog) { press(dialog, "Delete"); }, [&] { press(card("Ben"), "Delete member Ben"); });
    EXPECT_EQ(snackText(), QStringLiteral("Profile not found"));

    // Saving it fails in the store; the dialog stays with the edit and says why.
    onRoute(
        [&](Route *dialog) {
            // Ben has no relation, so without a description the dialog itself would refuse and the
            // store would never be asked.
            type(dialog, "Describe the relation", "Cousin");
            press(dialog, "Save");
            EXPECT_FALSE(dialog->isFinished());
            EXPECT_EQ(snackText(), QStringLiteral("Could not save the profile: Profile not found"));
            EXPECT_EQ(field(dialog, "Describe the relation")->text(), QStringLiteral("Cousin"));
        },
        [&] { press(card("Ben"), "Edit profile Ben"); });
    EXPECT_EQ(names(), (QStringList { "Ann", "Cleo" }));
    // The deletion went straight to the store, and both attempts from the page failed, so it had
    // nothing to report.
    EXPECT_EQ(changes, 0);
}

TEST_F(FamilyScreenTest, AFailingStoreKeepsTheDialogOpenWithWhatWasTypedAndSaysWhy)
{
    open();
    // Set after the page is open, so that only the writes made from the dialogs fail.
    failWritesTo(QStringLiteral("profile"));
    // Both dialogs must behave alike, so they share the steps and differ only in how they are
    // opened, what confirms them and how the message begins.
    const struct
    {
        const char *what;
        const char *confirm;
        const char *message;
        std::function<void()> opener;
    } cases[] = {
        { "add", "Add", "Could not add the member: ", [&] { page->addMember(); } },
        { "edit", "Save", "Could not save the profile: ", [&] { press(card("Ann"), "Edit profile Ann"); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        onRoute(
            [&](Route *dialog) {
                // A valid name is enough here: the add dialog starts with a relation chosen, and
                // Ann already has one. The refusal therefore comes from the store.
                type(dialog, "Name", "Dana");
                press(dialog, QString::fromLatin1(c.confirm));
                EXPECT_FALSE(dialog->isFinished());
                EXPECT_TRUE(snackText().startsWith(QString::fromLatin1(c.message))) << snackText().toStdString();
                // The notice has to carry the cause as well as the dialog's own words, so the user
                // learns why nothing was saved.
                EXPECT_TRUE(snackText().contains(QStringLiteral("disk full"))) << snackText().toStdString();
                EXPECT_EQ(field(dialog, "Name")->text(), QStringLiteral("Dana"));
            },
            c.opener);
    }
    EXPECT_EQ(names(), (QStringList { "Ann", "Ben" }));
    EXPECT_EQ(changes, 0);
}

TEST_F(FamilyScreenTest, EveryControlIsReachableByKeyboardAndNamed)
{
    open();
    expectControlsReachableAndNamed(page, "family page");
    onRoute(
        [&](Route *dialog) {
            // Brings out the description field and turns "Set" into "Change" before the check, so
            // the controls that appear later are covered too.
            choose(dialog, "Relation to you", "Other");
            pickDate(named<QAbstractButton>(dialog, "Set"), QDate(1990, 6, 7));
            expectControlsReachableAndNamed(dialog, "add member");
        },
        [&] { page->addMember(); });
    // Ann is the user's own profile, so here the dialog is checked without a description field.
    onRoute([&](Route *dialog) { expectControlsReachableAndNamed(dialog, "edit profile"); },
            [&] { press(card("Ann"), "Edit profile Ann"); });
}

} // namespace
