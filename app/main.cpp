#include "desktop.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));

    QMainWindow window;
    corvane::configureDesktopWindow(window);
    corvane::showAndFocusDesktopWindow(window);
    return app.exec();
}
