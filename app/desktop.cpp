#include "desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace corvane {

void configureDesktopWindow(QWidget &window)
{
    window.setWindowTitle(QStringLiteral("Corvane"));
    window.setMinimumSize(1100, 700);
    window.resize(1440, 900);
    if (const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

int lumenaryDialogWidth(const QWidget *context, int requested)
{
    const int available = (context ? context->window()->width() : 0) - 80;
    return available <= 0 ? requested : qMin(requested, available);
}

void showAndFocusDesktopWindow(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace corvane
