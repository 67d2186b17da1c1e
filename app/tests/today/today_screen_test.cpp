/*
 * Exercises the today page, the habits page, the habit detail page and the dialogs they open, by
 * pressing named controls and then comparing label texts, store contents and callback counts. One
 * fixture supplies reminders over a fake scheduler and a change counter, and a second builds on it
 * for the habits page. A test fills the store first, opens a page next and acts last. A dialog's
 * handler has to be registered before the call that opens the dialog, because that call returns
 * only with the dialog's outcome.
 */
#include "features/today/habit_day_log_dialog.h"
#include "features/today/habit_detail.h"
#include "features/today/habit_editor.h"
#include "features/today/habit_side_cards.h"
#include "features/today/habits_screen.h"
#include "features/today/today_cards.h"
#include "features/today/today_screen.h"
#include "notifications/reminder_notifications.h"
#include "platform/fake_alert_scheduler.h"
#include "platform/preferences.h"
#include "support/fit_check.h"
#include "support/keyboard_check.h"
#include "support/screen_fixture.h"
#include "widgets/page_route.h"
#include "widgets/text_label.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTimeEdit>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// The store's clock stands at Monday 5 January 2026, 09:30.
class TodayPageTest : public ScreenFixture
{
protected:
    void SetUp() override
    {
        // The reminder object works over the fake scheduler and the fixture's clock, so a test can
        // read back which alerts were armed or cancelled and no real alert is raised.
        ScreenFixture::SetUp();
        alerts = std::make_unique<ReminderNotifications>(scheduler, clock);
        alerts->init();
    }

    void TearDown() override
    {
        // Detail pages and editors receive the bare pointer from alerts.get(), so the object has
        // to outlive the base teardown and is released only after it.
        ScreenFixture::TearDown();
        alerts.reset();
    }

    TodayScreen *showToday()
    {
        // The change callback feeds the shared counter, while the last two callbacks do nothing.
        // Tests put profiles and habits into the store before calling this, so the page has them
        // from its first load.
        auto *page = new TodayScreen(
            *store, preferences, [this] { ++changes; }, true, [] {}, [] {});
        show(page);
        return page;
    }

    QString addHabit(const QString &profile, const QString &title, const QString &kind,
                     std::optional<double> goal = std::nullopt, const QString &unit = {})
    {
        // All seven day flags are set, so a habit is not left out of a test because of the weekday
        // the clock stands on.
        HabitInput input {
            .title = title, .kind = kind, .goalValue = goal, .daysMask = QStringLiteral("1111111")
        };
        // An empty unit leaves the optional field unset instead of storing an empty text. The week
        // section test relies on this to see the fallback units.
        if (!unit.isEmpty())
            input.unitLabel = unit;
        return store->addHabit(profile, input);
    }

    static QStringList texts(QWidget *root, const QString &objectName)
    {
        // Texts come back in the order findChildren meets the labels, and hidden labels are left
        // out. isVisibleTo(root) asks about visibility within root, so the answer does not depend
        // on root itself being on screen.
        QStringList found;
        for (QLabel *label : root->findChildren<QLabel *>(objectName)) {
            if (label->isVisibleTo(root))
                found.append(label->text());
        }
        return found;
    }

    static bool showsText(QWidget *root, const QString &text)
    {
        // The whole text has to match; a label that merely contains the wanted words does not
        // count, nor does a hidden one.
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisibleTo(root))
                return true;
        }
        return false;
    }

    double todayValue(const QString &habitId, const QString &profile)
    {
        // Reads the store and not the page, so a test can tell a saved value from one that is
        // merely displayed. The day is fixed and has to agree with the fixture's clock. Without a
        // log the answer is -1, which keeps a cleared day apart from a logged 0.
        const auto logs = store->habitLogsForDay(profile, QStringLiteral("2026-01-05"));
        const DbRow *day = logs.find(habitId);
        return day ? day->value(QStringLiteral("value")).toDouble() : -1;
    }

    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    // Declared before alerts, which is built over it: members are destroyed in reverse order, so
    // the scheduler is still there when alerts goes.
    FakeAlertScheduler scheduler;
    std::unique_ptr<ReminderNotifications> alerts;
    // Counts runs of the change callback of whichever page is shown. GoogleTest builds a new
    // fixture object for each test, so it starts at 0 every time.
    int changes = 0;
};

} // namespace

TEST_F(TodayPageTest, WithoutAProfileEveryCardSaysWhatToAdd)
{
    TodayScreen *page = showToday();
    // Loading is already over when showToday() returns, so the texts can be checked without
    // waiting.
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(page->medicinesCard()->title(), QStringLiteral("Medicines"));
    EXPECT_EQ(page->habitsCard()->title(), QStringLiteral("Habits"));
    for (const char *text :
         { "No dose times for today. Add schedules under Medicines.",
           "No habits yet. Use All habits to add one.",
           "Add medicines, habits, or steps to see a week grid here.", "No profiles yet." })
        EXPECT_TRUE(showsText(page, QString::fromUtf8(text))) << text;
}

