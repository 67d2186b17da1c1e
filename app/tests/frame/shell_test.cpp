/*
 * Drives a DesktopShell on a fixture store through clicks, signals and direct calls, and checks
 * what its pages, top bar and sidebar then show. Each test starts with one profile, Ann, a fixed
 * clock and a sync service that only counts requests. The shell puts off some reloads until after
 * the frame, so tests first check that nothing has run, then call settle() and look again. Dialogs
 * block the call that opens them, so a zero timer armed beforehand inspects and closes them.
 * Calling makeShell() again plays the part of an app restart.
 */
#include "data/local_store.h"
#include "features/doctor/doctors_screen.h"
#include "features/entry/manual_panel_screen.h"
#include "features/family/family_screen.h"
#include "features/family/profile_card.h"
#include "features/home/trend_panel.h"
#include "features/import/import_text_screen.h"
#include "features/import/report_review_screen.h"
#include "features/medicines/medicine_flows.h"
#include "features/medicines/medicines_screen.h"
#include "features/notes/notes_screen.h"
#include "features/records/records_screen.h"
#include "features/records/report_detail.h"
#include "features/shell/desktop_shell.h"
#include "features/shell/placeholder_page.h"
#include "features/settings/settings_screen.h"
#include "features/shell/sidebar.h"
#include "features/tests/tests_screen.h"
#include "features/today/habits_screen.h"
#include "features/today/today_screen.h"
#include "features/visits/care_screen.h"
#include "features/visits/reminders_screen.h"
#include "features/visits/visit_editor.h"
#include "platform/biometrics.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"
#include "platform/preferences.h"
#include "security/app_lock_controller.h"
#include "support/keyboard_check.h"
#include "support/store_fixture.h"
#include "sync/lan_sync_service.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "theme/theme_controller.h"
#include "widgets/elided_label.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/text_label.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Counts the shell's requests for an early sync and does not pass them on to the base class, so a
// test can check the exact number and no sync is scheduled by them.
class CountingSync : public LanSyncService
{
public:
    using LanSyncService::LanSyncService;
    void scheduleSyncSoon() override { ++soonRequests; }
    int soonRequests = 0;
};

// Keeps the bar's order, so comparing whole lists also catches a missing, extra or moved action.
// Push buttons are listed by their text and other widgets by their accessible name.
QStringList actionTexts(const DesktopTopBar *bar)
{
    QStringList texts;
    for (QWidget *w : bar->actions()) {
        if (auto *button = qobject_cast<QPushButton *>(w))
            texts.append(button->text());
        else
            texts.append(w->accessibleName());
    }
    return texts;
}

// The actions a page offers once it is built; none while it stands in.
template<typename Page> QStringList ifBuilt(const QStringList &actions)
{
    // Lets one table of expectations hold in both states: ifBuilt<DoctorsScreen>({ "Add doctor" })
    // gives that list once the page is built and an empty one before.
    return isPageBuilt<Page> ? actions : QStringList();
}

class ShellTest : public StoreFixture
{
protected:
    // The profile and the clock are set before makeShell(), so the shell's first build already
    // sees Ann and Monday, 5 January 2026.
    void SetUp() override
    {
        StoreFixture::SetUp();
        registerBundledFonts();
        applyLumenaryTheme(Brightness::light);
        syncService = std::make_unique<CountingSync>(*store);
        ann = addProfile(QStringLiteral("Ann"));
        clock.setNow(QDateTime(QDate(2026, 1, 5), QTime(9, 30)));
        makeShell();
    }

    // Replaces the window, navigator and shell but keeps the store, preferences and sync service,
    // so a second call behaves like a new run on the same data.
    void makeShell()
    {
        // On the first call window is null and the delete does nothing. On later calls the whole
        // old widget tree goes, so pointers a test took from the old shell must not be used
        // afterwards.
        delete window;
        window = new QWidget;
        window->resize(1300, 860);
        navigator = new Navigator(window);
        // There is no layout to do this, so a test that resizes the window has to set the
        // navigator's geometry again.
        navigator->setGeometry(window->rect());
        shell = new DesktopShell(*store, lock, theme, *syncService, preferences, clock);
        navigator->setHome(shell);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // Runs before the fixture's members are destroyed, so the shell goes while the sync service,
    // lock and theme it was given still exist.
    void TearDown() override { delete window; }

    // Records the loads the frame asks of the today and habits pages.
    void watch(QWidget *page)
    {
        if (auto *today = qobject_cast<TodayScreen *>(page)) {
            // The page is also the context of the connection, so the connection ends when the page
            // is destroyed; a page built anew needs another watch().
            QObject::connect(today, &TodayScreen::loaded, today, [this] { calls.append(QStringLiteral("Today:load")); });
            return;
        }
        // Only these two page types are accepted; any other page, or null, fails the assertion.
        auto *habits = qobject_cast<HabitsScreen *>(page);
        ASSERT_NE(habits, nullptr);
        QObject::connect(habits, &HabitsScreen::loaded, habits, [this] { calls.append(QStringLiteral("Habits:load")); });
    }

    // Finds a sidebar entry by its exact label and returns null if there is none. Callers that
    // click the result directly rely on the label being right.
    NavItem *item(const QString &label) const
    {
        for (NavItem *i : shell->sidebar()->items()) {
            if (i->label() == label)
                return i;
        }
        return nullptr;
    }

    // Stores one panel with a line for each code, every one with the value "1"; the tests using it
    // look at titles, codes, dates and counts, not at values.
    void addPanel(const ProfileRecord &profile, const QString &title, const QDateTime &at,
                  const QStringList &codes)
    {
        QList<ManualObservationInput> lines;
        for (const QString &code : codes)
            lines.append(line(code, QStringLiteral("1")));
        store->addManualPanel(at, profile.id, title, lines);
    }

    // Gives the event loop a pass to run what is already posted, such as a reload put off until
    // after the frame. It does not wait for animations; tests that depend on those wait for real
    // time.
    static void settle() { QTest::qWait(0); }

    QString prefsPath() const { return root.filePath(QStringLiteral("prefs.ini")); }

    // The file outlives any one shell, which is how a setting saved by the first shell reaches the
    // one made by a second makeShell().
    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    ThemeController theme { secureStorage };
    UnsupportedBiometrics biometrics;
    // Built from biometrics, so it has to be declared after it.
    AppLockController lock { secureStorage, biometrics, clock };
    std::unique_ptr<CountingSync> syncService;
    ProfileRecord ann;
    // Owned here: makeShell() and TearDown() delete it. The navigator and the shell live inside it
    // and are not deleted separately.
    QWidget *window = nullptr;
    Navigator *navigator = nullptr;
    DesktopShell *shell = nullptr;
    QStringList calls;
};

} // namespace

