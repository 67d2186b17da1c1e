/*
 * Drives the edit profile dialog through its real controls and compares the result with what the
 * store holds afterwards. A test stores a profile, opens the dialog on it, runs steps such as
 * typing, choosing and pressing, and then reads the profile and its height readings back. Saving
 * is expected to write all edits or none: a wrong field keeps the dialog open with its message. A
 * changed height is also recorded as a reading, so most checks look at both places. The first test
 * covers the relation words on their own.
 */
#include "features/profiles/edit_profile_dialog.h"
#include "features/profiles/profile_vocabulary.h"
#include "support/fit_check.h"
#include "support/screen_fixture.h"
#include "widgets/fit_scroll_area.h"

#include <QLabel>
#include <QScrollBar>

using namespace corvane;

namespace {

class EditProfileDialogTest : public ScreenFixture
{
protected:
    // The dialog is opened from a page that is already on screen.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        home = new QWidget;
        show(home);
    }

    // Fills in a name where a case gives none, so the tables list only the fields they are about.
    ProfileRecord stored(const NewProfile &profile)
    {
        NewProfile withName = profile;
        if (withName.name.isEmpty())
            withName.name = QStringLiteral("Ann");
        return store->createProfile(withName);
    }

    // Goes back to the store's own list, so a test sees what was saved and not the record it
    // already holds. A missing profile fails the test, and the empty record lets the remaining
    // comparisons run.
    ProfileRecord reread(const QString &id) const
    {
        for (const ProfileRecord &profile : store->profiles()) {
            if (profile.id == id)
                return profile;
        }
        ADD_FAILURE() << "profile gone";
        return {};
    }

    // Joins value and unit, so that one comparison covers both. Filtering by profile matters
    // because the table tests keep adding profiles to the same store.
    QStringList heightReadings(const QString &profileId) const
    {
        QStringList values;
        for (const ObservationRecord &observation : store->observations()) {
            if (observation.profileId == profileId && observation.parameterCode == QStringLiteral("height"))
                values.append(observation.valueReported + QLatin1Char(' ') + observation.unitReported);
        }
        return values;
    }

    // Runs the steps while the dialog is up and passes on its answer: true after a save, false
    // when it was cancelled or closed in another way.
    bool edit(const ProfileRecord &profile, const std::function<void(Route *)> &steps)
    {
        return onRoute(steps, [&] { return showEditProfileDialog(home, profile, *store); });
    }

    // The row has no fixed text: it starts with "DOB" when a date is known and with "Date of" when
    // not, so both beginnings are tried.
    static QString dobRowText(Route *dialog)
    {
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text().startsWith(QStringLiteral("DOB"))
                || label->text().startsWith(QStringLiteral("Date of")))
                return label->text();
        }
        return {};
    }

    QWidget *home = nullptr;
};

TEST(ProfileVocabulary, LabelsKnownRelationsAndChoices)
{
    // Blanks around the word are ignored, and nothing but blanks reads as "Other". Both "spouse"
    // and "partner" become "Partner", while a word of the user's own keeps its letters, as
    // "MOTHER" does.
    const QList<std::pair<QString, QString>> labels {
        { "self", "You" },        { "spouse", "Partner" }, { "partner", "Partner" }, { "parent", "Parent" },
        { "sibling", "Sibling" }, { "other", "Other" },    { "  Aunt ", "Aunt" },    { "   ", "Other" },
        { "", "Other" },          { "Mother", "Mother" },  { "MOTHER", "MOTHER" },
    };
    for (const auto &[relation, label] : labels)
        EXPECT_EQ(profileRelationLabel(relation), label) << relation.toStdString();

    EXPECT_TRUE(isKnownProfileRelation(QStringLiteral("sibling")));
    EXPECT_FALSE(isKnownProfileRelation(QStringLiteral("Mother")));

    const QStringList main { "mother", "father", "partner", "son", "daughter", "brother", "sister", "other" };
    EXPECT_EQ(profileRelationChoices(), main);
    // A stored "parent" is not in the main list, so it is put in front; otherwise the dialog would
    // have no entry for the current value.
    EXPECT_EQ(profileRelationChoices(QStringLiteral("parent")), QStringList { "parent" } + main);
    // Words already listed, free text and an empty relation add nothing. Neither does "self", so
    // the "You" that the dialog offers to such a profile does not come from this function.
    for (const char *ignored : { "self", "mother", "Aunt", "" })
        EXPECT_EQ(profileRelationChoices(QString::fromLatin1(ignored)), main) << ignored;
}

