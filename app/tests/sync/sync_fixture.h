/*
 * Gives tests a hub they can talk to without a network: requests are built as HubRequest values
 * and passed straight to the service's handle. pairDevice chains these helpers into a whole
 * pairing, from the PIN through approval to the token.
 */
#pragma once

#include "platform/preferences.h"
#include "support/store_fixture.h"
#include "sync/lan_sync_service.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace corvane {

// A store with a sync service on the fixture's secure storage and its own
// preference file; `service` is made and initialised in SetUp.
class SyncFixture : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Has to exist before makeService, which dereferences it.
        preferences = std::make_unique<Preferences>(prefsDir.filePath(QStringLiteral("prefs.ini")));
        service = makeService();
    }

    // Can be called again for a second service over the same store, secure storage and
    // preferences, which is how a test plays a restart.
    std::unique_ptr<LanSyncService> makeService()
    {
        auto made = std::make_unique<LanSyncService>(*store, secureStorage, *preferences);
        made->init();
        made->stopAutoSync();
        return made;
    }

    static HubRequest get(const QString &path, const std::optional<QString> &token = std::nullopt)
    {
        HubRequest request;
        request.method = QStringLiteral("GET");
        request.path = path;
        request.token = token;
        request.remoteAddress = QStringLiteral("192.168.1.20");
        return request;
    }

    static HubRequest post(const QString &path, const QByteArray &body,
                           const std::optional<QString> &token = std::nullopt)
    {
        // Starts from get so that the token and default sender address are filled in one place.
        HubRequest request = get(path, token);
        request.method = QStringLiteral("POST");
        request.contentType = QStringLiteral("application/json");
        request.body = body;
        return request;
    }

    // The PIN and device id go into the JSON unescaped, so they must hold no quotes or
    // backslashes.
    HubRequest pairRequest(const QString &pin, const QString &deviceId = QStringLiteral("dev-b"),
                           const QString &from = QStringLiteral("192.168.1.20"))
    {
        HubRequest request = post(QStringLiteral("/v1/pair"),
                                  QStringLiteral("{\"pin\":\"%1\",\"deviceId\":\"%2\",\"name\":\"Laptop\","
                                                 "\"platform\":\"linux\"}")
                                      .arg(pin, deviceId)
                                      .toUtf8());
        request.remoteAddress = from;
        return request;
    }

    // The default sender is the same as in pairRequest, so the question appears to come from the
    // device that asked to join.
    static HubRequest statusRequest(const QString &requestId, const QString &from = QStringLiteral("192.168.1.20"))
    {
        HubRequest request = get(QStringLiteral("/v1/pair/status"));
        request.requestId = requestId;
        request.remoteAddress = from;
        return request;
    }

    static QJsonObject json(const HubResponse &response)
    {
        // A body that is no JSON object gives an empty object, and looking up a token in it gives
        // an empty string.
        return QJsonDocument::fromJson(response.body).object();
    }

    // Pairs device `deviceId` through request and approval; gives its token.
    QString pairDevice(const QString &deviceId = QStringLiteral("dev-b"))
    {
        const HubResponse pending = service->handle(pairRequest(service->pairingPin(), deviceId));
        EXPECT_EQ(pending.status, 202);
        // This id ties the steps together: it names the request to approve, and then the status
        // request that collects the token. Approval has to come first.
        const QString requestId = json(pending).value(QStringLiteral("requestId")).toString();
        service->approvePending(requestId);
        return json(service->handle(statusRequest(requestId))).value(QStringLiteral("token")).toString();
    }

    // Members are destroyed in reverse order, so the service goes before the preferences it was
    // given, and those before their directory.
    QTemporaryDir prefsDir;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<LanSyncService> service;
};

} // namespace corvane