TEST_F(ShellTest, SidebarEntriesShowTheirPageTitleAndActions)
{
    // The label and the title are separate texts: "Home" opens page 0 titled "Overview", and
    // "Medicines" opens page 6 titled "Medicines & schedule".
    const struct
    {
        const char *entry;
        int page;
        const char *title;
        QStringList actions;
    } cases[] = {
        { "Home", 0, "Overview", { "Add report" } },
        { "Today", 1, "Today", ifBuilt<TodayScreen>({ "New habit" }) },
        { "Tests", 3, "Tests", { "Add report" } },
        { "Records", 4, "Records",
          { "Add visit", "Add report" } },
        { "Notes", 5, "Notes", ifBuilt<NotesScreen>({ "Search notes", "New note" }) },
        { "Medicines", 6, "Medicines & schedule", ifBuilt<MedicinesScreen>({ "Add medicine" }) },
        { "Habits", 7, "Habits", ifBuilt<HabitsScreen>({ "New habit" }) },
        { "Reminders", 8, "Reminders", ifBuilt<RemindersScreen>({ "Add reminder" }) },
        { "Visits", 9, "Visits", ifBuilt<CareScreen>({ "Add visit" }) },
        { "Doctors", 10, "Doctors", ifBuilt<DoctorsScreen>({ "Add doctor" }) },
        { "Health profile", 11, "Health profile", ifBuilt<SettingsScreen>({ "Settings" }) },
    };
    for (const auto &c : cases) {
        NavItem *entry = item(QString::fromUtf8(c.entry));
        // item() may return null, so this has to stop the test before the click.
        ASSERT_NE(entry, nullptr) << c.entry;
        QTest::mouseClick(entry, Qt::LeftButton);
        EXPECT_EQ(shell->pageIndex(), c.page);
        EXPECT_EQ(shell->currentPage(), shell->page(c.page));
        EXPECT_EQ(shell->topBar()->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(actionTexts(shell->topBar()), c.actions) << c.entry;
        // Checks both directions: the clicked entry is selected, and the one selected before has
        // let go.
        for (NavItem *other : shell->sidebar()->items())
            EXPECT_EQ(other->isSelected(), other == entry);
    }
    // The all-tests page has a title but no entry.
    EXPECT_EQ(DesktopShell::pageTitle(2, false), QStringLiteral("All tests"));
    EXPECT_EQ(DesktopShell::topModeFor(2, false), TopMode::addReport);
}

TEST_F(ShellTest, SelectingTodayOrHabitsReloadsThatPageAfterTheFrame)
{
    // page() also gives a page that has not been shown yet, so the recorder is connected before
    // the first click.
    for (const int index : { 1, 7 })
        watch(shell->page(index));
    const struct
    {
        const char *entry;
        QStringList expected;
    } cases[] = {
        { "Home", {} },
        { "Notes", {} },
        { "Today", { "Today:load" } },
        { "Habits", { "Habits:load" } },
        { "Tests", {} },
    };
    for (const auto &c : cases) {
        // Cleared in each pass, so the list holds only what this click causes.
        calls.clear();
        item(QString::fromUtf8(c.entry))->click();
        // click() runs its handlers before it returns, so an entry here would mean the page had
        // loaded inside the click rather than after it.
        EXPECT_TRUE(calls.isEmpty()) << "reloaded before the frame ended";
        settle();
        // The whole list is compared, so loading the right page twice fails as well as loading the
        // wrong one.
        EXPECT_EQ(calls, c.expected) << c.entry;
    }
}

TEST_F(ShellTest, TheNotesPageShowsWhatWasWrittenSinceItWasLastShownAndFollowsTheProfile)
{
    // Fetching the page first makes it exist, hidden, before the note is written. The note can
    // then appear only if showing the page reads the store again.
    auto *notes = qobject_cast<NotesScreen *>(shell->page(5));
    ASSERT_NE(notes, nullptr);
    store->addNote(ann.id, { .title = QStringLiteral("Slept badly"), .whenKind = QStringLiteral("none") });
    item(QStringLiteral("Notes"))->click();
    settle();
    ASSERT_EQ(notes->notes().size(), 1);
    EXPECT_EQ(notes->loadedProfileId(), ann.id);

    const ProfileRecord bo = addProfile(QStringLiteral("Bo"));
    store->switchProfile(bo.id);
    shell->rebuild();
    // No settle() in between: with the notes page showing, rebuild() has to move it to the new
    // profile before it returns.
    EXPECT_EQ(notes->loadedProfileId(), bo.id);
    EXPECT_TRUE(notes->notes().isEmpty());
}

TEST_F(ShellTest, TheTestsPageAfterAProfileSwitchShowsOnlyTheNewProfilesTests)
{
    // Ann has two tests and Bo has one with a code Ann lacks, so anything left over from Ann shows
    // up as an extra row or a wrong code.
    const QDateTime march(QDate(2024, 3, 1), QTime(8, 0));
    addPanel(ann, QStringLiteral("Lipids"), march, { QStringLiteral("ldl"), QStringLiteral("hdl") });
    const ProfileRecord bo = addProfile(QStringLiteral("Bo"));
    addPanel(bo, QStringLiteral("Thyroid"), march.addDays(1), { QStringLiteral("tsh") });

    // Takes the user's road: opens the family page and clicks the card of the given profile,
    // leaving the switch and the update to the shell and that page.
    const auto clickCard = [this](const QString &profileId) {
        shell->openFamily();
        auto *family = qobject_cast<FamilyScreen *>(shell->currentPage());
        ASSERT_NE(family, nullptr);
        for (ProfileCard *card : family->cards()) {
            if (card->profileId() == profileId)
                card->click();
        }
    };
    // Changes the profile directly in the store, so the shell learns of it only through refresh().
    const auto switchInStore = [this](const QString &profileId) {
        store->switchProfile(profileId);
        shell->refresh();
    };
    // Covers both ways of switching, each with the tests page showing beforehand and with it
    // hidden behind the notes page.
    const struct
    {
        const char *road;
        int shownWhileSwitching;
        bool byCard;
    } cases[] = {
        { "a card clicked on the family page opened from the tests page", 3, true },
        { "a card clicked on the family page opened from the notes page", 5, true },
        { "a switch while the tests page shows", 3, false },
        { "a switch while the built tests page is hidden", 5, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.road);
        // The pass before left Bo active, so each case has to go back to Ann.
        store->switchProfile(ann.id);
        shell->selectPage(3);
        settle();
        auto *before = qobject_cast<TestsScreen *>(shell->currentPage());
        ASSERT_NE(before, nullptr);
        // Proves that the page held Ann's two rows before the switch; without that, the checks
        // below could pass on a page that never had anything to drop.
        ASSERT_EQ(before->listed().size(), 2);

        shell->selectPage(c.shownWhileSwitching);
        if (c.byCard)
            clickCard(bo.id);
        else
            switchInStore(bo.id);
        settle();
        shell->selectPage(3);
        settle();

        // Looked up again rather than reusing the earlier pointer, because opening the family page
        // destroys the pages and a new one may stand in its place.
        auto *tests = qobject_cast<TestsScreen *>(shell->currentPage());
        ASSERT_NE(tests, nullptr);
        ASSERT_EQ(tests->listed().size(), 1);
        EXPECT_EQ(tests->listed().constFirst().parameterCode, QStringLiteral("tsh"));
        EXPECT_EQ(tests->listed().constFirst().profileId, bo.id);
        // The selected reading and the trend chart are checked apart from the list, since either
        // could still belong to Ann while the rows are already Bo's.
        ASSERT_TRUE(tests->selectedReading().has_value());
        EXPECT_EQ(tests->selectedReading()->profileId, bo.id);
        ASSERT_NE(tests->trendPanel(), nullptr);
        EXPECT_EQ(tests->trendPanel()->config().parameterCode, QStringLiteral("tsh"));
    }
}

TEST_F(ShellTest, ATestsPageOpenedOnAChartSizesItsRowsForTheWindowItIsIn)
{
    // A result in words gets a wider value column in a narrow window; the
    // shell's window here is wide, from the first rows the page makes.
    store->addManualPanel(QDateTime(QDate(2024, 3, 1), QTime(8, 0)), ann.id, QStringLiteral("Serology"),
                          { line(QStringLiteral("crp"), QStringLiteral("Positive")) });
    // Guards the premise: the width checked below is the one for a wide window, and makeShell()
    // gives 1300.
    ASSERT_GE(window->width(), 900);
    shell->openChart(QStringLiteral("crp"));
    auto *tests = qobject_cast<TestsScreen *>(shell->currentPage());
    ASSERT_NE(tests, nullptr);
    ASSERT_NE(tests->listContent(), nullptr);
    const ElidedLabel *value = nullptr;
    // Matched by the full text, because the label may show a shortened form of it.
    for (const ElidedLabel *label : tests->listContent()->findChildren<ElidedLabel *>()) {
        if (label->fullText() == QStringLiteral("Positive"))
            value = label;
    }
    ASSERT_NE(value, nullptr);
    // This reads the limit set on the label, not its laid-out width, so the test need not wait for
    // a layout pass.
    EXPECT_EQ(value->maximumWidth(), 160);
}

TEST_F(ShellTest, RefreshRebuildsAsksForAnEarlySyncAndReloadsHabitsThenToday)
{
    watch(shell->page(1));
    watch(shell->page(7));
    // The records page shows what the store holds as of the shell's last
    // rebuild (a hidden page catches up when shown, so it is shown here).
    shell->selectPage(4);
    auto *records = qobject_cast<RecordsScreen *>(shell->currentPage());
    ASSERT_NE(records, nullptr);
    // Gives an empty string while the detail side holds something other than a report, which is
    // the state before the first panel is shown.
    const auto shownReport = [records] {
        auto *pane = qobject_cast<ReportDetailPane *>(records->detail());
        return pane ? pane->report().title : QString();
    };
    const QDateTime march(QDate(2024, 3, 1), QTime(8, 0));
    addPanel(ann, QStringLiteral("Lipids"), march, { QStringLiteral("ldl") });
    // Writing to the store alone changes nothing on screen; the page waits for the shell to
    // rebuild.
    EXPECT_EQ(shownReport(), QString());

    shell->refresh();
    EXPECT_EQ(syncService->soonRequests, 1);
    // The page showing is up to date as soon as refresh() returns, while the habits and today
    // reloads checked next are still to come.
    EXPECT_EQ(shownReport(), QStringLiteral("Lipids"));
    EXPECT_TRUE(calls.isEmpty());
    settle();
    // The order is part of the check: habits come first, although page 1 was watched before page
    // 7. Both load even though the records page is the one showing.
    EXPECT_EQ(calls, (QStringList { "Habits:load", "Today:load" }));

    // A change of the sync status rebuilds the shell and its pages too.
    calls.clear();
    // Reads the titles from the accessible names of the report cards, in the order the search
    // finds them.
    const auto listed = [records] {
        QStringList titles;
        for (auto *card : records->listContent()->findChildren<QAbstractButton *>())
            titles.append(card->accessibleName());
        return titles;
    };
    addPanel(ann, QStringLiteral("Thyroid"), march.addDays(1), { QStringLiteral("tsh") });
    EXPECT_EQ(listed(), QStringList { QStringLiteral("Lipids") });
    // Sent by hand, so the shell's reaction is tested without a sync taking place.
    Q_EMIT syncService->changed();
    // The later report comes first: Thyroid is dated 2 March and Lipids 1 March.
    EXPECT_EQ(listed(), (QStringList { "Thyroid", "Lipids" }));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ShellTest, PagesAreBuiltWhenFirstNeededAndAHiddenPageCatchesUpWhenShown)
{
    // The start builds the page shown and no other.
    QWidget *start = shell->currentPage();
    ASSERT_NE(start, nullptr);
    // The pages live in a stacked widget, so its count tells how many have been built so far.
    auto *stack = qobject_cast<QStackedWidget *>(start->parentWidget());
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->count(), 1);
    EXPECT_TRUE(shell->findChildren<RecordsScreen *>().isEmpty());
    EXPECT_TRUE(shell->findChildren<MedicinesScreen *>().isEmpty());

    // Searches from the shell on each call, because the records page does not exist yet when this
    // is defined.
    const auto listed = [this] {
        QStringList titles;
        for (auto *records : shell->findChildren<RecordsScreen *>()) {
            for (auto *card : records->listContent()->findChildren<QAbstractButton *>())
                titles.append(card->accessibleName());
        }
        return titles;
    };
    const auto medicineNames = [](const MedicinesScreen *medicines) {
        QStringList names;
        for (const MedicalItem &item : medicines->activeMeds())
            names.append(item.title);
        // Sorted, so the checks do not depend on the order in which the page lists its medicines.
        names.sort();
        return names;
    };

    // A page built when first shown reads the store then; the refresh
    // reloads the page shown.
    item(QStringLiteral("Medicines"))->click();
    EXPECT_EQ(stack->count(), 2);
    auto *medicines = qobject_cast<MedicinesScreen *>(shell->currentPage());
    ASSERT_NE(medicines, nullptr);
    EXPECT_TRUE(medicineNames(medicines).isEmpty());
    store->addMedication(ann.id, { .name = QStringLiteral("Metformin"), .kind = QStringLiteral("tablet") });
    shell->refresh();
    EXPECT_EQ(medicineNames(medicines), QStringList { QStringLiteral("Metformin") });

    // A hidden page does not reload with the shell; shown again, it catches up.
    item(QStringLiteral("Records"))->click();
    EXPECT_EQ(stack->count(), 3);
    addPanel(ann, QStringLiteral("Lipids"), QDateTime(QDate(2024, 3, 1), QTime(8, 0)),
             { QStringLiteral("ldl") });
    store->addMedication(ann.id, { .name = QStringLiteral("Aspirin"), .kind = QStringLiteral("tablet") });
    shell->refresh();
    // The records page is showing, so the refresh brings in the new report; the hidden medicines
    // page still lists Metformin alone, although Aspirin is already stored.
    EXPECT_EQ(listed(), QStringList { QStringLiteral("Lipids") });
    EXPECT_EQ(medicineNames(medicines), QStringList { QStringLiteral("Metformin") });
    item(QStringLiteral("Medicines"))->click();
    EXPECT_EQ(shell->currentPage(), medicines);
    // The page catches up within the click itself, without settle().
    EXPECT_EQ(medicineNames(medicines), (QStringList { "Aspirin", "Metformin" }));
    // Each page was built once.
    EXPECT_EQ(stack->count(), 3);
    EXPECT_EQ(shell->findChildren<RecordsScreen *>().size(), 1);
    EXPECT_EQ(shell->findChildren<MedicinesScreen *>().size(), 1);

    // The top-bar action reaches the page shown, and a hidden page opens nothing.
    int editors = 0;
    // Replaces the editor with a counter, so no dialog opens to block the test. The empty result
    // stands for an editor closed without saving.
    medicines->flows().openEditor
        = [&editors](QWidget *, const QList<FollowUpOption> &, const std::optional<MedicalItem> &) {
              ++editors;
              return std::optional<MedicineEditorResult>();
          };
    Q_EMIT shell->topBar()->addMedicine();
    EXPECT_EQ(editors, 1);
    item(QStringLiteral("Records"))->click();
    Q_EMIT shell->topBar()->addMedicine();
    // The medicines page still exists and still has the counter, so a count of 1 shows that it
    // ignores the signal while hidden. The next check shows that the signal does not bring it
    // forward either.
    EXPECT_EQ(editors, 1);
    EXPECT_EQ(shell->currentPage(), shell->page(4));
}

