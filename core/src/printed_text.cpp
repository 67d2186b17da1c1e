#include "printed_text.h"

#include "ecma_regex.h"

namespace corvane {

namespace {

bool isInvisibleCategory(QChar::Category category)
{
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isInvisibleAt(const QString &text, qsizetype i, qsizetype &width)
{
    const QChar c = text.at(i);
    width = 1;
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        width = 2;
        return isInvisibleCategory(QChar::category(QChar::surrogateToUcs4(c, text.at(i + 1))));
    }
    return !c.isSpace() && isInvisibleCategory(c.category());
}

} // namespace

QString withoutControlAndFormatChars(const QString &text)
{
    qsizetype i = 0;
    qsizetype width = 1;
    for (; i < text.size(); i += width) {
        if (isInvisibleAt(text, i, width))
            break;
    }
    if (i >= text.size())
        return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).left(i));
    for (; i < text.size(); i += width) {
        if (!isInvisibleAt(text, i, width))
            out.append(QStringView(text).mid(i, width));
    }
    return out;
}

qsizetype unreadableNumberAt(const QString &beforeValue)
{
    static const QRegularExpression unreadable
        = ecmaRegex(QStringLiteral(R"((?:^|\s)(?:[-+−]\s?\d|\d+\.\d+\.\d))"));
    const QRegularExpressionMatch m = unreadable.match(beforeValue);
    return m.hasMatch() ? m.capturedStart() : -1;
}

} // namespace corvane
