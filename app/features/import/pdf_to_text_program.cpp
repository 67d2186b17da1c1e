/*
 * Finds the pdftotext program and runs it to its end, its time limit or a stop. run() blocks its
 * caller while it polls, and gives back either a failure text or the exit code with both output
 * streams.
 */
#include "features/import/pdf_to_text_program.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace corvane {

SystemPdfToText::SystemPdfToText(int timeLimitMs)
    : _timeLimitMs(timeLimitMs)
{ }

std::optional<QString> SystemPdfToText::locate() const
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (!found.isEmpty())
        return found;
    // An app started from the macOS desktop may have a PATH without these folders.
    for (const QString &path :
         { QStringLiteral("/opt/homebrew/bin/pdftotext"), QStringLiteral("/usr/local/bin/pdftotext") }) {
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return path;
    }
    return std::nullopt;
}

ProgramRun SystemPdfToText::run(const QString &program, const QStringList &arguments,
                                std::stop_token stop) const
{
    // A stop is looked for between short waits; a converter that cannot be
    // stopped would hold a closed screen's worker for its whole time limit.
    constexpr int kStopCheckMs = 50;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    ProgramRun result;
    if (!process.waitForStarted()) {
        result.failure = process.errorString();
        return result;
    }
    QDeadlineTimer deadline(_timeLimitMs);
    // With 20 ms left the wait is 20 ms, not 50. Waiting also takes in the output, so a full pipe
    // does not block the converter.
    while (process.state() != QProcess::NotRunning && !stop.stop_requested() && !deadline.hasExpired())
        process.waitForFinished(static_cast<int>(std::min<qint64>(kStopCheckMs, deadline.remainingTime())));
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        // Lets the killed process end before the QProcess is destroyed.
        process.waitForFinished();
        result.failure = stop.stop_requested() ? QStringLiteral("stopped before it finished")
                                               : QStringLiteral("no result within %1 ms; stopped").arg(_timeLimitMs);
        return result;
    }
    // A crash becomes -1, so it cannot pass for the exit code 0 of a good run.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

} // namespace corvane
