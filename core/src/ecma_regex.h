#pragma once

#include <QRegularExpression>
#include <QString>

#include <functional>

namespace corvane {

enum class EcmaFlag {
    None = 0x0,
    CaseInsensitive = 0x1, // the pattern's "i" flag
    Multiline = 0x2,       // the pattern's "m" flag: ^ and $ at line ends
};
Q_DECLARE_FLAGS(EcmaFlags, EcmaFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(EcmaFlags)

// Compiles a pattern written for ECMA-262 (non-Unicode mode) so that
// QRegularExpression gives it the same meaning: \s and \S become the ECMA
// white-space set (also inside classes), $ anchors only at the very end,
// . excludes every ECMA line terminator, \uXXXX becomes \x{XXXX}, and
// \b \d \w stay ASCII. A class holding \S cannot be a PCRE2 class and
// becomes an equivalent group. An invalid pattern logs a warning and gives an
// invalid expression, which the helpers below treat as matching nothing.
// Keep the result in a function-local static: patterns are compiled once for
// the life of the process.
QRegularExpression ecmaRegex(const QString &pattern, EcmaFlags flags = EcmaFlag::None);

// The translated PCRE2 source of an ECMA pattern (exposed for tests).
QString ecmaToPcre(const QString &pattern, EcmaFlags flags = EcmaFlag::None);

// Replaces every match, left to right, with what `replacement` returns for it
// (ECMA String.replace with the global flag and a function argument).
QString replaceAllMatches(const QString &text, const QRegularExpression &re,
                          const std::function<QString(const QRegularExpressionMatch &)> &replacement);

// Replaces every match with a literal text (no $1 expansion).
QString replaceAllMatches(const QString &text, const QRegularExpression &re, const QString &literal);

// Replaces the first match only (ECMA String.replace without the global flag).
QString replaceFirstMatch(const QString &text, const QRegularExpression &re,
                          const std::function<QString(const QRegularExpressionMatch &)> &replacement);

// True when the pattern matches anywhere in the text (ECMA RegExp.test).
bool ecmaTest(const QRegularExpression &re, const QString &text);

} // namespace corvane