TEST_F(TodayPageTest, TheCardsSitInARowFrom900PixelsInsideTheMargins)
{
    addProfile(QStringLiteral("Ann"));
    TodayScreen *page = showToday();
    // 964 is the 900 pixels of the test's name plus 64 for the margins, which makes it the
    // narrowest width that still gives the row.
    navigator->setGeometry(0, 0, 964, 800);
    EXPECT_TRUE(page->isTwoBand());
    // Side by side, the three titles sit on one line whatever stands beside them.
    QList<int> titleMiddles;
    // A card's title label is recognised by comparing it with the card's own title(), which passes
    // over the other labels inside. Its middle is mapped to the page, since heights measured
    // within separate cards could not be compared.
    for (TodayCardShell *card : page->findChildren<TodayCardShell *>()) {
        for (TextLabel *label : card->findChildren<TextLabel *>()) {
            if (label->text() == card->title())
                titleMiddles.append(label->mapTo(page, label->rect().center()).y());
        }
    }
    // Stops here unless exactly three titles were found, as the at() calls below need valid
    // indexes.
    ASSERT_EQ(titleMiddles.size(), 3);
    EXPECT_EQ(titleMiddles.at(0), titleMiddles.at(1));
    EXPECT_EQ(titleMiddles.at(0), titleMiddles.at(2));
    // One pixel less leaves 899 inside the margins, so the row ends. The week grid has to exist in
    // this arrangement as well.
    navigator->setGeometry(0, 0, 963, 800);
    EXPECT_FALSE(page->isTwoBand());
    EXPECT_NE(page->weekGrid(), nullptr);
}

TEST_F(TodayPageTest, MarkDoneLogsAtOnceAndUndoAsksFirst)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString stretch = addHabit(ann, QStringLiteral("Stretch"), QStringLiteral("yes_no"));
    TodayScreen *page = showToday();
    EXPECT_EQ(texts(page, QStringLiteral("habitStatus")), QStringList { QStringLiteral("Not yet") });

    // No dialog handler is registered here: a yes/no habit is stored as 1 by the press alone, and
    // the callback runs once.
    press(page, QStringLiteral("Mark done Stretch"));
    EXPECT_EQ(todayValue(stretch, ann), 1.0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(page->habitsCard()->title(), QStringLiteral("Habits  1 of 1 done today"));

    // Choosing Keep has to leave the log as it was, so the value is read again before the second
    // attempt.
    onNextRoute([](Route *dialog) { press(dialog, QStringLiteral("Keep")); });
    press(page, QStringLiteral("Undo Stretch"));
    EXPECT_EQ(todayValue(stretch, ann), 1.0);

    // The title is copied out while the dialog is open and compared after the press has returned,
    // when the dialog is already answered.
    QString asked;
    onNextRoute([&asked](Route *dialog) {
        asked = qobject_cast<LumenaryDialog *>(dialog)->titleLabel()->text();
        press(dialog, QStringLiteral("Clear"));
    });
    press(page, QStringLiteral("Undo Stretch"));
    EXPECT_EQ(asked, QStringLiteral("Clear today’s log?"));
    // -1 means the log is gone altogether, not that a 0 was stored in its place.
    EXPECT_EQ(todayValue(stretch, ann), -1);
    EXPECT_EQ(page->habitsCard()->title(), QStringLiteral("Habits  0 of 1 done today"));
}

// Follows one day through its three states. With nothing logged the dialog asks for today's total,
// and 3 is stored. Once there is a log the button reads Update and the dialog offers both Add and
// Set total: adding 2 gives 3 + 2 = 5, and setting the total to 0 removes the day's log.
TEST_F(TodayPageTest, AnAmountIsAddedToTodayOrSetAsTheTotalAndZeroClearsTheDay)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString water
        = addHabit(ann, QStringLiteral("Water"), QStringLiteral("count"), 8, QStringLiteral("glasses"));
    TodayScreen *page = showToday();
    EXPECT_EQ(texts(page, QStringLiteral("habitStatus")), QStringList { QStringLiteral("0 of 8 glasses") });

    onNextRoute([](Route *dialog) {
        type(dialog, QStringLiteral("Today's total (glasses)"), QStringLiteral("3"));
        press(dialog, QStringLiteral("Save"));
    });
    press(page, QStringLiteral("Log Water"));
    EXPECT_EQ(todayValue(water, ann), 3.0);
    EXPECT_EQ(texts(page, QStringLiteral("habitStatus")), QStringList { QStringLiteral("3 of 8 glasses") });

    onNextRoute([](Route *dialog) {
        EXPECT_EQ(qobject_cast<LumenaryDialog *>(dialog)->findChild<TextLabel *>() != nullptr, true);
        type(dialog, QStringLiteral("Amount (glasses)"), QStringLiteral("2"));
        press(dialog, QStringLiteral("Add"));
    });
    press(page, QStringLiteral("Update Water"));
    EXPECT_EQ(todayValue(water, ann), 5.0);
    // The sum of 5 is held in a single entry: adding from this page raises the day's entry and
    // does not append a second one.
    EXPECT_EQ(store->listHabitLogEntries(water, QStringLiteral("2026-01-05")).size(), 1);

    onNextRoute([](Route *dialog) {
        type(dialog, QStringLiteral("Amount (glasses)"), QStringLiteral("0"));
        press(dialog, QStringLiteral("Set total"));
    });
    press(page, QStringLiteral("Update Water"));
    // Checks the entries themselves, because the status line would read the same for a stored 0 as
    // for an empty day.
    EXPECT_TRUE(store->listHabitLogEntries(water, QStringLiteral("2026-01-05")).isEmpty());
    EXPECT_EQ(texts(page, QStringLiteral("habitStatus")), QStringList { QStringLiteral("0 of 8 glasses") });
}

