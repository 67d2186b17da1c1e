#pragma once

#include <QString>

namespace corvane {

class Database;

// The merge's memory of rows that came from a device whose clock ran far
// ahead of this one's: by table and row id, the write time that device sent
// and the row's own write time once merged here. Kept on this device only;
// it never travels in a payload or a backup.
inline const QString kPeerStampTable = QStringLiteral("peer_stamp_ahead");

// Creates the table when missing.
void ensurePeerStampTable(Database &db);

} // namespace corvane
