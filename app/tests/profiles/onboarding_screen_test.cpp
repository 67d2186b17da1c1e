/*
 * Drives the onboarding screen the way a person would, by typing, choosing and pressing controls
 * found by their label, then checks the store, the done signal and what the controls show. SetUp
 * gives each test a fresh screen on the fixture's store, and the shared screen pointer names the
 * one under test. Signal spies have to be attached before Continue is pressed, since they count
 * only what is emitted afterwards.
 */
#include "features/profiles/onboarding_screen.h"
#include "support/keyboard_check.h"
#include "support/screen_fixture.h"

#include <QSignalSpy>

using namespace corvane;

namespace {

class OnboardingTest : public ScreenFixture
{
public:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        screen = new OnboardingScreen(*store);
        show(screen);
    }

    SelectFieldBase *select(const QString &label) const { return named<SelectFieldBase>(screen, label); }

    // Replaced for each case in the first test, so the steps reach the screen through the fixture
    // and not through a copy of the pointer.
    OnboardingScreen *screen = nullptr;
};

const QString kDob = QStringLiteral("Date of birth (optional)");

TEST_F(OnboardingTest, ContinueCreatesTheFirstProfileFromWhatWasChosen)
{
    struct Case
    {
        const char *what;
        std::function<void(OnboardingTest &)> steps;
        ProfileRecord expected; // without id
    };
    // Fields left out of an expected record keep their defaults, so the record also states what
    // must stay unset. The labels differ from the stored values: Partner is stored as spouse and
    // Female as F.
    const QList<Case> cases {
        { "untouched choices",
          [](OnboardingTest &t) { t.type(t.screen, "Your name", "  Ann  "); },
          { .name = "Ann", .relation = "self" } },
        { "partner, male then no answer, a birth date",
          [](OnboardingTest &t) {
              t.type(t.screen, "Your name", "Ann Lee");
              t.choose(t.screen, "This profile is", "Partner");
              t.choose(t.screen, "Sex (for default ranges later)", "Male");
              // Taking back Male has to leave sex as if it was never chosen, which is why the
              // expected record has none.
              t.choose(t.screen, "Sex (for default ranges later)", "Prefer not to say");
              t.pickDate(t.select(kDob), QDate(1988, 2, 3));
              EXPECT_EQ(t.select(kDob)->valueLabel(), QStringLiteral("3 Feb 1988"));
          },
          { .name = "Ann Lee", .relation = "spouse", .dob = "1988-02-03" } },
        { "a cleared birth date",
          [](OnboardingTest &t) {
              t.type(t.screen, "Your name", "Bo");
              t.choose(t.screen, "This profile is", "Child");
              t.choose(t.screen, "Sex (for default ranges later)", "Female");
              t.pickDate(t.select(kDob), QDate(2019, 12, 31));
              // After Clear the field shows no value, describes itself as Not set, and the saved
              // record has no dob.
              t.press(t.screen, "Clear");
              EXPECT_EQ(t.select(kDob)->valueLabel(), QString());
              EXPECT_EQ(t.select(kDob)->accessibleDescription(), QStringLiteral("Not set"));
          },
          { .name = "Bo", .relation = "child", .sex = "F" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty vault for each case.
        openUserDb().execute(QStringLiteral("DELETE FROM profile"));
        // The DELETE went straight to the database, so the store rereads it to drop the profile of
        // the case before.
        store->reload();
        screen = new OnboardingScreen(*store);
        show(screen);
        EXPECT_EQ(select("This profile is")->valueLabel(), QStringLiteral("Me"));
        QSignalSpy done(screen, &OnboardingScreen::done);
        c.steps(*this);
        press(screen, "Continue");
        EXPECT_EQ(done.size(), 1);
        // Stops here on any other count, because constFirst below needs a list that is not empty.
        ASSERT_EQ(store->profiles().size(), 1);
        ProfileRecord created = store->profiles().constFirst();
        EXPECT_EQ(store->activeProfileId(), created.id);
        // The id is made on creation and cannot be written into the table, so it is blanked for
        // the comparison, after the active id has been checked against it.
        created.id.clear();
        EXPECT_EQ(created, c.expected);
    }
}

TEST_F(OnboardingTest, ABlankNameCreatesNothing)
{
    QSignalSpy done(screen, &OnboardingScreen::done);
    // Empty text, spaces, and a tab with a no-break space all count as blank. The checks come
    // after the last of them, so one profile created from any of the names fails the test.
    for (const char *name : { "", "   ", "\t\u00a0" }) {
        type(screen, "Your name", QString::fromUtf8(name));
        press(screen, "Continue");
    }
    EXPECT_EQ(done.size(), 0);
    EXPECT_TRUE(store->profiles().isEmpty());
    EXPECT_TRUE(navigator->routes().isEmpty());
}

TEST_F(OnboardingTest, TheBirthDatePickerStartsIn1995AndEndsToday)
{
    // Queued before the key press below, because these steps work on the dialog that the key press
    // opens.
    later([this] {
        auto *picker = qobject_cast<DatePickerDialog *>(top());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->selected(), QDate(1995, 1, 1));
        EXPECT_EQ(picker->mode(), DatePickerDialog::Mode::Years);
        // The last day before 1900 and the day after 5 January 2026, which this test takes as
        // today. A refused day leaves the selection where it was.
        for (const QDate &outside : { QDate(1899, 12, 31), QDate(2026, 1, 6) }) {
            picker->chooseDay(outside);
            EXPECT_EQ(picker->selected(), QDate(1995, 1, 1));
        }
        picker->chooseDay(QDate(2026, 1, 5));
        EXPECT_EQ(picker->selected(), QDate(2026, 1, 5));
        picker->dismiss();
    });
    QTest::keyClick(select(kDob), Qt::Key_Space);
    // Cancelling changes nothing.
    EXPECT_EQ(select(kDob)->valueLabel(), QString());
}

TEST_F(OnboardingTest, EveryControlIsReachableByKeyboardAndNamed)
{
    // With a date set, the check covers the filled screen, the state in which the test above
    // presses Clear.
    pickDate(select(kDob), QDate(1988, 2, 3));
    expectControlsReachableAndNamed(screen, "onboarding");
}

TEST_F(OnboardingTest, AFailedSaveKeepsTheScreenAsItWas)
{
    type(screen, "Your name", "Ann");
    choose(screen, "This profile is", "Parent");
    // Without its table the profile cannot be stored, so Continue takes the error path even though
    // the name is valid.
    openUserDb().execute(QStringLiteral("DROP TABLE profile"));
    QSignalSpy done(screen, &OnboardingScreen::done);
    press(screen, "Continue");
    EXPECT_EQ(done.size(), 0);
    // Only the fixed start is compared, as the reason after the colon may vary.
    EXPECT_TRUE(snackText().startsWith(QStringLiteral("Could not create the profile: "))) << snackText().toStdString();
    EXPECT_EQ(field(screen, "Your name")->text(), QStringLiteral("Ann"));
    EXPECT_EQ(select("This profile is")->valueLabel(), QStringLiteral("Parent"));
}

} // namespace