TEST_F(ShellTest, FamilyModeReplacesThePagesAndReturnsToThePageShownBefore)
{
    // Written in lower case so that the last checks can tell the name, kept as "bo", from the
    // initial, raised to "B".
    const ProfileRecord bo = addProfile(QStringLiteral("bo"));
    item(QStringLiteral("Visits"))->click();
    // A QPointer turns null when its object is deleted, which makes it safe to test later whether
    // the old page is gone.
    const QPointer<QWidget> oldVisits = shell->page(9);

    QTest::mouseClick(shell->sidebar()->profileSwitcher(), Qt::LeftButton);
    ASSERT_TRUE(shell->familyMode());
    EXPECT_TRUE(oldVisits.isNull());
    EXPECT_EQ(shell->topBar()->title(), QStringLiteral("Family"));
    EXPECT_EQ(shell->topBar()->subtitle(),
              QStringLiteral("2 profiles on this device · click a profile to switch"));
    EXPECT_EQ(actionTexts(shell->topBar()), QStringList { QStringLiteral("Add family member") });
    // The family page has no entry of its own, so none may stay marked.
    for (NavItem *entry : shell->sidebar()->items())
        EXPECT_FALSE(entry->isSelected());

    // The family page switches the profile, then runs its change callback.
    auto *family = qobject_cast<FamilyScreen *>(shell->currentPage());
    ASSERT_NE(family, nullptr);
    // Repeats by hand what the family page does after a click: first the store, then the callback,
    // which makes the shell read the new active profile.
    store->switchProfile(bo.id);
    family->onChanged();
    EXPECT_FALSE(shell->familyMode());
    // The page index survives family mode although the page itself did not; page(9) now has to
    // give a newly built one.
    EXPECT_EQ(shell->pageIndex(), 9);
    EXPECT_NE(shell->page(9), nullptr);
    EXPECT_EQ(syncService->soonRequests, 1);
    EXPECT_EQ(shell->sidebar()->state().profileName, QStringLiteral("bo"));
    EXPECT_EQ(shell->sidebar()->state().profileInitial, QStringLiteral("B"));

    // Any entry leaves family mode too.
    shell->openFamily();
    item(QStringLiteral("Home"))->click();
    EXPECT_FALSE(shell->familyMode());
    EXPECT_EQ(shell->currentPage(), shell->page(0));
}

