#include "features/shell/desktop_shell.h"

#include "data/local_store.h"
#include "features/doctor/doctors_screen.h"
#include "features/entry/manual_panel_screen.h"
#include "features/family/family_screen.h"
#include "features/home/home_screen.h"
#include "features/import/import_text_screen.h"
#include "features/import/report_review_screen.h"
#include "features/medicines/dose_wait_controller.h"
#include "features/medicines/medicines_screen.h"
#include "features/profile/profile_screen.h"
#include "features/records/notes_screen.h"
#include "features/records/records_screen.h"
#include "features/records/report_groups.h"
#include "features/settings/settings_screen.h"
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
#include "widgets/buttons.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_route.h"
#include "widgets/report_title.h"
#include "widgets/search_field.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

const QString kDot = QStringLiteral(" · ");

// Runs after the current frame, while the shell still exists.
void afterFrame(DesktopShell *shell, std::function<void()> step)
{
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
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", QStringLiteral("paper"));
    _topBar = new DesktopTopBar(_notesSearch, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_sidebar);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(_topBar);
    _body->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_body, 1);
    row->addLayout(column, 1);

    connect(_sidebar, &Sidebar::toggleRequested, this, &DesktopShell::toggleSidebar);
    connect(_sidebar, &Sidebar::pageSelected, this, &DesktopShell::selectPage);
    connect(_sidebar, &Sidebar::familyRequested, this, &DesktopShell::openFamily);

    connect(_topBar, &DesktopTopBar::addReport, this, &DesktopShell::openAdd);
    connect(_topBar, &DesktopTopBar::addRecordVisit, this, [this] {
        const QPointer<DesktopShell> self(this);
        if (promptAddVisit(
                this, [this] { refresh(); }, _store)
            && self)
            refresh();
    });
    connect(_topBar, &DesktopTopBar::addMedicine, this, [this] {
        if (_medicines)
            _medicines->addMedicine();
    });
    connect(_topBar, &DesktopTopBar::addReminder, this, [this] {
        if (_reminders)
            _reminders->add();
    });
    connect(_topBar, &DesktopTopBar::newHabit, this, &DesktopShell::_newHabit);
    connect(_topBar, &DesktopTopBar::newNote, this, [this] {
        if (_notes)
            _notes->add();
    });
    connect(_topBar, &DesktopTopBar::addVisit, this, [this] {
        if (_care)
            _care->addVisit();
    });
    connect(_topBar, &DesktopTopBar::addDoctor, this, [this] {
        if (_doctors)
            _doctors->addDoctor();
    });
    connect(_topBar, &DesktopTopBar::addFamilyMember, this, [this] {
        if (_family)
            _family->addMember();
    });
    connect(_topBar, &DesktopTopBar::openDoseWait, this, &DesktopShell::openRunningDoseWait);
    connect(_topBar, &DesktopTopBar::openSettings, this, &DesktopShell::openSettings);

    // Every change of the sync status rebuilds the shell and its pages.
    connect(&_sync, &LanSyncService::changed, this, &DesktopShell::rebuild);

    _buildPages();
    rebuild();
    _loadSidebarPref();
}

DesktopShell::~DesktopShell() = default;

std::optional<ProfileRecord> DesktopShell::_profile() const
{
    const QList<ProfileRecord> &profiles = _store.profiles();
    const auto active = _store.activeProfileId();
    for (const ProfileRecord &profile : profiles) {
        if (profile.id == active)
            return profile;
    }
    if (profiles.isEmpty())
        return std::nullopt;
    return profiles.constFirst();
}

QWidget *DesktopShell::currentPage() const
{
    if (_familyMode)
        return _family;
    return _pages ? _pages->currentWidget() : nullptr;
}

QWidget *DesktopShell::page(int index) const
{
    return _pages ? _pages->widget(index) : nullptr;
}

