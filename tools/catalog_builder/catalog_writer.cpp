/*
 * Turns a CatalogContent into an SQLite file in which each list fills its own table or tables.
 * writeCatalogDatabase() drives the work: it opens a Database on a temporary file, creates the
 * tables, lets writeRows() insert the lists inside one transaction, closes the connection and
 * renames the file over the target. Rows travel as vectors of QVariant, whose type decides how
 * each value is bound. An SQLite error checked along the way becomes an exception, which
 * writeCatalogDatabase() turns into a false result and an error text.
 */
#include "catalog_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace corvane {

namespace {

// The primary keys act as a last check on the content: a duplicate makes its INSERT fail, and with
// it the whole build. default_ref_range, for instance, accepts two rows for one parameter and sex
// only if age_min_days differs. No foreign keys are declared, so SQLite does not notice a code
// that refers to nothing. The column order of the two info tables matters to writeRows().
const char *const kSchema = R"sql(
CREATE TABLE catalog_meta (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);
CREATE TABLE body_system (code TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, covers TEXT);
CREATE TABLE system_info (system_code TEXT NOT NULL, lang TEXT NOT NULL, name TEXT, what_it_does TEXT,
    why_its_tested TEXT, key_tests TEXT, good_to_know TEXT, closing_line TEXT,
    PRIMARY KEY (system_code, lang));
CREATE TABLE panel (code TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL);
CREATE TABLE parameter (code TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, short_name TEXT,
    canonical_unit TEXT, system_code TEXT);
CREATE TABLE panel_parameter (panel_code TEXT NOT NULL, parameter_code TEXT NOT NULL,
    position INTEGER NOT NULL, PRIMARY KEY (panel_code, parameter_code));
CREATE TABLE parameter_system (parameter_code TEXT NOT NULL, system_code TEXT NOT NULL,
    PRIMARY KEY (parameter_code, system_code));
CREATE TABLE parameter_alias (alias_norm TEXT NOT NULL, parameter_code TEXT NOT NULL);
CREATE TABLE unit_alias (alias_norm TEXT PRIMARY KEY NOT NULL, unit_code TEXT NOT NULL);
CREATE TABLE physical_limit (parameter_code TEXT PRIMARY KEY NOT NULL, low REAL NOT NULL,
    high REAL NOT NULL, unit TEXT NOT NULL);
CREATE TABLE alternative_unit (parameter_code TEXT NOT NULL, unit TEXT NOT NULL, factor REAL NOT NULL,
    PRIMARY KEY (parameter_code, unit));
CREATE TABLE default_ref_range (parameter_code TEXT NOT NULL, sex TEXT NOT NULL,
    age_min_days INTEGER NOT NULL, low REAL, high REAL, PRIMARY KEY (parameter_code, sex, age_min_days));
CREATE TABLE parameter_info (parameter_code TEXT NOT NULL, lang TEXT NOT NULL, what_it_measures TEXT,
    why_its_tested TEXT, before_the_test TEXT, what_can_shift_it TEXT, above_range_general TEXT,
    below_range_general TEXT, closing_line TEXT, often_tested_with TEXT, reminder_default TEXT,
    sources TEXT, review_status TEXT, version TEXT, PRIMARY KEY (parameter_code, lang));
CREATE INDEX parameter_system_code ON parameter (system_code);
)sql";

// parameter_alias has no key: the matchers read it whole, and a table scan keeps
// the authored order, which decides the first of several codes for one key.

const QString kLanguage = QStringLiteral("en");

// Closes the connection when a Database goes away without a successful close(), as when an
// exception unwinds it.
struct DbCloser
{
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

// Owns one connection. Its methods throw std::runtime_error on failure, so a caller can run a
// series of steps without testing each one.
class Database
{
public:
    explicit Database(const QString &path)
    {
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // SQLite usually hands back a handle even when opening fails. Taking ownership before
        // testing rc lets fail() read the message from it and still gets it closed.
        _db.reset(db);
        if (rc != SQLITE_OK)
            fail(QStringLiteral("cannot create ") + path);
    }

