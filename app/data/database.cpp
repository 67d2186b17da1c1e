/*
 * Wraps the SQLite C interface in owning objects: a Database holds one connection, a Statement one
 * prepared statement, a Transaction one BEGIN or SAVEPOINT. A query runs from prepare through
 * bindAll and step to row, and an engine failure on that path is thrown as a DatabaseError.
 * Transactions share the connection's depth counter: at depth 0 one begins for real, deeper ones
 * become savepoints, and the end of the outermost resets the counter and calls the observer.
 * Opening runs the configure step before the first read, because a key must be set by then, and
 * the schema steps after it.
 */
#include "data/database.h"

#include <QDebug>

#include <sqlite3.h>

#include <QElapsedTimer>

#include <chrono>
#include <limits>
#include <thread>
#include <utility>

namespace corvane {

namespace {

const char *typeName(Statement::Type type)
{
    switch (type) {
    case Statement::Type::Integer:
        return "INTEGER";
    case Statement::Type::Real:
        return "REAL";
    case Statement::Type::Text:
        return "TEXT";
    case Statement::Type::Blob:
        return "BLOB";
    case Statement::Type::Null:
        break;
    }
    return "NULL";
}

// The engine counts every allocation under one process-wide mutex, which
// connections reading on several threads at once (a vault's reload) then
// queue on. Nothing here reads those counts. Takes effect only before the
// engine's first use, so it runs before the first open.
void stopEngineMemoryCounts()
{
    // The static initialiser runs once, even when several threads open their first connection
    // together; later calls pass straight through.
    static const int done = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(done);
}

// With a handle, text and code come from the connection's last error, so call this before any
// other engine call on it; rc then goes unused. Without a handle only the generic text for rc is
// available.
[[noreturn]] void throwEngineError(sqlite3 *db, int rc, const QString &sql = {})
{
    const QString message
        = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw DatabaseError(message, db ? sqlite3_extended_errcode(db) : rc, sql);
}

} // namespace

DatabaseError::DatabaseError(const QString &message, int code, const QString &sql)
    : std::runtime_error(message.toStdString())
    , _message(message)
    , _code(code)
    , _sql(sql)
{ }

// ---- Statement

Statement::Statement(sqlite3 *db, sqlite3_stmt *stmt, QString sql)
    : _db(db)
    , _stmt(stmt)
    , _sql(std::move(sql))
{ }

// The source is left with null pointers, so its destructor finalises nothing.
Statement::Statement(Statement &&other) noexcept
    : _db(std::exchange(other._db, nullptr))
    , _stmt(std::exchange(other._stmt, nullptr))
    , _sql(std::move(other._sql))
{ }

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        // The statement held so far is finalised first, or its handle would leak when overwritten.
        sqlite3_finalize(_stmt);
        _db = std::exchange(other._db, nullptr);
        _stmt = std::exchange(other._stmt, nullptr);
        _sql = std::move(other._sql);
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(_stmt);
}

void Statement::_check(int rc) const
{
    if (rc != SQLITE_OK)
        throwEngineError(_db, rc, _sql);
}