void DesktopShell::_buildPages()
{
    const auto refreshCallback = [this] { refresh(); };
    _pages = new QStackedWidget(this);
    auto *home = new HomeScreen(_store, refreshCallback, true);
    connect(this, &DesktopShell::rebuilt, home, &HomeScreen::rebuild);
    _today = new TodayScreen(
        _store, refreshCallback, true,
        [this] {
            _pageIndex = 7;
            rebuild();
        },
        [this] {
            _pageIndex = 6;
            rebuild();
        });
    auto *records = new RecordsScreen(_store, true);
    connect(this, &DesktopShell::rebuilt, records, &RecordsScreen::rebuild);
    _notes = new NotesScreen(
        _store, refreshCallback, true, [this](const QString &text) { openChart(text); }, _notesSearch);
    _medicines = new MedicinesScreen(_store, refreshCallback, true);
    _habits = new HabitsScreen(_store, refreshCallback, true);
    _reminders = new RemindersScreen(_store, refreshCallback, true);
    _care = new CareScreen(_store, refreshCallback, true);
    _doctors = new DoctorsScreen(_store, refreshCallback);
    auto *profile = new ProfileScreen(_store, refreshCallback, true, [this](int index) {
        _setFamilyMode(false);
        _pageIndex = index;
        rebuild();
    });
    _tests = new TestsScreen(_store, refreshCallback, true, _testsCode);

    const QList<QWidget *> pages { home,       _today,   new AllTestsScreen(_store, refreshCallback, true),
                                   _tests,     records,  _notes,
                                   _medicines, _habits,  _reminders,
                                   _care,      _doctors, profile };
    for (QWidget *page : pages)
        _pages->addWidget(page);
    _body->addWidget(_pages);
}

void DesktopShell::_replaceTestsPage()
{
    if (!_pages || (_tests && _tests->initialCode() == _testsCode))
        return;
    auto *fresh = new TestsScreen(
        _store, [this] { refresh(); }, true, _testsCode);
    QWidget *old = _pages->widget(3);
    _pages->insertWidget(3, fresh);
    _pages->removeWidget(old);
    delete old;
    _tests = fresh;
}

void DesktopShell::_setFamilyMode(bool familyMode)
{
    if (_familyMode == familyMode)
        return;
    _familyMode = familyMode;
    // The page stack goes away with family mode, and every page starts over.
    if (familyMode) {
        delete _pages;
        _family = new FamilyScreen(_store, [this] {
            refresh();
            _setFamilyMode(false);
            rebuild();
        });
        _body->addWidget(_family);
    } else {
        if (_family) {
            _family->hide();
            _family->deleteLater();
        }
        _family = nullptr;
        _buildPages();
    }
}

void DesktopShell::rebuild()
{
    const auto profile = _profile();
    SidebarState sidebarState;
    sidebarState.profileName = profile ? profile->name : QStringLiteral("Profile");
    sidebarState.profileInitial
        = profile && !profile->name.isEmpty() ? profile->name.left(1).toUpper() : QStringLiteral("?");
    sidebarState.selectedIndex = _familyMode ? -1 : _pageIndex;
    sidebarState.collapsed = _sidebarCollapsed;
    _sidebar->setState(sidebarState);

    _topBar->setState(pageTitle(_pageIndex, _familyMode), pageSubtitle(),
                      topModeFor(_pageIndex, _familyMode));
    if (_pages) {
        _replaceTestsPage();
        _pages->setCurrentIndex(std::clamp(_pageIndex, 0, pageCount - 1));
    }
    Q_EMIT rebuilt();
}

void DesktopShell::refresh()
{
    rebuild();
    _sync.scheduleSyncSoon();
    afterFrame(this, [this] {
        if (_habits)
            _habits->load();
        if (_today)
            _today->load();
    });
}

void DesktopShell::selectPage(int index)
{
    _setFamilyMode(false);
    _pageIndex = index;
    rebuild();
    afterFrame(this, [this, index] {
        if (index == 5 && _notes)
            _notes->load();
        else if (index == 1 && _today)
            _today->load();
        else if (index == 7 && _habits)
            _habits->load();
    });
}

