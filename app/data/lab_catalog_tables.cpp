/*
 * Turns the catalogue database's tables into the in-memory lookups of the two lab matchers. Each
 * build reads aliases first and parameters second, and an error in reading either one passes out;
 * the side tables follow and keep whatever was read before an error. The text build skips rows
 * whose needed columns are not text, while the word-box build throws on them. LabCatalogTables
 * runs a build on first request and leaves the result in the shared cache, so later requests read
 * no tables until the cache is cleared.
 */
#include "data/lab_catalog_tables.h"

#include "alias_keys.h"
#include "data/catalog_cache.h"
#include "data/database.h"
#include "data/db_row.h"
#include "text_util.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace corvane {

namespace {

// Whole tables in the order they were written, so that equal keys and the
// fuzzy tier's first finds come out the same on every run.
const QString kAliasRows
    = QStringLiteral("SELECT alias_norm, parameter_code FROM parameter_alias ORDER BY rowid");
const QString kParameterRows
    = QStringLiteral("SELECT code, name, short_name, canonical_unit FROM parameter ORDER BY rowid");
const QString kLimitRows
    = QStringLiteral("SELECT parameter_code, low, high, unit FROM physical_limit ORDER BY rowid");
const QString kUnitAliasRows = QStringLiteral("SELECT alias_norm, unit_code FROM unit_alias ORDER BY rowid");
const QString kAlternativeUnitRows
    = QStringLiteral("SELECT parameter_code, unit, factor FROM alternative_unit ORDER BY rowid");
const QString kDefaultRangeRows
    = QStringLiteral("SELECT parameter_code, sex, low, high FROM default_ref_range ORDER BY rowid");

// A text column, or none when it holds anything else.
std::optional<QString> textOf(const Statement &row, int column)
{
    return row.columnType(column) == Statement::Type::Text ? std::optional(row.columnText(column))
                                                           : std::nullopt;
}

// A text column that must be there.
QString requiredText(const Statement &row, int column)
{
    if (row.columnType(column) != Statement::Type::Text)
        throw RowError(row.columnName(column), QStringLiteral("is not a text"));
    return row.columnText(column);
}

// A trimmed text column; null reads as empty, any other kind throws RowError.
QString trimmedText(const Statement &row, int column)
{
    return row.isNull(column) ? QString() : trim(requiredText(row, column));
}

// Null is neither kind and throws as well, so a caller with an optional number must test isNull
// first.
double requiredNumber(const Statement &row, int column)
{
    const Statement::Type type = row.columnType(column);
    if (type != Statement::Type::Integer && type != Statement::Type::Real)
        throw RowError(row.columnName(column), QStringLiteral("is not a number"));
    return row.columnDouble(column);
}

// One key can stand for several parameters, so codes are appended in the order they are added, not
// replaced. Nothing filters repeats: a code can stand twice under one key.
void addBoxAlias(MatchCatalog &catalog, const QString &key, const QString &code)
{
    catalog.aliases[key].append(code);
}

// The callback gets the statement itself, standing on the current row, so it must take the values
// it needs before it returns. Errors from preparing, stepping or the callback pass out.
template<typename Fn> void forEachRow(Database &catalog, const QString &sql, Fn &&readRow)
{
    Statement rows = catalog.prepare(sql);
    while (rows.step())
        readRow(rows);
}

// Reads rows one by one until a row or the table itself cannot be read; the
// rows read before stay.
template<typename Fn> void readWhatCanBeRead(Database &catalog, const QString &sql, Fn &&readRow)
{
    try {
        // The try surrounds the whole loop, not one row: if the third of ten rows throws, the
        // first two stay and the other seven are not read.
        forEachRow(catalog, sql, readRow);
    } catch (const DatabaseError &) {
    } catch (const RowError &) { }
}

UnitAliasMap readUnitAliases(Database &catalog)
{
    UnitAliasMap aliases;
    readWhatCanBeRead(catalog, kUnitAliasRows, [&aliases](const Statement &row) {
        const QString alias = trimmedText(row, 0);
        const QString unit = trimmedText(row, 1);
        // Blank or null entries are passed over here and reading goes on; a column of another kind
        // throws in trimmedText and ends the read.
        if (!alias.isEmpty() && !unit.isEmpty())
            aliases.insert(alias, unit);
    });
    return aliases;
}

OrderedMap<QString, PhysicalLimit> readPhysicalLimits(Database &catalog)
{
    OrderedMap<QString, PhysicalLimit> limits;
    // Both limits must be numbers and the unit a text. A row with a null among them throws before
    // its insert, so no half-filled limit is stored, and the rows after it are not read.
    readWhatCanBeRead(catalog, kLimitRows, [&limits](const Statement &row) {
        limits.insert(requiredText(row, 0),
                      PhysicalLimit { requiredNumber(row, 1), requiredNumber(row, 2), requiredText(row, 3) });
    });
    return limits;
}

// Catalogues written before the table existed have none: nothing is read.
AlternativeUnits readAlternativeUnits(Database &catalog)
{
    AlternativeUnits units;
    readWhatCanBeRead(catalog, kAlternativeUnitRows, [&units](const Statement &row) {
        units.add(trimmedText(row, 0), trimmedText(row, 1), requiredNumber(row, 2));
    });
    return units;
}

// The middle of each test's adult range: of the range for any sex, else of
// the first one read. A range open on one side counts from its one limit.
QHash<QString, double> readTypicalValues(Database &catalog)
{
    QHash<QString, double> typical;
    // Codes whose value came from an "any" range; that value is final.
    QSet<QString> forAnySex;
    readWhatCanBeRead(catalog, kDefaultRangeRows, [&](const Statement &row) {
        const QString code = trimmedText(row, 0);
        const bool anySex = trimmedText(row, 1) == QLatin1String("any");
        // A sex-specific range counts only while the code has no value yet, but an "any" range may
        // still replace it. With rows male, female, any, the male range is taken, the female one
        // skipped, and the "any" one overwrites the first.
        if (code.isEmpty() || forAnySex.contains(code) || (typical.contains(code) && !anySex))
            return;
        const std::optional<double> low = row.isNull(2) ? std::nullopt : std::optional(requiredNumber(row, 2));
        const std::optional<double> high = row.isNull(3) ? std::nullopt : std::optional(requiredNumber(row, 3));
        // Limits 4 and 10 give 7; a high limit of 200 alone gives 100; a low limit of 40 alone
        // gives 60; no limits give none.
        const std::optional<double> middle = low && high ? std::optional((*low + *high) / 2)
            : high                                        ? std::optional(*high / 2)
            : low                                         ? std::optional(*low * 1.5)
                                                          : std::nullopt;
        // Leaving before the code is marked keeps an earlier sex-specific value in place and lets
        // a later row still supply one. Values kept are therefore above zero.
        if (!middle || *middle <= 0)
            return;
        typical.insert(code, *middle);
        if (anySex)
            forAnySex.insert(code);
    });
    return typical;
}

} // namespace

