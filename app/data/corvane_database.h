#pragma once

#include "data/database.h"

#include <QString>

namespace corvane {

// Sets up the database layer once per process: makes sure every connection
// runs on SQLCipher (on Windows by loading its library first). Later calls
// do nothing. Throws DatabaseError when the library is not SQLCipher.
void initCorvaneDatabase();

// Opens one database file. A non-empty password keys the connection (through
// sqlite3_key, never SQL text) before anything else runs, and a wrong key or
// a file that is not encrypted with it makes the open fail. Without one the
// file is read as plain SQLite (the catalogue files).
Database openCorvaneDatabase(const QString &path, const DatabaseOpenOptions &options = {},
                             const QString &password = {});

// The passphrase as the body of a quoted SQL literal (single quotes doubled),
// for tools that key a database by PRAGMA. The opener itself never puts a key
// into SQL text.
QString _pragmaKeyLiteral(const QString &passphrase);

} // namespace corvane
