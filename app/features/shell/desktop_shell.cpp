/*
 * Turns navigation and data changes into what the window shows. Handlers first change the shared
 * state (page index, family mode, chart code, sidebar flag) and then call rebuild(), which pushes
 * that state to the sidebar, the top bar and the shown page. Page slots are filled on demand by
 * page(), and a slot's callbacks decide whether a page shown again redraws or reads the store
 * anew. Work that should wait for the new page goes through afterFrame(). Family mode deletes the
 * whole page stack, so code that reaches for a page must cope with null.
 */
#include "features/shell/desktop_shell.h"

#include "data/local_store.h"
#include "error_report.h"
#include "features/doctor/doctors_screen.h"
#include "features/entry/manual_panel_screen.h"
#include "features/family/family_screen.h"
#include "features/home/home_logic.h"
#include "features/home/home_screen.h"
#include "features/import/import_text_screen.h"
#include "features/import/report_review_screen.h"
#include "features/medicines/dose_wait_controller.h"
#include "features/medicines/medicines_screen.h"
#include "features/notes/notes_screen.h"
#include "features/profile/profile_screen.h"
#include "features/records/records_screen.h"
#include "features/records/report_groups.h"
#include "features/settings/settings_screen.h"
#include "features/shell/placeholder_page.h"
#include "features/shell/sidebar.h"
#include "features/tests/all_tests_screen.h"
#include "features/tests/tests_screen.h"
#include "features/today/habits_screen.h"
#include "features/today/today_screen.h"
#include "features/visits/care_screen.h"
#include "features/visits/reminders_screen.h"
#include "features/visits/visit_editor.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "sync/lan_sync_service.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/count_text.h"
#include "widgets/date_text.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_route.h"
#include "widgets/report_title.h"
#include "widgets/search_field.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

// Runs after the current frame, while the shell still exists.
void afterFrame(DesktopShell *shell, std::function<void()> step)
{
    // With the shell as context object, Qt drops the step if the shell is deleted first; that is
    // why steps may capture a plain this.
    QTimer::singleShot(0, shell, std::move(step));
}

} // namespace