// What the dialog shows for what is stored.
TEST_F(EditProfileDialogTest, OpensWithTheStoredValues)
{
    struct Case
    {
        NewProfile profile;
        QString relation;
        std::optional<QString> description; // none: the field is hidden
        QString sex;
        QString height;
        QString dob;
    };
    // A relation outside the list selects "Other" and moves into the description. Sex is matched
    // without regard to case or blanks, and a value it does not know reads "Prefer not to say". An
    // unreadable birth date looks like none, and 172.0 shows without its decimal.
    const QList<Case> cases {
        { { .relation = "Aunt", .dob = "1988-02-03", .sex = " MALE ", .heightCm = 172.0 },
          "Other",
          "Aunt",
          "Male",
          "172",
          "DOB · 3 Feb 1988" },
        { { .relation = "other", .dob = "not a date", .sex = "female", .heightCm = 172.5 },
          "Other",
          "",
          "Female",
          "172.5",
          "Date of birth (optional)" },
        { { .relation = "", .sex = "x" }, "Other", "", "Prefer not to say", "", "Date of birth (optional)" },
        { { .relation = "parent", .sex = "other" },
          "Parent",
          std::nullopt,
          "Other",
          "",
          "Date of birth (optional)" },
        { { .relation = "self" }, "You", std::nullopt, "Prefer not to say", "", "Date of birth (optional)" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profile.relation.toStdString());
        edit(stored(c.profile), [&](Route *dialog) {
            EXPECT_EQ(named<SelectFieldBase>(dialog, "Relation to you")->valueLabel(), c.relation);
            const bool described = c.description.has_value();
            bool shown = false;
            // Searched for by hand, because the field is not expected in every case: one that is
            // hidden or absent simply leaves shown false.
            for (TextField *f : dialog->findChildren<TextField *>()) {
                if (f->label() == QStringLiteral("Describe the relation")) {
                    // Asks about the field relative to the dialog, so the answer does not depend
                    // on whether the dialog itself is on screen.
                    shown = f->isVisibleTo(dialog);
                    if (described)
                        EXPECT_EQ(f->text(), *c.description);
                }
            }
            EXPECT_EQ(shown, described);
            EXPECT_EQ(named<SelectFieldBase>(dialog, "Sex")->valueLabel(), c.sex);
            EXPECT_EQ(field(dialog, "Height (cm, optional)")->text(), c.height);
            EXPECT_EQ(dobRowText(dialog), c.dob);
        });
    }
}

TEST_F(EditProfileDialogTest, OffersYouOnlyToSelfAndKeepsAStoredSecondListRelationWhileChosen)
{
    const QStringList main { "Mother", "Father", "Partner", "Son", "Daughter", "Brother", "Sister", "Other" };
    // "Parent" is offered only as long as it is the choice. Once "Mother" is picked it leaves the
    // list, and the user cannot go back to it.
    edit(stored({ .relation = "parent" }), [&](Route *dialog) {
        EXPECT_EQ(optionsOf(dialog, "Relation to you"), QStringList { "Parent" } + main);
        choose(dialog, "Relation to you", "Mother");
        EXPECT_EQ(optionsOf(dialog, "Relation to you"), main);
    });
    edit(stored({ .relation = "self" }), [&](Route *dialog) {
        EXPECT_EQ(optionsOf(dialog, "Relation to you"), QStringList { "You" } + main);
    });
    edit(stored({ .relation = "mother" }),
         [&](Route *dialog) { EXPECT_EQ(optionsOf(dialog, "Relation to you"), main); });
}

