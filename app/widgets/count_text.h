#pragma once

#include <QString>

namespace corvane {

// A count with its noun in the right number: "1 value", "2 values";
// "1 needs attention", "2 need attention".
inline QString countText(qsizetype count, const QString &one, const QString &many)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

// The same for a noun whose plural adds an "s": "1 package", "0 files".
inline QString countText(qsizetype count, const QString &noun)
{
    return countText(count, noun, noun + QLatin1Char('s'));
}

} // namespace corvane
