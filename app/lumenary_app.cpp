#include "lumenary_app.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "desktop.h"
#include "error_report.h"
#include "features/lock/lock_gate.h"
#include "features/profiles/onboarding_screen.h"
#include "features/shell/desktop_shell.h"
#include "features/sync/sync_screen.h"
#include "notifications/alert_rearm.h"
#include "platform/deep_link_source.h"
#include "sync/lan_sync_service.h"
#include "sync/pair_deep_links.h"
#include "theme/lumenary_theme.h"
#include "theme/system_brightness.h"
#include "theme/theme_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// What runs from the event loop lets nothing through; a failure is logged.
template<typename Step> void guarded(Step &&step)
{
    try {
        step();
    } catch (...) {
        logErrorReport(QStringLiteral("Corvane: "), reportCurrentException());
    }
}

} // namespace

LumenaryApp::LumenaryApp(LocalStore &store, AppLockController &lock, ThemeController &theme,
                         LanSyncService &sync, const AppPlatform &platform, QWidget *parent)
    : QWidget(parent)
    , _store(store)
    , _lock(lock)
    , _theme(theme)
    , _sync(sync)
    , _platform(platform)
    , _navigator(new Navigator)
    , _gate(new LockGate(lock, _navigator, this))
    , _applicationState(QGuiApplication::applicationState())
    , _wasActive(_applicationState == Qt::ApplicationActive)
{
    QLocale::setDefault(englishUs());
    setLocale(englishUs());
    setWindowTitle(QStringLiteral("Corvane"));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_gate);

    connect(&_theme, &ThemeController::changed, this, &LumenaryApp::_refresh);
    connect(&_platform.systemBrightness, &SystemBrightness::changed, this, &LumenaryApp::_refresh);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &LumenaryApp::_onApplicationStateChanged);
    // When the last profile goes (all data deleted), the app starts over.
    connect(
        &_store, &LocalStore::changed, this,
        [this] {
            if (_store.profiles().isEmpty() && !qobject_cast<OnboardingScreen *>(home()))
                _refresh();
        },
        Qt::QueuedConnection);
    _sync.startAutoSync();
    _listenPairLinks();
    _refresh();
    if (parent)
        _place();
}

LumenaryApp::~LumenaryApp()
{
    _sync.stopAutoSync();
}

Navigator *LumenaryApp::navigator() const
{
    return _navigator;
}

QWidget *LumenaryApp::home() const
{
    return _navigator ? _navigator->home() : nullptr;
}

bool LumenaryApp::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange && parentWidget())
        _place();
    return QWidget::event(event);
}

void LumenaryApp::_place()
{
    // Built in place, the home is polished once: moving a polished tree into
    // the window would restyle every widget in it again.
    if (_placed)
        return;
    _placed = true;
    guarded([this] { _buildHome(); });
}

void LumenaryApp::showEvent(QShowEvent *event)
{
    _place();
    QWidget::showEvent(event);
    if (_firstFrameSeen)
        return;
    _firstFrameSeen = true;
    window()->setWindowTitle(QStringLiteral("Corvane"));
    // After the first frame has been painted.
    QTimer::singleShot(0, this, [this] { nudgeWindowsSurface(*window()); });
}

void LumenaryApp::_refresh()
{
    guarded([this] {
        _applyTheme(
            ThemeController::effectiveBrightness(_theme.mode(), _platform.systemBrightness.current()));
        if (_placed)
            _buildHome();
    });
}

void LumenaryApp::_buildHome()
{
    QWidget *current = home();
    if (!_store.profiles().isEmpty()) {
        if (auto *shell = qobject_cast<AppShell *>(current)) {
            shell->desktopShell()->rebuild();
            // What the hidden pages would have armed on their reload, without building them.
            if (auto *rearm = _store.findChild<AlertRearm *>(QString(), Qt::FindDirectChildrenOnly))
                rearm->request();
            return;
        }
        _navigator->setHome(
            new AppShell(_store, _lock, _theme, _sync, _platform.preferences, _platform.clock, _navigator));
        return;
    }
    if (qobject_cast<OnboardingScreen *>(current))
        return;
    auto *onboarding = new OnboardingScreen(_store, _navigator);
    // Queued: the screen that says it is done is replaced by this refresh.
    connect(onboarding, &OnboardingScreen::done, this, &LumenaryApp::_refresh, Qt::QueuedConnection);
    _navigator->setHome(onboarding);
}

void LumenaryApp::_applyTheme(Brightness brightness)
{
    if (_themed && brightness == _brightness)
        return;
    // The old look fades out over the new one.
    if (_themed && isVisible()) {
        auto *fade = new QLabel(this);
        fade->setAttribute(Qt::WA_TransparentForMouseEvents);
        fade->setPixmap(grab());
        fade->setGeometry(rect());
        auto *opacity = new QGraphicsOpacityEffect(fade);
        fade->setGraphicsEffect(opacity);
        fade->show();
        fade->raise();
        auto *animation = new QPropertyAnimation(opacity, "opacity", fade);
        animation->setDuration(kThemeFadeMs);
        animation->setStartValue(1.0);
        animation->setEndValue(0.0);
        connect(animation, &QPropertyAnimation::finished, fade, &QObject::deleteLater);
        animation->start();
    }
    _themed = true;
    _brightness = brightness;
    applyLumenaryTheme(brightness);
}

void LumenaryApp::_onApplicationStateChanged(Qt::ApplicationState state)
{
    // The first activation is the start, which has synced already.
    const bool resumed
        = state == Qt::ApplicationActive && _wasActive && _applicationState != Qt::ApplicationActive;
    _applicationState = state;
    _wasActive = _wasActive || state == Qt::ApplicationActive;
    if (resumed)
        guarded([this] { _sync.syncQuietly(); });
}

void LumenaryApp::_listenPairLinks()
{
    // A link that cannot be read or handled is dropped; later ones still count.
    try {
        if (const std::optional<QString> link = _platform.deepLinks.initialLink())
            _onPairUri(*link);
    } catch (...) { }
    connect(&_platform.deepLinks, &DeepLinkSource::linkReceived, this, [this](const QString &link) {
        try {
            _onPairUri(link);
        } catch (...) { }
    });
}

void LumenaryApp::_onPairUri(const QString &uri)
{
    const std::optional<QString> host = PairDeepLinks::parseHost(uri);
    if (!host)
        return;
    PairDeepLinks::pendingHost().setValue(host);
    // Never in the middle of building: after the current frame.
    QTimer::singleShot(0, this, [this, host] {
        guarded([this, &host] {
            if (_navigator)
                _navigator->push(new PageRoute(new SyncScreen(_sync, host), QStringLiteral("Devices & sync")));
        });
    });
}

} // namespace corvane
