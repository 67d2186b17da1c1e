#pragma once

#include <QString>

namespace corvane {

// The title a note gets from its text: the first line, trimmed; a line
// longer than 60 code units is cut to 57 and "..." added. The cut never
// halves a character made of a surrogate pair.
QString titleFromNoteText(const QString &text);

} // namespace corvane
