#include "match_text.h"

#include "text_util.h"

#include <algorithm>

namespace corvane {

namespace {

// ECMA-262's \s: Unicode white space and U+FEFF, except U+0085.
bool isEcmaSpace(QChar c)
{
    return c.unicode() != 0x0085 && isTrimSpace(c);
}

bool isMicroSign(QChar c)
{
    return c.unicode() == 0x00B5 || c.unicode() == 0x03BC;
}

} // namespace

QString matchKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    bool gap = false; // a run of other characters since the last word character
    auto put = [&key, &gap](QChar c) {
        if (gap && !key.isEmpty())
            key.append(QLatin1Char(' '));
        gap = false;
        key.append(c);
    };
    for (QChar c : text.toLower()) {
        if (isMicroSign(c))
            c = QLatin1Char('u');
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            put(c);
        } else if (u == u'&') {
            gap = true;
            for (const char letter : {'a', 'n', 'd'})
                put(QLatin1Char(letter));
            gap = true;
        } else {
            gap = true;
        }
    }
    return key;
}

QString unitKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    for (const QChar c : text.toLower()) {
        if (isMicroSign(c))
            key.append(QLatin1Char('u'));
        else if (!isEcmaSpace(c))
            key.append(c);
    }
    return key;
}

QStringList splitWords(const QString &text)
{
    QStringList words;
    qsizetype start = -1;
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