TEST_F(ShellTest, CollapsedSidebarIsRememberedAcrossRestarts)
{
    // With no saved choice the sidebar starts expanded.
    EXPECT_FALSE(preferences.containsKey(DesktopShell::sidebarPreferenceKey));
    EXPECT_FALSE(shell->sidebarCollapsed());
    EXPECT_EQ(shell->sidebar()->width(), Sidebar::expandedWidth);

    // Leaves the keyboard focus on an entry, so the sidebar collapses while something inside it
    // has the focus.
    item(QStringLiteral("Home"))->setFocus();
    shell->toggleSidebar();
    EXPECT_EQ(preferences.getBool(DesktopShell::sidebarPreferenceKey), true);

    makeShell(); // a new run on the same preference file
    EXPECT_TRUE(shell->sidebarCollapsed());
    // The saved state is known at once, but the width may still be on its way, so it gets up to
    // two seconds to arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell->sidebar()->width() == Sidebar::collapsedWidth; }, 2000));
    // The rail shows icons with their labels as tooltips, and no section labels.
    for (NavItem *entry : shell->sidebar()->items()) {
        EXPECT_EQ(entry->toolTip(), entry->label());
        EXPECT_EQ(entry->accessibleName(), entry->label());
    }
    // Passes whether such a label is hidden or was never made for the rail.
    for (auto *label : shell->sidebar()->findChildren<QLabel *>()) {
        if (label->text() == QLatin1String("LABS")
            || label->text() == QLatin1String("Encrypted · on this device"))
            EXPECT_FALSE(label->isVisible());
    }

    shell->toggleSidebar();
    // Expanding again is saved too, so the next run would not start collapsed.
    EXPECT_EQ(preferences.getBool(DesktopShell::sidebarPreferenceKey), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell->sidebar()->width() == Sidebar::expandedWidth; }, 2000));
}

