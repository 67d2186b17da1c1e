/*
 * Sets up, shows and repaints the desktop window and works out how wide its dialogs may be. The
 * functions keep no state of their own; the repaint runs as a chain of timers that belong to the
 * window.
 */
#include "desktop.h"

#include "error_report.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <array>

namespace corvane {

namespace {

constexpr std::array<int, 3> kNudgeWaitsMs = { 16, 120, 400 };

// Each pass starts the next only after it has resized, so the waits add up: the passes come about
// 16, 136 and 536 ms after the first call. `resize` is copied into each timer, since the caller's
// object may be gone by then.
void nudgeAfterWait(QWidget &window, const WindowResize &resize, std::size_t pass)
{
    if (pass >= kNudgeWaitsMs.size())
        return;
    // Timed on the window: a window that is gone needs no nudge.
    QTimer::singleShot(kNudgeWaitsMs[pass], &window, [&window, resize, pass] {
        try {
            const QSize size = window.size();
            resize(window, size + QSize(1, 1));
            resize(window, size);
        } catch (...) {
            logErrorReport(QStringLiteral("Corvane: Windows surface nudge failed: "),
                           reportCurrentException());
            return;
        }
        nudgeAfterWait(window, resize, pass + 1);
    });
}

} // namespace

void configureDesktopWindow(QWidget &window)
{
    window.setWindowFlags(Qt::Window);
    window.setWindowState(window.windowState()
                          & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    window.resize(1440, 900);
    // The size must be set before this, because the centring uses it. The available geometry
    // leaves out task bars and docks.
    if (const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.setMinimumSize(1100, 700);
    // Only the window itself: its content keeps the theme's colours.
    window.setObjectName(QStringLiteral("corvaneWindow"));
    window.setStyleSheet(QStringLiteral("#corvaneWindow { background-color: #FFFFFF; }"));
    window.setWindowTitle(QStringLiteral("Corvane"));
}

int lumenaryDialogWidth(const QWidget *context, int requested)
{
    // A window 440 wide leaves 360, so a request of 400 gives 360. Without a context the result is
    // negative and the request stands.
    const int available = (context ? context->window()->width() : 0) - 80;
    return available <= 0 ? requested : qMin(requested, available);
}

void showDesktopWindow(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

void nudgeWindowsSurface(QWidget &window, const WindowResize &resize)
{
    nudgeAfterWait(window,
                   resize ? resize : WindowResize([](QWidget &w, const QSize &size) { w.resize(size); }), 0);
}

} // namespace corvane
