#pragma once

#include <QString>

namespace corvane {

class Clock;
class SecureKeys;

inline const QString kUserDbFileName = QStringLiteral("user.db");
inline const QString kPlainMigratedMarkerFileName = QStringLiteral("user.db.plain_migrated");

// Whether the file begins with the header of an unencrypted SQLite file.
bool beginsWithPlainSqliteHeader(const QString &path);

// The first step of opening the user database. An older layout kept user.db
// unencrypted, which the keyed open cannot read. While no marker exists, a
// user.db that begins with the plain SQLite header is exported into a new
// database encrypted with the database passphrase (rows and schema version),
// the copy is checked, the plaintext file is overwritten with zeros and
// removed, the encrypted copy takes its place and the marker is written.
// Returns true when that happened. On any failure the plaintext file stays
// and the error passes out.
bool migrateLegacyPlaintextUserDb(const QString &documentsDir, SecureKeys &keys, const Clock &clock);

} // namespace corvane
