/*
 * Keeps a working laboratory catalogue in the documents folder and replaces it when the shipped
 * copy or the host has a newer one. ensureLocalCatalog settles which file is in use and fills the
 * members that describe it. An update then runs in three steps: updateQuery takes a snapshot of
 * those members, download compares and checks what the host offers without writing a file, and
 * install tests the bytes as a database before swapping them in. The meta file remembers where the
 * catalogue came from, while its version and counts are read from the database itself.
 */
#include "data/catalog_host.h"

#include "data/atomic_file.h"
#include "data/corvane_database.h"
#include "data/database.h"
#include "data/db_query.h"
#include "json_writer.h"
#include "number_text.h"
#include "state_error.h"
#include "text_util.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace corvane {

namespace {

const QString kCatalogFile = QStringLiteral("catalog.db");
const QString kBundledFile = QStringLiteral("catalog.bundled.db");
const QString kDownloadFile = QStringLiteral("catalog.download.db");
const QString kMetaFile = QStringLiteral("catalog_host.json");
const QString kManifestPath = QStringLiteral("/catalog/catalog-manifest.json");
const QString kCatalogPath = QStringLiteral("/catalog/catalog.db");

constexpr qsizetype kSmallestCatalogBytes = 100;
// A SHA-256 in hex has 64 digits, so a digest of 32 to 63 characters passes this first check but
// can never match the computed one.
constexpr qsizetype kShortestDigest = 32;

const QString kInvalid = QStringLiteral("Hosted catalogue looked invalid. Nothing changed.");
const QString &kSeparator = UpdateHost::kSeparator;
const QString &kBundled = UpdateHost::kBundled;
const QString &kDownloaded = UpdateHost::kDownloaded;

CatalogUpdateResult failed(const QString &message)
{
    return { .ok = false, .message = message };
}

// Read-only because these files are only inspected here; the bundled copy is also compared byte
// for byte at each start, so a write would force it to be restored.
Database openReadOnly(const QString &path)
{
    return openCorvaneDatabase(path, { .readOnly = true });
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StateError(QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

// Whether the file holds exactly these bytes; a missing or unreadable file does not.
bool fileHolds(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // The size is compared first, so a copy of another length is rejected without reading its
    // content.
    return file.open(QIODevice::ReadOnly) && file.size() == data.size() && file.readAll() == data;
}

// A manifest value as text, the way the host's JSON shows it; none when absent or null.
std::optional<QString> textForm(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return jsonValueText(value);
}

// An optional text member; false when it is present and not text.
bool optionalTextMember(const QJsonObject &object, const QString &key, std::optional<QString> &text)
{
    // A missing key and a null both clear the text and count as success. On a wrong kind the text
    // keeps its former value, so callers must look at the result before using it.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        text.reset();
        return true;
    }
    if (!value.isString())
        return false;
    text = value.toString();
    return true;
}

// An absent date is left out, which optionalTextMember later reads back as none. The version is
// written too, but _loadMeta does not read it: the database is the authority for that.
QByteArray metaText(const QString &source, const QString &version, const std::optional<QString> &updated)
{
    OrderedJson meta = OrderedJson::object();
    meta.insert(QStringLiteral("source"), OrderedJson::string(source));
    meta.insert(QStringLiteral("version"), OrderedJson::string(version));
    if (updated)
        meta.insert(QStringLiteral("updated"), OrderedJson::string(*updated));
    return meta.toCompactText().toUtf8();
}

} // namespace

CatalogHost::CatalogHost(const QString &documentsDir, const QString &shippedCatalogPath,
                         UpdateHost updateHost)
    : _documentsDir(documentsDir)
    , _shippedCatalogPath(shippedCatalogPath)
    , _updateHost(std::move(updateHost))
{ }

QString CatalogHost::_path(const QString &fileName) const
{
    return QDir(_documentsDir).filePath(fileName);
}

QString CatalogHost::cacheFile() const
{
    return _path(kCatalogFile);
}

QString CatalogHost::_metaFile() const
{
    return _path(kMetaFile);
}

// ---- Versions and statistics

int CatalogHost::compareVersion(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    // A missing or non-numeric part counts as 0, so "1.2" equals "1.2.0".
    const auto part = [](const QStringList &parts, qsizetype i) -> qint64 {
        return i < parts.size() ? parseInt(trim(parts.at(i))).value_or(0) : 0;
    };
    // The first differing part decides, by number and not by text: "1.10" against "1.9" ties on 1,
    // then 10 beats 9 and the result is 1.
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        // Compared, not subtracted: the parts come from the host and may lie far apart.
        const qint64 leftPart = part(left, i);
        const qint64 rightPart = part(right, i);
        if (leftPart != rightPart)
            return leftPart < rightPart ? -1 : 1;
    }
    return 0;
}