    void exec(const char *sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(_db.get(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied and freed before the throw; after it,
            // nothing would free it.
            const QString text = QString::fromUtf8(message ? message : "unknown error");
            sqlite3_free(message);
            throw std::runtime_error(text.toStdString());
        }
    }

    // Inserts the rows through one prepared statement.
    void insert(const char *sql, const std::vector<std::vector<QVariant>> &rows)
    {
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(_db.get(), sql, -1, &raw, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sql));
        // Finalizes the statement on every way out, including a throw from the loop. An
        // unfinalized statement would make the later sqlite3_close() report the connection as
        // busy.
        std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(raw);
        for (const std::vector<QVariant> &row : rows) {
            // A statement that has been stepped refuses new bindings until it is reset. Clearing
            // them as well means that a row with too few values would insert NULLs instead of
            // values left from the row before.
            sqlite3_reset(raw);
            sqlite3_clear_bindings(raw);
            // SQLite numbers its placeholders from 1, so row[0] goes to placeholder 1.
            for (size_t i = 0; i < row.size(); ++i)
                bind(raw, int(i + 1), row[i]);
            // An INSERT that succeeds returns SQLITE_DONE, not SQLITE_OK; a broken key or NOT NULL
            // rule ends up in fail().
            if (sqlite3_step(raw) != SQLITE_DONE)
                fail(QString::fromUtf8(sql));
        }
    }

