#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// The text forms that extraction compares; catalogue keys are stored in the
// same forms so that report text finds them.

// Lower-cased words of a to z and 0 to 9 separated by one blank; "&" reads as
// "and" and the micro signs as "u" ("T3 & T4" -> "t3 and t4").
QString matchKey(const QString &text);

// A unit as unit aliases are keyed: lower-cased, micro signs as "u", no white
// space ("µg / dL" -> "ug/dl").
QString unitKey(const QString &text);

// The pieces of a text between runs of white space, empty pieces left out.
QStringList splitWords(const QString &text);

bool containsAsciiDigit(const QString &text);

} // namespace corvane