DesktopShell::DesktopShell(LocalStore &store, AppLockController &lock, ThemeController &theme,
                           LanSyncService &sync, Preferences &preferences, const Clock &clock,
                           QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _lock(lock)
    , _theme(theme)
    , _sync(sync)
    , _preferences(preferences)
    , _clock(clock)
    , _sidebar(new Sidebar(this))
    , _notesSearch(new SearchField(QStringLiteral("Search notes")))
    , _body(new QVBoxLayout)
{
    // Without this attribute a QWidget subclass does not paint a background set by a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", QStringLiteral("paper"));
    // Made here and not in the initializer list: _topBar is declared before _notesSearch, so there
    // it would be handed a pointer not yet set.
    _topBar = new DesktopTopBar(_notesSearch, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_sidebar);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(_topBar);
    // _body shows one widget at a time, the page stack or the family screen, and its stretch of 1
    // gives it the height the top bar leaves.
    _body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_body, 1);
    row->addLayout(column, 1);

    connect(_sidebar, &Sidebar::toggleRequested, this, &DesktopShell::toggleSidebar);
    connect(_sidebar, &Sidebar::pageSelected, this, &DesktopShell::selectPage);
    connect(_sidebar, &Sidebar::familyRequested, this, &DesktopShell::openFamily);

    connect(_topBar, &DesktopTopBar::addReport, this, &DesktopShell::openAdd);
    // The guard is tested after the prompt returns, because the shell may be gone by then; &&
    // keeps that order. A false result from the prompt skips this second refresh.
    connect(_topBar, &DesktopTopBar::addRecordVisit, this, [this] {
        const QPointer<DesktopShell> self(this);
        if (promptAddVisit(
                this, [this] { refresh(); }, _store)
            && self)
            refresh();
    });
    // _pageAs builds the page if it is missing and gives null in family mode, so the action then
    // does nothing. The handlers below that use _pageAs follow the same rule.
    connect(_topBar, &DesktopTopBar::addMedicine, this, [this] {
        if (auto *p = _pageAs<MedicinesScreen>(6))
            p->addMedicine();
    });
    connect(_topBar, &DesktopTopBar::addReminder, this, [this] {
        if (auto *p = _pageAs<RemindersScreen>(remindersPage))
            p->add();
    });
    connect(_topBar, &DesktopTopBar::newHabit, this, &DesktopShell::_newHabit);
    connect(_topBar, &DesktopTopBar::newNote, this, [this] {
        if (auto *p = _pageAs<NotesScreen>(5))
            p->add();
    });
    connect(_topBar, &DesktopTopBar::addVisit, this, [this] {
        if (auto *p = _pageAs<CareScreen>(9))
            p->addVisit();
    });
    connect(_topBar, &DesktopTopBar::addDoctor, this, [this] {
        if (auto *p = _pageAs<DoctorsScreen>(10))
            p->addDoctor();
    });
    // The family screen is not in the page slots, so it is reached through its own pointer, which
    // is null outside family mode.
    connect(_topBar, &DesktopTopBar::addFamilyMember, this, [this] {
        if (_family)
            _family->addMember();
    });
    connect(_topBar, &DesktopTopBar::openDoseWait, this, &DesktopShell::openRunningDoseWait);
    connect(_topBar, &DesktopTopBar::openSettings, this, &DesktopShell::openSettings);

    // Every change of the sync status rebuilds the shell and its pages.
    connect(&_sync, &LanSyncService::changed, this, &DesktopShell::rebuild);
    // Only a reload of the store notifies, and a merge ends with one: the
    // pages that load only when asked must then read the store again too.
    connect(&_store, &LocalStore::changed, this, &DesktopShell::_storeReloaded);

    // Must come before the rebuild in _loadSidebarPref, which skips the pages as long as there is
    // no stack.
    _buildPages();
    // Builds the shown page, once: a second rebuild at start would load it again.
    _loadSidebarPref();
}

DesktopShell::~DesktopShell() = default;

std::optional<ProfileRecord> DesktopShell::_profile() const
{
    // The home page's rule, so that both name the same person.
    return home::activeProfile(_store);
}

QWidget *DesktopShell::currentPage() const
{
    if (_familyMode)
        return _family;
    return _pages ? _pages->currentWidget() : nullptr;
}

// Gives null for an empty slot and also for a page of another type, which lets selectPage try
// several types on one index.
template<typename Page> Page *DesktopShell::_built(int index) const
{
    // at() would throw on an index out of range; callers get null instead.
    if (index < 0 || index >= pageCount)
        return nullptr;
    return qobject_cast<Page *>(_slots.at(index).widget.data());
}

// Runs in the constructor and again on leaving family mode. Emptying the slots also drops the
// callbacks of the old pages, which hold plain pointers to widgets already deleted.
void DesktopShell::_buildPages()
{
    // Pages come later, each when it is first needed.
    _slots = {};
    _pages = new QStackedWidget(this);
    _body->addWidget(_pages);
    // Shown now, not on the next turn as a layout shows a new child: the page
    // is laid out here, and the frame after paints it once at its final size.
    _pages->show();
}

// The slot's guarded pointer turns null when its widget is deleted, so a page that went away is
// built again on the next call.
QWidget *DesktopShell::page(int index)
{
    if (!_pages || index < 0 || index >= pageCount)
        return nullptr;
    PageSlot &slot = _slots.at(index);
    if (!slot.widget) {
        slot = _makePage(index);
        // Most pages are made without a parent and get the stack as theirs here, so deleting the
        // stack deletes them too.
        _pages->addWidget(slot.widget);
    }
    return slot.widget;
}

