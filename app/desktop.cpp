#include "desktop.h"

#include "error_report.h"
#include "state_error.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <array>

namespace corvane {

namespace {

constexpr std::array<int, 3> kNudgeWaitsMs = { 16, 120, 400 };

void nudgeAfterWait(const QPointer<QWidget> &window, std::size_t pass)
{
    if (pass >= kNudgeWaitsMs.size())
        return;
    // Timed on the application, so a window that is gone by then is
    // noticed instead of the timer going quietly with it.
    QTimer::singleShot(kNudgeWaitsMs[pass], QCoreApplication::instance(), [window, pass] {
        try {
            if (!window)
                throw StateError(QStringLiteral("The window no longer exists."));
            const QSize size = window->size();
            window->resize(size + QSize(1, 1));
            window->resize(size);
        } catch (...) {
            logErrorReport(QStringLiteral("Corvane: Windows surface nudge failed: "), reportCurrentException());
            return;
        }
        nudgeAfterWait(window, pass + 1);
    });
}

} // namespace

void configureDesktopWindow(QWidget &window)
{
    window.setWindowFlags(Qt::Window);
    window.setWindowState(window.windowState()
                          & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    window.resize(1440, 900);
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
    const int available = (context ? context->window()->width() : 0) - 80;
    return available <= 0 ? requested : qMin(requested, available);
}

void showDesktopWindow(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

void nudgeWindowsSurface(QWidget &window)
{
    nudgeAfterWait(QPointer<QWidget>(&window), 0);
}

} // namespace corvane
