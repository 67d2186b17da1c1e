/*
 * Replaces files in one step and reports failure as a StateError. Both writers use QSaveFile,
 * which gathers the data in a temporary file and puts it in place at commit; leaving before that
 * drops the temporary file and keeps the target as it was. They differ over refused permissions:
 * writeFileAtomically gives up, writeChosenFile logs it and goes on.
 */
#include "data/atomic_file.h"

#include "state_error.h"

#include <QDebug>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace corvane {

void writeFileAtomically(const QString &path, const QByteArray &data,
                         std::optional<QFileDevice::Permissions> permissions)
{
    QSaveFile file(path);
    // The chain stops at the first failure, so errorString() describes that step. Permissions come
    // before commit, so the new file does not appear under its name without them.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()
        || (permissions && !file.setPermissions(*permissions)) || !file.commit()) {
        throw StateError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    }
}

void writeChosenFile(const QString &path, const QByteArray &data,
                     const std::function<bool(QFileDevice &)> &limitToOwner)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw StateError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    const bool limited = limitToOwner ? limitToOwner(file)
                                      : file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!limited)
        qDebug().noquote() << QStringLiteral("Corvane: the chosen folder keeps no permissions; the file is "
                                             "written without them");
    if (!file.commit())
        throw StateError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

void replaceFile(const QString &from, const QString &to)
{
    std::error_code error;
    // rename(2) on POSIX, MoveFileEx with MOVEFILE_REPLACE_EXISTING on Windows.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    // The error_code overload reports a failed rename here instead of throwing its own exception
    // type.
    if (error) {
        throw StateError(QStringLiteral("Could not move %1 to %2: %3")
                             .arg(from, to, QString::fromStdString(error.message())));
    }
}

} // namespace corvane
