/*
 * Checks the hub's answers by handing requests straight to LanSyncService::handle() and comparing
 * status, body and the state left behind. Many tests follow one path: a pair request with the
 * right PIN gets 202 and a request id, an approval or a still valid token decides it, and a status
 * poll brings back the token that /v1/peers and /v1/vault demand. Time is moved through the
 * fixture's `clock`, so locks and lifetimes run out without waiting. A restart is played by
 * resetting `service` and making a new one over the same storage, which shows what was really
 * stored.
 */
#include "platform/this_device.h"
#include "state_error.h"
#include "sync/sealed_envelope.h"
#include "sync/sync_fixture.h"
#include "sync/vault_payload.h"

#include <QRegularExpression>
#include <QUuid>

namespace corvane {

namespace {

class HubRoutesTest : public SyncFixture
{ };

// Gives a well-formed PIN that is certain to be wrong. A fixed one could match the random PIN by
// chance, so "000000" is answered with "111111" and anything else with "000000".
QString otherPin(const QString &pin)
{
    return pin == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
}

} // namespace

TEST_F(HubRoutesTest, HelloAnswersAnyoneWithTheHubsIdentity)
{
    const HubResponse hello = service->handle(get(QStringLiteral("/v1/hello")));
    EXPECT_EQ(hello.status, 200);
    EXPECT_TRUE(hello.json);
    // Compared as text, so a change in the order of the members or in spacing fails too.
    EXPECT_EQ(QString::fromUtf8(hello.body),
              QStringLiteral("{\"deviceId\":\"%1\",\"name\":\"%2\",\"platform\":\"%3\",\"port\":17843,"
                             "\"hub\":true}")
                  .arg(service->deviceId(), thisDeviceDefaultName(), thisPlatformWord()));
    EXPECT_EQ(service->handle(get(QStringLiteral("/v1/nothing"))).status, 404);
}

TEST_F(HubRoutesTest, WrongPinsLockTheAddressForAMinute)
{
    const QString wrong = otherPin(service->pairingPin());
    // The fifth wrong PIN still gets 403; the lock shows from the sixth request on.
    for (int i = 0; i < 5; ++i) {
        const HubResponse answer = service->handle(pairRequest(wrong));
        EXPECT_EQ(answer.status, 403);
        EXPECT_EQ(answer.body, QByteArrayLiteral("{\"error\":\"bad_pin\"}"));
    }
    // Even the right PIN is refused while the lock holds, so guessing on during the lock reveals
    // nothing.
    const HubResponse locked = service->handle(pairRequest(service->pairingPin()));
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.body, QByteArrayLiteral("{\"error\":\"rate_limited\"}"));
    // Another address is not locked out by this one.
    EXPECT_EQ(service->handle(pairRequest(service->pairingPin(), QStringLiteral("dev-c"), QStringLiteral("10.0.0.9")))
                  .status,
              202);

    // One millisecond past the minute.
    clock.advanceMs(60'001);
    EXPECT_EQ(service->handle(pairRequest(service->pairingPin())).status, 202);
    // The right PIN cleared the count: four wrong ones, right, four wrong do not lock.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(service->handle(pairRequest(wrong)).status, 403);
        if (round == 0)
            EXPECT_EQ(service->handle(pairRequest(service->pairingPin())).status, 202);
    }
    // Had the right PIN not cleared the count, the second wrong PIN of the second round would have
    // been the sixth and got 429 instead of 403.
    EXPECT_EQ(service->handle(pairRequest(service->pairingPin())).status, 202);
}