TEST_F(TodayPageTest, TheFamilyCardSaysWhoIsCaughtUpAndLogSwitchesTheProfile)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString bo = addProfile(QStringLiteral("Bo")).id;
    addHabit(bo, QStringLiteral("Walk"), QStringLiteral("yes_no"));
    addHabit(bo, QStringLiteral("Read"), QStringLiteral("yes_no"));
    // Makes Ann the active profile explicitly, so the test does not rest on which profile is
    // active after two have been added.
    store->switchProfile(ann);
    TodayScreen *page = showToday();
    FamilyTodayCard *family = page->familyCard();
    ASSERT_TRUE(family->isLoaded());
    // A profile without habits has nothing open, so 0 of 0 counts as caught up.
    EXPECT_EQ(family->statusLine(ann), QStringLiteral("Caught up today"));
    EXPECT_EQ(family->countText(ann), QStringLiteral("0 of 0"));
    // Bo's line is worked out although Ann is active: the card covers the other profiles too,
    // while the page's own habit list stays Ann's and is empty.
    EXPECT_EQ(family->statusLine(bo), QStringLiteral("2 habits open"));
    EXPECT_TRUE(showsText(family, QStringLiteral("You")));
    EXPECT_TRUE(page->habits().isEmpty());

    // One press both switches the active profile in the store and reports a single change.
    press(family, QStringLiteral("Log for Bo"));
    EXPECT_EQ(store->activeProfileId(), bo);
    EXPECT_EQ(changes, 1);
    // A profile switch shows the new profile's habits, never the old one's.
    EXPECT_EQ(page->habits().size(), 2);
}

TEST_F(TodayPageTest, ARebuildAfterAProfileSwitchLoadsThatProfilesDay)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString bo = addProfile(QStringLiteral("Bo")).id;
    addHabit(bo, QStringLiteral("Walk"), QStringLiteral("yes_no"));
    store->switchProfile(ann);
    TodayScreen *page = showToday();
    int loads = 0;
    // Connected after the page has been shown, so the first load is not counted and the counter
    // measures the rebuilds alone.
    QObject::connect(page, &TodayScreen::loaded, page, [&loads] { ++loads; });
    page->rebuild();
    EXPECT_EQ(loads, 0); // same profile: nothing to read again
    // Switching the store is not enough in this test; the page reads the other profile's day when
    // rebuild() finds that the profile has changed.
    store->switchProfile(bo);
    page->rebuild();
    EXPECT_EQ(loads, 1);
    ASSERT_EQ(page->habits().size(), 1);
    EXPECT_EQ(page->habits().at(0).value(QStringLiteral("title")).toString(), QStringLiteral("Walk"));
}

TEST_F(TodayPageTest, TheFooterShowsTheLatestReadingsOrHowToGetThem)
{
    const ProfileRecord ann = addProfile(QStringLiteral("Ann"));
    // The footer is built on its own, without the page around it, and its text can be read without
    // showing it.
    TodayHealthFooter empty(*store, preferences);
    EXPECT_EQ(
        empty.text(),
        QStringLiteral("Also today: sync sleep, weight, or BP from Health Connect or add them manually."));
    // The readings date from the day before the clock's day, which shows that the footer takes the
    // latest ones and not just today's.
    store->addManualPanel(QDateTime(QDate(2026, 1, 4), QTime(7, 0)), ann.id, QStringLiteral("Morning"),
                          { line(QStringLiteral("sleep_hrs"), QStringLiteral("7.5"), QStringLiteral("h")),
                            line(QStringLiteral("bp_sys"), QStringLiteral("121")) });
    // A second footer is built after the readings were stored. The 7.5 hours are written as 7 h 30
    // m, and the systolic value is enough for the BP part. Weight has no reading and is simply
    // left out.
    TodayHealthFooter footer(*store, preferences);
    EXPECT_EQ(footer.text(), QStringLiteral("Also today, synced from your phone: Sleep 7 h 30 m · BP 121"));

    // Its link leads to the health-data bridge.
    addHabit(ann.id, QStringLiteral("Walk"), QStringLiteral("yes_no"));
    TodayScreen *page = showToday();
    press(page, QStringLiteral("Health data →"));
    EXPECT_NE(qobject_cast<PageRoute *>(top()), nullptr);
}

// Adds the habits page to the today fixture and keeps its reminders, counter and helpers, so a
// test here can open either page.
class HabitsPageTest : public TodayPageTest
{
protected:
    HabitsScreen *showHabits()
    {
        // Reports into the same counter as the today page, so a test that opens both would see
        // their changes added together.
        auto *page = new HabitsScreen(
            *store, [this] { ++changes; }, true);
        show(page);
        return page;
    }
};

