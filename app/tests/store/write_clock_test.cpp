/*
 * Tests that write stamps put rows in one order across devices whose clocks disagree. The first
 * test checks how a stamp is parsed and compared; the others work on a real store, merge exports
 * between it and a peer through VaultPayload, and read the stored hlc back with SQL. They rely on
 * the fixture's clock standing well behind the peer's times, and on reopen() to show that what a
 * vault has seen outlives the open store.
 */
#include "support/peer_store.h"
#include "support/store_fixture.h"

#include "data/db_query.h"
#include "data/write_clock.h"
#include "sync/vault_backup.h"
#include "sync/vault_payload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvane {
namespace {

// 86,400,000 ms. The 64-bit type matters: 30 * kDayMs is 2,592,000,000, more than a 32-bit int
// holds.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

TEST(RowStamp, ReadsEveryFormAPeerSendsAndOrdersByTimeCounterThenNode)
{
    // The later of the hlc's time and updated_at counts: 5 with 9 gives 9. Only the first two
    // dashes separate fields, so "dev-a-1" stays whole. An hlc that doesn't parse is dropped as a
    // whole: "12-x-local" with 3 gives time 3 and no node, not 12.
    const struct
    {
        const char *hlc;
        qint64 updatedAt;
        RowStamp read;
    } cases[] = {
        { "1710147600000-0-local", 1710147600000, { 1710147600000, 0, QStringLiteral("local") } },
        { "1710147600000-2-dev-a-1", 0, { 1710147600000, 2, QStringLiteral("dev-a-1") } },
        // An older version sent its order in updated_at.
        { "5-0-local", 9, { 9, 0, QStringLiteral("local") } },
        { "", 7, { 7, 0, QString() } },
        { "h", 7, { 7, 0, QString() } },
        { "12-x-local", 3, { 3, 0, QString() } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hlc);
        EXPECT_EQ(RowStamp::of(QLatin1String(c.hlc), c.updatedAt), c.read);
    }
    // In each pair the fields that rank lower point the other way or are equal, so only the field
    // under test can decide: 5 comes before 6 although its counter is 9 against 0.
    EXPECT_LT((RowStamp { 5, 9, QStringLiteral("z") }), (RowStamp { 6, 0, QString() }));
    EXPECT_LT((RowStamp { 5, 1, QStringLiteral("z") }), (RowStamp { 5, 2, QStringLiteral("a") }));
    EXPECT_LT((RowStamp { 5, 1, QStringLiteral("a") }), (RowStamp { 5, 1, QStringLiteral("b") }));
}

class WriteClockTest : public StoreFixture
{
protected:
    // For queries that select one number. The query must give a row, since the result is
    // dereferenced without a check.
    qint64 scalarOf(const QString &sql, const QVariantList &args = {})
    {
        return firstRow(store->db(), sql, args)->values().first().toLongLong();
    }
};

// A note merged from a device whose clock runs a month ahead: every write
// made here after it is stamped later, also once the vault was opened
// again, restored from a backup made before it came, or emptied.
TEST_F(WriteClockTest, WritesAreStampedAfterEveryStampTheVaultHasSeenAcrossARestartARestoreAndAWipe)
{
    const ProfileRecord ann = addProfile(QStringLiteral("Ann"));
    // Taken before the merge, so the backup itself holds no trace of the stamp that comes from the
    // device ahead.
    const QString backup = vaultBackupText(*store);
    PeerStore ahead;
    ahead.clock.advanceMs(30 * kDayMs);
    // Gives the peer Ann's profile, so that the note it adds under her id belongs to a profile
    // both stores know.
    VaultPayload(*ahead).mergeFromExportJson(VaultPayload(*store).exportVaultMap().toCompactText());
    ahead->addNote(ann.id,
                   { .title = QStringLiteral("T"),
                     .body = QStringLiteral("ahead"),
                     .whenKind = QStringLiteral("none") });
    VaultPayload(*store).mergeFromExportJson(VaultPayload(*ahead).exportVaultMap().toCompactText());
    // SQLite's cast reads the leading digits and stops at the first dash, which leaves the time in
    // milliseconds.
    const qint64 seen = scalarOf(QStringLiteral("SELECT max(CAST(hlc AS INTEGER)) FROM note"));
    // Makes sure the merged stamp really lies ahead of this store's clock; otherwise plain clock
    // time would pass the checks below.
    ASSERT_GT(seen, clock.nowMs() + kDayMs);

    const auto stampOfANewNote = [&] {
        // Takes whichever profile comes first instead of Ann, because after the wipe the note goes
        // under Bea.
        const QString id = store->addNote(store->profiles().first().id,
                                          { .title = QStringLiteral("T"),
                                            .body = QStringLiteral("here"),
                                            .whenKind = QStringLiteral("none") });
        // Only the time part is returned, so a stamp that is later just by its counter would not
        // count as later here.
        return scalarOf(QStringLiteral("SELECT CAST(hlc AS INTEGER) FROM note WHERE id = ?"), { id });
    };
    // The cases run in this order on the same store, each starting from what the one before left.
    const struct
    {
        const char *what;
        std::function<void()> before;
    } cases[] = {
        { "a restart", [&] { reopen(); } },
        { "a restore of a backup made before",
          [&] {
              restoreBackupText(*store, backup);
              reopen();
          } },
        { "all data deleted",
          [&] {
              store->wipeEverything();
              reopen();
              addProfile(QStringLiteral("Bea"));
          } },
    };
    // Carried from case to case: each new stamp must pass the peer's and also those of the notes
    // written in earlier cases.
    qint64 last = seen;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        const qint64 stamp = stampOfANewNote();
        EXPECT_GT(stamp, last);
        last = stamp;
    }
}

