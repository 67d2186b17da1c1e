/*
 * Loads a medicine library from JSON, searches its names and replaces it with one fetched from a
 * host. The shipped file is read first, and a saved download takes its place when it has entries
 * and is at least as new. Search, update and status calls trigger this load on first use. An
 * update has two halves: fetchHosted makes the request, then applyHosted parses the reply,
 * compares versions, writes the cache file and only then swaps the list in memory.
 */
#include "data/drug_index.h"

#include "data/atomic_file.h"
#include "data/catalog_assets.h"
#include "number_text.h"
#include "state_error.h"
#include "text_util.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

const QString kCacheFileName = QStringLiteral("medicine_library.json");
const QString kLibraryPath = QStringLiteral("/catalog/medicine-library.json");
const QString &kBundled = UpdateHost::kBundled;
const QString &kDownloaded = UpdateHost::kDownloaded;
const QString kOtherKind = QStringLiteral("other");
const QString &kSeparator = UpdateHost::kSeparator;

// A missing member reads as undefined and an explicit JSON null as null; the parser treats both as
// not given.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The entries of the library; none when one of them has a member of the wrong kind.
std::optional<QList<DrugSuggestion>> parseItems(const QJsonArray &array, QString *error)
{
    QList<DrugSuggestion> items;
    items.reserve(array.size());
    for (const QJsonValue &element : array) {
        // Elements that are not objects are skipped, while an object with a wrongly typed member
        // rejects the whole library.
        if (!element.isObject())
            continue;
        const QJsonObject entry = element.toObject();
        const QJsonValue name = entry.value(QStringLiteral("name"));
        const QJsonValue kind = entry.value(QStringLiteral("kind"));
        const QJsonValue aliases = entry.value(QStringLiteral("aliases"));
        if (!name.isString() || !(isAbsent(kind) || kind.isString())
            || !(isAbsent(aliases) || aliases.isString())) {
            if (error)
                *error = QStringLiteral("Invalid medicine library entry");
            return std::nullopt;
        }
        QStringList brands;
        // Aliases arrive as one comma-separated text: "A, ,B" gives A and B. A missing member
        // reads as empty text, whose single blank piece is dropped, leaving no brands.
        for (const QString &brand : aliases.toString().split(QLatin1Char(','))) {
            const QString trimmed = trim(brand);
            if (!trimmed.isEmpty())
                brands.append(trimmed);
        }
        items.append({
            .name = name.toString(),
            .kind = kind.isString() ? kind.toString() : kOtherKind,
            .aliases = brands,
        });
    }
    return items;
}

// None means the file could not be opened; an empty file gives empty bytes, which parse then
// refuses.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

// Keeps the paths and the host without reading anything; loading waits for ensureLoaded.
DrugIndex::DrugIndex(const QString &shippedLibraryPath, const QString &appSupportDir, UpdateHost updateHost)
    : _shippedLibraryPath(shippedLibraryPath)
    , _appSupportDir(appSupportDir)
    , _updateHost(std::move(updateHost))
{ }

DrugIndex &DrugIndex::instance()
{
    // Built on the first call and kept for the life of the program. The data location depends on
    // the application's name, so that must be set before this first call.
    static DrugIndex index(CatalogAssets::besideExecutable().drugsJsonPath,
                           QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                           UpdateHost::maker());
    return index;
}

QString DrugIndex::cacheFile() const
{
    return QDir(_appSupportDir).filePath(kCacheFileName);
}

// Accepts a bare array of entries or an object that wraps them. A bare array leaves version and
// date at MedicineLibrary's defaults. On failure the result is none, and the reason is written to
// error if the caller passed a pointer.
std::optional<MedicineLibrary> DrugIndex::parse(const QByteArray &json, QString *error)
{
    const auto invalid = [error](const QString &reason) -> std::optional<MedicineLibrary> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError && document.isNull())
        return invalid(parseError.errorString());

    MedicineLibrary library;
    QJsonArray entries;
    if (document.isArray()) {
        entries = document.array();
    } else if (document.isObject()) {
        const QJsonObject object = document.object();
        QJsonValue items = object.value(QStringLiteral("items"));
        // "drugs" stands in only when "items" is absent or null; an "items" of another type is
        // refused even if "drugs" is a proper list.
        if (isAbsent(items))
            items = object.value(QStringLiteral("drugs"));
        if (!items.isArray())
            return invalid(QStringLiteral("Medicine library missing items"));
        const QJsonValue version = object.value(QStringLiteral("version"));
        const QJsonValue updated = object.value(QStringLiteral("updated"));
        // Members that are present must have the right type: a version written as the text "3"
        // rejects the library.
        if (!(isAbsent(version) || version.isDouble()) || !(isAbsent(updated) || updated.isString()))
            return invalid(QStringLiteral("Invalid medicine library"));
        entries = items.toArray();
        // A wrapped library without a version counts as version 1, which ranks above the 0 used
        // when the shipped file is unusable.
        library.version = version.isDouble() ? integerPart(version.toDouble()) : 1;
        library.updated = updated.isString() ? std::optional(updated.toString()) : std::nullopt;
    } else {
        return invalid(QStringLiteral("Invalid medicine library"));
    }

    std::optional<QList<DrugSuggestion>> items = parseItems(entries, error);
    if (!items)
        return std::nullopt;
    library.items = std::move(*items);
    return library;
}