// Returns the page with its reload and, where a plain reload does not read the store again, a
// reread. These callbacks capture the page unguarded: they may be called only while the slot's
// widget exists, which _showCurrentPage ensures by calling page() first.
DesktopShell::PageSlot DesktopShell::_makePage(int index)
{
    // Pages get the shell guarded: the root may replace (and delete) it, as
    // when the last profile goes, while a page still holds its callbacks.
    const QPointer<DesktopShell> shell(this);
    const auto refreshCallback = [shell] {
        if (shell)
            shell->refresh();
    };
    switch (index) {
    case 0: {
        // Made on the stack, so the first page is styled once, where it stays.
        auto *home = new HomeScreen(_store, _preferences, refreshCallback, true, _pages);
        return { home, [home] { home->rebuild(); } };
    }
    case 1: {
        // Makes a callback bound to one target: openPage(7) gives a function that shows page 7,
        // Habits. It need not leave family mode, since the today page does not exist there.
        const auto openPage = [shell](int other) {
            return [shell, other] {
                if (!shell)
                    return;
                shell->_pageIndex = other;
                shell->rebuild();
            };
        };
        auto *today = new TodayScreen(_store, _preferences, refreshCallback, true, openPage(7), openPage(6));
        // The third entry is the reread: after a store reload _showCurrentPage runs load() in
        // place of rebuild().
        return { today, [today] { today->rebuild(); }, [today] { today->load(); } };
    }
    case 2: {
        auto *allTests = new AllTestsScreen(_store, refreshCallback, true);
        return { allTests, [allTests] { allTests->rebuild(); } };
    }
    case 3: {
        // A new chart code replaces the page (_replaceTestsPage); the same one rebuilds it.
        // Made on the stack, as the home page, so it is styled once and sized by the window.
        auto *tests = new TestsScreen(_store, refreshCallback, true, _testsCode, _pages, [shell] {
            if (shell)
                shell->selectPage(2);
        });
        return { tests, [tests] { tests->rebuild(); } };
    }
    case 4: {
        auto *records = new RecordsScreen(_store, true);
        return { records, [records] { records->rebuild(); } };
    }
    // The search field belongs to the top bar's side of the window and outlives this page, which
    // is deleted when family mode starts.
    case 5: {
        auto *notes = new NotesScreen(
            _store, _preferences, refreshCallback, true,
            [shell](const QString &text) {
                if (shell)
                    shell->openChart(text);
            },
            _notesSearch);
        return { notes, [notes] { notes->rebuild(); }, [notes] { notes->load(true); } };
    }
    case 6: {
        auto *medicines = new MedicinesScreen(_store, refreshCallback, true);
        return { medicines, [medicines] { medicines->rebuild(); } };
    }
    case 7: {
        auto *habits = new HabitsScreen(_store, refreshCallback, true);
        return { habits, [habits] { habits->rebuild(); }, [habits] { habits->reloadAll(); } };
    }
    case 8: {
        auto *reminders = new RemindersScreen(_store, refreshCallback, true);
        return { reminders, [reminders] { reminders->rebuild(); } };
    }
    case 9: {
        auto *care = new CareScreen(_store, refreshCallback, true);
        return { care, [care] { care->rebuild(); } };
    }
    case 10: {
        auto *doctors = new DoctorsScreen(_store, refreshCallback);
        return { doctors, [doctors] { doctors->rebuild(); } };
    }
    // Reached by index 11 alone, as page() turns away anything outside 0 to 11.
    default: {
        auto *profile = new ProfileScreen(_store, refreshCallback, true, [shell](int tab) {
            if (!shell)
                return;
            shell->_setFamilyMode(false);
            shell->_pageIndex = tab;
            shell->rebuild();
        });
        // _showCurrentPage runs either the reread or the reload, not both, so this reread has to
        // do the rebuild itself.
        return { profile, [profile] { profile->rebuild(); },
                 [profile] {
                     profile->rebuild();
                     profile->reload();
                 } };
    }
    }
}

