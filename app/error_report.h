#pragma once

#include <QString>

#include <exception>

namespace corvane {

// What a caught exception can tell about itself: its text and, in place of
// the stack trace C++ does not keep, its type.
struct ErrorReport
{
    QString error {}; // empty when the exception carries no text
    QString stack {};
};

// The exception being handled; call it only inside a catch block.
ErrorReport reportCurrentException();

// Writes "<prefix><error>", a line break and the stack as one debug line.
void logErrorReport(const QString &prefix, const ErrorReport &report);

// The text of a caught exception, for a message or a debug line.
QString errorText(const std::exception &error);

// Writes "Corvane: could not <what>: <error>" as one debug line, for a
// failure that has no one to tell.
void logFailure(const QString &what, const std::exception &error);

} // namespace corvane
