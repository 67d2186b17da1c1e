#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

// Runs the sqlcipher command-line tool on a database with a script on its
// standard input (never the key on the command line); returns what it
// printed, errors included, and whether it exited cleanly.
struct SqlcipherRun
{
    bool ok;
    QString output;
};

inline SqlcipherRun runSqlcipher(const QString &databasePath, const QString &script)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/usr/bin/sqlcipher"), { QStringLiteral("-batch"), databasePath });
    if (!process.waitForStarted(10000))
        return { false, QStringLiteral("sqlcipher did not start") };
    process.write(script.toUtf8());
    process.closeWriteChannel();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return { false, QStringLiteral("sqlcipher did not finish") };
    }
    const QString output = QString::fromUtf8(process.readAll()).trimmed();
    return { process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output };
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