TEST_F(EditProfileDialogTest, SavesTheEditsAndRecordsANewHeight)
{
    // Expected values that a case leaves out stay empty, which means the field must be cleared in
    // the store and no reading recorded.
    struct Case
    {
        const char *what;
        NewProfile profile;
        std::function<void(EditProfileDialogTest &, Route *)> steps;
        QString relation;
        std::optional<QString> sex;
        std::optional<QString> dob;
        std::optional<double> height;
        QStringList readings;
    };
    // Saves without touching a control, to show what saving alone does to the stored values.
    const auto none = [](EditProfileDialogTest &, Route *) {};
    // Saving tidies as it goes: " MALE " is stored as "M", while an unknown sex and an unreadable
    // date are dropped. The profile's height and the readings follow different rules: 170.04
    // replaces 170 in the profile, but the difference of 0.04 is under 0.05 and makes no reading.
    // From 170 to 172.5 both change.
    const QList<Case> cases {
        { "unchanged custom relation and sex spelled out",
          { .relation = "Aunt", .sex = " MALE " },
          none,
          "Aunt",
          "M" },
        { "unknown sex is cleared, unreadable birth date too",
          { .relation = "son", .dob = "soon", .sex = "x" },
          none,
          "son" },
        { "a new birth date",
          { .relation = "son" },
          [](EditProfileDialogTest &t, Route *d) {
              t.pickDate(t.named<QAbstractButton>(d, "Set"), QDate(1990, 6, 7));
          },
          "son",
          std::nullopt,
          "1990-06-07" },
        { "a description takes the place of other",
          { .relation = "other" },
          [](EditProfileDialogTest &t, Route *d) { t.type(d, "Describe the relation", "  Caregiver "); },
          "Caregiver" },
        { "an emptied height is cleared without a reading",
          { .relation = "son", .heightCm = 170.0 },
          [](EditProfileDialogTest &t, Route *d) { t.type(d, "Height (cm, optional)", ""); },
          "son" },
        { "the same height within 0.05 cm records nothing",
          { .relation = "son", .heightCm = 170.0 },
          [](EditProfileDialogTest &t, Route *d) { t.type(d, "Height (cm, optional)", "170.04"); },
          "son",
          std::nullopt,
          std::nullopt,
          170.04 },
        { "a whole height",
          { .relation = "son" },
          [](EditProfileDialogTest &t, Route *d) { t.type(d, "Height (cm, optional)", "172"); },
          "son",
          std::nullopt,
          std::nullopt,
          172.0,
          { "172 cm" } },
        { "a height with a fraction",
          { .relation = "son", .heightCm = 170.0 },
          [](EditProfileDialogTest &t, Route *d) {
              t.type(d, "Height (cm, optional)", "172.5");
              t.choose(d, "Sex", "Female");
          },
          "son",
          "F",
          std::nullopt,
          172.5,
          { "172.5 cm" } },
    };
    // Every case gets a profile of its own, so readings from an earlier one cannot show up in its
    // list.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProfileRecord profile = stored(c.profile);
        const bool saved = edit(profile, [&](Route *dialog) {
            c.steps(*this, dialog);
            press(dialog, "Save");
        });
        EXPECT_TRUE(saved);
        // Compares what was stored, not what the dialog displayed. The name is checked as well,
        // since no case changes it.
        const ProfileRecord after = reread(profile.id);
        EXPECT_EQ(after.name, profile.name);
        EXPECT_EQ(after.relation, c.relation);
        EXPECT_EQ(after.sex, c.sex);
        EXPECT_EQ(after.dob, c.dob);
        EXPECT_EQ(after.heightCm, c.height);
        EXPECT_EQ(heightReadings(profile.id), c.readings);
    }
}

TEST_F(EditProfileDialogTest, NothingIsSavedOnCancelOrWithABlankName)
{
    // The steps are held as std::function because every lambda has its own type, and the braced
    // list in the loop below needs a single one.
    const ProfileRecord profile = stored({ .relation = "son", .heightCm = 170.0 });
    const std::function<void(Route *)> cancelled = [&](Route *dialog) {
        type(dialog, "Name", "Bo");
        press(dialog, "Cancel");
    };
    // A cleared name keeps the dialog open and says so; nothing is saved.
    const std::function<void(Route *)> blank = [&](Route *dialog) {
        type(dialog, "Name", "   ");
        // A valid height that differs from the stored 170, so only the name stands in the way; if
        // the save went through after all, a reading would give it away.
        type(dialog, "Height (cm, optional)", "180");
        press(dialog, "Save");
        EXPECT_FALSE(dialog->isFinished());
        EXPECT_EQ(field(dialog, "Name")->error(), QStringLiteral("Enter a name."));
        EXPECT_EQ(field(dialog, "Height (cm, optional)")->text(), QStringLiteral("180"));
    };
    // Presses no button at all: the dialog is closed from outside, which must count as a cancel.
    const std::function<void(Route *)> dismissed = [&](Route *dialog) { type(dialog, "Name", "Bo"); };
    for (const auto &steps : { cancelled, blank, dismissed }) {
        EXPECT_FALSE(edit(profile, steps));
        // Compares the whole record, so a change to any field is noticed.
        EXPECT_EQ(reread(profile.id), profile);
        EXPECT_TRUE(heightReadings(profile.id).isEmpty());
    }
}