// Runs on each rebuild outside family mode but acts only after openChart chose a code other than
// the one the page was built with. If the page was never built there is nothing to replace: it
// will take _testsCode when it is made.
void DesktopShell::_replaceTestsPage()
{
    // The tests page opens on its code only when built, so a new code needs a new page.
    auto *tests = _built<TestsScreen>(3);
    if (!tests || tests->initialCode() == _testsCode)
        return;
    // Deleted at once, so that the page() call that follows in the same rebuild finds an empty
    // slot and builds the new page.
    delete tests;
    _slots.at(3) = {};
}

// Needs the page stack, so rebuild() calls it only when there is one.
void DesktopShell::_showCurrentPage()
{
    // selectPage stores its index unchecked; the clamp turns 15 into 11 and -1 into 0.
    const int index = std::clamp(_pageIndex, 0, pageCount - 1);
    // Has to be read before page(), which fills the slot and would make the answer false each
    // time.
    const bool fresh = !_slots.at(index).widget;
    QWidget *current = page(index);
    _pages->setCurrentWidget(current);
    // A page built just now has loaded; the others shown reload on every
    // rebuild, and the hidden ones when they are shown again.
    if (fresh)
        return;
    PageSlot &slot = _slots.at(index);
    // The mark is cleared before the callback runs, so a rebuild started from inside it does not
    // read the store a second time. A stale page without a reread falls through to its reload.
    const bool reread = std::exchange(slot.stale, false) && slot.reread;
    if (reread)
        slot.reread();
    else if (slot.reload)
        slot.reload();
}

// Marks the pages that exist; an empty slot needs no mark, because its page loads when built. In
// family mode no slot has a widget, so nothing is marked.
void DesktopShell::_storeReloaded()
{
    for (PageSlot &slot : _slots)
        slot.stale = !slot.widget.isNull();
    // One pass after the frame, however many reloads came in it; by then the
    // page that wrote may have reloaded itself.
    if (_catchUpPending)
        return;
    // Three store reloads in one turn queue one pass: the first sets this flag and the other two
    // return above.
    _catchUpPending = true;
    afterFrame(this, [this] {
        _catchUpPending = false;
        // The mode is tested when the pass runs, not when it was queued, since it may have changed
        // in between. In family mode the rebuild after the reload updates the sidebar and the top
        // bar.
        if (_familyMode) {
            if (_family)
                _family->reload();
            rebuild();
            return;
        }
        const PageSlot &shown = _slots.at(std::clamp(_pageIndex, 0, pageCount - 1));
        // The mark is already gone if some other rebuild reread the page before this pass, and
        // then no work is left.
        if (shown.stale)
            rebuild();
    });
}

// Swaps the widget in _body but leaves the sidebar, the top bar and the page inside the stack as
// they were, so callers must call rebuild() afterwards.
void DesktopShell::_setFamilyMode(bool familyMode)
{
    if (_familyMode == familyMode)
        return;
    _familyMode = familyMode;
    // The page stack goes away with family mode, and every page starts over.
    if (familyMode) {
        // Takes the built pages along; _pages and the widget pointers in the slots turn null by
        // themselves, which is how page() and rebuild() notice.
        delete _pages;
        _family = new FamilyScreen(_store, [shell = QPointer<DesktopShell>(this)] {
            if (!shell)
                return;
            shell->refresh();
            // The refresh may have had the root replace the shell.
            if (!shell)
                return;
            shell->_setFamilyMode(false);
            shell->rebuild();
        });
        _body->addWidget(_family);
    } else {
        if (_family) {
            // Hidden now so that it does not share the window with the new stack until its
            // deletion. That deletion is deferred because this can run inside the family screen's
            // own callback, and deleting it there would destroy the code still running.
            _family->hide();
            _family->deleteLater();
        }
        // deleteLater() leaves the guarded pointer set until the event loop gets to it, so it is
        // cleared by hand.
        _family = nullptr;
        _buildPages();
    }
}

