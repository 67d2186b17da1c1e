/*
 * Wraps one read-only SQLite connection and turns query results into Qt values. Both query methods
 * share one path: texts() calls rows(), which prepares the statement, binds the arguments in
 * order, and converts each column by its stored type. SQL that cannot be prepared raises a
 * std::runtime_error with SQLite's message.
 */
#include "catalog_db.h"

#include <QFile>

#include <sqlcipher/sqlite3.h>

#include <stdexcept>

namespace corvane {

CatalogDb::CatalogDb(const QString &path)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it must still be closed.
        // Clearing the pointer makes isOpen() report the failure.
        sqlite3_close(_db);
        _db = nullptr;
    }
}

CatalogDb::~CatalogDb()
{
    sqlite3_close(_db);
}

std::vector<std::vector<QVariant>> CatalogDb::rows(const QString &sql, const QVariantList &arguments) const
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(_db, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(_db));
    // Finalizes the statement on every way out, including an exception while rows are collected.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(statement, sqlite3_finalize);
    for (int i = 0; i < arguments.size(); ++i) {
        const QByteArray value = arguments.at(i).toString().toUtf8();
        // SQLite counts parameters from 1. SQLITE_TRANSIENT makes it copy the text, because value
        // is gone before the statement runs.
        sqlite3_bind_text(statement, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    std::vector<std::vector<QVariant>> result;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<QVariant> row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            switch (sqlite3_column_type(statement, column)) {
            case SQLITE_NULL:
                row.emplace_back();
                break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(statement, column));
                break;
            default:
                row.emplace_back(QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, column))));
            }
        }
        result.push_back(std::move(row));
    }
    return result;
}

QStringList CatalogDb::texts(const QString &sql, const QVariantList &arguments) const
{
    QStringList result;
    for (const auto &row : rows(sql, arguments))
        result << row.at(0).toString();
    return result;
}

} // namespace corvane
