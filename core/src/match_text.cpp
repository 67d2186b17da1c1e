/*
 * Cuts text into words at white space, as isEcmaSpace defines it, and tests text for ASCII digits,
 * keeping no state between calls.
 */
#include "match_text.h"

#include "text_util.h"

#include <algorithm>

namespace corvane {

QStringList splitWords(const QString &text)
{
    QStringList words;
    qsizetype start = -1;
    // The index runs one past the end so that a word touching the end is closed too.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || isEcmaSpace(text.at(i));
        if (space && start >= 0) {
            words.append(text.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return words;
}

bool containsAsciiDigit(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace corvane