TEST_F(HubRoutesTest, ManyWrongPinsFromManyAddressesRenewThePinAndPausePairing)
{
    const QString first = service->pairingPin();
    // Each guess comes from an address of its own, so the limit per address is never reached and
    // only the shared budget can run out.
    for (int i = 0; i < PinAttempts::kGlobalBudget; ++i)
        service->handle(pairRequest(otherPin(first), QStringLiteral("d"), QStringLiteral("10.0.1.%1").arg(i)));
    EXPECT_NE(service->pairingPin(), QString()); // a new PIN (it may repeat by chance)
    // This address has made no attempt yet and sends the current PIN, so the 429 can only come
    // from the pause that holds for everyone.
    EXPECT_EQ(service->handle(pairRequest(service->pairingPin(), QStringLiteral("d"), QStringLiteral("10.0.2.1")))
                  .status,
              429);
    clock.advanceMs(60'001);
    EXPECT_EQ(service->handle(pairRequest(service->pairingPin(), QStringLiteral("d"), QStringLiteral("10.0.2.1")))
                  .status,
              202);
}

TEST_F(HubRoutesTest, PairStatusAnswersByRequestAndOnlyForTwoMinutes)
{
    // A missing id and an empty one are both turned away, and the plain body names the parameter.
    EXPECT_EQ(service->handle(get(QStringLiteral("/v1/pair/status"))).status, 400);
    EXPECT_EQ(service->handle(statusRequest(QString())).body, QByteArrayLiteral("requestId"));

    // A denial is recorded even for an id that never waited.
    service->denyPending(QStringLiteral("never-pending"));
    EXPECT_EQ(service->handle(statusRequest(QStringLiteral("never-pending"))).body,
              QByteArrayLiteral("{\"status\":\"denied\"}"));

    // The request id is all the device gets at this point; it has to poll with it for the
    // decision.
    const QString first
        = json(service->handle(pairRequest(service->pairingPin()))).value(QStringLiteral("requestId")).toString();
    const HubResponse waiting = service->handle(statusRequest(first));
    EXPECT_EQ(
        waiting.body,
        QStringLiteral("{\"status\":\"pending\",\"hubName\":\"%1\"}").arg(thisDeviceDefaultName()).toUtf8());
    // A second request of the same device replaces the first.
    const QString second
        = json(service->handle(pairRequest(service->pairingPin()))).value(QStringLiteral("requestId")).toString();
    EXPECT_EQ(service->handle(statusRequest(first)).status, 404);
    EXPECT_EQ(service->handle(statusRequest(first)).body, QByteArrayLiteral("{\"error\":\"unknown\"}"));
    // Asking again doesn't lengthen the list the user has to decide on.
    ASSERT_EQ(service->pendingRequests().size(), 1);

    service->approvePending(second);
    const HubResponse approved = service->handle(statusRequest(second));
    const QJsonObject answer = json(approved);
    EXPECT_EQ(answer.value(QStringLiteral("status")).toString(), QStringLiteral("approved"));
    // The approval also hands over the vault secret, without which the device could not seal or
    // open vault envelopes.
    EXPECT_EQ(answer.value(QStringLiteral("vaultKey")).toString(), service->vaultSecret());
    // Looking members up by name would not notice their order; this fixes "token" directly after
    // "status".
    EXPECT_TRUE(QString::fromUtf8(approved.body).startsWith(QStringLiteral("{\"status\":\"approved\",\"token\":")));
    // A repeated poll gets the same answer, so a device that lost the first response can fetch its
    // token again.
    EXPECT_EQ(service->handle(statusRequest(second)).body, approved.body);
    // The token goes only to the address that asked, and not for ever.
    EXPECT_EQ(service->handle(statusRequest(second, QStringLiteral("192.168.1.99"))).status, 404);
    clock.advanceMs(LanSyncService::kDecisionLifetimeMs + 1);
    EXPECT_EQ(service->handle(statusRequest(second)).status, 404);
}

TEST_F(HubRoutesTest, TokenRoutesAdmitOnlyCurrentSessions)
{
    // A missing token and an unknown one must look alike from outside: three requests with each,
    // six in all, get the same 403 and "auth".
    for (const std::optional<QString> &token : { std::optional<QString>(), std::optional<QString>(QStringLiteral("x")) }) {
        for (const HubRequest &request : { get(QStringLiteral("/v1/peers"), token), get(QStringLiteral("/v1/vault"), token),
                                           post(QStringLiteral("/v1/vault"), "{}", token) }) {
            const HubResponse answer = service->handle(request);
            EXPECT_EQ(answer.status, 403);
            EXPECT_EQ(answer.body, QByteArrayLiteral("auth"));
        }
    }
    // The device paired here is "dev-b", as the list below shows.
    const QString token = pairDevice();
    const QJsonObject peers = json(service->handle(get(QStringLiteral("/v1/peers"), token)));
    EXPECT_EQ(peers.value(QStringLiteral("hub")).toObject().value(QStringLiteral("deviceId")).toString(),
              service->deviceId());
    const QJsonArray list = peers.value(QStringLiteral("peers")).toArray();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.first().toObject().value(QStringLiteral("deviceId")).toString(), QStringLiteral("dev-b"));
    // The time of the last contact is sent as text, not as a number.
    EXPECT_TRUE(list.first().toObject().value(QStringLiteral("lastSeen")).isString());

    // The stored sessions never hold a usable token.
    EXPECT_FALSE(secureStorage.read(QStringLiteral("lan_hub_sessions"))->contains(token));

    // Revoking works on the very next request; the token does not live on until some expiry.
    service->revokePeer(QStringLiteral("dev-b"));
    EXPECT_EQ(service->handle(get(QStringLiteral("/v1/peers"), token)).status, 403);
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Removed paired device"));
}