// Reads the profile and the navigation state afresh and changes neither, so it can be run as often
// as needed.
void DesktopShell::rebuild()
{
    const auto profile = _profile();
    SidebarState sidebarState;
    sidebarState.profileName = profile ? profile->name : QStringLiteral("Profile");
    // "anna" gives "A"; no profile or an empty name gives "?".
    sidebarState.profileInitial
        = profile && !profile->name.isEmpty() ? profile->name.left(1).toUpper() : QStringLiteral("?");
    // -1 matches no page, so no page entry is marked while the family screen is shown.
    sidebarState.selectedIndex = _familyMode ? -1 : _pageIndex;
    sidebarState.collapsed = _sidebarCollapsed;
    _sidebar->setState(sidebarState);

    _topBar->setState(pageTitle(_pageIndex, _familyMode), pageSubtitle(),
                      topModeFor(_pageIndex, _familyMode));
    // Null in family mode. The tests page is replaced before the current page is shown, otherwise
    // the outdated one would be shown and reloaded first.
    if (_pages) {
        _replaceTestsPage();
        _showCurrentPage();
    }
    Q_EMIT rebuilt();
}

// Where rebuild() reloads the shown page alone, this also loads Habits and Today when they are
// hidden.
void DesktopShell::refresh()
{
    rebuild();
    // Kept out of rebuild(), which also runs on each change of the sync status: scheduling a sync
    // there would let one sync set off the next.
    _sync.scheduleSyncSoon();
    // A page not built yet loads when it is built.
    afterFrame(this, [this] {
        if (auto *habits = _built<HabitsScreen>(7))
            habits->load();
        if (auto *today = _built<TodayScreen>(1))
            today->load();
    });
}

// Family mode is left first, because the rebuild needs the new stack to show the page.
void DesktopShell::selectPage(int index)
{
    _setFamilyMode(false);
    _pageIndex = index;
    rebuild();
    // A slot holds one page type, so at most one branch runs: index 5 loads notes, 1 today, 7
    // habits, and the other pages have no extra load.
    afterFrame(this, [this, index] {
        if (auto *notes = _built<NotesScreen>(index))
            notes->load();
        else if (auto *today = _built<TodayScreen>(index))
            today->load();
        else if (auto *habits = _built<HabitsScreen>(index))
            habits->load();
    });
}

// _pageIndex is kept, so going from page 4 to the family screen and back ends on page 4, built
// anew.
void DesktopShell::openFamily()
{
    _setFamilyMode(true);
    rebuild();
}

// The sidebar changes before the save. If saving throws, the failure is logged and the new state
// still holds for this shell, but the next one reads the old value.
void DesktopShell::toggleSidebar()
{
    _sidebarCollapsed = !_sidebarCollapsed;
    rebuild();
    try {
        _preferences.setBool(sidebarPreferenceKey, _sidebarCollapsed);
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("save the sidebar preference"), error);
    }
}

void DesktopShell::_loadSidebarPref()
{
    _sidebarCollapsed = _preferences.getBool(sidebarPreferenceKey).value_or(false);
    rebuild();
}

// The code must be set before the rebuild, which compares it with the one the tests page was built
// with.
void DesktopShell::openChart(const QString &text)
{
    _testsCode = chartCodeFor(_store, text);
    _pageIndex = 3;
    rebuild();
}

// The habits page asks for the new habit itself when it is the selected one; from elsewhere the
// today page does, built if need be but not switched to.
void DesktopShell::_newHabit()
{
    if (_pageIndex == 7) {
        if (auto *habits = _pageAs<HabitsScreen>(7))
            habits->promptAdd();
    } else if (auto *today = _pageAs<TodayScreen>(1)) {
        today->promptAdd();
    }
}

// Refreshes when the route finishes, whether or not anything was saved. The connection is made
// before open() so that the end of the route cannot be missed.
void DesktopShell::_pushPage(QWidget *page)
{
    auto *route = new PageRoute(page);
    const QPointer<DesktopShell> self(this);
    connect(route, &Route::finished, this, [self] {
        if (self)
            self->refresh();
    });
    route->open(this);
}

