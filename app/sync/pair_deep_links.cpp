/*
 * Reads the address of a hub out of a text and builds the link that carries one. parseHost tries
 * the text as a link first and as a bare IPv4 address second, and both ways give back plain text
 * with the port still attached if there was one. A process-wide notifier holds one pending host
 * and signals when it changes.
 */
#include "sync/pair_deep_links.h"

#include "ecma_regex.h"
#include "text_util.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace corvane {

namespace {

// The last "host" parameter, decoded as a form field ('+' is a blank).
std::optional<QString> hostParameter(const QUrl &url)
{
    QString query = url.query(QUrl::FullyEncoded);
    // QUrlQuery leaves '+' alone, so blanks are rewritten while the query is still encoded; a real
    // plus stands there as %2B and survives.
    query.replace(QLatin1Char('+'), QStringLiteral("%20"));
    const QStringList values
        = QUrlQuery(query).allQueryItemValues(QStringLiteral("host"), QUrl::FullyDecoded);
    if (values.isEmpty())
        return std::nullopt;
    return values.last();
}

std::optional<QString> hostFromPairUri(const QString &text)
{
    const QUrl url(text);
    if (!url.isValid() || url.scheme() != QLatin1String("corvane"))
        return std::nullopt;
    const bool pairs = url.host() == QLatin1String("pair")
        || url.path().split(QLatin1Char('/')).contains(QLatin1String("pair"));
    if (!pairs)
        return std::nullopt;
    const std::optional<QString> host = hostParameter(url);
    if (!host)
        return std::nullopt;
    const QString trimmed = trim(*host);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> bareIpv4Host(const QString &text)
{
    static const QRegularExpression pattern
        = ecmaRegex(QStringLiteral(R"(^(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})(?::(\d{2,5}))?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    for (int octet = 1; octet <= 4; ++octet) {
        if (match.captured(octet).toInt() > 255)
            return std::nullopt;
    }
    return text;
}

} // namespace

void PendingPairHost::setValue(const std::optional<QString> &value)
{
    // Storing an equal value again emits nothing.
    if (_value == value)
        return;
    _value = value;
    Q_EMIT changed();
}

std::optional<QString> PairDeepLinks::parseHost(const QString &text)
{
    const QString trimmed = trim(text);
    if (const auto host = hostFromPairUri(trimmed))
        return host;
    return bareIpv4Host(trimmed);
}

QString PairDeepLinks::encodeHostQr(const QString &address)
{
    // Everything but the unreserved characters is escaped, the colon too.
    return QStringLiteral("corvane://pair?host=")
        + QString::fromLatin1(QUrl::toPercentEncoding(address + QStringLiteral(":17843")));
}

PendingPairHost &PairDeepLinks::pendingHost()
{
    static PendingPairHost host;
    return host;
}

} // namespace corvane
