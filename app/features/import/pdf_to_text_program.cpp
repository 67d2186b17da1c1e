#include "features/import/pdf_to_text_program.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace corvane {

SystemPdfToText::SystemPdfToText(int timeLimitMs)
    : _timeLimitMs(timeLimitMs)
{ }

std::optional<QString> SystemPdfToText::locate() const
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!found.isEmpty())
        return found;
    for (const QString &path :
         { QStringLiteral("/opt/homebrew/bin/pdftotext"), QStringLiteral("/usr/local/bin/pdftotext") }) {
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return std::nullopt;
}

ProgramRun SystemPdfToText::run(const QString &program, const QStringList &arguments) const
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    ProgramRun result;
    if (!process.waitForStarted()) {
        result.failure = process.errorString();
        return result;
    }
    if (!process.waitForFinished(_timeLimitMs) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        result.failure = QStringLiteral("no result within %1 ms; stopped").arg(_timeLimitMs);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

} // namespace corvane
