#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

namespace corvane {

// How one run of the external converter ended.
struct ProgramRun
{
    std::optional<QString> failure; // it could not start, or ran over its time limit
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// The external `pdftotext` converter.
class PdfToTextProgram
{
public:
    virtual ~PdfToTextProgram() = default;
    // The program's path; none when it is not installed.
    virtual std::optional<QString> locate() const = 0;
    // A stop asked for ends the run at once, as a failure.
    virtual ProgramRun run(const QString &program, const QStringList &arguments,
                           std::stop_token stop = {}) const = 0;
};

// Runs the installed converter without a shell, with no input, and kills it
// when it overruns its time limit or a stop is asked for.
class SystemPdfToText final : public PdfToTextProgram
{
public:
    explicit SystemPdfToText(int timeLimitMs = 30'000);

    std::optional<QString> locate() const override;
    ProgramRun run(const QString &program, const QStringList &arguments,
                   std::stop_token stop = {}) const override;

private:
    int _timeLimitMs;
};

} // namespace corvane