TEST_F(HabitsPageTest, WithoutHabitsThePageInvitesTheFirstOne)
{
    addProfile(QStringLiteral("Ann"));
    HabitsScreen *page = showHabits();
    EXPECT_TRUE(showsText(page, QStringLiteral("No habits yet")));
    EXPECT_TRUE(showsText(page, QStringLiteral("Add a habit from + New habit to get started.")));
    // With no habit there is no selection, and the notes card, which belongs to the selected
    // habit, is not created.
    EXPECT_EQ(page->selectedId(), std::nullopt);
    EXPECT_EQ(page->notesCard(), nullptr);
    // The empty list's button stands clear of the text above it.
    QWidget *invitation = nullptr;
    // Found by the start of its text, so the rest of the sentence can change without breaking this
    // check.
    for (TextLabel *label : page->listPane()->findChildren<TextLabel *>()) {
        if (label->text().startsWith(QStringLiteral("Track daily check-ins")))
            invitation = label;
    }
    ASSERT_NE(invitation, nullptr);
    auto *newHabit = named<QAbstractButton>(page->listPane(), QStringLiteral("New habit"));
    ASSERT_NE(newHabit, nullptr);
    // The gap runs from the invitation's lower edge, its y plus its height, to the top of the
    // button.
    EXPECT_GE(newHabit->y() - (invitation->y() + invitation->height()), 12);

    // Adding the first habit from the empty state selects it.
    onNextRoute([](Route *dialog) {
        type(dialog, QStringLiteral("Habit"), QStringLiteral("Read"));
        press(dialog, QStringLiteral("Save"));
    });
    press(page->listPane(), QStringLiteral("New habit"));
    ASSERT_EQ(page->habits().size(), 1);
    // The page takes up the new habit by itself once the editor has saved; nothing in the test
    // selects it.
    EXPECT_EQ(page->selectedId(), page->habits().at(0).value(QStringLiteral("id")).toString());
    ASSERT_NE(page->detail(), nullptr);
    EXPECT_NE(page->notesCard(), nullptr);
}

TEST_F(HabitsPageTest, DeletingTheSelectedHabitSelectsTheNewestLeft)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString older = addHabit(ann, QStringLiteral("Walk"), QStringLiteral("yes_no"));
    // Moves the clock one second on, so that the two habits are not created at the same moment and
    // newest has one clear answer.
    clock.advanceMs(1000);
    const QString newer = addHabit(ann, QStringLiteral("Water"), QStringLiteral("count"), 8);
    HabitsScreen *page = showHabits();
    EXPECT_EQ(page->selectedId(), newer);
    // Selects the older habit on purpose. Deleting the one selected by default would not show that
    // the selection moves back to the newest.
    page->openDetail(older);
    EXPECT_EQ(page->selectedId(), older);
    ASSERT_EQ(page->detail()->habitId(), older);
    // Handed to this very detail before the deletion, so that the cancelled alert ends up in the
    // fake scheduler's list of calls.
    page->detail()->setAlerts(alerts.get());

    onNextRoute([](Route *dialog) { press(dialog, QStringLiteral("Delete")); });
    press(page->detail(), QStringLiteral("Delete habit"));
    EXPECT_EQ(store->getHabit(older), std::nullopt);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(page->selectedId(), newer);
    EXPECT_EQ(page->detail()->habitId(), newer);
    // The alert id is derived from the habit's id, so it can still be worked out here although the
    // habit no longer exists in the store.
    EXPECT_TRUE(scheduler.calls().contains(QStringLiteral("cancel ")
                                           + QString::number(ReminderNotifications::habitAlertId(older))));
}

// The page as wide as the shell leaves it at 1440, with the sidebar folded at
// 1100, and at 1100: the list and side panes keep their widths while the
// detail has room for its chips in a row and its buttons beside the title;
// narrower, they give way down to a floor, and the detail stacks its
// buttons under the title and its chips two by two.
TEST_F(HabitsPageTest, TheSidePanesGiveWayBeforeTheDetailStacks)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    addHabit(ann, QStringLiteral("Brisk evening walk around the lake after dinner"), QStringLiteral("count"),
             30, QStringLiteral("minutes"));
    HabitsScreen *page = showHabits();
    ASSERT_NE(page->detail(), nullptr);
    // Taking both panes from the width leaves 652, 584 and 412 pixels for the detail and the gaps.
    // In the second case the list has already shrunk from 280 to 224, yet the detail keeps its row
    // of four chips; only in the third, with both panes at 220, does it stack.
    const struct
    {
        int width;
        int list;
        int side;
        int chipsInARow;
        bool buttonsBesideTitle;
    } cases[] = {
        { 1192, 280, 260, 4, true },
        { 1028, 224, 220, 4, true },
        { 852, 220, 220, 2, false },
    };
    for (const auto &c : cases) {
        navigator->setGeometry(0, 0, c.width, 700);
        // Resizing leaves layout work waiting in the event queue. Both calls let it run, since the
        // widths and positions below would otherwise still be the old ones.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(page->listPane()->width(), c.list) << c.width;
        EXPECT_EQ(page->sideColumn()->width(), c.side) << c.width;
        QList<int> chipRows;
        // Collects the top edge of each chip in page coordinates, so that chips standing in one
        // row give the same number.
        for (QWidget *chip : page->detail()->findChildren<QWidget *>(QStringLiteral("statChip")))
            chipRows.append(chip->mapTo(page, QPoint()).y());
        ASSERT_EQ(chipRows.size(), 4);
        // Counts the chips level with the first one: 4 means a single row, 2 means two rows of
        // two.
        EXPECT_EQ(chipRows.count(chipRows.first()), c.chipsInARow) << c.width;
        auto *update = named<QAbstractButton>(page->detail(), QStringLiteral("Update today"));
        QWidget *schedule = page->detail()->findChild<QWidget *>(QStringLiteral("habitScheduleLine"));
        ASSERT_TRUE(update && schedule);
        const int scheduleBottom = schedule->mapTo(page, QPoint(0, schedule->height())).y();
        // The button counts as beside the title when its top lies above the lower edge of the
        // schedule line, and as stacked when it starts at that edge or below it.
        EXPECT_EQ(update->mapTo(page, QPoint()).y() < scheduleBottom, c.buttonsBesideTitle) << c.width;
    }
}

