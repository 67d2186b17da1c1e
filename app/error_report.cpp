/*
 * Turns caught exceptions into text for messages and the debug log, falling back on the
 * exception's type where it has no text to give.
 */
#include "error_report.h"

#include "state_error.h"

#include <QDebug>

#include <cstdlib>
#include <exception>
#include <memory>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace corvane {

namespace {

QString currentExceptionType()
{
#if defined(__GNUG__)
    // Asks the C++ runtime for the type, which also works for thrown values that are not
    // std::exception.
    const std::type_info *type = abi::__cxa_current_exception_type();
    if (!type)
        return QStringLiteral("unknown exception");
    int status = 0;
    // The demangled name is allocated with malloc, so it must go back through free; when
    // demangling fails, the raw type name is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type->name());
#else
    return QStringLiteral("exception");
#endif
}

} // namespace

ErrorReport reportCurrentException()
{
    ErrorReport report;
    report.stack = currentExceptionType();
    try {
        // Rethrows to reach the exception's text; with no exception being handled this would end
        // the program.
        throw;
    } catch (const std::exception &e) {
        report.error = QString::fromUtf8(e.what());
    } catch (...) { }
    return report;
}

void logErrorReport(const QString &prefix, const ErrorReport &report)
{
    qDebug().noquote() << prefix + report.error + QLatin1Char('\n') + report.stack;
}

QString errorText(const std::exception &error)
{
    // A StateError gives its message as a QString directly, without the way through what().
    if (const auto *state = dynamic_cast<const StateError *>(&error))
        return state->message();
    return QString::fromUtf8(error.what());
}

void logFailure(const QString &what, const std::exception &error)
{
    qDebug().noquote() << QStringLiteral("Corvane: could not ") + what + QStringLiteral(": ") + errorText(error);
}

} // namespace corvane