// Sets the list and its source, date and version together, so that version checks and the status
// line describe the list in use. Memory only; saving is up to the caller.
void DrugIndex::_apply(const QList<DrugSuggestion> &items, const QString &source,
                       const std::optional<QString> &updated, qint64 version)
{
    _items = items;
    _source = source;
    _updated = updated;
    _version = version;
}

const QList<DrugSuggestion> &DrugIndex::ensureLoaded()
{
    // An empty list also counts as loaded, so an unusable shipped file is not read again on each
    // call.
    if (_items)
        return *_items;

    const std::optional<QByteArray> shippedText = readFile(_shippedLibraryPath);
    // This text remains when the file cannot be opened; parse replaces it with its own reason.
    QString error = QStringLiteral("not readable");
    const std::optional<MedicineLibrary> shipped = shippedText ? parse(*shippedText, &error) : std::nullopt;
    if (shipped) {
        _bundledVersion = shipped->version;
        _apply(shipped->items, kBundled, shipped->updated, shipped->version);
    } else {
        qDebug().noquote() << QStringLiteral("Corvane: shipped medicine library unusable: ") + error;
        // Version 0 is the lowest floor, so a saved download of version 1 can still be used
        // without a shipped library.
        _bundledVersion = 0;
        _apply({}, kBundled, std::nullopt, 0);
    }

    // A download older than what this build ships stays on disk but is not used.
    if (const std::optional<QByteArray> cachedText = readFile(cacheFile())) {
        const std::optional<MedicineLibrary> cached = parse(*cachedText);
        // With version 5 shipped, a saved 4 is passed over and a saved 5 wins the tie. An empty
        // download is refused so that it cannot hide the shipped names.
        if (cached && !cached->items.isEmpty() && cached->version >= _bundledVersion)
            _apply(cached->items, kDownloaded, cached->updated, cached->version);
    }
    return *_items;
}

// Scores entries by how their text matches, adjusts for the preferred kind, sorts, and returns at
// most kMaxSuggestions. With preferBrand only the brands are compared, not the generic name.
QList<DrugSuggestion> DrugIndex::search(const QString &query, bool preferBrand,
                                        const std::optional<QString> &preferredKind)
{
    const QList<DrugSuggestion> &items = ensureLoaded();
    const QString needle = trim(query).toLower();
    if (needle.isEmpty())
        return {};
    const QString kind = preferredKind ? trim(*preferredKind) : QString();
    const auto kindBonus = [&kind](const DrugSuggestion &item) {
        if (kind.isEmpty() || kind == kOtherKind)
            return 0;
        // The kind can outweigh the match: a generic name merely containing the query scores 50 +
        // 40 = 90 in the preferred kind, ahead of an exact match of another kind at 100 - 25 = 75.
        return item.kind == kind ? 40 : -25;
    };
    // Exact, then prefix, then anywhere; brands score a little above generics.
    const auto textScore = [&needle](const QString &text, int exact, int prefix, int contains) {
        const QString lowered = text.toLower();
        // The order matters: an exact match also passes the prefix test, and a prefix match also
        // passes the contains test.
        if (lowered == needle)
            return exact;
        if (lowered.startsWith(needle))
            return prefix;
        return lowered.contains(needle) ? contains : 0;
    };

    std::vector<std::pair<int, DrugSuggestion>> hits;
    for (const DrugSuggestion &item : items) {
        if (preferBrand) {
            // Each matching brand makes its own suggestion, with the brand as its name and the
            // generic name in the last field, so one entry can appear several times.
            for (const QString &brand : item.aliases) {
                const int base = textScore(brand, 110, 90, 70);
                const int score = base + kindBonus(item);
                // The base must be tested by itself: a brand that does not match at all would
                // otherwise reach 0 + 40 = 40 through the kind bonus.
                if (base > 0 && score > 0)
                    hits.emplace_back(score, DrugSuggestion { brand, item.kind, item.aliases, item.name });
            }
        } else {
            const int base = textScore(item.name, 100, 80, 50);
            const int score = base + kindBonus(item);
            if (base > 0 && score > 0)
                hits.emplace_back(score, item);
        }
    }
    // Highest score first, then by name regardless of case; the stable sort keeps library order
    // for hits equal in both.
    std::stable_sort(hits.begin(), hits.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second.name.toLower() < b.second.name.toLower();
    });

    QList<DrugSuggestion> suggestions;
    // The limit is applied after sorting, so it drops the weakest hits and not the last ones in
    // the library.
    for (qsizetype i = 0; i < qsizetype(hits.size()) && i < kMaxSuggestions; ++i)
        suggestions.append(hits[size_t(i)].second);
    return suggestions;
}

