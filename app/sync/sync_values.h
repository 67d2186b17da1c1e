#pragma once

#include "json_writer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

inline constexpr int kHubPort = 17843;

// A hub this device joined. `pin` is the hub's vault secret as received at
// approval (never the join PIN).
struct PairedHub
{
    QString deviceId;
    QString name;
    QString host; // as given; an IPv6 address without brackets
    int port = kHubPort;
    QString token;
    QString pin;

    OrderedJson toJson() const;
    // StateError when "deviceId", "host" or "token" is not a text.
    static PairedHub fromJson(const QJsonObject &object);

    friend bool operator==(const PairedHub &, const PairedHub &) = default;
};

// A trusted device on the hub, or a device a hub lists.
struct SyncPeer
{
    QString deviceId;
    QString name;
    QString platform;
    std::optional<QDateTime> lastSeen;
    std::optional<QString> clientKey;
};

// A join request waiting on the hub.
struct PendingPairRequest
{
    QString requestId;
    QString deviceId;
    QString name;
    QString platform;
    QString clientKey;
};

// What a hub says about itself when probed.
struct HubHello
{
    QString deviceId;
    QString name;
    QString platform;
};

// One stored hub session: the token's SHA-256 stands in for the token, so
// the stored list never holds a usable token.
struct HubSession
{
    QString tokenHash;
    SyncPeer peer;
    // A token issued to a device that had one, and not used by it yet: its
    // earlier sessions stay until it is, so a device that could not store
    // the new token goes on with the one it has.
    bool unconfirmed = false;
};

// Session lists as stored: [{"token","deviceId","name","platform","lastSeen"}],
// with "pending": true on an unconfirmed session.
// Reading skips elements without token or device id and stops quietly at
// the first malformed element, keeping what it read.
QString sessionsToJson(const QList<HubSession> &sessions);
QList<HubSession> sessionsFromJson(const QString &text);

QString pairedHubsToJson(const QList<PairedHub> &hubs);
// Elements that do not read as a hub are skipped with a debug line.
QList<PairedHub> pairedHubsFromJson(const QString &text);

// Hex SHA-256 of a session token.
QString tokenHash(const QString &token);

// Text for a device name that came from the network: control, format and
// direction-override characters dropped, blanks trimmed, at most 64 characters.
QString cleanPeerText(const QString &text);

} // namespace corvane