TEST_F(ShellTest, SubtitlesFollowTheActiveProfilesData)
{
    // Reads the subtitle right after selecting the page. There is no refresh between the store
    // changes below and these calls, so the text has to be worked out from the store on selection.
    const auto subtitleOf = [this](int page) {
        shell->selectPage(page);
        return shell->topBar()->subtitle();
    };
    EXPECT_EQ(subtitleOf(0), QStringLiteral("Add a report to start tracking"));
    EXPECT_EQ(subtitleOf(3), QStringLiteral("0 parameters tracked for Ann · grouped by body system"));
    EXPECT_EQ(subtitleOf(1), QStringLiteral("Monday, 5 January · Ann"));
    EXPECT_EQ(subtitleOf(5), QStringLiteral("Things reports and prescriptions don’t say · Ann"));
    EXPECT_EQ(subtitleOf(7), QStringLiteral("Habits for Ann · progress counted in days, never streaks"));

    const QDateTime march(QDate(2024, 3, 1), QTime(8, 0));
    const ProfileRecord bo = addProfile(QStringLiteral("Bo"));
    addPanel(ann, QStringLiteral("Old"), march, { QStringLiteral("ldl") });
    // Holds "ldl" again, so Ann has three readings but only two parameters. Its underscores, the
    // double one included, must each come out as a single space: "Lipid Panel 2024".
    addPanel(ann, QStringLiteral("Lipid_Panel__2024"), march.addDays(3),
             { QStringLiteral("ldl"), QStringLiteral("hdl") });
    // Newer than both of Ann's reports, so it would show up as the latest if the subtitle did not
    // keep to the active profile.
    addPanel(bo, QStringLiteral("Other"), march.addDays(9), { QStringLiteral("tsh") });
    EXPECT_EQ(subtitleOf(0), QStringLiteral("Latest report · Lipid Panel 2024 · 2 parameters tracked"));
    EXPECT_EQ(subtitleOf(2), QStringLiteral("2 parameters tracked for Ann · grouped by body system"));
    store->switchProfile(bo.id);
    // A count of one takes the singular, "1 parameter".
    EXPECT_EQ(subtitleOf(0), QStringLiteral("Latest report · Other · 1 parameter tracked"));
}