// Every width the page takes between the smallest window with the sidebar
// open and a common one with it folded: the panes and the detail's
// arrangements change at their own widths, and none of them cuts a thing.
TEST_F(HabitsPageTest, NothingIsCutAtAnyWidthBetweenTheWindows)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString walk = addHabit(ann, QStringLiteral("Physiotherapy stretches before a long evening walk"),
                                  QStringLiteral("duration"), 30, QStringLiteral("minutes"));
    // Writes 14 entries, from today back to 39 days ago. The values climb from 17.5 to 56.5 and
    // pass the goal of 30 between the steps 12 (29.5) and 15 (32.5), so the pages have days on
    // both sides of the goal to draw.
    for (int back = 0; back < 40; back += 3)
        store->addHabitLogEntry(walk, ann, ann, QDate(2026, 1, 5).addDays(-back).toString(Qt::ISODate),
                                QStringLiteral("duration"), { .value = 17.5 + back, .goalValue = 30 });
    // One page at a time: showing the next one closes the one before.
    for (const auto &open : { std::function<QWidget *()>([this] { return showHabits(); }),
                              std::function<QWidget *()>([this] { return showToday(); }) }) {
        // The page is built here, once per turn of the outer loop, and the same instance is then
        // resized through the whole range. A layout that fails to recover from an earlier width
        // would show up too.
        QWidget *page = open();
        // Steps of 4 pixels give 130 widths from 852 to 1368, both ends included.
        for (int width = 852; width <= 1368; width += 4) {
            navigator->setGeometry(0, 0, width, 700);
            QTest::qWait(0);
            // As in the pane test, pending layout work has to run before anything is measured.
            QCoreApplication::sendPostedEvents();
            const QStringList cut = cutWidgets(page);
            EXPECT_TRUE(cut.isEmpty()) << page->metaObject()->className() << " at " << width << ":\n  "
                                       << cut.join(QStringLiteral("\n  ")).toStdString();
        }
    }
}

TEST_F(HabitsPageTest, BelowTheWidthTheDetailOpensAsAPageThatClosesAfterADeletion)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString older = addHabit(ann, QStringLiteral("Walk"), QStringLiteral("yes_no"));
    clock.advanceMs(1000);
    const QString newer = addHabit(ann, QStringLiteral("Water"), QStringLiteral("count"), 8);
    // One pixel below the limit is the widest window in which the detail does not open in place.
    // The size is set before the page is shown, so the page starts out narrow.
    window->resize(HabitsScreen::inPlaceWidth - 1, 800);
    navigator->setGeometry(window->rect());
    HabitsScreen *page = showHabits();
    int loads = 0;
    QObject::connect(page, &HabitsScreen::loaded, page, [&loads] { ++loads; });
    page->openDetail(older);
    EXPECT_EQ(page->selectedId(), newer); // not selected in place
    // The detail lies on top as a page route of its own, while the habits page stays open beneath
    // it and keeps its selection.
    auto *route = qobject_cast<PageRoute *>(top());
    ASSERT_NE(route, nullptr);
    auto *detail = qobject_cast<HabitDetailScreen *>(route->page());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->habitId(), older);
    detail->setAlerts(alerts.get());
    onNextRoute([](Route *dialog) { press(dialog, QStringLiteral("Delete")); });
    press(detail, QStringLiteral("Delete habit"));
    // Nothing in the test closes the route: the deletion ends it, as there is no habit left for it
    // to show.
    EXPECT_TRUE(route->isFinished());
    EXPECT_EQ(changes, 1);
    EXPECT_GE(loads, 2); // after the change and again when the page closed
    EXPECT_EQ(page->habits().size(), 1);
}

TEST_F(HabitsPageTest, TheStandAloneDetailPageTakesTheNewNameAfterARename)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString walk = addHabit(ann, QStringLiteral("Walk"), QStringLiteral("yes_no"));
    // A bare widget stands in for the page behind, so the detail has to keep its title up to date
    // without help from a habits page. The empty braces pass no change callback.
    auto *host = new QWidget;
    show(host);
    auto *route = qobject_cast<PageRoute *>(HabitDetailScreen::open(host, *store, walk, {}));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->title(), QStringLiteral("Walk"));
    onNextRoute([](Route *editor) {
        TextField *title = field(editor, QStringLiteral("Habit"));
        // Selects the old name so that the typing replaces it; otherwise the new text would be
        // joined to the old one.
        title->lineEdit()->selectAll();
        QTest::keyClicks(title->lineEdit(), QStringLiteral("Evening walk"));
        press(editor, QStringLiteral("Save"));
    });
    press(route->page(), QStringLiteral("Edit habit"));
    EXPECT_EQ(store->getHabit(walk)->value(QStringLiteral("title")).toString(),
              QStringLiteral("Evening walk"));
    // Checked on the same route object, so the title changes while the page stays open.
    EXPECT_EQ(route->title(), QStringLiteral("Evening walk"));
}

