#pragma once

#include <QString>

namespace corvane {

// The text without the Unicode control and format characters (categories Cc
// and Cf: NUL, soft hyphen, zero-width and direction marks, ...), which print
// nothing yet split the words and numbers around them. White space, line
// breaks included, stays. Returns the text itself when it holds none.
QString withoutControlAndFormatChars(const QString &text);

} // namespace corvane