TEST_F(ShellTest, WithoutAnyProfileTheShellNamesNobody)
{
    // Only a full wipe empties the profile list; a fresh store stands in for it.
    QTemporaryDir emptyRoot;
    ASSERT_TRUE(emptyRoot.isValid());
    // Has its own folders, so the fixture's profiles are not in it, while the secure storage and
    // the clock are shared.
    LocalStore empty(StoreEnvironment {
        .secureStorage = secureStorage,
        .clock = clock,
        .documentsDir = emptyRoot.path(),
        .appSupportDir = emptyRoot.path(),
        .attachmentTempDir = emptyRoot.filePath(QStringLiteral("tmp")),
        .catalogAssets = { shippedCatalogPath(), assets.filePath(QStringLiteral("drugs.json")) },
        .updateHost = updateHost });
    empty.open();
    CountingSync emptySync(empty);
    // Lives on the stack without a window. Declared after the store and sync service it uses, so
    // it is destroyed before them.
    DesktopShell bare(empty, lock, theme, emptySync, preferences, clock);
    // Each page has its own way of doing without a name: page 1 says "Profile", page 7 says "you",
    // and pages 2 and 5 drop that part of the text.
    const struct
    {
        int page;
        QString subtitle;
    } cases[] = {
        { 1, "Monday, 5 January · Profile" },
        { 2, "0 parameters tracked · grouped by body system" },
        { 4, "Reports, doctor visits and documents" },
        { 5, "Things reports and prescriptions don’t say" },
        { 7, "Habits for you · progress counted in days, never streaks" },
    };
    for (const auto &c : cases) {
        bare.selectPage(c.page);
        EXPECT_EQ(bare.topBar()->subtitle(), c.subtitle) << c.page;
    }
    EXPECT_EQ(bare.sidebar()->state().profileName, QStringLiteral("Profile"));
    EXPECT_EQ(bare.sidebar()->state().profileInitial, QStringLiteral("?"));

    // A profile with an empty name shows "?" too.
    const ProfileRecord blank
        = store->createProfile({ .name = QString(), .relation = QStringLiteral("self") });
    // Back on the fixture's own store and shell: the new profile must be made active and the shell
    // rebuilt before the sidebar can show it.
    store->switchProfile(blank.id);
    shell->rebuild();
    EXPECT_EQ(shell->sidebar()->state().profileInitial, QStringLiteral("?"));
    EXPECT_EQ(shell->sidebar()->profileSwitcher()->accessibleName(), QStringLiteral("Switch profile · "));
}