// The dialog hands back one of the strings "manual", "image" or "review", and the branches at the
// end choose the page from it, so a new choice needs a change in both places.
void DesktopShell::openAdd()
{
    const QPointer<DesktopShell> self(this);
    const QVariant choice = showLumenaryDialog(
        this, QStringLiteral("Add report"),
        QStringLiteral("Import a PDF or photo, or enter a panel manually."), nullptr,
        [](LumenaryDialog &dialog) -> QList<QWidget *> {
            // An empty value marks the cancel button, which dismisses the dialog without a result;
            // any other value becomes the dialog's result.
            const auto choose = [&dialog](ButtonKind kind, const QString &text, const QString &value) {
                auto *button = new LumenaryButton(kind, text);
                QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, value] {
                    if (value.isEmpty())
                        dialog.dismiss();
                    else
                        dialog.finish(value);
                });
                return button;
            };
            // Choices whose page is not built yet are left out.
            QList<QWidget *> choices { choose(ButtonKind::Text, QStringLiteral("Cancel"), QString()) };
            if (isPageBuilt<ManualPanelScreen>)
                choices.append(choose(ButtonKind::Outlined, QStringLiteral("Manual entry"), QStringLiteral("manual")));
            if (isPageBuilt<ImportTextScreen>)
                choices.append(choose(ButtonKind::Outlined, QStringLiteral("Open image"), QStringLiteral("image")));
            choices.append(choose(ButtonKind::FilledInk, QStringLiteral("Review PDF"), QStringLiteral("review")));
            return choices;
        },
        620, false);
    // The shell may have been deleted while the dialog was open, so the guard is tested before any
    // member is used.
    if (!self || !choice.isValid())
        return;
    const auto onSaved = [this] { refresh(); };
    const QString value = choice.toString();
    if (value == QLatin1String("review"))
        _pushPage(new ReportReviewScreen(_store, onSaved));
    else if (value == QLatin1String("image"))
        _pushPage(new ImportTextScreen(_store, onSaved, true));
    else
        _pushPage(new ManualPanelScreen(_store, onSaved));
}

// The page gets its own refresh callback, and _pushPage refreshes once more when it closes.
void DesktopShell::openSettings()
{
    const QPointer<DesktopShell> self(this);
    _pushPage(new SettingsScreen(
        _store, _lock, _theme, _sync,
        [self] {
            if (self)
                self->refresh();
        },
        true, SettingsServices::system(_preferences)));
}

void DesktopShell::openRunningDoseWait()
{
    // Read first and passed on by value, so the tool opened after the frame is the one that was
    // running at the click.
    const DoseWaitMode mode = DoseWaitController::instance().headerMode();
    _setFamilyMode(false);
    _pageIndex = remindersPage;
    rebuild();
    afterFrame(this, [this, mode] {
        // Null if family mode began before this step ran; no tool is opened then.
        if (auto *reminders = _built<RemindersScreen>(remindersPage))
            reminders->openTool(mode);
    });
}

QString DesktopShell::pageTitle(int index, bool familyMode)
{
    if (familyMode)
        return QStringLiteral("Family");
    // The order must match the indexes in _makePage. Out-of-range values are clamped: -1 gives
    // "Overview" and 12 gives "Health profile".
    static const char *const titles[pageCount] = {
        "Overview", "Today",     "All tests", "Tests",   "Records",        "Notes", "Medicines & schedule",
        "Habits",   "Reminders", "Visits",    "Doctors", "Health profile",
    };
    return QString::fromUtf8(titles[std::clamp(index, 0, pageCount - 1)]);
}

TopMode DesktopShell::topModeFor(int index, bool familyMode)
{
    if (familyMode)
        return TopMode::family;
    switch (index) {
    case 1:
        return TopMode::today;
    case 4:
        return TopMode::records;
    case 5:
        return TopMode::notes;
    case 6:
        return TopMode::careMedicine;
    case 7:
        return TopMode::habits;
    case 8:
        return TopMode::careReminder;
    case 9:
        return TopMode::careVisit;
    case 10:
        return TopMode::careDoctor;
    case 11:
        return TopMode::health;
    // Covers the overview and both tests pages (0, 2 and 3).
    default:
        return TopMode::addReport;
    }
}