TEST_F(HubRoutesTest, ATrustedDevicePairingAgainNeedsItsTokenOrAnApproval)
{
    const QString token = pairDevice();

    // Its id alone is public: the request waits, the old token still works.
    const HubResponse held = service->handle(pairRequest(service->pairingPin()));
    EXPECT_EQ(held.status, 202);
    // A request that merely names a trusted device must not end its session, or anyone who knows
    // the id could cut it off.
    EXPECT_EQ(service->handle(get(QStringLiteral("/v1/peers"), token)).status, 200);

    // With its current token it is let in again without asking the user: the
    // new token comes with the next poll, once stored, and the old one ends
    // once the device has used the new one.
    HubRequest again = pairRequest(service->pairingPin());
    // The token is all that sets this request apart from the held one above.
    again.token = token;
    const HubResponse renewed = service->handle(again);
    EXPECT_EQ(renewed.status, 202);
    // The first poll is already approved, although approvePending() was never called.
    const QJsonObject decided
        = json(service->handle(statusRequest(json(renewed).value(QStringLiteral("requestId")).toString())));
    EXPECT_EQ(decided.value(QStringLiteral("status")).toString(), QStringLiteral("approved"));
    const QString newToken = decided.value(QStringLiteral("token")).toString();
    EXPECT_NE(newToken, token);
    // The request held above is gone too, so the user is not asked about a device that has since
    // been let in.
    EXPECT_TRUE(service->pendingRequests().isEmpty());
    // The order of these three calls is the point. The old token works until the new one is first
    // used, and that use ends it. A device that never received the new token is therefore not shut
    // out.
    EXPECT_EQ(service->handle(get(QStringLiteral("/v1/peers"), token)).status, 200);
    EXPECT_EQ(service->handle(get(QStringLiteral("/v1/peers"), newToken)).status, 200);
    EXPECT_EQ(service->handle(get(QStringLiteral("/v1/peers"), token)).status, 403);
    // The renewed device replaces its entry instead of adding a second one.
    EXPECT_EQ(service->peers().size(), 1);
}

TEST_F(HubRoutesTest, OnlyTheLocalNetworkAndNoBrowserReachTheHub)
{
    HubRequest outside = get(QStringLiteral("/v1/hello"));
    outside.remoteAddress = QStringLiteral("8.8.8.8");
    EXPECT_EQ(service->handle(outside).status, 403);
    for (const char *address : { "127.0.0.1", "10.1.2.3", "172.20.0.1", "192.168.0.5", "169.254.1.1" }) {
        HubRequest inside = get(QStringLiteral("/v1/hello"));
        inside.remoteAddress = QLatin1String(address);
        EXPECT_EQ(service->handle(inside).status, 200) << address;
    }
    // Browsers add an Origin header to requests that a page sends to another site, so a request
    // with one is refused even from a local address.
    HubRequest fromPage = get(QStringLiteral("/v1/hello"));
    fromPage.origin = QStringLiteral("http://evil.example");
    EXPECT_EQ(service->handle(fromPage).status, 403);
    // A web page can post a form to another site without asking first. The PIN is right here, so
    // the content type alone brings the 415.
    HubRequest form = pairRequest(service->pairingPin());
    form.contentType = QStringLiteral("application/x-www-form-urlencoded");
    EXPECT_EQ(service->handle(form).status, 415);
    EXPECT_TRUE(service->pendingRequests().isEmpty());
}

