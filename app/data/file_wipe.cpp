/*
 * Destroys a file's content before its name goes: overwrite, flush, close, remove, in that order,
 * each failure raised as StateError.
 */
#include "data/file_wipe.h"

#include "state_error.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace corvane {

bool flushToDisk(QFile &file)
{
    // Qt's own buffer goes first, as the system call sees only what has reached the system.
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return ::_commit(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

void wipeFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return;
    const auto fail = [&](const QString &what) {
        throw StateError(QStringLiteral("Could not %1 %2: %3").arg(what, path, file.errorString()));
    };
    if (!file.open(QIODevice::ReadWrite))
        fail(QStringLiteral("open"));
    // Zeros go out in 64 KiB blocks: 100,000 bytes take 65,536, then 34,464.
    const QByteArray zeros(64 * 1024, '\0');
    for (qint64 left = file.size(); left > 0;) {
        const qint64 chunk = qMin<qint64>(left, zeros.size());
        if (file.write(zeros.constData(), chunk) != chunk)
            fail(QStringLiteral("overwrite"));
        left -= chunk;
    }
    if (!flushToDisk(file))
        fail(QStringLiteral("flush"));
    file.close();
    if (!file.remove())
        fail(QStringLiteral("remove"));
}

} // namespace corvane