MedicineLibraryUpdateResult DrugIndex::updateFromHost()
{
    ensureLoaded();
    return applyHosted(fetchHosted(_updateHost));
}

HostResponse DrugIndex::fetchHosted(const UpdateHost &host)
{
    // Uses the host passed in and leaves the loaded library alone; changes happen in applyHosted.
    return host.get(kLibraryPath, kTimeLimit);
}

MedicineLibraryUpdateResult DrugIndex::applyHosted(const HostResponse &response)
{
    // Needed here as well because applyHosted can be given a response directly, and the
    // comparisons below rely on the loaded version, count and source.
    ensureLoaded();
    if (const std::optional<QString> problem = response.problem())
        return { .message = *problem };
    const std::optional<MedicineLibrary> hosted = parse(response.body);
    if (!hosted)
        return { .message = QStringLiteral("Hosted library looked invalid. Nothing changed.") };
    if (hosted->items.isEmpty())
        return { .message = QStringLiteral("Hosted library was empty. Nothing changed.") };

    const qint64 current = _version;
    // An older host library is turned down, and the reply reports the version and count still in
    // use.
    if (hosted->version < current) {
        return {
            .message = QStringLiteral("Already on a newer library (v") + QString::number(current)
                + QStringLiteral("). Host has v") + QString::number(hosted->version) + QStringLiteral("."),
            .version = current,
            .count = itemCount(),
        };
    }
    // An equal version is still saved if the count differs or the list in use is the bundled one.
    // Once a download is in use, changed entries under the same version and count are not picked
    // up; the host has to raise the version.
    if (hosted->version != current || hosted->items.size() != itemCount() || _source != kDownloaded) {
        try {
            if (!QDir().mkpath(_appSupportDir))
                throw StateError(QStringLiteral("Could not create %1").arg(_appSupportDir));
            // The response bytes are saved as received, so the next start parses the same text as
            // was checked here. Saving comes before _apply: if it fails, the library in memory
            // stays as it was.
            writeFileAtomically(cacheFile(), response.body);
        } catch (const StateError &error) {
            qDebug().noquote() << QStringLiteral("Corvane: medicine library not saved: ") + error.message();
            return { .message = QStringLiteral("Could not save the library on this device.") };
        }
        _apply(hosted->items, kDownloaded, hosted->updated, hosted->version);
        return {
            .message = QStringLiteral("Medicine library updated to v") + QString::number(hosted->version)
                + kSeparator + QString::number(hosted->items.size()) + QStringLiteral(" names."),
            .version = hosted->version,
            .count = hosted->items.size(),
        };
    }
    // Reached when the download in use has the host's version and count; nothing is written.
    return {
        .message = QStringLiteral("Already up to date (v") + QString::number(current) + kSeparator
            + QString::number(itemCount()) + QStringLiteral(" names)."),
        .version = current,
        .count = itemCount(),
    };
}

QString DrugIndex::statusLine()
{
    ensureLoaded();
    // Version 3 with 120 names starts as "v3", the separator and "120 names"; the origin text
    // built from date and source follows.
    QString line = QStringLiteral("v") + QString::number(_version) + kSeparator + QString::number(itemCount())
        + QStringLiteral(" names");
    return line + UpdateHost::originText(_updated, _source);
}

} // namespace corvane
