#pragma once

#include "theme/lumenary_colors.h"

#include <QPointer>
#include <QWidget>

namespace corvane {

class AppLockController;
class Clock;
class DeepLinkSource;
class LanSyncService;
class LocalStore;
class LockGate;
class Navigator;
class Preferences;
class SystemBrightness;
class ThemeController;

// What the root needs of the machine beside the four long-lived objects.
struct AppPlatform
{
    Preferences &preferences;
    const Clock &clock;
    DeepLinkSource &deepLinks;
    const SystemBrightness &systemBrightness;
};

// The root of everything the window shows after a successful start: the
// theme for the chosen brightness, the home (onboarding while no profile
// exists, else the shell) at the bottom of the one navigator, and the one
// lock gate over the whole navigator. It restarts the automatic sync, syncs
// quietly when the application becomes active again, and opens the sync
// page for pairing links.
class LumenaryApp : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kThemeFadeMs = 200;

    LumenaryApp(LocalStore &store, AppLockController &lock, ThemeController &theme, LanSyncService &sync,
                const AppPlatform &platform, QWidget *parent = nullptr);
    ~LumenaryApp() override;

    Navigator *navigator() const;
    LockGate *lockGate() const { return _gate; }
    // The AppShell or the OnboardingScreen.
    QWidget *home() const;
    Brightness brightness() const { return _brightness; }

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _refresh();
    void _place();
    void _buildHome();
    void _applyTheme(Brightness brightness);
    void _onApplicationStateChanged(Qt::ApplicationState state);
    void _listenPairLinks();
    void _onPairUri(const QString &uri);

    LocalStore &_store;
    AppLockController &_lock;
    ThemeController &_theme;
    LanSyncService &_sync;
    AppPlatform _platform;

    QPointer<Navigator> _navigator;
    LockGate *_gate;
    Brightness _brightness = Brightness::light;
    bool _themed = false;
    // In its window (or shown): the home is built only from then on.
    bool _placed = false;
    bool _firstFrameSeen = false;
    Qt::ApplicationState _applicationState;
    bool _wasActive;
};

} // namespace corvane
