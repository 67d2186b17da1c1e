/*
 * Resolves and creates the folder for test screenshots, and grabs a widget into a PNG there after
 * running the event loop for 300 ms.
 */
#include "support/screenshot.h"

#include <QDir>
#include <QTest>
#include <QWidget>

namespace corvane {

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("CORVANE_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

bool saveScreenshot(QWidget *window, const QString &dir, const QString &name)
{
    QTest::qWait(300);
    return window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace corvane