std::optional<QString> CatalogHost::versionFromDb(Database &db)
{
    // A file that is no database or lacks the table gives none instead of an exception, so callers
    // treat an unversioned catalogue and a foreign file alike.
    try {
        const std::optional<DbRow> row
            = firstRow(db, QStringLiteral("SELECT value FROM catalog_meta WHERE key = ? LIMIT 1"),
                       { QStringLiteral("version") });
        // Only a value stored as text counts; a number in that column is treated as no version.
        if (!row || row->kind(QStringLiteral("value")) != DbRow::Kind::Text)
            return std::nullopt;
        return row->text(QStringLiteral("value"));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

CatalogCounts CatalogHost::countsFromDb(Database &db)
{
    const auto count = [&db](const QString &sql) {
        const std::optional<DbRow> row = firstRow(db, sql);
        return row ? int(row->optionalInteger(QStringLiteral("c")).value_or(0)) : 0;
    };
    // If either query fails, both counts are zero. _install relies on this: a catalogue whose
    // tables cannot be read is turned down as empty.
    try {
        const int parameters = count(QStringLiteral("SELECT COUNT(*) AS c FROM parameter"));
        const int panels = count(QStringLiteral("SELECT COUNT(*) AS c FROM panel"));
        return { .panels = panels, .parameters = parameters };
    } catch (const std::exception &) {
        return {};
    }
}

void CatalogHost::_refreshStats(Database &db)
{
    // A catalogue without a readable version leaves the known one in place, whereas the counts are
    // always overwritten.
    if (const std::optional<QString> version = versionFromDb(db))
        _version = version;
    const CatalogCounts counts = countsFromDb(db);
    _parameterCount = counts.parameters;
    _panelCount = counts.panels;
}

// ---- Meta file

void CatalogHost::_loadMeta()
{
    QFile file(_metaFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return;
    const QJsonObject meta = document.object();
    std::optional<QString> source;
    // The source is judged first: if it is not text, the date is not taken over either, so a date
    // never arrives from a file whose source was refused.
    if (!optionalTextMember(meta, QStringLiteral("source"), source))
        return;
    if (source)
        _source = *source;
    std::optional<QString> updated;
    // Unlike a missing source, which keeps the present value, a missing date clears the old one.
    if (optionalTextMember(meta, QStringLiteral("updated"), updated))
        _updated = updated;
}

// Used when the shipped catalogue is restored. _install stages its own meta file instead, because
// there the commit has to wait for the swap.
void CatalogHost::_writeMeta(const QString &source, const QString &version,
                             const std::optional<QString> &updated)
{
    _source = source;
    _version = version;
    _updated = updated;
    writeFileAtomically(_metaFile(), metaText(source, version, updated));
}

// ---- Start

QString CatalogHost::ensureLocalCatalog()
{
    // Loaded before the choice below, so a catalogue that is kept retains its source and date; a
    // restored one overwrites both through _writeMeta.
    _loadMeta();

    QByteArray shipped;
    try {
        shipped = readFile(_shippedCatalogPath);
    } catch (const StateError &error) {
        // The path and system error go to the log only; the caller gets a message fit to show.
        qDebug().noquote() << QStringLiteral("Corvane: ") + error.message();
        throw StateError(QStringLiteral("The test catalogue that comes with Corvane could not be read."));
    }
    const QString bundledPath = _path(kBundledFile);
    // Rewritten only when it differs: reading the copy back costs less than
    // writing it and flushing it to disk at every start.
    if (!fileHolds(bundledPath, shipped))
        writeFileAtomically(bundledPath, shipped);
    QString shippedVersion;
    {
        // The version can only be read through a database file, hence the copy. The block closes
        // it again before the files are worked on further.
        Database bundled = openReadOnly(bundledPath);
        shippedVersion = versionFromDb(bundled).value_or(QStringLiteral("0"));
    }

    bool keep = false;
    if (QFile::exists(cacheFile())) {
        try {
            Database inUse = openReadOnly(cacheFile());
            const std::optional<QString> version = versionFromDb(inUse);
            // A tie keeps the file in use, so a downloaded catalogue is not replaced by a shipped
            // one of the same version. With 1.4 in use, a shipped 1.3 or 1.4 changes nothing and
            // 1.5 replaces it. A file without a version is never kept.
            keep = version && compareVersion(*version, shippedVersion) >= 0;
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral(
                                      "Corvane: catalogue in use unreadable, restoring the shipped one: ")
                    + QString::fromUtf8(error.what());
        }
    }
    if (!keep) {
        // The database opened for the comparison is closed by now, as its scope ended with the try
        // block; Windows can refuse to replace a file that is still open.
        writeFileAtomically(cacheFile(), shipped);
        _writeMeta(kBundled, shippedVersion, std::nullopt);
    }

    {
        Database inUse = openReadOnly(cacheFile());
        _refreshStats(inUse);
    }
    if (!_version)
        _version = shippedVersion;
    return cacheFile();
}

// ---- Update

CatalogUpdateResult CatalogHost::updateFromHost()
{
    return install(download(updateQuery()));
}

CatalogUpdateQuery CatalogHost::updateQuery()
{
    // Must come first: it fills the version, source and counts copied below. It throws when the
    // shipped catalogue cannot be read, and then no request is made.
    ensureLocalCatalog();
    return { .host = _updateHost,
             .currentVersion = _version.value_or(QStringLiteral("0")),
             .source = _source,
             .counts = { .panels = _panelCount, .parameters = _parameterCount } };
}

CatalogDownload CatalogHost::download(const CatalogUpdateQuery &query)
{
    // A filled outcome means the update ends here; install hands it on without touching a file.
    const auto done = [](const CatalogUpdateResult &result) { return CatalogDownload { .outcome = result }; };
    const QString &current = query.currentVersion;

    const HostResponse manifestResponse = query.host.get(kManifestPath, kTimeLimit);
    if (const std::optional<QString> problem = manifestResponse.problem())
        return done(failed(*problem));
    const QJsonDocument document = QJsonDocument::fromJson(manifestResponse.body);
    if (!document.isObject())
        return done(failed(kInvalid));
    const QJsonObject manifest = document.object();
    const std::optional<QString> hosted = textForm(manifest.value(QStringLiteral("version")));
    std::optional<QString> digest;
    std::optional<QString> updated;
    // A host that sends other kinds here is broken; say so rather than fail.
    if (!optionalTextMember(manifest, QStringLiteral("sha256"), digest)
        || !optionalTextMember(manifest, QStringLiteral("updated"), updated))
        return done(failed(kInvalid));
    if (!hosted || hosted->isEmpty() || !digest || digest->size() < kShortestDigest)
        return done(failed(kInvalid));
    // toHex yields lower-case digits, so the manifest may spell its digest in either case.
    const QString expectedDigest = digest->toLower();

    const int order = compareVersion(*hosted, current);
    const CatalogUpdateResult unchanged { .version = current,
                                          .parameters = query.counts.parameters,
                                          .panels = query.counts.panels };
    if (order < 0) {
        CatalogUpdateResult result = unchanged;
        result.message = QStringLiteral("Already on a newer catalogue (v") + current
            + QStringLiteral("). Host has v") + *hosted + QStringLiteral(".");
        return done(result);
    }
    // An equal version ends the update only if the present catalogue was downloaded. A bundled one
    // of the same version is still fetched and, once installed, recorded as downloaded.
    if (order == 0 && query.source == kDownloaded) {
        CatalogUpdateResult result = unchanged;
        result.message = QStringLiteral("Already up to date (v") + current + kSeparator
            + QString::number(query.counts.parameters) + QStringLiteral(" parameters).");
        return done(result);
    }

    const HostResponse catalogResponse = query.host.get(kCatalogPath, kTimeLimit);
    if (const std::optional<QString> problem = catalogResponse.problem())
        return done(failed(*problem));
    if (catalogResponse.body.size() < kSmallestCatalogBytes)
        return done(failed(kInvalid));
    // The digest is taken over the bytes in memory, before anything reaches the disk.
    const QString actualDigest = QString::fromLatin1(
        QCryptographicHash::hash(catalogResponse.body, QCryptographicHash::Sha256).toHex());
    if (actualDigest != expectedDigest)
        return done(failed(QStringLiteral("Hosted catalogue failed integrity check. Nothing changed.")));
    // The outcome stays empty, which tells install that there are bytes to put in place.
    return { .catalog = catalogResponse.body, .hostedVersion = *hosted, .updated = updated };
}

CatalogUpdateResult CatalogHost::install(const CatalogDownload &download)
{
    if (download.outcome)
        return *download.outcome;
    return _install(download.catalog, download.hostedVersion, download.updated);
}

CatalogUpdateResult CatalogHost::_install(const QByteArray &catalog, const QString &hostedVersion,
                                          const std::optional<QString> &updated)
{
    const QString downloadPath = _path(kDownloadFile);
    try {
        // Staged under a name of its own, so it can be opened and tested while the catalogue in
        // use stays untouched.
        writeFileAtomically(downloadPath, catalog);
        std::optional<QString> version;
        CatalogCounts counts;
        {
            // The block closes the database before the file is removed or moved below.
            Database download = openReadOnly(downloadPath);
            version = versionFromDb(download);
            counts = countsFromDb(download);
        }
        // The file must carry the version the manifest announced. Spellings that compare equal
        // pass, such as "1.2" and "1.2.0", and from here on the file's own spelling is the one
        // stored and shown.
        if (!version || compareVersion(*version, hostedVersion) != 0) {
            QFile::remove(downloadPath);
            return failed(kInvalid);
        }
        if (counts.parameters == 0) {
            QFile::remove(downloadPath);
            return failed(QStringLiteral("Hosted catalogue was empty. Nothing changed."));
        }

        // The meta file is written before the catalogue is swapped and takes
        // its place right after; should that last step fail, the old
        // catalogue goes back, so the two never disagree.
        QSaveFile meta(_metaFile());
        // QSaveFile collects these bytes in a temporary file; the old meta file stays until
        // commit, and leaving early discards the new one.
        const QByteArray metaBytes = metaText(kDownloaded, *version, updated);
        if (!meta.open(QIODevice::WriteOnly) || meta.write(metaBytes) != metaBytes.size())
            throw StateError(QStringLiteral("Could not write %1: %2").arg(_metaFile(), meta.errorString()));
        // Read before the swap, since it is the only way back if the commit fails. If it cannot be
        // read, the exception leaves the old catalogue in place.
        const QByteArray previous = readFile(cacheFile());
        replaceFile(downloadPath, cacheFile());
        if (!meta.commit()) {
            writeFileAtomically(cacheFile(), previous);
            throw StateError(QStringLiteral("Could not write %1: %2").arg(_metaFile(), meta.errorString()));
        }

        // Members change only once both files are in place, so a failure above leaves them as they
        // were.
        _source = kDownloaded;
        _version = version;
        _updated = updated;
        _parameterCount = counts.parameters;
        _panelCount = counts.panels;
        return {
            .ok = true,
            .message = QStringLiteral("Catalogue updated to v") + *version + kSeparator
                + QString::number(counts.parameters) + QStringLiteral(" parameters") + kSeparator
                + QString::number(counts.panels) + QStringLiteral(" panels."),
            .version = version,
            .parameters = counts.parameters,
            .panels = counts.panels,
        };
    } catch (const std::exception &error) {
        // Clears away the staged file whichever step failed; when the swap has already moved it,
        // there is nothing to remove.
        QFile::remove(downloadPath);
        qDebug().noquote() << QStringLiteral("Corvane: catalogue update not saved: ")
                + QString::fromUtf8(error.what());
        return failed(QStringLiteral("Could not save the catalogue on this device."));
    }
}

// ---- Status

QString CatalogHost::statusLine()
{
    // Opens the database only while no version is known, as when the line is asked for before
    // ensureLocalCatalog has run; later calls use the members alone.
    if (!_version && QFile::exists(cacheFile())) {
        try {
            // Opened before the meta file is read, so an unreadable catalogue leaves the source
            // and date untouched too.
            Database inUse = openReadOnly(cacheFile());
            _loadMeta();
            _refreshStats(inUse);
        } catch (const std::exception &) {
            // The line shows what is known.
        }
    }
    // With version 1.4, 120 parameters and 9 panels the parts are "v1.4", "120 parameters" and "9
    // panels"; an unknown version shows as "v?".
    QString line = QStringLiteral("v") + _version.value_or(QStringLiteral("?")) + kSeparator
        + QString::number(_parameterCount) + QStringLiteral(" parameters") + kSeparator
        + QString::number(_panelCount) + QStringLiteral(" panels");
    return line + UpdateHost::originText(_updated, _source);
}

} // namespace corvane
