#pragma once

#include "data/update_host.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QSysInfo>
#include <QUrl>

#include <array>
#include <optional>

namespace corvane {

// The version of this build, compared with published releases.
inline const QString kAppVersion = QStringLiteral("0.2.9");

// The outcome of one update check.
struct AppUpdateStatus
{
    std::optional<QString> latestVersion {}; // the published version, when newer
    std::optional<QUrl> downloadUri {}; // the installer's address
    QString message {};

    friend bool operator==(const AppUpdateStatus &, const AppUpdateStatus &) = default;
};

// Where releases are published: the latest-release resource of one
// repository on a GitHub-style REST host.
struct ReleaseFeed
{
    UpdateHost host;
    QString owner;
    QString repository;

    // The feed this build checks (CORVANE_RELEASE_HOST and CORVANE_RELEASE_REPOSITORY).
    static ReleaseFeed maker();
    QString path() const;
};

// Asks the feed for its latest release; never throws.
AppUpdateStatus checkAppUpdate(const ReleaseFeed &feed = ReleaseFeed::maker());
// The end of the name of a release's installer for a system (named by
// QSysInfo::kernelType()): "-setup.exe" on Windows; none where releases
// carry no installer.
std::optional<QString> installerSuffixFor(const QString &kernel);
// Reads the feed's answer for the system.
AppUpdateStatus interpretRelease(const QByteArray &body, int status,
                                 const QString &kernel = QSysInfo::kernelType());
// The download address of the first asset whose name ends (in any case) as
// the system's installer does.
std::optional<QString> assetUrlFor(const QJsonArray &assets, const QString &kernel = QSysInfo::kernelType());
// Major, minor and patch of "1.2.3-beta+7"; none for fewer than two parts or
// a part that is not a whole number.
std::optional<std::array<int, 3>> versionParts(const QString &version);
// Whether a version is newer than this build.
bool _isNewer(const QString &version);

} // namespace corvane