TEST_F(HubRoutesTest, BadInputGetsItsAnswerAndTheNextGoodRequestIsServed)
{
    const QString token = pairDevice();
    const QString pin = service->pairingPin();
    addProfile(QStringLiteral("Alice"));
    // A real export sealed with the hub's own secret. It is sent cut short, then whole but over
    // the cap, and at the end whole and accepted, which shows that the envelope itself was never
    // the reason for a refusal.
    const QString goodEnvelope
        = SealedEnvelope::seal(VaultPayload(*store).exportVaultMap().toCompactText(), service->vaultSecret())
              .toCompactText();
    // Well formed, but sealed with a secret the hub doesn't have. Its profile "Mallory" would show
    // in the profile count below if it were merged.
    const QString foreign
        = SealedEnvelope::seal(QStringLiteral("{\"format\":\"lumenary-export-v1\",\"profiles\":[{\"id\":\"p2\","
                                              "\"name\":\"Mallory\",\"updated_at\":1,\"deleted\":0}]}"),
                               QStringLiteral("another-secret-of-32-characters!"))
              .toCompactText();

    // Each case has one thing wrong. The oversized pair body carries the right PIN, so only its
    // 5000-character name can cause the refusal, and the vault cases carry a valid token, so they
    // get past the session check.
    const struct
    {
        const char *name;
        HubRequest request;
        int status;
    } cases[] = {
        { "pair: malformed JSON", post(QStringLiteral("/v1/pair"), "{\"pin\":"), 500 },
        { "pair: an array", post(QStringLiteral("/v1/pair"), "[1,2]"), 500 },
        { "pair: oversized body",
          post(QStringLiteral("/v1/pair"),
               QStringLiteral("{\"pin\":\"%1\",\"name\":\"%2\"}").arg(pin, QString(5000, u'x')).toUtf8()),
          500 },
        { "vault: malformed JSON", post(QStringLiteral("/v1/vault"), "not json", token), 500 },
        { "vault: wrong member types", post(QStringLiteral("/v1/vault"), "{\"salt\":1,\"cipher\":[]}", token), 500 },
        { "vault: truncated envelope", post(QStringLiteral("/v1/vault"), goodEnvelope.left(60).toUtf8(), token), 500 },
        { "vault: sealed with another key", post(QStringLiteral("/v1/vault"), foreign.toUtf8(), token), 500 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(service->handle(c.request).status, c.status) << c.name;
        // Asked after each bad request, to show that the failure stayed with that request.
        EXPECT_EQ(service->handle(get(QStringLiteral("/v1/hello"))).status, 200) << c.name;
    }
    service->setVaultBodyCap(100);
    EXPECT_EQ(service->handle(post(QStringLiteral("/v1/vault"), goodEnvelope.toUtf8(), token)).status, 500);
    // The cap has to go back up, or the good push at the end would be refused as well.
    service->setVaultBodyCap(LanSyncService::kDefaultVaultBodyCap);
    // Nothing was merged from the bad pushes.
    ASSERT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(store->profiles().first().name, QStringLiteral("Alice"));

    // A huge name and control characters are cut down to plain text.
    HubRequest named = post(QStringLiteral("/v1/pair"),
                            QStringLiteral("{\"pin\":%1,\"deviceId\":\"dev-n\",\"name\":\"\u202Eevil\\u0007 %2\"}")
                                .arg(pin.startsWith(u'0') ? u'"' + pin + u'"' : pin, QString(100, u'n'))
                                .toUtf8());
    named.remoteAddress = QStringLiteral("192.168.1.30");
    // The PIN is sent as a bare JSON number unless it starts with 0, which JSON numbers may not:
    // 512345 goes as a number, 012345 as a string.
    ASSERT_EQ(service->handle(named).status, 202) << "a numeric PIN compares by its text";
    const QString name = service->pendingRequests().last().name;
    // Without U+202E and U+0007 the name is "evil", a space and 100 times "n", 105 characters; the
    // cut at 64 leaves 59 of the "n".
    EXPECT_EQ(name.size(), 64);
    EXPECT_TRUE(name.startsWith(QStringLiteral("evil nnn")));

    // The envelope was exported from this same store, so merging it finds nothing new and each
    // count is 0.
    const HubResponse pushed = service->handle(post(QStringLiteral("/v1/vault"), goodEnvelope.toUtf8(), token));
    EXPECT_EQ(pushed.status, 200);
    EXPECT_EQ(pushed.body,
              QByteArrayLiteral("{\"ok\":true,\"profilesAdded\":0,\"reportsAdded\":0,\"careRowsAdded\":0,"
                                "\"rowsUpdated\":0}"));
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Merged from Laptop: 0 reports, 0 care rows"));
}

TEST_F(HubRoutesTest, AnIdentityIsMadeOnceAndKeptAcrossRestarts)
{
    // QUuid::fromString() gives a null id for text it can't parse, so this checks the format too.
    EXPECT_FALSE(QUuid::fromString(service->deviceId()).isNull());
    EXPECT_EQ(QUuid::fromString(service->deviceId()).version(), QUuid::Random);
    EXPECT_EQ(service->deviceName(), thisDeviceDefaultName());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(service->pairingPin()).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(service->vaultSecret()).hasMatch());

    const QString id = service->deviceId();
    const QString pin = service->pairingPin();
    const QString secret = service->vaultSecret();
    // The old service is destroyed before the new one starts, as in a real restart; only what
    // reached the storage and preferences can carry over.
    service.reset();
    service = makeService();
    EXPECT_EQ(service->deviceId(), id);
    EXPECT_EQ(service->pairingPin(), pin);
    EXPECT_EQ(service->vaultSecret(), secret);

    // A stored PIN of six characters stays whatever it holds; a short secret is replaced.
    secureStorage.write(QStringLiteral("lan_pairing_pin"), QStringLiteral("ab12cd"));
    // One character below the limit: 15 are replaced here, while 16 are kept further down.
    secureStorage.write(QStringLiteral("lan_vault_secret"), QString(15, u'k'));
    service.reset();
    service = makeService();
    EXPECT_EQ(service->pairingPin(), QStringLiteral("ab12cd"));
    EXPECT_EQ(service->vaultSecret().size(), 32);
    // The replacement must also be stored, or the next start would make yet another secret and
    // devices holding this one could no longer be understood.
    EXPECT_EQ(secureStorage.read(QStringLiteral("lan_vault_secret")), service->vaultSecret());

    // A start that finds both already stored writes nothing back.
    struct CountingStorage : SecureStorage
    {
        // Passes each call on to the real storage, so the service behaves as usual, and notes the
        // key of each write.
        explicit CountingStorage(SecureStorage &inner) : inner(inner) { }
        std::optional<QString> read(const QString &key) override { return inner.read(key); }
        void write(const QString &key, const QString &value) override
        {
            // Keeping the keys instead of a number lets a failure show what was written.
            writes.append(key);
            inner.write(key, value);
        }
        void remove(const QString &key) override { inner.remove(key); }
        SecureStorage &inner;
        QStringList writes;
    } counting(secureStorage);
    {
        // Lives in a block of its own, so that writes made while it is destroyed are counted as
        // well.
        LanSyncService restarted(*store, counting, *preferences);
        restarted.init();
        restarted.stopAutoSync();
        EXPECT_EQ(restarted.vaultSecret(), service->vaultSecret());
    }
    EXPECT_EQ(counting.writes, QStringList());
    secureStorage.write(QStringLiteral("lan_vault_secret"), QString(16, u'k'));
    service.reset();
    service = makeService();
    EXPECT_EQ(service->vaultSecret(), QString(16, u'k'));

    // A name of blanks alone counts as none; the default takes its place and is what gets stored.
    service->setDeviceName(QStringLiteral("   "));
    EXPECT_EQ(service->deviceName(), thisDeviceDefaultName());
    EXPECT_EQ(preferences->getString(QStringLiteral("lan_device_name")), thisDeviceDefaultName());
}

