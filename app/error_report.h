#pragma once

#include <QString>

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

} // namespace corvane