void DesktopShell::openFamily()
{
    _setFamilyMode(true);
    rebuild();
}

void DesktopShell::toggleSidebar()
{
    _sidebarCollapsed = !_sidebarCollapsed;
    rebuild();
    try {
        _preferences.setBool(sidebarPreferenceKey, _sidebarCollapsed);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Corvane: could not save the sidebar preference:" << error.what();
    }
}

void DesktopShell::_loadSidebarPref()
{
    _sidebarCollapsed = _preferences.getBool(sidebarPreferenceKey).value_or(false);
    rebuild();
}

void DesktopShell::openChart(const QString &text)
{
    _testsCode = chartCodeFor(_store, text);
    _pageIndex = 3;
    rebuild();
}

void DesktopShell::_newHabit()
{
    if (_pageIndex == 7) {
        if (_habits)
            _habits->promptAdd();
    } else if (_today) {
        _today->promptAdd();
    }
}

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

void DesktopShell::openAdd()
{
    const QPointer<DesktopShell> self(this);
    const QVariant choice = showLumenaryDialog(
        this, QStringLiteral("Add report"),
        QStringLiteral("Import a PDF or photo, or enter a panel manually."), nullptr,
        [](LumenaryDialog &dialog) -> QList<QWidget *> {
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
            return { choose(ButtonKind::Text, QStringLiteral("Cancel"), QString()),
                     choose(ButtonKind::Outlined, QStringLiteral("Manual entry"), QStringLiteral("manual")),
                     choose(ButtonKind::Outlined, QStringLiteral("Open image"), QStringLiteral("image")),
                     choose(ButtonKind::FilledInk, QStringLiteral("Review PDF"), QStringLiteral("review")) };
        },
        620, false);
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
    const DoseWaitMode mode = DoseWaitController::instance().headerMode();
    _setFamilyMode(false);
    _pageIndex = remindersPage;
    rebuild();
    afterFrame(this, [this, mode] {
        if (_reminders)
            _reminders->openTool(mode);
    });
}

QString DesktopShell::pageTitle(int index, bool familyMode)
{
    if (familyMode)
        return QStringLiteral("Family");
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
    default:
        return TopMode::addReport;
    }
}

QString DesktopShell::todayDateLabel(const QDate &date)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dddd, d MMMM"));
}

QString DesktopShell::chartCodeFor(const LocalStore &store, const QString &text)
{
    const auto active = store.activeProfileId();
    for (const ObservationRecord &observation : store.observations()) {
        if (active && observation.profileId != *active)
            continue;
        if (observation.parameterCode == text || observation.parameterName == text
            || observation.parameterName.compare(text, Qt::CaseInsensitive) == 0)
            return observation.parameterCode;
    }
    return text;
}

QString DesktopShell::pageSubtitle() const
{
    const auto profile = _profile();
    const auto active = _store.activeProfileId();
    QSet<QString> codes;
    for (const ObservationRecord &observation : _store.observations()) {
        if (observation.profileId == active)
            codes.insert(observation.parameterCode);
    }
    const QList<ReportRecord> reports = activeProfileReports(_store);
    const QString tracked = QString::number(codes.size()) + QStringLiteral(" parameters tracked");
    const QString name = profile ? profile->name : QString();

    if (_familyMode)
        return QString::number(_store.profiles().size())
            + QStringLiteral(" profiles on this device · tap a profile to switch");
    switch (std::clamp(_pageIndex, 0, pageCount - 1)) {
    case 0:
        if (!reports.isEmpty())
            return QStringLiteral("Latest report · ") + displayReportTitle(reports.constFirst().title) + kDot
                + tracked;
        return codes.isEmpty() ? QStringLiteral("Add a report to start tracking") : tracked;
    case 1:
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