LabTextCatalog readLabTextCatalog(Database &catalog)
{
    LabTextCatalog tables;
    // Aliases are stored untrimmed, unlike in readMatchCatalog.
    forEachRow(catalog, kAliasRows, [&tables](const Statement &row) {
        const std::optional<QString> key = textOf(row, 0);
        const std::optional<QString> code = textOf(row, 1);
        if (key && code)
            tables.addAlias(*key, *code);
    });
    forEachRow(catalog, kParameterRows, [&tables](const Statement &row) {
        const std::optional<QString> code = textOf(row, 0);
        const std::optional<QString> name = textOf(row, 1);
        if (code && name)
            tables.addParameter(*code, *name, textOf(row, 2).value_or(QString()),
                                textOf(row, 3).value_or(QString()));
    });
    // Comes after the last alias and parameter have been added; the tables filled below are
    // separate members.
    tables.finish();
    tables.unitAliases = readUnitAliases(catalog);
    tables.alternativeUnits = readAlternativeUnits(catalog);
    tables.physicalLimits = readPhysicalLimits(catalog);
    tables.typicalValues = readTypicalValues(catalog);
    return tables;
}

MatchCatalog readMatchCatalog(Database &catalog)
{
    MatchCatalog maps;
    // A null alias or code reads as empty and is skipped below, but one of another kind throws
    // RowError out of the whole build.
    forEachRow(catalog, kAliasRows, [&maps](const Statement &row) {
        const QString key = trimmedText(row, 0);
        const QString code = trimmedText(row, 1);
        // One-character aliases are left out; the same bound holds for folded names below.
        if (key.size() >= 2 && !code.isEmpty())
            addBoxAlias(maps, key, code);
    });
    forEachRow(catalog, kParameterRows, [&maps](const Statement &row) {
        const QString code = requiredText(row, 0);
        const QString name = requiredText(row, 1);
        maps.names.insert(code, name);
        maps.canonicalUnits.insert(code, textOf(row, 3).value_or(QString()));
        const QString folded = compactAliasKey(name);
        if (folded.size() >= 2)
            addBoxAlias(maps, folded, code);
        // The code is its own key, exactly as stored and with no length bound, so a one-character
        // code can still be found. Coming last, it stands behind the stored aliases and the name
        // under a shared key.
        addBoxAlias(maps, code, code);
    });
    maps.physicalLimits = readPhysicalLimits(catalog);
    maps.unitAliases = readUnitAliases(catalog);
    maps.alternativeUnits = readAlternativeUnits(catalog);
    return maps;
}

// Only references are kept, so the database and the cache must outlive this object, which is
// itself cheap to make for each call.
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
    // If the build throws, the slot stays empty and the error reaches the caller, so the next call
    // tries again. Side tables cut short by an error do not throw, and are kept as they are.
    if (!kept)
        kept = readLabTextCatalog(_catalog);
    return *kept;
}

// The reference points into the cache, not into this object: it outlives the object but must not
// be held across a clearing of the cache. The two catalogues fill separately, so asking for one
// does not build the other.
const MatchCatalog &LabCatalogTables::matchCatalog()
{
    std::optional<MatchCatalog> &kept = _cache.slot<KeptLabTables>().boxes;
    if (!kept)
        kept = readMatchCatalog(_catalog);
    return *kept;
}

} // namespace corvane
