/*
 * Plays a second device that pushes its vault to this one while a page is open, and checks that
 * the page shows the new rows by itself. The fixture pairs the peer store with the sync service
 * once and gives it a copy of the seeded vault. The test then goes round by round: open a page,
 * add rows on the peer, push, wait for their texts. Requests are built in memory and handed to the
 * service directly.
 */
#include "accessibility/seeded_shell_fixture.h"
#include "features/shell/desktop_shell.h"
#include "features/today/habit_detail.h"
#include "features/today/habits_screen.h"
#include "support/peer_store.h"
#include "sync/vault_payload.h"
#include "widgets/card_list.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

// Rows that another device pushes reach the page on screen, whichever it is,
// through the hub's own merge on the store's worker: the user never has to
// leave the page to see them.

namespace corvane {
namespace {

class MergedRowsTest : public SeededShellFixture
{
protected:
    // The service must exist before pairPeer, which talks to it, and each push needs the token
    // that pairPeer returns. With auto sync stopped, the test's own pushes decide when rows
    // arrive.
    void SetUp() override
    {
        SeededShellFixture::SetUp();
        sync = std::make_unique<LanSyncService>(*store);
        sync->init();
        sync->stopAutoSync();
        token = pairPeer();
        peer.clock.setNow(clock.now());
        // The other device holds this one's vault, Ann among it, from an earlier sync.
        VaultPayload(*peer).mergeFromExportJson(VaultPayload(*store).exportVaultMap().toCompactText());
        // The rounds file their rows under Ann's id on the peer, so her profile has to be there
        // first.
        ASSERT_EQ(peer->profiles().size(), 1);
    }

    static HubRequest request(const QString &method, const QString &path)
    {
        HubRequest made;
        made.method = method;
        made.path = path;
        made.contentType = QStringLiteral("application/json");
        made.remoteAddress = QStringLiteral("192.168.1.44");
        return made;
    }

    // The other device asks to join and the user approves it; its session token.
    QString pairPeer()
    {
        // Pairing takes three steps: join with the service's PIN, approve the request id it
        // answers with, then ask for the status under that id to collect the token. A field absent
        // from an answer reads as an empty string.
        HubRequest join = request(QStringLiteral("POST"), QStringLiteral("/v1/pair"));
        join.body
            = QStringLiteral(
                  "{\"pin\":\"%1\",\"deviceId\":\"phone-1\",\"name\":\"Phone\",\"platform\":\"android\"}")
                  .arg(sync->pairingPin())
                  .toUtf8();
        const QString requestId = QJsonDocument::fromJson(sync->handle(join).body)
                                      .object()
                                      .value(QStringLiteral("requestId"))
                                      .toString();
        sync->approvePending(requestId);
        HubRequest status = request(QStringLiteral("GET"), QStringLiteral("/v1/pair/status"));
        status.requestId = requestId;
        return QJsonDocument::fromJson(sync->handle(status).body)
            .object()
            .value(QStringLiteral("token"))
            .toString();
    }

