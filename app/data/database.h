#pragma once

#include "data/db_row.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace corvane {

// A failure reported by the database engine; what() is the engine's message.
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(const QString &message, int code, const QString &sql = {});

    QString message() const { return _message; }
    // The engine's (extended) result code.
    int code() const { return _code; }
    // The statement that failed, when there was one.
    QString sql() const { return _sql; }

private:
    QString _message;
    int _code;
    QString _sql;
};

class Database;

// A prepared statement of one Database; it must not outlive it.
class Statement
{
public:
    enum class Type { Integer, Real, Text, Blob, Null };

    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    ~Statement();

    // Parameters count from 1. A QVariant binds by its type: invalid or
    // nullptr as NULL; bool and integers as INTEGER; float and double as
    // REAL; QString as TEXT; QByteArray as BLOB. Other types are refused.
    void bind(int index, const QVariant &value);
    void bindNull(int index);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString &value);
    void bindBlob(int index, const QByteArray &value);
    void bindAll(const QVariantList &values);

    // Runs to the next row: true when a row is ready, false when done.
    bool step();
    // Makes the statement ready to run again; bindings are kept.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    Type columnType(int column) const;
    bool isNull(int column) const { return columnType(column) == Type::Null; }

    // Typed reads of the current row, columns counted from 0. Each checks the
    // stored type and throws DatabaseError on another (a REAL read accepts an
    // INTEGER, which the engine may store for a whole number).
    qint64 columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QByteArray columnBlob(int column) const;
    // The value as its stored type: NULL an invalid QVariant, INTEGER a
    // qint64, REAL a double, TEXT a QString and BLOB a QByteArray.
    QVariant columnValue(int column) const;

    // The current row, columns in the order of the statement.
    DbRow row() const;

private:
    friend class Database;
    friend class StatementRow; // reads cells of a checked type without checking again
    Statement(sqlite3 *db, sqlite3_stmt *stmt, QString sql);
    void _check(int rc) const;
    void _checkColumnType(int column, Type expected) const;

    sqlite3 *_db;
    sqlite3_stmt *_stmt;
    QString _sql;
};

// Shared by the connections of this process to one file: a connection that
// waits for the write lock says so here, and a long write that commits in
// steps lets it in between two of them, rather than taking the lock again
// before the waiting one has polled.
class WriteTurns
{
public:
    void noteWaiting() { _waiting.store(true); }
    // Returns once no connection has asked for the lock for a moment, or after maxMs.
    void letWaitingWritersIn(int maxMs = 250);

private:
    std::atomic<bool> _waiting = false;
};

struct DatabaseOpenOptions
{
    bool readOnly = false;
    // The schema version kept in the file's user_version; none leaves it alone.
    std::optional<int> version;
    // Runs first on the new connection.
    std::function<void(Database &)> onConfigure;
    // For a new database (user_version 0), with the new version.
    std::function<void(Database &, int)> onCreate;
    // For an older one, with the old and the new version.
    std::function<void(Database &, int, int)> onUpgrade;
};

// One connection to a database file, closed when destroyed.
class Database
{
public:
    // What a transaction is for. A read sees one snapshot of the file from its
    // first statement on (in WAL mode it never waits for a writer, nor a writer
    // for it). A write takes the file's write lock as it begins, so that it
    // waits there for another connection's write to end rather than failing
    // half-way, once it has read what the other is changing.
    enum class Access { Read, Write };

    Database() = default;
    Database(Database &&other) noexcept;
    Database &operator=(Database &&other) noexcept;
    ~Database();

    // Opens (and, unless read-only, creates) the file. With a version, the
    // schema steps and the new user_version run in one transaction: onCreate
    // when user_version is 0 (onUpgrade from 0 when there is no onCreate),
    // onUpgrade when it is older; a newer file gets no step, only the version.
    static Database open(const QString &path, const DatabaseOpenOptions &options = {});