TEST_F(HabitsPageTest, ADayNoteSavedBesideTheDetailRenewsTheNotesCard)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString walk = addHabit(ann, QStringLiteral("Walk"), QStringLiteral("yes_no"));
    HabitsScreen *page = showHabits();
    ASSERT_NE(page->notesCard(), nullptr);
    // The card's object name is made of the habit's id and the notes epoch, which starts at 0.
    EXPECT_EQ(page->notesCard()->objectName(), QStringLiteral("notes-") + walk + QStringLiteral("-0"));
    onNextRoute([](Route *dialog) {
        QTest::keyClicks(dialog->findChild<QPlainTextEdit *>(), QStringLiteral("long walk after travel"));
        press(dialog, QStringLiteral("Save"));
    });
    press(page->notesCard(), QStringLiteral("+ Add"));
    // Saving a note raises the epoch, and the card then carries the new number in its name. The
    // card is asked for again each time, since a pointer kept from before the save might no longer
    // be the current one.
    EXPECT_EQ(page->notesEpoch(), 1);
    ASSERT_NE(page->notesCard(), nullptr);
    EXPECT_EQ(page->notesCard()->objectName(), QStringLiteral("notes-") + walk + QStringLiteral("-1"));
    ASSERT_EQ(page->notesCard()->notes().size(), 1);
    EXPECT_EQ(HabitNotesCard::dateLabel(page->notesCard()->notes().at(0)), QStringLiteral("5 Jan 2026"));
}

TEST_F(HabitsPageTest, TheDayLogAddsEntriesTotalsThemAndAnswersWhetherItChanged)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString water
        = addHabit(ann, QStringLiteral("Water"), QStringLiteral("count"), 8, QStringLiteral("glasses"));
    auto *host = new QWidget;
    show(host);
    const DbRow habit = *store->getHabit(water);
    int reported = 0;
    // Registers the answer to the inner prompt before pressing the button that opens it, which
    // lets one dialog be answered while the day log stays open underneath.
    const auto addAmount = [this](Route *dayLog, const QString &amount) {
        onNextRoute([amount](Route *prompt) {
            type(prompt, QStringLiteral("Amount (glasses)"), amount);
            press(prompt, QStringLiteral("Save"));
        });
        press(dayLog, QStringLiteral("Add log"));
    };
    QStringList totals;
    // Runs inside the showHabitDayLogDialog call further down. Capturing by reference is fine
    // because the locals it fills outlive that call.
    onNextRoute([&](Route *dayLog) {
        EXPECT_TRUE(showsText(dayLog, QStringLiteral("No logs for this day yet.")));
        EXPECT_TRUE(showsText(dayLog, QStringLiteral("Monday, 5 January 2026")));
        addAmount(dayLog, QStringLiteral("4"));
        addAmount(dayLog, QStringLiteral("4"));
        // Read before Close, while the dialog's labels can still be searched.
        totals = texts(dayLog, QStringLiteral("totalLine"));
        press(dayLog, QStringLiteral("Close"));
    });
    const bool changed = showHabitDayLogDialog(
        host, habit, QStringLiteral("2026-01-05"), [&reported] { ++reported; }, *store);
    EXPECT_TRUE(changed);
    // The callback runs once for each added entry, not once for the whole dialog.
    EXPECT_EQ(reported, 2);
    // Together 4 + 4 meet the goal of 8, yet each stored entry stays at not done, because 4 alone
    // is below 8.
    EXPECT_EQ(totals, QStringList { QStringLiteral("Total: 8 glasses") });
    const QList<DbRow> entries = store->listHabitLogEntries(water, QStringLiteral("2026-01-05"));
    ASSERT_EQ(entries.size(), 2);
    // Each entry is judged alone: neither reaches the goal.
    for (const DbRow &entry : entries)
        EXPECT_EQ(entry.value(QStringLiteral("done")).toInt(), 0);

    // Closing without a change answers false; a day text that is no date shows as it is.
    onNextRoute([](Route *dayLog) {
        EXPECT_TRUE(showsText(dayLog, QStringLiteral("someday")));
        dayLog->dismiss();
    });
    EXPECT_FALSE(showHabitDayLogDialog(host, habit, QStringLiteral("someday"), {}, *store));
}

