/*
 * Shortens the opening line of a note into a title.
 */
#include "widgets/note_title.h"

#include "text_util.h"

namespace corvane {

QString titleFromNoteText(const QString &text)
{
    const QString firstLine = trim(text.section(QLatin1Char('\n'), 0, 0));
    constexpr qsizetype kLongest = 60;
    if (firstLine.size() <= kLongest)
        return firstLine;
    qsizetype cut = kLongest - 3;
    // A pair at indexes 56 and 57 moves the cut to 56.
    if (firstLine.at(cut - 1).isHighSurrogate())
        --cut;
    return firstLine.left(cut) + QStringLiteral("...");
}

} // namespace corvane
