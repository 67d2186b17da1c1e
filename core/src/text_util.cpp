/*
 * Defines one set of blanks and builds trimming and word splitting on it, so both agree on where
 * text begins and ends.
 */
#include "text_util.h"

namespace corvane {

bool isTrimSpace(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

bool isEcmaSpace(QChar c)
{
    return c.unicode() != 0x0085 && isTrimSpace(c);
}

QString trim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimSpace(text.at(begin)))
        ++begin;
    // Stopping at `begin` makes a text of blanks only come out empty.
    while (end > begin && isTrimSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QList<WordSpan> wordSpans(const QString &line)
{
    QList<WordSpan> words;
    for (qsizetype i = 0; i < line.size();) {
        while (i < line.size() && isTrimSpace(line.at(i)))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && !isTrimSpace(line.at(i)))
            ++i;
        // Trailing blanks leave no empty word: "Hb 12 " gives [0, 2) and [3, 5).
        if (i > start)
            words.append({ start, i });
    }
    return words;
}

} // namespace corvane