TEST_F(HabitsPageTest, TheEditorStoresATemplateAndRearmsTheHabitAlerts)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    auto *host = new QWidget;
    show(host);
    onNextRoute([this](Route *dialog) {
        EXPECT_EQ(qobject_cast<LumenaryDialog *>(dialog)->titleLabel()->text(), QStringLiteral("New habit"));
        // Gathers the labels of the select fields that are visible when the editor opens. The time
        // field is not among them, as it appears only once Reminder has been pressed.
        QStringList fields;
        for (const SelectFieldBase *field : dialog->findChildren<SelectFieldBase *>()) {
            if (field->isVisibleTo(dialog))
                fields << field->label();
        }
        EXPECT_EQ(fields, QStringList { QStringLiteral("Template") }) << "one profile: no \"Who it is for\"";
        choose(dialog, QStringLiteral("Template"), QStringLiteral("Drink water"));
        press(dialog, QStringLiteral("Reminder"));
        // The time reads as every page writes times, and is picked, not typed.
        auto *time = named<SelectFieldBase>(dialog, QStringLiteral("Time"));
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->valueLabel(), QStringLiteral("8:00 AM"));
        // Queued before the key press, because the picker opened by Return has to be answered
        // before the value is read on the line after keyClick.
        later([this] {
            auto *edit = top()->findChild<QTimeEdit *>();
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->displayFormat(), QStringLiteral("h:mm AP"));
            EXPECT_EQ(edit->time(), QTime(8, 0));
            edit->setTime(QTime(7, 45));
            press(top(), QStringLiteral("OK"));
        });
        QTest::keyClick(time, Qt::Key_Return);
        EXPECT_EQ(time->valueLabel(), QStringLiteral("7:45 AM"));
        press(dialog, QStringLiteral("Save"));
    });
    // Passing no habit opens the editor for a new one. The answer is true only because something
    // was stored; the blank title below gives false.
    EXPECT_TRUE(showHabitEditor(host, *store, std::nullopt, alerts.get()));
    const QList<DbRow> habits = store->listHabits(ann);
    ASSERT_EQ(habits.size(), 1);
    const DbRow &water = habits.at(0);
    // None of these values was typed: choosing the template filled in the title, kind, goal and
    // unit, and its key is stored with them.
    EXPECT_EQ(water.value(QStringLiteral("title")).toString(), QStringLiteral("Drink water"));
    EXPECT_EQ(water.value(QStringLiteral("kind")).toString(), QStringLiteral("count"));
    EXPECT_EQ(water.value(QStringLiteral("goal_value")).toDouble(), 8.0);
    EXPECT_EQ(water.value(QStringLiteral("unit_label")).toString(), QStringLiteral("glasses"));
    EXPECT_EQ(water.value(QStringLiteral("template_key")).toString(), QStringLiteral("water"));
    // The time is stored in 24-hour form with a leading zero, whatever form the field displays:
    // 7:45 AM becomes 07:45.
    EXPECT_EQ(water.value(QStringLiteral("reminder_hm")).toString(), QStringLiteral("07:45"));
    const int alertId = ReminderNotifications::habitAlertId(water.value(QStringLiteral("id")).toString());
    // Saving also arms the alert, under the id worked out from the new habit's id.
    EXPECT_TRUE(scheduler.pendingAlert(alertId).has_value());

    // A blank title stores nothing.
    onNextRoute([](Route *dialog) {
        // Spaces alone count as blank, so the number of habits stays at one.
        type(dialog, QStringLiteral("Habit"), QStringLiteral("   "));
        press(dialog, QStringLiteral("Save"));
    });
    EXPECT_FALSE(showHabitEditor(host, *store, std::nullopt, alerts.get()));
    EXPECT_EQ(store->listHabits(ann).size(), 1);
}

TEST_F(HabitsPageTest, EveryControlCanBeReachedByKeyboardAndIsNamed)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    // With a second profile the editor also offers the choice of who the habit is for, which it
    // hides when there is one profile, so that control is checked as well.
    const QString bo = addProfile(QStringLiteral("Bo")).id;
    addHabit(ann, QStringLiteral("Stretch"), QStringLiteral("yes_no"));
    addHabit(ann, QStringLiteral("Water"), QStringLiteral("count"), 8, QStringLiteral("glasses"));
    store->switchProfile(ann);
    expectControlsReachableAndNamed(showToday(), "today page");
    expectControlsReachableAndNamed(showHabits(), "habits page");
    auto *host = new QWidget;
    show(host);
    // The check runs from inside the open dialog, as its controls can be reached only while it is
    // shown.
    onNextRoute([](Route *dialog) { expectControlsReachableAndNamed(dialog, "habit editor"); });
    showHabitEditor(host, *store, std::nullopt, alerts.get());
    onNextRoute([](Route *dialog) { expectControlsReachableAndNamed(dialog, "day log"); });
    showHabitDayLogDialog(host, store->listHabits(ann).at(0), QStringLiteral("2026-01-05"), {}, *store);
    (void)bo;
}

TEST_F(HabitsPageTest, TheWeekSectionShowsForAmountHabitsWithTheirUnit)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    // The habit's own unit wins. Without one, a duration falls back to min and a count to amount,
    // while a yes/no habit has no week section and so no unit label, even though the loop gives it
    // a goal of 8 too.
    const struct
    {
        const char *kind;
        const char *unit;
        QStringList shown;
    } cases[] = {
        { "yes_no", "", {} },
        { "duration", "", { "min" } },
        { "count", "", { "amount" } },
        { "count", "glasses", { "glasses" } },
    };
    for (const auto &c : cases) {
        const QString id
            = addHabit(ann, QStringLiteral("Habit"), QString::fromUtf8(c.kind), 8, QString::fromUtf8(c.unit));
        // The detail is built directly on the stack, without a route or a habits page, and is gone
        // again before the next case starts.
        HabitDetailScreen detail(*store, id, {}, true, false);
        detail.show();
        EXPECT_EQ(texts(&detail, QStringLiteral("weekUnit")), c.shown) << c.kind << " " << c.unit;
    }
    // An unknown id has to end the loading state and say so, not leave the page waiting for a
    // habit that will not come.
    HabitDetailScreen missing(*store, QStringLiteral("no-such-habit"), {}, true, false);
    missing.show();
    EXPECT_FALSE(missing.isLoading());
    EXPECT_TRUE(showsText(&missing, QStringLiteral("Habit not found")));
}