TEST_F(ShellTest, ChartOpenerFindsTheActiveProfilesCodeByCodeOrNameInAnyCase)
{
    const ProfileRecord bo = addProfile(QStringLiteral("Bo"));
    const QDateTime at(QDate(2024, 3, 1), QTime(8, 0));
    // Differs from Ann's code only by its capital, so the result tells which profile's readings
    // were searched.
    addPanel(bo, QStringLiteral("Bo's"), at, { QStringLiteral("Chol") });
    addPanel(ann, QStringLiteral("Ann's"), at.addDays(1), { QStringLiteral("chol"), QStringLiteral("ldl") });
    // "CHOL" finds the stored "chol" and comes back in the stored spelling; "Ferritin" matches no
    // reading and comes back unchanged.
    const struct
    {
        QString text;
        QString code;
    } cases[] = {
        // Without a catalogue a reading's name is its code.
        { "CHOL", "chol" },
        { "ldl", "ldl" },
        { "Ferritin", "Ferritin" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DesktopShell::chartCodeFor(*store, c.text), c.code) << c.text.toStdString();
        shell->openChart(c.text);
        EXPECT_EQ(shell->pageIndex(), 3);
        auto *tests = qobject_cast<TestsScreen *>(shell->currentPage());
        ASSERT_NE(tests, nullptr);
        EXPECT_EQ(tests->initialCode(), c.code);
    }
    store->switchProfile(bo.id);
    // The same text now gives Bo's spelling, so the lookup follows the active profile and does not
    // keep an earlier answer.
    EXPECT_EQ(DesktopShell::chartCodeFor(*store, QStringLiteral("chol")), QStringLiteral("Chol"));
}

TEST_F(ShellTest, NewHabitOpensTheHabitEditorOnTodayAndHabits)
{
    QStringList opened;
    // Arms the timer, then asks for a new habit. The signal returns only after the timer has
    // closed the dialog, so the result is complete when this helper ends.
    const auto newHabit = [this, &opened] {
        QTimer::singleShot(0, navigator, [this, &opened] {
            auto *dialog = qobject_cast<LumenaryDialog *>(navigator->top());
            ASSERT_NE(dialog, nullptr);
            // Title and page index are joined, as in "New habit:7", so one comparison shows both
            // that the editor opened and that the page stayed put.
            opened.append(dialog->titleLabel()->text() + QLatin1Char(':') + QString::number(shell->pageIndex()));
            dialog->dismiss();
        });
        Q_EMIT shell->topBar()->newHabit();
    };
    shell->selectPage(7);
    settle();
    newHabit();
    shell->selectPage(1);
    settle();
    newHabit();
    EXPECT_EQ(opened, (QStringList { "New habit:7", "New habit:1" }));
}

TEST_F(ShellTest, DoseWaitChipOpensTheRemindersTimerAlsoFromFamilyMode)
{
    shell->openFamily();
    Q_EMIT shell->topBar()->openDoseWait();
    EXPECT_FALSE(shell->familyMode());
    EXPECT_EQ(shell->pageIndex(), DesktopShell::remindersPage);
    auto *reminders = qobject_cast<RemindersScreen *>(shell->page(DesktopShell::remindersPage));
    ASSERT_NE(reminders, nullptr);
    // The page may turn to the timer only after the frame, so the event loop runs before the pane
    // is checked.
    settle();
    EXPECT_EQ(reminders->pane(), RemindersScreen::RightPane::timer);
}

TEST_F(ShellTest, AddReportChooserOpensThePickedPageAndRefreshesWhenItCloses)
{
    // Opens the chooser and clicks the button with exactly this text from inside the chooser's
    // event loop. An unknown text would click nothing and leave the chooser open.
    const auto choose = [this](const QString &button) {
        QTimer::singleShot(0, [this, button] {
            Route *route = navigator->top();
            ASSERT_NE(route, nullptr);
            for (auto *b : route->findChildren<QAbstractButton *>()) {
                if (b->text() == button)
                    b->click();
            }
        });
        Q_EMIT shell->topBar()->addReport();
    };

    // Only the pages that exist are offered.
    QStringList offered;
    // This first round only notes which buttons there are, then closes the chooser without picking
    // one.
    QTimer::singleShot(0, [this, &offered] {
        for (auto *b : navigator->top()->findChildren<QPushButton *>())
            offered.append(b->text());
        navigator->top()->dismiss();
    });
    Q_EMIT shell->topBar()->addReport();
    EXPECT_EQ(offered.contains(QStringLiteral("Manual entry")), isPageBuilt<ManualPanelScreen>);
    EXPECT_EQ(offered.contains(QStringLiteral("Open image")), isPageBuilt<ImportTextScreen>);
    EXPECT_TRUE(offered.contains(QStringLiteral("Review PDF")));

    choose(QStringLiteral("Cancel"));
    settle();
    EXPECT_TRUE(navigator->routes().isEmpty());
    // Leaving the chooser without a choice must not count as a change.
    EXPECT_EQ(syncService->soonRequests, 0);

    choose(QStringLiteral("Review PDF"));
    // choose() has returned with the page still open, so unlike the chooser, the page does not
    // block its caller.
    auto *page = qobject_cast<PageRoute *>(navigator->top());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(qobject_cast<ReportReviewScreen *>(page->page()), nullptr);
    EXPECT_EQ(syncService->soonRequests, 0);
    QTest::keyClick(page, Qt::Key_Escape);
    // The refresh comes when the page closes, even though nothing was saved on it; the zero
    // checked above shows that opening it does not trigger one.
    EXPECT_EQ(syncService->soonRequests, 1);
}

TEST_F(ShellTest, EveryControlIsReachableByKeyboardAndNamed)
{
    const auto check = expectControlsReachableAndNamed;
    // Goes by index rather than by sidebar entry, so page 2, which has no entry, is covered too.
    for (const int page : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }) {
        shell->selectPage(page);
        check(shell, "expanded shell");
    }
    shell->toggleSidebar();
    check(shell, "collapsed shell");
    shell->openFamily();
    check(shell, "family mode");

    // The chooser blocks openAdd(), so it has to be checked from a timer and dismissed there, or
    // the test would never end.
    QTimer::singleShot(0, [&] {
        check(navigator->top(), "add report chooser");
        navigator->top()->dismiss();
    });
    shell->openAdd();
}

