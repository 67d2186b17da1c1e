/*
 * Compares the latest published release with this build and turns the outcome into a status with a
 * message for the user. checkAppUpdate() fetches the feed's document, interpretRelease() judges
 * the HTTP status, the JSON and the version, and assetUrlFor() picks the installer for the kernel.
 * The status holds a message alone when the check failed or found nothing newer, a version as well
 * when there is no usable installer, and also an address when there is one.
 */
#include "updates/app_update.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>
#include <QSysInfo>

#include <algorithm>

#ifndef CORVANE_RELEASE_HOST
#error "CORVANE_RELEASE_HOST is set by the build"
#endif
#ifndef CORVANE_RELEASE_REPOSITORY
#error "CORVANE_RELEASE_REPOSITORY is set by the build"
#endif

namespace corvane {

namespace {

constexpr std::chrono::seconds kTimeLimit { 20 };
// Built during static initialisation, which works because the header defines kAppVersion earlier
// in this same translation unit.
const QString kNotNewer
    = QStringLiteral("This copy is ") + kAppVersion + QStringLiteral(". No newer release is published.");
const QString kUnreadable = QStringLiteral("Could not read the release list. Try again.");
const QString kUnreachable = QStringLiteral("Could not reach GitHub. Try again.");

} // namespace

ReleaseFeed ReleaseFeed::maker()
{
    const QString repository = QStringLiteral(CORVANE_RELEASE_REPOSITORY);
    // The repository setting is split at its first slash: "a/b" gives the owner "a" and the
    // repository "b".
    return { UpdateHost::fromBaseUrl(QUrl(QStringLiteral(CORVANE_RELEASE_HOST))),
             repository.section(QLatin1Char('/'), 0, 0), repository.section(QLatin1Char('/'), 1) };
}

std::optional<QString> installerSuffixFor(const QString &kernel)
{
    // Releases carry a Windows installer only.
    if (kernel == QStringLiteral("winnt"))
        return QStringLiteral("-setup.exe");
    return std::nullopt;
}

QString ReleaseFeed::path() const
{
    return QStringLiteral("/repos/") + owner + QLatin1Char('/') + repository
        + QStringLiteral("/releases/latest");
}

AppUpdateStatus checkAppUpdate(const ReleaseFeed &feed)
{
    try {
        const HostResponse response
            = feed.host.get(feed.path(), kTimeLimit,
                            { { "Accept", "application/vnd.github+json" }, { "User-Agent", "Corvane" } });
        if (response.failure)
            return { .message = kUnreachable };
        return interpretRelease(response.body, response.status);
    } catch (const std::exception &) {
        // A request can fail by throwing as well as through response.failure; both end in the same
        // message.
        return { .message = kUnreachable };
    }
}

AppUpdateStatus interpretRelease(const QByteArray &body, int status, const QString &kernel)
{
    // GitHub answers 404 for the latest release when a repository has published none, so this is
    // not an error.
    if (status == 404)
        return { .message = kNotNewer };
    if (status != 200)
        return { .message = kUnreadable };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A body that is not JSON at all is a failed transfer, not a bad list.
    if (error.error != QJsonParseError::NoError)
        return { .message = kUnreachable };
    if (!document.isObject())
        return { .message = kUnreadable };
    const QJsonObject release = document.object();

    const QJsonValue tag = release.value(QStringLiteral("tag_name"));
    QString version = tag.isString() ? tag.toString() : QString();
    // Drops one leading "v", so "v0.3.0" becomes "0.3.0". A missing or non-text tag leaves an
    // empty version, which versionParts() rejects, and the release then counts as not newer.
    if (version.startsWith(QLatin1Char('v')))
        version.remove(0, 1);
    if (!_isNewer(version))
        return { .message = kNotNewer };

    const QJsonValue assets = release.value(QStringLiteral("assets"));
    const std::optional<QString> address
        = assets.isArray() ? assetUrlFor(assets.toArray(), kernel) : std::nullopt;
    // The browser is handed only an address it fetches over a checked connection.
    const QUrl url = address ? QUrl(*address, QUrl::StrictMode) : QUrl();
    // A default QUrl is invalid, so a release without a matching asset takes this branch together
    // with addresses that are malformed or not https.
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return { .latestVersion = version,
                 .message = version
                     + QStringLiteral(
                                " is published. The installer for this system is not on that release.") };
    return { .latestVersion = version,
             .downloadUri = url,
             .message = version
                 + QStringLiteral(" is available. The download is unsigned, so the system will ask before it "
                                  "installs.") };
}

std::optional<QString> assetUrlFor(const QJsonArray &assets, const QString &kernel)
{
    const std::optional<QString> suffix = installerSuffixFor(kernel);
    if (!suffix)
        return std::nullopt;
    for (const QJsonValue &value : assets) {
        if (!value.isObject())
            continue;
        const QJsonValue name = value.toObject().value(QStringLiteral("name"));
        const QJsonValue url = value.toObject().value(QStringLiteral("browser_download_url"));
        // Only the asset's name is lowered, so the suffixes in installerSuffixFor() must be
        // written in lower case.
        if (name.isString() && url.isString() && name.toString().toLower().endsWith(*suffix))
            return url.toString();
    }
    return std::nullopt;
}

std::optional<std::array<int, 3>> versionParts(const QString &version)
{
    // Cuts build data first and the pre-release label second: "1.2.3-beta+7" becomes "1.2.3-beta",
    // then "1.2.3". A labelled version therefore compares equal to the plain one.
    const QString core = version.section(QLatin1Char('+'), 0, 0).section(QLatin1Char('-'), 0, 0);
    const QStringList parts = core.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return std::nullopt;
    // A missing patch stays 0, so "1.4" reads as 1.4.0. Parts after the third are neither read nor
    // checked.
    std::array<int, 3> numbers { 0, 0, 0 };
    for (qsizetype i = 0; i < std::min<qsizetype>(3, parts.size()); ++i) {
        // Digits with an optional sign, as an integer parser reads them.
        bool ok = false;
        const QString &part = parts.at(i);
        numbers[size_t(i)] = part.toInt(&ok);
        // toInt() ignores surrounding spaces, so the comparison with the trimmed text is what
        // rejects "1. 2". A number too large for an int fails through ok.
        if (!ok || part.isEmpty() || part.trimmed() != part)
            return std::nullopt;
    }
    return numbers;
}

bool _isNewer(const QString &version)
{
    const auto candidate = versionParts(version);
    const auto running = versionParts(kAppVersion);
    if (!candidate || !running)
        return false;
    // Arrays compare element by element as numbers: 0.10.0 is newer than 0.2.9 because 10 exceeds
    // 2, where a text comparison would say the opposite.
    return *candidate > *running;
}

} // namespace corvane
