#pragma once

#include "data/models.h"
#include "features/shell/desktop_top_bar.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class AppLockController;
class CareScreen;
class Clock;
class DoctorsScreen;
class FamilyScreen;
class HabitsScreen;
class LanSyncService;
class LocalStore;
class MedicinesScreen;
class NotesScreen;
class Preferences;
class RemindersScreen;
class Sidebar;
class TestsScreen;
class ThemeController;
class TodayScreen;

// The main window's content once a profile exists: the sidebar, the top bar
// and the twelve pages (or the family page in their place). It owns the
// navigation state and the one refresh path pages run after they changed
// data.
class DesktopShell : public QWidget
{
    Q_OBJECT

public:
    static inline const QString sidebarPreferenceKey = QStringLiteral("desktop_sidebar_collapsed");
    static constexpr int pageCount = 12;
    static constexpr int remindersPage = 8;

    DesktopShell(LocalStore &store, AppLockController &lock, ThemeController &theme, LanSyncService &sync,
                 Preferences &preferences, const Clock &clock, QWidget *parent = nullptr);
    ~DesktopShell() override;

    int pageIndex() const { return _pageIndex; }
    bool familyMode() const { return _familyMode; }
    bool sidebarCollapsed() const { return _sidebarCollapsed; }
    std::optional<QString> testsCode() const { return _testsCode; }

    // The page shown: the family page in family mode.
    QWidget *currentPage() const;
    QWidget *page(int index) const;
    Sidebar *sidebar() const { return _sidebar; }
    DesktopTopBar *topBar() const { return _topBar; }
    QLineEdit *notesSearch() const { return _notesSearch; }

    QString pageSubtitle() const;

    static QString pageTitle(int index, bool familyMode);
    static TopMode topModeFor(int index, bool familyMode);
    // "Monday, 5 January"
    static QString todayDateLabel(const QDate &date);
    // The parameter code of the first observation of the active profile
    // whose code or name is the text (the name in any case); else the text.
    static QString chartCodeFor(const LocalStore &store, const QString &text);

public Q_SLOTS:
    void rebuild();
    // What pages run after they changed data: rebuild, an early sync, and
    // after the frame the habits page and then the today page reload.
    void refresh();
    void selectPage(int index);
    void openFamily();
    void toggleSidebar();
    void openChart(const QString &text);
    // The "Add report" chooser, then the page chosen; refreshes when it closes.
    void openAdd();
    void openSettings();
    void openRunningDoseWait();

Q_SIGNALS:
    void rebuilt();

private:
    std::optional<ProfileRecord> _profile() const;
    void _loadSidebarPref();
    void _setFamilyMode(bool familyMode);
    void _buildPages();
    void _replaceTestsPage();
    void _pushPage(QWidget *page);
    void _newHabit();

    LocalStore &_store;
    AppLockController &_lock;
    ThemeController &_theme;
    LanSyncService &_sync;
    Preferences &_preferences;
    const Clock &_clock;

    int _pageIndex = 0;
    bool _familyMode = false;
    bool _sidebarCollapsed = false;
    std::optional<QString> _testsCode;

    Sidebar *_sidebar;
    DesktopTopBar *_topBar;
    QLineEdit *_notesSearch;
    QVBoxLayout *_body;
    QPointer<QStackedWidget> _pages;

    // The pages the top bar and the refresh call into; null while absent.
    QPointer<FamilyScreen> _family;
    QPointer<MedicinesScreen> _medicines;
    QPointer<RemindersScreen> _reminders;
    QPointer<CareScreen> _care;
    QPointer<DoctorsScreen> _doctors;
    QPointer<TodayScreen> _today;
    QPointer<HabitsScreen> _habits;
    QPointer<NotesScreen> _notes;
    QPointer<TestsScreen> _tests;
};

// The shell as the root shows it.
class AppShell : public QWidget
{
    Q_OBJECT

public:
    AppShell(LocalStore &store, AppLockController &lock, ThemeController &theme, LanSyncService &sync,
             Preferences &preferences, const Clock &clock, QWidget *parent = nullptr);

    DesktopShell *desktopShell() const { return _shell; }

private:
    DesktopShell *_shell;
};

} // namespace corvane