TEST_F(HubRoutesTest, ThePinCountsDownAMinuteFromItsIssue)
{
    // Before init() the countdown reads a full minute.
    LanSyncService fresh(*store, secureStorage, *preferences);
    EXPECT_EQ(fresh.pairingPinSecondsLeft(), 60);

    // Half a second is left and shown as 1: the count rounds up, so 0 appears only once the minute
    // is over.
    clock.advanceMs(59'500);
    EXPECT_EQ(service->pairingPinSecondsLeft(), 1);
    // Now 61.5 s after the issue, the count stops at 0 instead of going negative. Moving the clock
    // does not renew the PIN by itself; rotatePin() does.
    clock.advanceMs(2'000);
    EXPECT_EQ(service->pairingPinSecondsLeft(), 0);
    const QString before = service->pairingPin();
    service->rotatePin();
    EXPECT_EQ(service->pairingPinSecondsLeft(), 60);
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Join PIN refreshed — trusted devices stay paired"));
    // The new PIN is stored at once, so a restart would not bring back the old one.
    EXPECT_EQ(secureStorage.read(QStringLiteral("lan_pairing_pin")), service->pairingPin());

    service->refreshPairingPin(true);
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Join PIN refreshed — trusted devices stay paired"))
        << "the timer's rotation leaves the line as it was";
    Q_UNUSED(before)
}

TEST_F(HubRoutesTest, StoppingHostingDropsPendingRequestsButKeepsTrustedDevices)
{
    // Port 0 takes a free port, so the test doesn't depend on the usual one; hubPort() tells which
    // it became.
    service->setListenAddress(QHostAddress::LocalHost, 0);
    service->startHub();
    ASSERT_TRUE(service->isHosting()) << service->lastError().value_or(QString()).toStdString();
    EXPECT_NE(service->hubPort(), 0);
    // Starting and stopping are both remembered as the user's choice, in the same preference.
    EXPECT_EQ(preferences->getBool(QStringLiteral("lan_prefer_hub")), true);
    const QString token = pairDevice();
    // Left undecided on purpose, so that one request is still waiting when the hub stops.
    const QString waiting = json(service->handle(pairRequest(service->pairingPin(), QStringLiteral("dev-c"))))
                                .value(QStringLiteral("requestId"))
                                .toString();
    service->stopHub();
    EXPECT_FALSE(service->isHosting());
    EXPECT_EQ(service->statusMessage(), QStringLiteral("Hub stopped"));
    EXPECT_EQ(preferences->getBool(QStringLiteral("lan_prefer_hub")), false);
    // The id is unknown now, so a device still polling learns that its request is gone.
    EXPECT_EQ(service->handle(statusRequest(waiting)).status, 404);
    EXPECT_EQ(service->peers().size(), 1);

    // Trusted devices come back with the sessions stored.
    service.reset();
    service = makeService();
    service->setListenAddress(QHostAddress::LocalHost, 0);
    service->startHub();
    // The storage holds no usable token, yet the one given out before the restart is still
    // recognised.
    EXPECT_EQ(service->handle(get(QStringLiteral("/v1/peers"), token)).status, 200);
}

TEST_F(HubRoutesTest, ABusyPortIsReportedAsAFailedStart)
{
    // The first service takes any free port and keeps it, so the second is certain to find it
    // busy.
    service->setListenAddress(QHostAddress::LocalHost, 0);
    service->startHub();
    ASSERT_TRUE(service->isHosting());
    // Built by hand, because replacing `service` would free the port.
    LanSyncService second(*store, secureStorage, *preferences);
    second.init();
    second.stopAutoSync();
    second.setListenAddress(QHostAddress::LocalHost, service->hubPort());
    second.startHub();
    // The failure is reported through the state and lastError(); startHub() returns normally, so a
    // caller has to check isHosting().
    EXPECT_FALSE(second.isHosting());
    EXPECT_TRUE(second.lastError().value_or(QString()).startsWith(QStringLiteral("Could not start hub: ")));
}

} // namespace corvane