    // Closes explicitly so that a failure can be reported, which the deleter cannot do. After
    // success the pointer is released, or the destructor would close the same handle twice; after
    // a failure it stays owned.
    void close()
    {
        if (sqlite3_close(_db.get()) != SQLITE_OK)
            fail(QStringLiteral("cannot close the database"));
        (void)_db.release();
    }

private:
    // Picks the SQLite type from the QVariant type. Null is tested first; whatever is neither
    // null, double nor int is stored as text.
    static void bind(sqlite3_stmt *statement, int index, const QVariant &value)
    {
        if (value.isNull()) {
            sqlite3_bind_null(statement, index);
        } else if (value.typeId() == QMetaType::Double) {
            sqlite3_bind_double(statement, index, value.toDouble());
        } else if (value.typeId() == QMetaType::Int) {
            sqlite3_bind_int(statement, index, value.toInt());
        } else {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local array is gone before
            // the statement is stepped.
            sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
    }

    // Must run before any other SQLite call on this connection, since sqlite3_errmsg() describes
    // the latest one.
    [[noreturn]] void fail(const QString &what) const
    {
        const QString message = what + QLatin1String(": ") + QString::fromUtf8(sqlite3_errmsg(_db.get()));
        throw std::runtime_error(message.toStdString());
    }

    std::unique_ptr<sqlite3, DbCloser> _db;
};

// Stores an optional text as NULL when it is empty. Columns declared NOT NULL must not go through
// here, or an empty value would stop the build.
QVariant text(const QString &value)
{
    return value.isEmpty() ? QVariant() : QVariant(value);
}

// Keeps a missing bound apart from a bound of 0: the first becomes NULL, the second 0.0.
QVariant number(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// Fills the tables one after another, reusing one buffer, which must be cleared before each new
// list. Values meet their columns by position alone, so a change to an INSERT needs the same
// change in the row built above it.
void writeRows(Database &db, const CatalogContent &content)
{
    using Rows = std::vector<std::vector<QVariant>>;
    Rows rows;

    for (const CatalogMeta &meta : content.meta)
        rows.push_back({meta.key, meta.value});
    db.insert("INSERT INTO catalog_meta (key, value) VALUES (?, ?)", rows);

    rows.clear();
    for (const CatalogBodySystem &system : content.systems)
        rows.push_back({system.code, system.name, text(system.covers)});
    db.insert("INSERT INTO body_system (code, name, covers) VALUES (?, ?, ?)", rows);

    rows.clear();
    for (const CatalogSystemInfo &info : content.systemInfos) {
        // The code and language come first, then the texts in the order of the remaining columns:
        // 2 + 6 values for the eight placeholders.
        std::vector<QVariant> row{info.systemCode, kLanguage};
        for (const QString &t : info.texts)
            row.push_back(text(t));
        rows.push_back(row);
    }
    db.insert("INSERT INTO system_info (system_code, lang, name, what_it_does, why_its_tested, key_tests,"
              " good_to_know, closing_line) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
              rows);

    rows.clear();
    for (const CatalogPanel &panel : content.panels)
        rows.push_back({panel.code, panel.name});
    db.insert("INSERT INTO panel (code, name) VALUES (?, ?)", rows);

    rows.clear();
    Rows systems;
    // One pass feeds two tables, so parameter_system holds exactly one row per parameter, with the
    // same system as parameter.system_code.
    for (const CatalogParameter &p : content.parameters) {
        rows.push_back({p.code, p.name, text(p.shortName), text(p.canonicalUnit), p.systemCode});
        systems.push_back({p.code, p.systemCode});
    }
    db.insert("INSERT INTO parameter (code, name, short_name, canonical_unit, system_code)"
              " VALUES (?, ?, ?, ?, ?)",
              rows);
    db.insert("INSERT INTO parameter_system (parameter_code, system_code) VALUES (?, ?)", systems);

    rows.clear();
    for (const CatalogPanelLink &link : content.links)
        rows.push_back({link.panelCode, link.parameterCode, link.position});
    db.insert("INSERT INTO panel_parameter (panel_code, parameter_code, position) VALUES (?, ?, ?)", rows);

    rows.clear();
    for (const CatalogAlias &alias : content.aliases)
        rows.push_back({alias.key, alias.parameterCode});
    db.insert("INSERT INTO parameter_alias (alias_norm, parameter_code) VALUES (?, ?)", rows);

    rows.clear();
    // Unlike parameter_alias, this table has a primary key, so a repeated unit key fails the
    // build.
    for (const CatalogUnitAlias &alias : content.unitAliases)
        rows.push_back({alias.key, alias.unitCode});
    db.insert("INSERT INTO unit_alias (alias_norm, unit_code) VALUES (?, ?)", rows);

    rows.clear();
    // The unit is never null: a unitless result has the empty unit.
    for (const CatalogLimit &limit : content.limits)
        rows.push_back({limit.parameterCode, limit.low, limit.high, QVariant(QString(limit.unit))});
    db.insert("INSERT INTO physical_limit (parameter_code, low, high, unit) VALUES (?, ?, ?, ?)", rows);

    rows.clear();
    for (const CatalogAlternativeUnit &unit : content.alternativeUnits)
        rows.push_back({unit.parameterCode, unit.unit, unit.factor});
    db.insert("INSERT INTO alternative_unit (parameter_code, unit, factor) VALUES (?, ?, ?)", rows);

    rows.clear();
    for (const CatalogRange &range : content.ranges)
        rows.push_back({range.parameterCode, range.sex, range.ageMinDays, number(range.low), number(range.high)});
    db.insert("INSERT INTO default_ref_range (parameter_code, sex, age_min_days, low, high)"
              " VALUES (?, ?, ?, ?, ?)",
              rows);

    rows.clear();
    for (const CatalogParameterInfo &info : content.parameterInfos) {
        // The same layout as for system_info: 2 + 12 values for the fourteen placeholders.
        std::vector<QVariant> row{info.parameterCode, kLanguage};
        for (const QString &t : info.texts)
            row.push_back(text(t));
        rows.push_back(row);
    }
    db.insert("INSERT INTO parameter_info (parameter_code, lang, what_it_measures, why_its_tested,"
              " before_the_test, what_can_shift_it, above_range_general, below_range_general, closing_line,"
              " often_tested_with, reminder_default, sources, review_status, version)"
              " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
              rows);
}

} // namespace

bool writeCatalogDatabase(const CatalogContent &content, const QString &path, QString &error)
{
    // Staying in the target's folder keeps both names on one file system, which rename() needs.
    const QString partial = path + QLatin1String(".partial");
    // A file left by an interrupted run would be opened as it is, and CREATE TABLE would then fail
    // on the tables already in it.
    QFile::remove(partial);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot create the folder of ") + path;
        return false;
    }
    try {
        Database db(partial);
        db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
        db.exec("BEGIN");
        db.exec(kSchema);
        writeRows(db, content);
        db.exec("COMMIT");
        // Closing inside the try block lets a failure here stop the build before the rename.
        db.close();
    } catch (const std::exception &e) {
        // The Database was destroyed while the exception left the try block, so the connection is
        // already gone when the file is removed.
        QFile::remove(partial);
        error = QString::fromUtf8(e.what());
        return false;
    }
    // rename() replaces the old catalogue in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(partial);
        error = QStringLiteral("cannot move the catalogue into place at ") + path;
        return false;
    }
    return true;
}

} // namespace corvane
