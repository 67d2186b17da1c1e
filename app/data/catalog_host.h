#pragma once

#include "data/update_host.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace corvane {

class Database;

// Row counts of an open catalogue.
struct CatalogCounts
{
    int panels = 0;
    int parameters = 0;

    friend bool operator==(const CatalogCounts &, const CatalogCounts &) = default;
};

// The outcome of a catalogue update, with a sentence for the user.
struct CatalogUpdateResult
{
    bool ok = false; // true only when the catalogue was replaced
    QString message {};
    std::optional<QString> version {};
    std::optional<int> parameters {};
    std::optional<int> panels {};

    friend bool operator==(const CatalogUpdateResult &, const CatalogUpdateResult &) = default;
};

// What a catalogue download needs to know of the catalogue in use. Taken
// on the thread that owns the host, so the download can run on another.
struct CatalogUpdateQuery
{
    UpdateHost host;
    QString currentVersion;
    QString source;
    CatalogCounts counts;
};

// A finished catalogue download: either an outcome already (nothing to
// install) or the checked bytes of the hosted catalogue.
struct CatalogDownload
{
    std::optional<CatalogUpdateResult> outcome {};
    QByteArray catalog {};
    QString hostedVersion {};
    std::optional<QString> updated {};
};

// Owns the catalogue file in the documents folder: copies the shipped
// catalogue out at start, keeps a downloaded one while it is not older than
// the shipped one, updates it from the maker's host, and remembers where the
// catalogue in use came from (catalog_host.json).
//
// Files are replaced atomically (temporary file and rename), so an update
// that stops half-way leaves the catalogue in use as it was.
class CatalogHost
{
public:
    static constexpr std::chrono::seconds kTimeLimit { 45 };

    CatalogHost(const QString &documentsDir, const QString &shippedCatalogPath, UpdateHost updateHost);

    // Makes sure catalog.db holds a usable catalogue and returns its path.
    // Throws StateError when the shipped catalogue cannot be read or a file
    // cannot be written.
    QString ensureLocalCatalog();

    // Downloads, checks and installs the hosted catalogue. Every handle on
    // catalog.db must be closed. Network, format and storage problems come
    // back as a result; only a failing ensureLocalCatalog() throws.
    CatalogUpdateResult updateFromHost();
    // The three steps of updateFromHost(). updateQuery() makes sure the
    // local catalogue is there (and may throw as ensureLocalCatalog() does);
    // download() touches no host state and may run on any thread;
    // install() needs every handle on catalog.db closed.
    CatalogUpdateQuery updateQuery();
    static CatalogDownload download(const CatalogUpdateQuery &query);
    CatalogUpdateResult install(const CatalogDownload &download);

    // "v1.2 · 120 parameters · 15 panels · 2024-03-01 · hosted"
    QString statusLine();

    // The catalogue in use (catalog.db).
    QString cacheFile() const;

    // Dotted versions compared part by part as integers; a part that is no
    // integer, or is missing, counts as 0. Gives -1, 0 or 1.
    static int compareVersion(const QString &a, const QString &b);
    // Any failure counts as 0 rows.
    static CatalogCounts countsFromDb(Database &db);
    // catalog_meta's "version"; none when missing, not text, or unreadable.
    static std::optional<QString> versionFromDb(Database &db);

    const std::optional<QString> &version() const { return _version; }
    const std::optional<QString> &updated() const { return _updated; }
    const QString &source() const { return _source; }
    int parameterCount() const { return _parameterCount; }
    int panelCount() const { return _panelCount; }

private:
    void _loadMeta();
    void _writeMeta(const QString &source, const QString &version, const std::optional<QString> &updated);
    void _refreshStats(Database &db);
    QString _metaFile() const;
    QString _path(const QString &fileName) const;
    CatalogUpdateResult _install(const QByteArray &catalog, const QString &hostedVersion,
                                 const std::optional<QString> &updated);

    QString _documentsDir;
    QString _shippedCatalogPath;
    UpdateHost _updateHost;

    std::optional<QString> _version;
    std::optional<QString> _updated;
    QString _source = UpdateHost::kBundled;
    int _parameterCount = 0;
    int _panelCount = 0;
};

} // namespace corvane