// An older version kept a memory of rows merged from a clock far ahead, and
// sent a row edited here since as if written just after that clock's time.
// The edit keeps that place once write stamps order the rows, and the memory
// goes.
TEST_F(WriteClockTest, AnEditAnOlderVersionMadeAfterARowFromAClockAheadStillWins)
{
    const ProfileRecord ann = addProfile(QStringLiteral("Ann"));
    const QString note = store->addNote(ann.id,
                                        { .title = QStringLiteral("T"),
                                          .body = QStringLiteral("edited here"),
                                          .whenKind = QStringLiteral("none") });
    const qint64 now = clock.nowMs();
    // The time the device ahead gave its version, 40 days past the local edit.
    const qint64 sent = now + 40 * kDayMs;
    {
        // The block closes this second connection before the store is opened again.
        Database db = openUserDb();
        db.execute(QStringLiteral("UPDATE note SET updated_at = ?, hlc = ?"),
                   { now, QString(QString::number(now) + QStringLiteral("-0-local")) });
        db.execute(
            QStringLiteral("CREATE TABLE peer_stamp_ahead (table_name TEXT NOT NULL, row_id TEXT NOT NULL, "
                           "sent_updated_at INTEGER NOT NULL, merged_at INTEGER NOT NULL, "
                           "PRIMARY KEY (table_name, row_id))"));
        // The row came in a minute before the note's own updated_at, which makes the local text an
        // edit made after the merge.
        db.execute(QStringLiteral("INSERT INTO peer_stamp_ahead VALUES ('note', ?, ?, ?)"),
                   { note, sent, now - 60'000 });
    }
    reopen();
    EXPECT_EQ(scalarOf(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'peer_stamp_ahead'")),
              0);

    // The version of the device ahead comes again: the edit stands.
    QJsonObject row = QJsonDocument::fromJson(VaultPayload(*store).exportVaultMap().toCompactText().toUtf8())
                          .object()
                          .value(QStringLiteral("notes"))
                          .toArray()
                          .first()
                          .toObject();
    // The rest of the row comes from the store's own export, so the incoming version differs only
    // in its text and its stamps.
    row.insert(QStringLiteral("body"), QStringLiteral("from the device ahead"));
    // A double holds whole numbers exactly up to 2^53, far above millisecond times.
    row.insert(QStringLiteral("updated_at"), double(sent));
    row.insert(QStringLiteral("hlc"), QString(QString::number(sent) + QStringLiteral("-0-local")));
    const QJsonObject payload { { QStringLiteral("format"), VaultPayload::kFormat },
                                { QStringLiteral("notes"), QJsonArray { row } } };
    VaultPayload(*store).mergeFromExportJson(QString::fromUtf8(QJsonDocument(payload).toJson()));
    // With its old stamp of now the edit would lose to one 40 days later, so this holds only if
    // reopening moved the edit past the sent time.
    EXPECT_EQ(store->getNote(note)->text(QStringLiteral("body")), QStringLiteral("edited here"));
}

} // namespace
} // namespace corvane
