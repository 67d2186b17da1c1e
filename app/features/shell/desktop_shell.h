#pragma once

#include "data/models.h"
#include "features/shell/desktop_top_bar.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class AppLockController;
class Clock;
class FamilyScreen;
class LanSyncService;
class LocalStore;
class Preferences;
class Sidebar;
class ThemeController;

// The main window's content once a profile exists: the sidebar, the top bar
// and the twelve pages (or the family page in their place). It owns the
// navigation state and the one refresh path pages run after they changed
// data. A page is built when it is first shown or first called into; the
// pages that reload on the shell's rebuilds do so while they are shown, and
// a hidden one catches up when it is shown again. After every reload of the
// store (a sync merge among them) each page reads the store again: the one
// shown after the frame, a hidden one when it is shown.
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
    // The page of the index, built if it was not yet; null in family mode.
    QWidget *page(int index);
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
    // A page once built, what the shell's rebuild runs on it, and what reads
    // the store again when the store reloaded since the page last did (none:
    // its rebuild does).
    struct PageSlot
    {
        PageSlot(QWidget *page = nullptr, std::function<void()> reloadPage = {},
                 std::function<void()> rereadStore = {})
            : widget(page)
            , reload(std::move(reloadPage))
            , reread(std::move(rereadStore))
        { }

        QPointer<QWidget> widget;
        std::function<void()> reload;
        std::function<void()> reread;
        bool stale = false;
    };

    void _storeReloaded();

    void _buildPages();
    // Builds the page of the index, with its reload if it has one.
    PageSlot _makePage(int index);
    // The page when it exists, without building it.
    template<typename Page> Page *_built(int index) const;
    template<typename Page> Page *_pageAs(int index) { return qobject_cast<Page *>(page(index)); }
    void _replaceTestsPage();
    void _showCurrentPage();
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

    // The pages built so far, by index.
    std::array<PageSlot, pageCount> _slots;
    QPointer<FamilyScreen> _family;
    bool _catchUpPending = false;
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
