#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// Word helpers of the extraction core. The key forms that names and units are
// compared in are those of alias_keys.h.

// The pieces of a text between runs of white space, empty pieces left out.
QStringList splitWords(const QString &text);

bool containsAsciiDigit(const QString &text);

} // namespace corvane