    bool isOpen() const { return _db != nullptr; }
    void close();
    // Whether a transaction is open: other connections do not see its writes yet.
    bool inTransaction() const;
    // Closes the connection and opens it again as it was opened (configure
    // step included, schema steps not): whatever it had not committed is gone.
    // For a connection that could neither commit nor roll back.
    void reopen();
    // Called after each outermost transaction has ended, with whether it
    // committed; it must not throw.
    void setTransactionEndObserver(std::function<void(bool committed)> observer);
    // How long a statement waits for another connection's lock before it
    // fails with "database is locked". While it waits it polls every
    // millisecond and, with `turns`, says so there.
    void setBusyTimeout(int ms, std::shared_ptr<WriteTurns> turns = {});
    // For a write that commits in steps: between two, a writer waiting on
    // the turns given to this connection's transactions goes first.
    void shareWriteTurns(std::shared_ptr<WriteTurns> turns);
    void letWaitingWritersIn();
    // The engine's handle, for the engine's own hooks (an authorizer, for instance).
    sqlite3 *nativeHandle() const { return _db; }

    // Keys the connection with a passphrase (SQLCipher). The key never passes
    // through SQL text; a wrong key shows at the first read.
    void setKey(const QByteArray &passphrase);

    Statement prepare(const QString &sql);
    QList<DbRow> queryRows(const QString &sql, const QVariantList &args = {});
    // Runs one statement to the end; returns the number of rows it changed.
    int execute(const QString &sql, const QVariantList &args = {});
    qint64 lastInsertRowId() const;
    // Rows inserted, updated or deleted by this connection since it opened,
    // rolled-back ones included.
    qint64 totalChanges() const;

    int userVersion();
    void setUserVersion(int version);

    // Runs fn in a write transaction: committed when fn returns, rolled back
    // when an exception leaves it. Transactions nest (as savepoints).
    template<typename Fn> decltype(auto) transaction(Fn &&fn) { return _run(Access::Write, std::forward<Fn>(fn)); }
    // Runs fn on one snapshot of the file, writing nothing.
    template<typename Fn> decltype(auto) readTransaction(Fn &&fn)
    {
        return _run(Access::Read, std::forward<Fn>(fn));
    }

private:
    friend class Transaction;
    explicit Database(sqlite3 *db);
    sqlite3 *_checkedHandle() const;
    template<typename Fn> decltype(auto) _run(Access access, Fn &&fn);
    // Ends the outermost transaction without committing: rolled back, or,
    // when the engine keeps it open even so, the connection opened anew.
    void _abandonTransaction() noexcept;
    void _transactionEnded(bool committed) noexcept;

    sqlite3 *_db = nullptr;
    // How it was opened, for reopen().
    QString _path;
    bool _readOnly = false;
    std::function<void(Database &)> _configure;
    struct BusyWait
    {
        int timeoutMs = 0;
        std::shared_ptr<WriteTurns> turns;
        QElapsedTimer waited;
    };
    static int _pollWhileBusy(void *context, int attempt);
    std::unique_ptr<BusyWait> _busyWait;
    std::shared_ptr<WriteTurns> _sharedTurns;
    int _transactionDepth = 0;
    Access _outerAccess = Access::Write;
    std::function<void(bool)> _transactionEndObserver;
};

// A transaction that rolls back when it is destroyed before commit(), for
// instance when an exception passes. The outermost one begins the engine's
// transaction (a write one IMMEDIATE, taking the write lock first); those
// inside it are savepoints. A write cannot begin inside a read.
class Transaction
{
public:
    explicit Transaction(Database &db, Database::Access access = Database::Access::Write);
    ~Transaction();
    Q_DISABLE_COPY_MOVE(Transaction)

    // Throws when the commit fails; the transaction has ended either way
    // (rolled back, the connection reopened if that was the only way out).
    void commit();

private:
    Database &_db;
    bool _outermost = false;
    bool _open = true;
};

template<typename Fn> decltype(auto) Database::_run(Access access, Fn &&fn)
{
    Transaction transaction(*this, access);
    if constexpr (std::is_void_v<std::invoke_result_t<Fn>>) {
        std::forward<Fn>(fn)();
        transaction.commit();
    } else {
        auto result = std::forward<Fn>(fn)();
        transaction.commit();
        return result;
    }
}

} // namespace corvane