TEST_F(ShellTest, AtTheSmallestWindowEveryReportActionAndSidebarEntryCanBeReached)
{
    // A long unbroken title and five codes put the layout under pressure at the small size.
    addPanel(ann, QStringLiteral("Lipid_Profile_3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f"),
             QDateTime(QDate(2025, 11, 2), QTime(8, 0)), { "ldl", "hdl", "glu", "tsh", "hb" });
    window->resize(1100, 700);
    navigator->setGeometry(window->rect());
    shell->selectPage(4);
    settle();
    ASSERT_FALSE(shell->sidebarCollapsed());
    // Positions are measured below, so any sidebar animation must have ended first; the extra 50
    // ms are a margin.
    QTest::qWait(Sidebar::animationMs + 50);

    auto *records = qobject_cast<RecordsScreen *>(shell->currentPage());
    ASSERT_NE(records, nullptr);
    auto *pane = qobject_cast<ReportDetailPane *>(records->detail());
    ASSERT_NE(pane, nullptr);
    QScrollArea *detailScroll = nullptr;
    // Climbs to the nearest scroll area around the pane, whose viewport limits what can be seen.
    for (QWidget *w = pane->parentWidget(); w && !detailScroll; w = w->parentWidget())
        detailScroll = qobject_cast<QScrollArea *>(w);
    ASSERT_NE(detailScroll, nullptr);
    QWidget *viewport = detailScroll->viewport();
    // Put in window coordinates and cut to the window, so a viewport reaching past the window's
    // edge does not count as visible there.
    const QRect shown = QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size()) & window->rect();
    int buttons = 0;
    for (QAbstractButton *button : pane->findChildren<QAbstractButton *>()) {
        // Judged relative to the pane, so buttons the pane itself hides are left out.
        if (!button->isVisibleTo(pane))
            continue;
        ++buttons;
        const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(shown.contains(at)) << button->text().toStdString() << " at " << at.x() << "," << at.y()
                                        << " " << at.width() << "x" << at.height();
    }
    // Without this the loop would pass on a pane that has no buttons.
    EXPECT_GE(buttons, 3);
    // The value columns and the tiles keep inside the pane too.
    for (QLabel *label : pane->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(pane) || label->text().isEmpty())
            continue;
        const QRect at(label->mapTo(window, QPoint(0, 0)), label->size());
        // Only the right edge is checked: text may run on below, where the pane scrolls, but not
        // sideways out of sight.
        EXPECT_LE(at.right(), shown.right()) << label->text().toStdString();
    }

    // A visible bar says that more entries lie below, and every entry can
    // be scrolled into the window.
    QScrollArea *entries = nullptr;
    for (QWidget *w = shell->sidebar()->items().constFirst(); w && !entries; w = w->parentWidget())
        entries = qobject_cast<QScrollArea *>(w);
    ASSERT_NE(entries, nullptr);
    const QScrollBar *bar = entries->verticalScrollBar();
    // A maximum above zero means the list is taller than its viewport, so there is something to
    // scroll to.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GE(bar->width(), 4);
    for (NavItem *entry : shell->sidebar()->items()) {
        QScrollArea *scroll = nullptr;
        for (QWidget *w = entry->parentWidget(); w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea *>(w);
        if (!scroll)
            continue; // pinned beneath the list
        // Scrolls first and measures afterwards, as the entry's place in the window changes with
        // the scroll position.
        scroll->ensureWidgetVisible(entry, 0, 0);
        const QRect at(entry->mapTo(window, QPoint(0, 0)), entry->size());
        EXPECT_TRUE(window->rect().contains(at)) << entry->label().toStdString();
    }
}

TEST_F(ShellTest, AtTheSmallestWindowTheSidebarKeepsTheCurrentPageInView)
{
    window->resize(1100, 700);
    navigator->setGeometry(window->rect());
    QTest::qWait(Sidebar::animationMs + 50);
    for (NavItem *entry : shell->sidebar()->items()) {
        shell->selectPage(entry->pageIndex());
        // Two passes, because work done in the first may post more, which then runs in the second.
        QTest::qWait(0);
        QTest::qWait(0);
        ASSERT_TRUE(entry->isSelected());
        // Climbs until the parent is a scroll area, which makes this widget the viewport. An entry
        // outside any scroll area ends at the sidebar instead and is measured against that.
        QWidget *shown = entry->parentWidget();
        while (shown && !qobject_cast<QScrollArea *>(shown->parentWidget()) && shown != shell->sidebar())
            shown = shown->parentWidget();
        const QRect visible(shown->mapTo(window, QPoint(0, 0)), shown->size());
        const QRect at(entry->mapTo(window, QPoint(0, 0)), entry->size());
        EXPECT_TRUE(visible.contains(at)) << entry->label().toStdString() << " at " << at.y() << " of "
                                          << visible.top() << "-" << visible.bottom();
    }
    // The collapsed rail has no bar beside its icons.
    shell->toggleSidebar();
    // The bars are checked once the collapse has had time to finish.
    QTest::qWait(Sidebar::animationMs + 50);
    for (QScrollArea *scroll : shell->sidebar()->findChildren<QScrollArea *>())
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}
