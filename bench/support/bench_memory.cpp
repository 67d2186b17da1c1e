/*
 * Reads and resets the kernel's memory figures for this process through /proc.
 */
#include "bench_memory.h"

#include <QFile>
#include <QList>

#include <malloc.h>

namespace corvane::bench {

qint64 processBytes(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From "VmRSS:    2048 kB" the name and padding go, and the first word, 2048, times 1024
        // gives 2097152 bytes.
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

void resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace corvane::bench
