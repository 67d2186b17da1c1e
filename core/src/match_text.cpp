#include "match_text.h"

#include "ecma_regex.h"
#include "text_util.h"

#include <algorithm>

namespace corvane {

namespace {

const QRegularExpression &whiteSpaceRunRe()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(\s+)"));
    return re;
}

QString withMicroAsU(QString text)
{
    return text.replace(QChar(0x00B5), QLatin1Char('u')).replace(QChar(0x03BC), QLatin1Char('u'));
}

} // namespace

QString matchKey(const QString &text)
{
    static const QRegularExpression notAlphanumeric = ecmaRegex(QStringLiteral("[^a-z0-9]+"));
    QString key = withMicroAsU(text.toLower().replace(QLatin1Char('&'), QStringLiteral(" and ")));
    key = replaceAllMatches(key, notAlphanumeric, QStringLiteral(" "));
    key = replaceAllMatches(key, whiteSpaceRunRe(), QStringLiteral(" "));
    return trim(key);
}

QString unitKey(const QString &text)
{
    return replaceAllMatches(withMicroAsU(text.toLower()), whiteSpaceRunRe(), QString());
}

QStringList splitWords(const QString &text)
{
    return text.split(whiteSpaceRunRe(), Qt::SkipEmptyParts);
}

bool containsAsciiDigit(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace corvane