    // The other device's vault, pushed as the hub's server hands it on.
    void push()
    {
        // The whole vault goes out each time, so a later push repeats the rows of earlier rounds
        // beside the new ones.
        HubRequest vault = request(QStringLiteral("POST"), QStringLiteral("/v1/vault"));
        vault.token = token;
        vault.body = VaultPayload(*peer).exportSealed(sync->vaultSecret());
        std::optional<int> status;
        // The answer comes through a callback, possibly after respond has returned. The empty
        // optional means no answer yet, and qWaitFor keeps the event loop running meanwhile.
        sync->respond(vault, [&status](const HubResponse &answer) { status = answer.status; });
        ASSERT_TRUE(QTest::qWaitFor([&status] { return status.has_value(); }, 20'000));
        ASSERT_EQ(*status, 200);
    }

    // The texts of labels and buttons, and the titles of the cards a list draws.
    static QStringList shownTexts(QWidget *page)
    {
        QStringList shown = textsOf(page);
        for (const CardListView *list : page->findChildren<CardListView *>()) {
            if (!list->isVisibleTo(page))
                continue;
            for (const CardListItem &item : list->items())
                shown.append(item.title);
        }
        return shown;
    }

    // The wanted texts the page lacks, in the order given, matched as whole strings. With Stretch
    // and Metformin wanted and only Stretch shown, the result is Metformin.
    static QStringList missing(QWidget *page, const QStringList &wanted)
    {
        const QStringList shown = shownTexts(page);
        QStringList absent;
        for (const QString &text : wanted) {
            if (!shown.contains(text))
                absent.append(text);
        }
        return absent;
    }

    PeerStore peer;
    QString token;
};

TEST_F(MergedRowsTest, EveryPageShowsWhatAMergeBroughtWhileItIsShown)
{
    DesktopShell *shell = newShell();
    const QString annId = ann.id;
    const QDateTime at = clock.now().addDays(-1);
    const auto report = [&](const QString &title, const ManualObservationInput &input) {
        peer->addManualPanel(at, annId, title, { input });
    };
    const QString today = clock.now().date().toString(Qt::ISODate);
    // Filled in by the Today round and read by the Habits round through the references their
    // lambdas hold, so Today has to run first.
    QString stretch;
    // The cast is unchecked, so this may be given only the Habits page. It holds when the detail
    // pane is open on Stretch and has a log for today.
    const auto stretchDoneInDetail = [&](QWidget *page) {
        const HabitDetailScreen *detail = static_cast<HabitsScreen *>(page)->detail();
        return detail && detail->habitId() == stretch && detail->logs().contains(today);
    };
    struct Round
    {
        const char *page;
        int index; // -1: the family page
        std::function<void()> add;
        QStringList shown;
        // What else the page must show, beyond its texts.
        std::function<bool(QWidget *)> alsoShown = {};
    };
    // Rows pile up from round to round, so each round awaits a text that no earlier one should
    // have put on its page. Metformin, added for Today, is a medicine too, so the Medicines round
    // waits for Atorvastatin instead.
    const QList<Round> rounds = {
        { "Overview",
          0,
          [&] {
              // The page must show Glucose, which is neither the panel's title nor the code sent.
              report(QStringLiteral("Sugar"), ranged(QStringLiteral("glu"), QStringLiteral("240"), 70, 140));
          },
          { QStringLiteral("Glucose") } },
        { "Today",
          1,
          [&] {
              stretch = peer->addHabit(annId,
                                       { .title = QStringLiteral("Stretch"),
                                         .kind = QStringLiteral("yes_no"),
                                         .daysMask = QStringLiteral("1111111") });
              const QString med = peer->addMedication(
                  annId, { .name = QStringLiteral("Metformin"), .kind = QStringLiteral("allopathic") });
              peer->addMedicationSchedule(med, { QStringLiteral("20:00") });
          },
          { QStringLiteral("Stretch"), QStringLiteral("Metformin") } },
        { "All tests",
          2,
          [&] { report(QStringLiteral("Vitamins"), line(QStringLiteral("vitd"), QStringLiteral("31"))); },
          { QStringLiteral("Vitamin D") } },
        { "Tests",
          3,
          [&] { report(QStringLiteral("Blood count"), line(QStringLiteral("hb"), QStringLiteral("13.1"))); },
          { QStringLiteral("Haemoglobin") } },
        { "Records",
          4,
          [&] {
              report(QStringLiteral("Thyroid recheck"), line(QStringLiteral("tsh"), QStringLiteral("2.1")));
          },
          { QStringLiteral("Thyroid recheck") } },
        { "Notes",
          5,
          [&] {
              peer->addNote(annId,
                            { .title = QStringLiteral("Knee pain"), .whenKind = QStringLiteral("none") });
          },
          { QStringLiteral("Knee pain") } },
        { "Medicines",
          6,
          [&] {
              peer->addMedication(
                  annId, { .name = QStringLiteral("Atorvastatin"), .kind = QStringLiteral("allopathic") });
          },
          { QStringLiteral("Atorvastatin") } },
        { "Habits",
          7,
          [&] {
              peer->addHabit(annId,
                             { .title = QStringLiteral("Read"),
                               .kind = QStringLiteral("yes_no"),
                               .daysMask = QStringLiteral("1111111") });
              // The habit shown in the detail pane is logged there too.
              peer->setHabitProgress(stretch, annId, annId, today, QStringLiteral("yes_no"),
                                     { .done = true });
          },
          { QStringLiteral("Read") },
          stretchDoneInDetail },
        { "Reminders",
          8,
          [&] {
              peer->addReminder(annId, QStringLiteral("retest"), QStringLiteral("Retest vitamin D"),
                                at.addMonths(3), QStringLiteral("vitd"));
          },
          { QStringLiteral("Retest vitamin D") } },
        { "Visits",
          9,
          [&] { peer->addVisit(annId, { .visitedAt = at, .reason = QStringLiteral("Knee check") }); },
          { QStringLiteral("Knee check") } },
        { "Doctors",
          10,
          [&] { peer->upsertProvider(annId, { .name = QStringLiteral("Dr Ravi Iyer") }); },
          { QStringLiteral("Dr Ravi Iyer") } },
        { "Health profile",
          11,
          [&] { peer->addCondition(annId, QStringLiteral("Asthma")); },
          { QStringLiteral("Asthma") } },
        { "Family",
          -1,
          [&] {
              peer->createProfile({ .name = QStringLiteral("Cleo"), .relation = QStringLiteral("child") });
          },
          { QStringLiteral("Cleo") } },
    };
    for (const Round &round : rounds) {
        SCOPED_TRACE(round.page);
        if (round.index < 0)
            shell->openFamily();
        else
            shell->selectPage(round.index);
        QTest::qWait(0);
        QWidget *page = shell->currentPage();
        ASSERT_NE(page, nullptr);
        // Equality with the full list means that none of the texts is there yet. Without this
        // check, a text already on the page would let the round pass with no merge.
        ASSERT_EQ(missing(page, round.shown), round.shown) << "shown before the merge";

        round.add();
        push();

        EXPECT_TRUE(QTest::qWaitFor([&] { return missing(page, round.shown).isEmpty(); }, 1'000))
            << "not shown: " << missing(page, round.shown).join(QStringLiteral(", ")).toStdString();
        // Checked once, with no wait of its own, so the detail pane has to be up to date by the
        // time the texts are.
        if (round.alsoShown) {
            EXPECT_TRUE(round.alsoShown(page));
        }
        // The rows must arrive in the page already open, not in a replacement or another page.
        EXPECT_EQ(shell->currentPage(), page);
    }
}

} // namespace
} // namespace corvane
