#pragma once

#include "platform/secure_storage.h"
#include "sync/sync_values.h"

#include <QHostAddress>
#include <QTcpServer>

namespace corvane {

// Stores one paired host under the name, at the loopback port.
inline void storePairedHub(SecureStorage &storage, const QString &name, quint16 port)
{
    storage.write(
        QStringLiteral("lan_paired_hubs"),
        pairedHubsToJson({ PairedHub { QStringLiteral("hub-1"), name, QStringLiteral("127.0.0.1"), port,
                                       QStringLiteral("t"), QStringLiteral("0123456789abcdef") } }));
}

// Stores one paired host under the name, at a loopback port that nothing
// listens on: a sync with it fails at once, as with a desktop switched off.
inline void storeUnreachableHub(SecureStorage &storage, const QString &name)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    storePairedHub(storage, name, port);
}

} // namespace corvane
