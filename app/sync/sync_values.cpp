/*
 * Turns sync records into compact JSON text and back, and prepares tokens and device names for
 * keeping. Writing goes through OrderedJson, reading through QJsonDocument with a type check on
 * the members. The two list readers treat damage differently: sessionsFromJson stops at the first
 * malformed element, while pairedHubsFromJson skips it and goes on. Neither lets a StateError out,
 * so a damaged text gives a shorter or empty list.
 */
#include "sync/sync_values.h"

#include "dart_date.h"
#include "state_error.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace corvane {

namespace {

// None is written as an explicit null, which sessionsFromJson takes as no time rather than as
// damage.
OrderedJson optionalTime(const std::optional<QDateTime> &when)
{
    return when ? OrderedJson::string(localIsoText(*when)) : OrderedJson::null();
}

// Missing and null both give the fallback, an empty text stays empty, and a value of another type
// throws instead of being converted.
QString textOr(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isString())
        throw StateError(QStringLiteral("Malformed %1").arg(key));
    return value.toString();
}

QJsonArray arrayOfText(const QString &text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw StateError(QStringLiteral("Not a list"));
    return document.array();
}

} // namespace

OrderedJson PairedHub::toJson() const
{
    OrderedJson object = OrderedJson::object();
    object.insert(QStringLiteral("deviceId"), OrderedJson::string(deviceId));
    object.insert(QStringLiteral("name"), OrderedJson::string(name));
    object.insert(QStringLiteral("host"), OrderedJson::string(host));
    object.insert(QStringLiteral("port"), OrderedJson::integer(port));
    object.insert(QStringLiteral("token"), OrderedJson::string(token));
    object.insert(QStringLiteral("pin"), OrderedJson::string(pin));
    return object;
}

PairedHub PairedHub::fromJson(const QJsonObject &object)
{
    const auto required = [&object](const QString &key) {
        const QJsonValue value = object.value(key);
        if (!value.isString())
            throw StateError(QStringLiteral("Malformed %1").arg(key));
        return value.toString();
    };
    PairedHub hub;
    hub.deviceId = required(QStringLiteral("deviceId"));
    hub.host = required(QStringLiteral("host"));
    hub.token = required(QStringLiteral("token"));
    hub.name = textOr(object, QStringLiteral("name"), QStringLiteral("Desktop"));
    const QJsonValue port = object.value(QStringLiteral("port"));
    // JSON numbers arrive as doubles, so a fraction is cut off: 8080.9 gives 8080. A missing or
    // non-numeric port falls back to kHubPort instead of refusing the hub.
    hub.port = port.isDouble() ? int(std::trunc(port.toDouble())) : kHubPort;
    hub.pin = textOr(object, QStringLiteral("pin"), QString());
    return hub;
}

QString sessionsToJson(const QList<HubSession> &sessions)
{
    OrderedJson list = OrderedJson::array();
    for (const HubSession &session : sessions) {
        OrderedJson object = OrderedJson::object();
        // The member is called "token" but holds the hash; sessionsFromJson puts it back into
        // tokenHash.
        object.insert(QStringLiteral("token"), OrderedJson::string(session.tokenHash));
        object.insert(QStringLiteral("deviceId"), OrderedJson::string(session.peer.deviceId));
        object.insert(QStringLiteral("name"), OrderedJson::string(session.peer.name));
        object.insert(QStringLiteral("platform"), OrderedJson::string(session.peer.platform));
        object.insert(QStringLiteral("lastSeen"), optionalTime(session.peer.lastSeen));
        // Written only when true, since a missing member reads as confirmed.
        if (session.unconfirmed)
            object.insert(QStringLiteral("pending"), OrderedJson::boolean(true));
        list.append(std::move(object));
    }
    return list.toCompactText();
}

QList<HubSession> sessionsFromJson(const QString &text)
{
    QList<HubSession> sessions;
    // The try encloses the whole loop, so a StateError from textOr ends the reading just as a
    // break does. If the second of three elements has a number as its name, only the first session
    // is returned.
    try {
        for (const QJsonValue &element : arrayOfText(text)) {
            if (!element.isObject())
                break;
            const QJsonObject object = element.toObject();
            const QJsonValue token = object.value(QStringLiteral("token"));
            const QJsonValue deviceId = object.value(QStringLiteral("deviceId"));
            // An absent or null id only skips this element; an id of the wrong type, tested next,
            // ends the reading.
            if (token.isUndefined() || token.isNull() || deviceId.isUndefined() || deviceId.isNull())
                continue;
            if (!token.isString() || !deviceId.isString())
                break;
            HubSession session;
            session.tokenHash = token.toString();
            session.peer.deviceId = deviceId.toString();
            session.peer.name = textOr(object, QStringLiteral("name"), QStringLiteral("Device"));
            session.peer.platform = textOr(object, QStringLiteral("platform"), QStringLiteral("device"));
            const QJsonValue lastSeen = object.value(QStringLiteral("lastSeen"));
            if (lastSeen.isString())
                session.peer.lastSeen = parseIso8601(lastSeen.toString());
            else if (!lastSeen.isUndefined() && !lastSeen.isNull())
                break;
            // Only a JSON true counts; 1 or the text "true" reads as confirmed.
            session.unconfirmed = object.value(QStringLiteral("pending")) == QJsonValue(true);
            // Appended last, so that a session whose reading broke off halfway never gets into the
            // list.
            sessions.append(session);
        }
    } catch (const StateError &) {
        // Keep what was read before the damage.
    }
    return sessions;
}

QString pairedHubsToJson(const QList<PairedHub> &hubs)
{
    OrderedJson list = OrderedJson::array();
    for (const PairedHub &hub : hubs)
        list.append(hub.toJson());
    return list.toCompactText();
}

QList<PairedHub> pairedHubsFromJson(const QString &text)
{
    QList<PairedHub> hubs;
    QJsonArray elements;
    try {
        elements = arrayOfText(text);
    } catch (const StateError &) {
        qDebug().noquote() << QStringLiteral("Corvane: stored paired hubs are not a list; none loaded");
        return hubs;
    }
    // Here the try sits inside the loop, so a damaged element costs only itself: with the second
    // of three broken, two hubs are returned.
    for (const QJsonValue &element : std::as_const(elements)) {
        try {
            if (!element.isObject())
                throw StateError(QStringLiteral("Malformed hub"));
            hubs.append(PairedHub::fromJson(element.toObject()));
        } catch (const StateError &) {
            qDebug().noquote() << QStringLiteral("Corvane: skipped a damaged paired hub");
        }
    }
    return hubs;
}

QString tokenHash(const QString &token)
{
    // The same token gives the same 64 lowercase hex digits each time, so a token can be matched
    // by hashing it and comparing the texts.
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString cleanPeerText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const auto category = c.category();
        // Line breaks and tabs are control characters and vanish without leaving a blank: "a", a
        // newline and "b" become "ab".
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            continue; // includes U+202A–202E and U+2066–2069
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            continue;
        clean.append(c);
    }
    // Trimmed after the loop, so that blanks that stood behind dropped characters go too, and
    // before the cut, so that outer blanks do not use up the 64.
    clean = clean.trimmed();
    // Sizes count UTF-16 units, and a character outside the basic plane takes two. When unit 63 is
    // the first half of such a pair, the cut falls at 63 so that no lone half stays at the end.
    if (clean.size() > 64)
        clean.truncate(clean.at(63).isHighSurrogate() ? 63 : 64);
    return clean;
}

} // namespace corvane