TEST_F(HabitsPageTest, YesNoEntriesAreAddedOneByOneAndEditingTurnsThemOver)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString stretch = addHabit(ann, QStringLiteral("Stretch"), QStringLiteral("yes_no"));
    auto *host = new QWidget;
    show(host);
    QStringList rows;
    onNextRoute([&rows](Route *dayLog) {
        // Pressing twice adds two entries: the button appends and does not turn the first one
        // back.
        press(dayLog, QStringLiteral("Log done"));
        press(dayLog, QStringLiteral("Log done"));
        QList<QAbstractButton *> edits;
        // The edit buttons are told apart by their tool tip, and hidden ones are skipped so that
        // two entries give exactly two buttons.
        for (QAbstractButton *b : dayLog->findChildren<QAbstractButton *>()) {
            if (b->toolTip() == QStringLiteral("Edit") && b->isVisibleTo(dayLog))
                edits.append(b);
        }
        ASSERT_EQ(edits.size(), 2);
        // For a yes/no entry, editing opens no further dialog; the click turns the entry over at
        // once.
        QTest::mouseClick(edits.at(0), Qt::LeftButton);
        // The rows are looked up only after the click, so that they show the new state. The first
        // now reads Not done and the second is untouched.
        for (QWidget *w : dayLog->findChildren<QWidget *>(QStringLiteral("entry"))) {
            if (w->isVisibleTo(dayLog))
                rows.append(w->accessibleName());
        }
        dayLog->dismiss(); // Escape and a tap outside answer the changed flag too
    });
    EXPECT_TRUE(
        showHabitDayLogDialog(host, *store->getHabit(stretch), QStringLiteral("2026-01-05"), {}, *store));
    EXPECT_EQ(rows, (QStringList { "Not done", "Done" }));
}

TEST_F(HabitsPageTest, AListedDayNoteIsEditedOnItsOwnDayAndABlankTextRemovesIt)
{
    const QString ann = addProfile(QStringLiteral("Ann")).id;
    const QString walk = addHabit(ann, QStringLiteral("Walk"), QStringLiteral("yes_no"));
    // The note belongs to 2 January, three days before the clock's day, so that an edit wrongly
    // saved under today could be noticed.
    store->upsertHabitDayNote(walk, QStringLiteral("Walk"), ann, QStringLiteral("2026-01-02"),
                              QStringLiteral("Rain"));
    HabitsScreen *page = showHabits();
    ASSERT_EQ(page->notesCard()->notes().size(), 1);
    // Opens a listed note through its date, replaces the whole text and saves. The field is
    // cleared first, as the typed words would otherwise be added to the stored ones.
    const auto editListed = [this, page](const QString &text) {
        onNextRoute([text](Route *dialog) {
            EXPECT_EQ(qobject_cast<LumenaryDialog *>(dialog)->titleLabel()->text(),
                      QStringLiteral("Edit note"));
            auto *field = dialog->findChild<QPlainTextEdit *>();
            field->clear();
            QTest::keyClicks(field, text);
            press(dialog, QStringLiteral("Save"));
        });
        press(page->notesCard(), QStringLiteral("2 Jan 2026"));
    };
    editListed(QStringLiteral("Heavy rain, walked indoors"));
    ASSERT_EQ(page->notesCard()->notes().size(), 1);
    EXPECT_EQ(
        store->habitDayNote(walk, QStringLiteral("2026-01-02"))->value(QStringLiteral("body")).toString(),
        QStringLiteral("Heavy rain, walked indoors"));
    // Today must still have no note, which proves that the edit went to the note's own day.
    EXPECT_EQ(store->habitDayNote(walk, QStringLiteral("2026-01-05")), std::nullopt);
    // Spaces alone count as blank here too, and saving them removes the note from the list.
    editListed(QStringLiteral("   "));
    EXPECT_TRUE(page->notesCard()->notes().isEmpty());
}

// The trends card names the linked tests as the catalogue does (the code
// where it names none) and agrees its verb with them.
TEST_F(HabitsPageTest, TheTrendsCardNamesTheLinkedTestsInASentence)
{
    // The verb follows the subject: a single test shows, while two tests joined by and, or the
    // plural All charts, show.
    const struct
    {
        QStringList names;
        const char *start;
    } cases[] = {
        { { "HbA1c" }, "HbA1c shows this habit" },
        { { "HbA1c", "LDL Cholesterol" }, "HbA1c and LDL Cholesterol show this habit" },
        { { "All charts" }, "All charts show this habit" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HabitTrendsCard::sentence(c.names),
                  QString::fromUtf8(c.start)
                      + QStringLiteral(" as a shaded period — for context only, not cause and effect."));
    }
    // The star stands for all charts, the code with spaces around it is trimmed, and the empty
    // entry is dropped. Three codes therefore give two names, and the sentence takes the plural
    // verb.
    HabitTrendsCard card(*store, { QStringLiteral("*"), QStringLiteral(" hba1c "), QString() });
    EXPECT_TRUE(showsText(&card,
                          QStringLiteral("All charts and hba1c show this habit as a shaded period — for "
                                         "context only, not cause and effect.")));
}
