#pragma once

namespace corvane {

class Database;

// An older version kept, beside the rows, a memory of the rows it had merged
// from a device whose clock ran far ahead, and sent a row edited here since
// as if written just after that device's time. The merge orders versions by
// their write stamps alone: this gives such an edit a stamp just after that
// device's, so it still wins, then drops the memory. Does nothing when there
// is none.
void retirePeerStampTable(Database &db);

} // namespace corvane
