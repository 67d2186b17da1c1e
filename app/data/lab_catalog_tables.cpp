#include "data/lab_catalog_tables.h"

#include "alias_keys.h"
#include "data/catalog_cache.h"
#include "data/database.h"
#include "data/db_row.h"
#include "text_util.h"

#include <algorithm>
#include <optional>

namespace corvane {

namespace {

// Whole tables in the order they were written, so that equal keys and the
// fuzzy tier's first finds come out the same on every run.
const QString kAliasRows = QStringLiteral("SELECT alias_norm, parameter_code FROM parameter_alias ORDER BY rowid");
const QString kParameterRows = QStringLiteral("SELECT * FROM parameter ORDER BY rowid");
const QString kLimitRows = QStringLiteral("SELECT parameter_code, low, high, unit FROM physical_limit ORDER BY rowid");
const QString kUnitAliasRows = QStringLiteral("SELECT alias_norm, unit_code FROM unit_alias ORDER BY rowid");

const QString kCode = QStringLiteral("code");
const QString kName = QStringLiteral("name");
const QString kShortName = QStringLiteral("short_name");
const QString kCanonicalUnit = QStringLiteral("canonical_unit");

// A text column, or none when it holds anything else.
std::optional<QString> textOf(const DbRow &row, const QString &column)
{
    return row.kind(column) == DbRow::Kind::Text ? std::optional(row.text(column)) : std::nullopt;
}

// A trimmed text column; null reads as empty, any other kind throws RowError.
QString trimmedText(const DbRow &row, const QString &column)
{
    return trim(row.optionalText(column).value_or(QString()));
}

void addTextAlias(LabTextCatalog &catalog, const QString &key, const QString &code)
{
    if (key.size() < 2)
        return;
    QStringList &codes = catalog.aliases[key];
    if (!codes.contains(code))
        codes.append(code);
}

void addBoxAlias(MatchCatalog &catalog, const QString &key, const QString &code)
{
    catalog.aliases[key].append(code);
}

// Reads rows one by one until a row or the table itself cannot be read; the
// rows read before stay.
template<typename Fn>
void readWhatCanBeRead(Database &catalog, const QString &sql, Fn &&readRow)
{
    try {
        for (const DbRow &row : catalog.queryRows(sql))
            readRow(row);
    } catch (const DatabaseError &) {
    } catch (const RowError &) {
    }
}

UnitAliasMap readUnitAliases(Database &catalog)
{
    UnitAliasMap aliases;
    readWhatCanBeRead(catalog, kUnitAliasRows, [&aliases](const DbRow &row) {
        const QString alias = trimmedText(row, QStringLiteral("alias_norm"));
        const QString unit = trimmedText(row, QStringLiteral("unit_code"));
        if (!alias.isEmpty() && !unit.isEmpty())
            aliases.insert(alias, unit);
    });
    return aliases;
}

} // namespace

LabTextCatalog readLabTextCatalog(Database &catalog)
{
    LabTextCatalog tables;
    for (const DbRow &row : catalog.queryRows(kAliasRows)) {
        const std::optional<QString> key = textOf(row, QStringLiteral("alias_norm"));
        const std::optional<QString> code = textOf(row, QStringLiteral("parameter_code"));
        if (key && code)
            addTextAlias(tables, *key, *code);
    }
    for (const DbRow &row : catalog.queryRows(kParameterRows)) {
        const std::optional<QString> code = textOf(row, kCode);
        const std::optional<QString> name = textOf(row, kName);
        if (!code || !name)
            continue;
        tables.names.insert(*code, *name);
        tables.canonicalUnits.insert(*code, textOf(row, kCanonicalUnit).value_or(QString()));
        addTextAlias(tables, compactAliasKey(textOf(row, kShortName).value_or(QString())), *code);
        addTextAlias(tables, *code, *code);
        addTextAlias(tables, compactAliasKey(*name), *code);
    }
    tables.keysLongestFirst.reserve(tables.aliases.size());
    for (const auto &[key, codes] : tables.aliases)
        tables.keysLongestFirst.append(key);
    std::stable_sort(tables.keysLongestFirst.begin(), tables.keysLongestFirst.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    tables.unitAliases = readUnitAliases(catalog);
    return tables;
}

MatchCatalog readMatchCatalog(Database &catalog)
{
    MatchCatalog maps;
    for (const DbRow &row : catalog.queryRows(kAliasRows)) {
        const QString key = trimmedText(row, QStringLiteral("alias_norm"));
        const QString code = trimmedText(row, QStringLiteral("parameter_code"));
        if (key.size() >= 2 && !code.isEmpty())
            addBoxAlias(maps, key, code);
    }
    for (const DbRow &row : catalog.queryRows(kParameterRows)) {
        const QString code = row.text(kCode);
        const QString name = row.text(kName);
        maps.names.insert(code, name);
        maps.canonicalUnits.insert(code, row.optionalText(kCanonicalUnit).value_or(QString()));
        const QString folded = compactAliasKey(name);
        if (folded.size() >= 2)
            addBoxAlias(maps, folded, code);
        addBoxAlias(maps, code, code);
    }
    readWhatCanBeRead(catalog, kLimitRows, [&maps](const DbRow &row) {
        maps.physicalLimits.insert(row.text(QStringLiteral("parameter_code")),
                                   PhysicalLimit { row.real(QStringLiteral("low")), row.real(QStringLiteral("high")),
                                                   row.text(QStringLiteral("unit")) });
    });
    maps.unitAliases = readUnitAliases(catalog);
    return maps;
}

LabCatalogTables::LabCatalogTables(Database &catalog, CatalogCache &cache)
    : _catalog(catalog)
    , _cache(cache)
{ }

namespace {

// What the cache keeps for the matchers; a table that failed to build stays
// empty and is read again next time.
struct KeptLabTables
{
    std::optional<LabTextCatalog> text;
    std::optional<MatchCatalog> boxes;
};

} // namespace

const LabTextCatalog &LabCatalogTables::textCatalog()
{
    std::optional<LabTextCatalog> &kept = _cache.slot<KeptLabTables>().text;
    if (!kept)
        kept = readLabTextCatalog(_catalog);
    return *kept;
}

const MatchCatalog &LabCatalogTables::matchCatalog()
{
    std::optional<MatchCatalog> &kept = _cache.slot<KeptLabTables>().boxes;
    if (!kept)
        kept = readMatchCatalog(_catalog);
    return *kept;
}

} // namespace corvane
