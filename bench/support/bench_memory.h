#pragma once

#include <QByteArray>

namespace corvane::bench {

// A memory figure of the process in bytes: "VmRSS:" now, "VmHWM:" the peak
// since the last reset.
qint64 processBytes(const QByteArray &field);

// Starts a new peak at the current size (Linux: "5" to clear_refs). Freed
// heap goes back to the system first: memory an earlier step freed but kept
// would otherwise hide a step's own needs.
void resetPeak();

} // namespace corvane::bench
