#include "data/peer_stamps.h"

#include "data/database.h"

namespace corvane {

void ensurePeerStampTable(Database &db)
{
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                              "table_name TEXT NOT NULL, "
                              "row_id TEXT NOT NULL, "
                              "sent_updated_at INTEGER NOT NULL, "
                              "merged_at INTEGER NOT NULL, "
                              "PRIMARY KEY (table_name, row_id))")
                   .arg(kPeerStampTable));
}

} // namespace corvane