QString DesktopShell::todayDateLabel(const QDate &date)
{
    return longDayMonthText(date);
}

QString DesktopShell::chartCodeFor(const LocalStore &store, const QString &text)
{
    const auto active = store.activeProfileId();
    // The first match in the store's order wins. Without an active profile the observations of all
    // profiles are searched.
    for (const ObservationRecord &observation : store.observations()) {
        if (active && observation.profileId != *active)
            continue;
        if (observation.parameterCode == text || observation.parameterName == text
            || observation.parameterName.compare(text, Qt::CaseInsensitive) == 0)
            return observation.parameterCode;
    }
    // An unknown text is passed on as if it were a code, so the caller always has something to
    // open.
    return text;
}

QString DesktopShell::pageSubtitle() const
{
    const auto profile = _profile();
    const auto active = _store.activeProfileId();
    // A set, so that repeated measurements count once: five observations of two parameters give a
    // count of 2.
    QSet<QString> codes;
    for (const ObservationRecord &observation : _store.observations()) {
        if (observation.profileId == active)
            codes.insert(observation.parameterCode);
    }
    const QList<ReportRecord> reports = activeProfileReports(_store);
    const QString tracked
        = countText(codes.size(), QStringLiteral("parameter tracked"), QStringLiteral("parameters tracked"));
    const QString name = profile ? profile->name : QString();

    // Tested before the page index, which still holds the page left behind; the count covers all
    // profiles in the store.
    if (_familyMode)
        return countText(_store.profiles().size(), QStringLiteral("profile"))
            + QStringLiteral(" on this device · click a profile to switch");
    switch (std::clamp(_pageIndex, 0, pageCount - 1)) {
    case 0:
        // The first report is labelled the latest, which relies on activeProfileReports putting
        // the newest first.
        if (!reports.isEmpty())
            return QStringLiteral("Latest report · ") + displayReportTitle(reports.constFirst().title) + kDot
                + tracked;
        return codes.isEmpty() ? QStringLiteral("Add a report to start tracking") : tracked;
    case 1:
        // The date comes from the injected clock, so a test can fix it.
        return todayDateLabel(_clock.now().date()) + kDot + (profile ? name : QStringLiteral("Profile"));
    case 2:
    case 3:
        return tracked + (profile ? QStringLiteral(" for ") + name : QString())
            + QStringLiteral(" · grouped by body system");
    case 4:
        return QStringLiteral("Reports, doctor visits and documents")
            + (profile ? QStringLiteral(" for ") + name : QString());
    case 5:
        return QStringLiteral("Things reports and prescriptions don’t say")
            + (profile ? kDot + name : QString());
    case 6:
        return QStringLiteral("Schedule and stock on this device. Dose Taken / Skip is under Reminders.");
    case 7:
        return QStringLiteral("Habits for ") + (profile ? name : QStringLiteral("you"))
            + QStringLiteral(" · progress counted in days, never streaks");
    case 8:
        return QStringLiteral("Retests, follow-ups, and the dose wait timer");
    case 9:
        return QStringLiteral("Doctor visits and follow-ups");
    case 10:
        return QStringLiteral("Doctors from visits plus notes and files");
    default:
        return QStringLiteral("The complete picture, not just test history");
    }
}

// Wraps a single DesktopShell, made as its child and therefore deleted with it, in a layout
// without margins.
AppShell::AppShell(LocalStore &store, AppLockController &lock, ThemeController &theme, LanSyncService &sync,
                   Preferences &preferences, const Clock &clock, QWidget *parent)
    : QWidget(parent)
    , _shell(new DesktopShell(store, lock, theme, sync, preferences, clock, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_shell);
}

} // namespace corvane
