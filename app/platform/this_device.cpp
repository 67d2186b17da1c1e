/*
 * Maps Qt's kernel type to the platform word, and falls back from an empty host name to a readable
 * form of that word.
 */
#include "platform/this_device.h"

#include <QSysInfo>

namespace corvane {

namespace {

QString systemName(const QString &word)
{
    if (word == QStringLiteral("windows"))
        return QStringLiteral("Windows");
    if (word == QStringLiteral("linux"))
        return QStringLiteral("Linux");
    if (word == QStringLiteral("macos"))
        return QStringLiteral("macOS");
    return word.isEmpty() ? QStringLiteral("Device") : word;
}

} // namespace

QString thisPlatformWord()
{
    // Qt reports "winnt" on Windows and "darwin" on macOS; "linux" needs no case, as it passes
    // through unchanged.
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QStringLiteral("winnt"))
        return QStringLiteral("windows");
    if (kernel == QStringLiteral("darwin"))
        return QStringLiteral("macos");
    return kernel.isEmpty() ? QStringLiteral("device") : kernel;
}

QString thisDeviceDefaultName()
{
    // A name of blanks only counts as none.
    const QString host = QSysInfo::machineHostName().trimmed();
    return host.isEmpty() ? systemName(thisPlatformWord()) : host;
}

} // namespace corvane