// A height out of range used to close the dialog and drop every edit; the
// dialog now stays open and says why.
TEST_F(EditProfileDialogTest, AWrongHeightKeepsTheDialogOpenWithItsEdits)
{
    const ProfileRecord profile = stored({ .relation = "son", .heightCm = 170.0 });
    const bool saved = edit(profile, [&](Route *dialog) {
        type(dialog, "Name", "Bo");
        choose(dialog, "Relation to you", "Brother");
        // 49.99 would round to 50.0, so it shows that the limit applies to the number as typed.
        // The rest are too low, too high or not a usable height.
        for (const char *wrong : { "45", "300", "49.99", "tall", "NaN", "1e3" }) {
            SCOPED_TRACE(wrong);
            type(dialog, "Height (cm, optional)", QString::fromLatin1(wrong));
            press(dialog, "Save");
            EXPECT_FALSE(dialog->isFinished());
            EXPECT_EQ(field(dialog, "Height (cm, optional)")->error(),
                      QStringLiteral("Enter a height between 50 and 280 cm."));
            // Name and relation were changed before the first attempt, so this also shows that a
            // refused save does not store the valid half of the edits.
            EXPECT_EQ(reread(profile.id), profile);
        }
        // The upper limit itself is allowed. The message has to go as soon as the text changes,
        // before Save is pressed again.
        type(dialog, "Height (cm, optional)", "280");
        EXPECT_TRUE(field(dialog, "Height (cm, optional)")->error().isEmpty());
        press(dialog, "Save");
        EXPECT_TRUE(dialog->isFinished());
    });
    EXPECT_TRUE(saved);
    const ProfileRecord after = reread(profile.id);
    EXPECT_EQ(after.name, QStringLiteral("Bo"));
    EXPECT_EQ(after.relation, QStringLiteral("brother"));
    EXPECT_EQ(after.heightCm, 280.0);
    // One reading, although Save was pressed seven times: the six refused attempts must leave none
    // behind.
    EXPECT_EQ(heightReadings(profile.id), QStringList { "280 cm" });
}

// The height's message is the last line of the form: the dialog grows to
// show it where the window has room, and scrolls it into view where not,
// also with the row of a date of birth above it.
TEST_F(EditProfileDialogTest, AWrongHeightsMessageIsInView)
{
    // Tries both window sizes without and with a birth date. All four profiles are stored before
    // the loop starts.
    for (const auto &[profile, size] :
         { std::pair(stored({ .relation = "son", .heightCm = 170.0 }), smallestWindow),
           std::pair(stored({ .relation = "son", .heightCm = 170.0 }), QSize(1100, 420)),
           std::pair(stored({ .relation = "son", .dob = "1990-05-12", .heightCm = 170.0 }), smallestWindow),
           std::pair(stored({ .relation = "son", .dob = "1990-05-12", .heightCm = 170.0 }), QSize(1100, 420)) }) {
        SCOPED_TRACE(size.height());
        SCOPED_TRACE(profile.dob ? "with a date of birth" : "without a date of birth");
        // The navigator is resized by hand so that it fills the window before the dialog opens.
        window->resize(size);
        navigator->setGeometry(window->rect());
        edit(profile, [&](Route *dialog) {
            type(dialog, "Height (cm, optional)", "300");
            press(dialog, "Save");
            QLabel *message = nullptr;
            for (QLabel *label : dialog->findChildren<QLabel *>()) {
                if (label->text() == QStringLiteral("Enter a height between 50 and 280 cm."))
                    message = label;
            }
            // Failing here leaves only this lambda; the loop goes on with the next size.
            ASSERT_NE(message, nullptr);
            auto *scroll = dialog->findChild<FitScrollArea *>();
            ASSERT_NE(scroll, nullptr);
            // The dialog grows, or scrolls, once its layouts have settled.
            const auto inView = [&] {
                return scroll->viewport()->rect().contains(
                    QRect(message->mapTo(scroll->viewport(), QPoint(0, 0)), message->size()));
            };
            // The result is not checked here: after a timeout the expectations below fail and
            // print where the message ended up. At the smallest window it also waits for the
            // scroll range to vanish, since the message can be in view before the dialog has
            // finished growing.
            QTest::qWaitFor([&] {
                return inView() && (size != smallestWindow || scroll->verticalScrollBar()->maximum() == 0);
            });
            const QRect shown(message->mapTo(scroll->viewport(), QPoint(0, 0)), message->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
                << "message at " << shown.y() << "+" << shown.height() << " in " << scroll->viewport()->height();
            // A maximum of 0 means there is nothing to scroll, so the whole form fits. The other
            // size is only 420 high, and scrolling is accepted there.
            if (size == smallestWindow)
                EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the dialog had room to grow";
        });
    }
}

TEST_F(EditProfileDialogTest, OtherWaitsForADescription)
{
    const ProfileRecord profile = stored({ .relation = "son" });
    const bool saved = edit(profile, [&](Route *dialog) {
        choose(dialog, "Relation to you", "Other");
        // Blanks do not count as a description, so Save must leave the dialog open until there is
        // a real one.
        type(dialog, "Describe the relation", "   ");
        press(dialog, "Save");
        EXPECT_FALSE(dialog->isFinished());
        type(dialog, "Describe the relation", "Neighbour");
        press(dialog, "Save");
    });
    EXPECT_TRUE(saved);
    // The description is stored as the relation itself; the word "other" is not kept.
    EXPECT_EQ(reread(profile.id).relation, QStringLiteral("Neighbour"));
}

} // namespace