// Picks the typed bind from the QVariant's type id. Small integers widen to 64 bits and true
// becomes 1, as SQLite has no boolean storage type.
void Statement::bind(int index, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return bindNull(index);
    case QMetaType::Bool:
        return bindInt64(index, value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return bindInt64(index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // SQLite integers are signed 64-bit. 9223372036854775807 still fits; one more would wrap
        // to a negative number in the cast below, so it throws instead.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw DatabaseError(QStringLiteral("integer too large for the database"), SQLITE_RANGE, _sql);
        return bindInt64(index, qint64(value.toULongLong()));
    case QMetaType::Float:
    case QMetaType::Double:
        return bindDouble(index, value.toDouble());
    case QMetaType::QString:
        return bindText(index, value.toString());
    case QMetaType::QByteArray:
        return bindBlob(index, value.toByteArray());
    default:
        throw DatabaseError(QStringLiteral("cannot bind a value of type ")
                                + QString::fromLatin1(value.typeName()),
                            SQLITE_MISMATCH, _sql);
    }
}

void Statement::bindNull(int index)
{
    _check(sqlite3_bind_null(_stmt, index));
}

void Statement::bindInt64(int index, qint64 value)
{
    _check(sqlite3_bind_int64(_stmt, index, value));
}

void Statement::bindDouble(int index, double value)
{
    _check(sqlite3_bind_double(_stmt, index, value));
}

void Statement::bindText(int index, const QString &value)
{
    // SQLITE_TRANSIENT makes the engine copy the bytes during the call, so this local buffer may
    // end with the method.
    const QByteArray utf8 = value.toUtf8();
    // constData() of an empty array is "", so an empty text stays text, not NULL.
    _check(sqlite3_bind_text(_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

void Statement::bindBlob(int index, const QByteArray &value)
{
    // A zeroblob of length 0 keeps an empty array a BLOB; sqlite3_bind_blob would bind NULL if it
    // were given a null pointer.
    if (value.isEmpty())
        _check(sqlite3_bind_zeroblob(_stmt, index, 0));
    else
        _check(sqlite3_bind_blob(_stmt, index, value.constData(), int(value.size()), SQLITE_TRANSIENT));
}

void Statement::bindAll(const QVariantList &values)
{
    // SQLite reads an unbound parameter as NULL without complaint, so the count must match
    // exactly: two values for three placeholders throw rather than store a NULL.
    const int expected = sqlite3_bind_parameter_count(_stmt);
    if (values.size() != expected) {
        throw DatabaseError(
            QStringLiteral("%1 values given for %2 parameters").arg(values.size()).arg(expected),
            SQLITE_RANGE, _sql);
    }
    // The list counts from 0 and parameters from 1, so values.at(0) goes to parameter 1.
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

bool Statement::step()
{
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Ends the failed run so that it holds no locks. sqlite3_reset reports the failed step's error
    // again, so the message read next is still the right one.
    sqlite3_reset(_stmt);
    throwEngineError(_db, rc, _sql);
}

void Statement::reset()
{
    // The result is dropped because it only repeats an error the last step has already thrown.
    sqlite3_reset(_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(_stmt, column));
}

Statement::Type Statement::columnType(int column) const
{
    // The engine leaves a column index out of range undefined, so it is refused here; the typed
    // reads pass through this check too.
    if (column < 0 || column >= columnCount())
        throw DatabaseError(QStringLiteral("no column %1").arg(column), SQLITE_RANGE, _sql);
    switch (sqlite3_column_type(_stmt, column)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Real;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

void Statement::_checkColumnType(int column, Type expected) const
{
    const Type actual = columnType(column);
    // The exception goes one way: a stored 5 reads as 5.0 through columnDouble, but a stored 5.0
    // does not pass columnInt64.
    if (actual == expected || (expected == Type::Real && actual == Type::Integer))
        return;
    throw DatabaseError(
        QStringLiteral("column %1 holds %2, not %3")
            .arg(columnName(column), QLatin1String(typeName(actual)), QLatin1String(typeName(expected))),
        SQLITE_MISMATCH, _sql);
}

qint64 Statement::columnInt64(int column) const
{
    _checkColumnType(column, Type::Integer);
    return sqlite3_column_int64(_stmt, column);
}

double Statement::columnDouble(int column) const
{
    _checkColumnType(column, Type::Real);
    return sqlite3_column_double(_stmt, column);
}

QString Statement::columnText(int column) const
{
    _checkColumnType(column, Type::Text);
    // The text is fetched before its length, since fetching may convert the value and change the
    // byte count. Passing the length keeps text with embedded NUL characters whole.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(_stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(_stmt, column));
}

QByteArray Statement::columnBlob(int column) const
{
    _checkColumnType(column, Type::Blob);
    const auto *data = static_cast<const char *>(sqlite3_column_blob(_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(_stmt, column));
}

// Takes its type from each cell rather than the column declaration, so one column can give
// different QVariant types from row to row.
QVariant Statement::columnValue(int column) const
{
    switch (columnType(column)) {
    case Type::Integer:
        return QVariant(qint64(sqlite3_column_int64(_stmt, column)));
    case Type::Real:
        return QVariant(sqlite3_column_double(_stmt, column));
    case Type::Text:
        return QVariant(columnText(column));
    case Type::Blob:
        return QVariant(columnBlob(column));
    case Type::Null:
        break;
    }
    return QVariant();
}

DbRow Statement::row() const
{
    // Text and blobs are copied out of the engine's buffers, which the next step() or reset()
    // invalidates.
    DbRow row;
    const int count = columnCount();
    for (int i = 0; i < count; ++i)
        row.insert(columnName(i), columnValue(i));
    return row;
}

// ---- Waiting for another connection

// The engine's own wait backs off to 100 ms between polls, long enough to
// miss the gap a stepped writer leaves; this one polls every millisecond.
int Database::_pollWhileBusy(void *context, int attempt)
{
    auto *wait = static_cast<BusyWait *>(context);
    // The engine passes attempt 0 at the start of each new wait, so the timeout is measured per
    // wait and not over the life of the connection.
    if (attempt == 0)
        wait->waited.start();
    // Returning 0 makes the engine give up with its busy error. A timeout of 0 ends the wait at
    // the first call, before any sleep or notice.
    if (wait->waited.elapsed() >= wait->timeoutMs)
        return 0;
    if (wait->turns)
        wait->turns->noteWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

// Each round clears the flag and sleeps 2 ms, long enough for a writer polling every millisecond
// to set it again. With no one waiting, the first exchange finds false and this returns without
// sleeping.
void WriteTurns::letWaitingWritersIn(int maxMs)
{
    QElapsedTimer since;
    since.start();
    // A waiting writer polls every millisecond; once it holds the lock it
    // stops asking, and this one's next transaction waits behind it.
    while (_waiting.exchange(false) && since.elapsed() < maxMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// ---- Database

Database::Database(sqlite3 *db)
    : _db(db)
{ }

// The engine keeps a raw pointer to the BusyWait, so it lives on the heap and belongs to the
// connection. The old one is released only after the handler has been replaced.
void Database::setBusyTimeout(int ms, std::shared_ptr<WriteTurns> turns)
{
    auto wait = std::make_unique<BusyWait>();
    wait->timeoutMs = ms;
    wait->turns = std::move(turns);
    const int rc = sqlite3_busy_handler(_checkedHandle(), &Database::_pollWhileBusy, wait.get());
    if (rc != SQLITE_OK)
        throwEngineError(_db, rc);
    _busyWait = std::move(wait);
}

void Database::shareWriteTurns(std::shared_ptr<WriteTurns> turns)
{
    _sharedTurns = std::move(turns);
}

void Database::letWaitingWritersIn()
{
    // Inside a transaction this connection may still hold the write lock, so pausing would delay
    // everyone and let no one in.
    if (_sharedTurns && !inTransaction())
        _sharedTurns->letWaitingWritersIn();
}

// The BusyWait keeps its heap address, so the pointer the engine holds stays valid. Move only
// while no Transaction is alive, since one refers to the object it began on.
Database::Database(Database &&other) noexcept
    : _db(std::exchange(other._db, nullptr))
    , _path(std::move(other._path))
    , _readOnly(other._readOnly)
    , _configure(std::move(other._configure))
    , _busyWait(std::move(other._busyWait))
    , _sharedTurns(std::move(other._sharedTurns))
    , _transactionDepth(std::exchange(other._transactionDepth, 0))
    , _outerAccess(other._outerAccess)
    , _transactionEndObserver(std::move(other._transactionEndObserver))
{ }

Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        // Closes the old handle while its BusyWait still exists; the assignments below then
        // replace both.
        close();
        _db = std::exchange(other._db, nullptr);
        _path = std::move(other._path);
        _readOnly = other._readOnly;
        _configure = std::move(other._configure);
        _busyWait = std::move(other._busyWait);
        _sharedTurns = std::move(other._sharedTurns);
        _transactionDepth = std::exchange(other._transactionDepth, 0);
        _outerAccess = other._outerAccess;
        _transactionEndObserver = std::move(other._transactionEndObserver);
    }
    return *this;
}

Database::~Database()
{
    close();
}

void Database::close()
{
    // close_v2 defers the close until the last statement is finalised.
    sqlite3_close_v2(std::exchange(_db, nullptr));
    // Closing discards an open transaction without calling the observer. A second close() does
    // nothing, as the handle is already null.
    _transactionDepth = 0;
}

sqlite3 *Database::_checkedHandle() const
{
    if (!_db)
        throw DatabaseError(QStringLiteral("database is closed"), SQLITE_MISUSE);
    return _db;
}

Database Database::open(const QString &path, const DatabaseOpenOptions &options)
{
    stopEngineMemoryCounts();
    const int flags = options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3 *handle = nullptr;
    // A failed open usually still yields a handle, which carries the error message and has to be
    // closed; it can be null when memory runs out.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    Database db(handle); // closes the handle on every way out
    if (rc != SQLITE_OK)
        throwEngineError(handle, rc);
    sqlite3_extended_result_codes(handle, 1);
    db._path = path;
    db._readOnly = options.readOnly;
    db._configure = options.onConfigure;

    // Must come before user_version is read: an encrypted file is unreadable until this step has
    // set its key.
    if (options.onConfigure)
        options.onConfigure(db);

    if (options.version) {
        const int version = *options.version;
        if (version <= 0)
            throw DatabaseError(QStringLiteral("schema version must be positive"), SQLITE_MISUSE);
        const int oldVersion = db.userVersion();
        // With version 3 wanted, a file at 0 runs onCreate(db, 3), one at 2 runs onUpgrade(db, 2,
        // 3), and one at 5 runs neither but is marked 3. A step that throws rolls back its changes
        // together with the version.
        if (oldVersion != version) {
            db.transaction([&] {
                if (oldVersion == 0 && options.onCreate)
                    options.onCreate(db, version);
                else if (oldVersion < version && options.onUpgrade)
                    options.onUpgrade(db, oldVersion, version);
                db.setUserVersion(version);
            });
        }
    }
    return db;
}

bool Database::inTransaction() const
{
    // Asks the engine rather than the depth counter, because the engine can roll back on its own
    // after some errors.
    return _db && sqlite3_get_autocommit(_db) == 0;
}

void Database::reopen()
{
    if (_path.isEmpty())
        throw DatabaseError(QStringLiteral("the connection cannot be opened again"), SQLITE_MISUSE);
    // The new connection is opened before the old one is closed, so a failure here leaves this
    // object as it was.
    Database fresh = open(_path, { .readOnly = _readOnly, .onConfigure = _configure });
    close();
    // Only the handle moves over; the path, configure step, shared turns and observer of this
    // object stay in place.
    _db = std::exchange(fresh._db, nullptr);
    // The configure step set its wait on the new handle.
    if (fresh._busyWait)
        _busyWait = std::move(fresh._busyWait);
}

void Database::setTransactionEndObserver(std::function<void(bool)> observer)
{
    _transactionEndObserver = std::move(observer);
}

void Database::_transactionEnded(bool committed) noexcept
{
    // Reset before the observer runs, so a transaction it starts counts as outermost. An exception
    // from the observer would end the process, as this method is noexcept.
    _transactionDepth = 0;
    if (_transactionEndObserver)
        _transactionEndObserver(committed);
}

void Database::_abandonTransaction() noexcept
{
    // False when the engine has already rolled back; a ROLLBACK would then only fail.
    if (inTransaction()) {
        try {
            execute(QStringLiteral("ROLLBACK"));
        } catch (const DatabaseError &error) {
            qDebug().noquote() << QStringLiteral("Corvane: rollback failed:") << error.message();
        }
    }
    // A transaction left open would take every later write of this
    // connection into it, uncommitted; closing the connection ends it.
    if (inTransaction()) {
        qDebug().noquote() << QStringLiteral("Corvane: a transaction could not be ended; the connection is opened again");
        try {
            reopen();
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane: the connection could not be opened again:") << error.what();
            // With the handle gone, later statements throw "database is closed" instead of joining
            // the transaction that would not end.
            close();
        }
    }
    _transactionEnded(false);
}

void Database::setKey(const QByteArray &passphrase)
{
    const int rc = sqlite3_key(_checkedHandle(), passphrase.constData(), int(passphrase.size()));
    if (rc != SQLITE_OK)
        throwEngineError(_db, rc);
}

// Accepts exactly one statement: "SELECT 1;" passes, while "SELECT 1; SELECT 2" throws. A comment
// after the semicolon counts as leftover text and is refused as well.
Statement Database::prepare(const QString &sql)
{
    sqlite3 *db = _checkedHandle();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, &tail);
    // Wrapped before the checks, so a throw below still finalises the statement.
    Statement statement(db, stmt, sql);
    if (rc != SQLITE_OK)
        throwEngineError(db, rc, sql);
    // Blank text or a lone comment compiles without error but gives no statement.
    if (!stmt)
        throw DatabaseError(QStringLiteral("no statement in the SQL text"), SQLITE_MISUSE, sql);
    // A second statement would be silently ignored; refuse it instead.
    if (!QByteArray(tail).trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("more than one statement in the SQL text"), SQLITE_MISUSE, sql);
    return statement;
}

QList<DbRow> Database::queryRows(const QString &sql, const QVariantList &args)
{
    Statement statement = prepare(sql);
    statement.bindAll(args);
    QList<DbRow> rows;
    while (statement.step())
        rows.append(statement.row());
    return rows;
}

int Database::execute(const QString &sql, const QVariantList &args)
{
    Statement statement = prepare(sql);
    statement.bindAll(args);
    // sqlite3_changes() keeps the count of the last write, so a statement
    // that wrote nothing (a CREATE, a SELECT) would report that one's.
    const int totalBefore = sqlite3_total_changes(_db);
    while (statement.step()) { }
    // After an UPDATE of three rows, a CREATE TABLE leaves the total unchanged and gives 0, not 3.
    // Rows changed by triggers are not in the returned count.
    return sqlite3_total_changes(_db) == totalBefore ? 0 : sqlite3_changes(_db);
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(_checkedHandle());
}

qint64 Database::totalChanges() const
{
    return sqlite3_total_changes(_checkedHandle());
}

int Database::userVersion()
{
    Statement statement = prepare(QStringLiteral("PRAGMA user_version"));
    statement.step();
    return int(statement.columnInt64(0));
}

void Database::setUserVersion(int version)
{
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// ---- Transaction

Transaction::Transaction(Database &db, Database::Access access)
    : _db(db)
    , _outermost(db._transactionDepth == 0)
{
    // If BEGIN fails, the constructor throws, the destructor never runs and the depth stays
    // unchanged; that is why the depth is raised last.
    if (_outermost) {
        _db.execute(access == Database::Access::Write ? QStringLiteral("BEGIN IMMEDIATE")
                                                      : QStringLiteral("BEGIN"));
        _db._outerAccess = access;
    } else {
        // Its first write would have to take the lock from inside a snapshot,
        // which fails at once when another connection wrote meanwhile.
        if (access == Database::Access::Write && _db._outerAccess == Database::Access::Read)
            throw DatabaseError(QStringLiteral("a write cannot begin inside a read transaction"), SQLITE_MISUSE);
        // Nested savepoints share one name, and SQLite resolves it to the newest, so inner
        // transactions must end before outer ones.
        _db.execute(QStringLiteral("SAVEPOINT corvane_tx"));
    }
    ++_db._transactionDepth;
}

Transaction::~Transaction()
{
    if (!_open)
        return;
    if (_outermost) {
        _db._abandonTransaction();
        return;
    }
    --_db._transactionDepth;
    if (!_db.isOpen())
        return;
    try {
        // ROLLBACK TO undoes the changes but leaves the savepoint on the stack; the RELEASE after
        // it removes it.
        _db.execute(QStringLiteral("ROLLBACK TO corvane_tx"));
        _db.execute(QStringLiteral("RELEASE corvane_tx"));
    } catch (const DatabaseError &error) {
        // The engine may have ended the transaction itself (after a disk-full
        // error, for instance); nothing is left to roll back then, and the
        // outermost transaction's commit fails.
        qDebug() << "Corvane: transaction rollback failed:" << error.message();
    }
}

void Transaction::commit()
{
    if (!_outermost) {
        // This only merges the changes into the enclosing transaction, which can still roll them
        // back. If RELEASE throws, _open is still true and the destructor rolls back.
        _db.execute(QStringLiteral("RELEASE corvane_tx"));
        _open = false;
        --_db._transactionDepth;
        return;
    }
    // Cleared before COMMIT because the failure path below ends the transaction itself; otherwise
    // the destructor would abandon it again and call the observer twice.
    _open = false;
    try {
        // COMMIT also fails when the engine rolled back on its own, so
        // writes lost that way never pass for saved.
        _db.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // Handles its own errors, so the rethrow passes on the original commit failure.
        _db._abandonTransaction();
        throw;
    }
    _db._transactionEnded(true);
}

} // namespace corvane
