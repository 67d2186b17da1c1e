/*
 * Tests how devices exchange vaults: one store exports its rows and attachment contents as JSON
 * and another merges them, settling conflicts row by row. Peer stores with clocks of their own
 * stand for the other devices, and the tests move those clocks to create edits that are late,
 * early or far ahead. The parameterised tests run twice, once on the store's own thread and once
 * through its worker with a separate connection, and expect the same result. The helpers exportOf
 * and merge choose the route, so a test body reads the same for both. Further tests cover
 * malformed input, archives and the exact text that is written.
 */
#include "support/peer_store.h"
#include "support/store_fixture.h"

#include "data/db_query.h"
#include "data/json_archive.h"
#include "data/vault_worker.h"
#include "state_error.h"
#include "sync/sealed_envelope.h"
#include "sync/vault_backup.h"
#include "sync/vault_payload.h"

#include <QDir>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

namespace corvane {
namespace {

// Going through QJsonObject sorts the keys and forgets whether a whole number was written as a
// real. Tests about member order or number form therefore look at the compact text instead.
QJsonObject objectOf(const OrderedJson &json)
{
    return QJsonDocument::fromJson(json.toCompactText().toUtf8()).object();
}

QString textOf(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Gives the lower-case hex digest, the form in which blob_files names its members.
QString shaOf(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Returns -1 when there is no row, which cannot be mistaken for a count or for a deleted flag of 0
// or 1.
qint64 scalar(LocalStore &store, const QString &sql, const QVariantList &args = {})
{
    const std::optional<DbRow> row = firstRow(store.db(), sql, args);
    return row ? row->values().first().toLongLong() : -1;
}

QStringList profileNames(LocalStore &store)
{
    QStringList names;
    for (const ProfileRecord &profile : store.profiles())
        names.append(profile.name);
    return names;
}

// For tests where profiles came from several devices and their order in the list is not the point.
QStringList sortedNames(LocalStore &store)
{
    QStringList names = profileNames(store);
    names.sort();
    return names;
}

// The message of whatever the call throws; none when it throws nothing.
std::optional<QString> failureOf(const std::function<void()> &call)
{
    // StateError has its own handler so that its message() is returned; other standard exceptions
    // give their what() text. Anything else passes through to the test.
    try {
        call();
    } catch (const StateError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

// Holds the helpers shared by the tests below. A test calls exportOf and merge and does not know
// which thread does the work; onWorker decides that, and the parameterised subclass overrides it.
class VaultPayloadTest : public StoreFixture
{
protected:
    // Whether exports and merges run as sync runs them, on the store's
    // worker and a connection of its own, or on the store's thread.
    virtual bool onWorker() const { return false; }

    QJsonObject exportOf(LocalStore &from)
    {
        // The store's own export is the one returned on both routes. On the worker route a second
        // export is made and must match it as text, before parsing can hide a difference.
        const OrderedJson payload = VaultPayload(from).exportVaultMap();
        if (onWorker()) {
            // Byte for byte what the store's own connection writes.
            EXPECT_EQ(
                viaWorker<QString>(from,
                                   [context = VaultPayload::Context::of(from)](Database &db) {
                                       // The context is taken from the store on this thread and
                                       // copied into the job, which then needs only the connection
                                       // the worker hands it.
                                       return VaultPayload(context, db).exportVaultMap().toCompactText();
                                   }),
                payload.toCompactText());
        }
        return objectOf(payload);
    }
    MergeCounts merge(LocalStore &into, const QJsonObject &payload)
    {
        // The two routes also use different entry points, QString here and UTF-8 bytes below, so
        // running a test on both covers both.
        if (!onWorker())
            return VaultPayload(into).mergeFromExportJson(textOf(payload));
        return viaWorker<MergeCounts>(
            into, [context = VaultPayload::Context::of(into), utf8 = textOf(payload).toUtf8()](Database &db) {
                return VaultPayload(context, db).mergeFromExportUtf8(utf8);
            });
    }
    // Runs the job on the store's worker; its failure is thrown here.
    template<typename Result> Result viaWorker(LocalStore &store, std::function<Result(Database &)> job)
    {
        // The callbacks write to these locals by reference, and the wait below keeps this frame in
        // place while they are delivered.
        std::optional<Result> result;
        std::exception_ptr failure;
        bool done = false;
        VaultWorker::of(store).run<Result>(
            std::move(job), nullptr,
            [&](Result made) {
                result = std::move(made);
                done = true;
            },
            [&](std::exception_ptr error) {
                failure = error;
                done = true;
            },
            VaultWorker::Reload::AfterChange);
        // The event loop has to run during the wait, or the callbacks would not reach this thread.
        if (!QTest::qWaitFor([&] { return done; }, 20'000))
            throw std::runtime_error("the worker did not answer");
        // Rethrowing on the test's thread lets failureOf and EXPECT_NO_THROW treat a failure on
        // the worker like a direct one.
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
    // A payload holding only the given members besides the format tag.
    static QJsonObject payloadWith(const QJsonObject &members)
    {
        // The format is inserted last, so it replaces any format among the given members.
        QJsonObject payload = members;
        payload.insert(QStringLiteral("format"), QStringLiteral("lumenary-export-v1"));
        return payload;
    }
    // Writes a report with a single HGB reading and returns the report's id, so one call adds one
    // report and one observation.
    QString addReport(LocalStore &into, const QString &profileId,
                      const QString &title = QStringLiteral("Blood"))
    {
        return into
            .addManualPanel(clock.now(), profileId, title,
                            { line(QStringLiteral("HGB"), QStringLiteral("13.5")) })
            ->id;
    }
};

enum class MergePath { Store, Worker };

// Each TEST_P on this class runs for both values of MergePath.
class VaultPayloadPathTest
    : public VaultPayloadTest
    , public ::testing::WithParamInterface<MergePath>
{
protected:
    bool onWorker() const override { return GetParam() == MergePath::Worker; }
};

INSTANTIATE_TEST_SUITE_P(OnTheStoreAndOnItsWorker, VaultPayloadPathTest,
                         ::testing::Values(MergePath::Store, MergePath::Worker),
                         [](const ::testing::TestParamInfo<MergePath> &info) {
                             // GoogleTest builds the test names from these words and accepts only
                             // letters, digits and underscores in them.
                             return info.param == MergePath::Store ? "Store" : "Worker";
                         });

TEST_F(VaultPayloadTest, AnEmptyVaultExportsEveryKeyInOrder)
{
    // The text is compared as a whole because key order is part of what is tested, and parsing
    // would lose it. Empty tables must still appear as empty lists, and a missing active profile
    // as null.
    const QString text = VaultPayload(*store).exportVaultMap().toCompactText();
    EXPECT_EQ(
        text,
        QStringLiteral(
            "{\"exported_at\":\"2024-03-11T09:00:00.000\",\"format\":\"lumenary-export-v1\","
            "\"active_profile_id\":null,\"profiles\":[],\"reports\":[],\"observations\":[],"
            "\"providers\":[],\"visits\":[],\"medications\":[],\"medication_schedules\":[],"
            "\"reminders\":[],\"conditions\":[],\"allergies\":[],\"immunizations\":[],\"procedures\":[],"
            "\"family_history\":[],\"emergency_contacts\":[],\"medication_logs\":[],\"attachments\":[],"
            "\"blob_files\":{},\"habits\":[],\"habit_logs\":[],\"notes\":[]}"));
}

TEST_P(VaultPayloadPathTest, TwoDevicesExchangeTheWholeVaultOnce)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    store->updateProfile(alice.id, std::nullopt, { .heightCm = 170.0 });
    const QString reportId = addReport(*store, alice.id);
    store->addHabit(alice.id,
                    { .title = QStringLiteral("Water"),
                      .kind = QStringLiteral("count"),
                      .goalValue = 8,
                      .daysMask = QStringLiteral("1111111") });
    store->addNote(alice.id,
                   { .title = QStringLiteral("Flu"),
                     .body = QStringLiteral("Fever"),
                     .whenKind = QStringLiteral("none") });
    const QByteArray scan("scan of the report");
    // The same bytes are attached twice, which gives two rows that share one content.
    store->addAttachmentBytes(scan, QStringLiteral("report"), reportId, QStringLiteral("image/png"),
                              std::nullopt);
    store->addAttachmentBytes(scan, QStringLiteral("report"), reportId, QStringLiteral("image/png"),
                              std::nullopt);
    // A third attachment is added and then deleted, to see that its row is exported without its
    // bytes.
    const AttachmentRecord removed
        = store->addAttachmentBytes(QByteArray("old letter"), QStringLiteral("report"), reportId,
                                    QStringLiteral("text/plain"), std::nullopt);
    store->softDeleteAttachment(removed.id);

    const QJsonObject payload = exportOf(*store);
    // The vault has one profile, so the first entry is Alice's.
    const QJsonObject profile = payload.value(QStringLiteral("profiles")).toArray().first().toObject();
    // The nine columns a peer merges, and the write stamp that orders them.
    EXPECT_EQ(profile.keys().size(), 10);
    EXPECT_TRUE(profile.value(QStringLiteral("hlc")).isString());
    EXPECT_EQ(payload.value(QStringLiteral("active_profile_id")).toString(), alice.id);
    // The same content once; a deleted attachment's row travels without its content.
    EXPECT_EQ(payload.value(QStringLiteral("attachments")).toArray().size(), 3);
    const QJsonObject blobs = payload.value(QStringLiteral("blob_files")).toObject();
    // Three attachment rows lead to one blob: the two live rows share it, and the deleted row
    // contributes none.
    EXPECT_EQ(blobs.keys(), QStringList { shaOf(scan) });
    EXPECT_EQ(QByteArray::fromBase64(blobs.value(shaOf(scan)).toString().toLatin1()), scan);
    // Integers stay integers and reals reals, so that the receiver stores what was sent.
    EXPECT_TRUE(VaultPayload(*store).exportVaultMap().toCompactText().contains(
        QStringLiteral("\"height_cm\":170.0")));

    PeerStore peer;
    // The five care rows are three attachment rows, one of them deleted, plus one habit and one
    // note. The report has its own count, and its reading is not counted separately.
    EXPECT_EQ(merge(*peer, payload),
              (MergeCounts { .careRowsAdded = 5, .profilesAdded = 1, .reportsAdded = 1 }));
    ASSERT_EQ(peer->profiles().size(), 1);
    EXPECT_EQ(peer->profiles().first().id, alice.id);
    EXPECT_EQ(peer->profiles().first().heightCm, 170.0);
    ASSERT_EQ(peer->observations().size(), 1);
    EXPECT_EQ(peer->observations().first().valueReported, QStringLiteral("13.5"));
    EXPECT_EQ(peer->listHabits(alice.id).size(), 1);
    EXPECT_EQ(peer->listNotes(alice.id).size(), 1);
    EXPECT_EQ(peer->blobContent(shaOf(scan)), scan);
    // Three rows arrived, but the list leaves out the deleted one.
    EXPECT_EQ(peer->listAttachments(QStringLiteral("report"), reportId).size(), 2);
    // The JSON helpers turned 170.0 into 170 on the way, yet the column must hold a real and not
    // an integer.
    EXPECT_EQ(scalar(*peer, QStringLiteral("SELECT typeof(height_cm) = 'real' FROM profile")), 1);

    // Nothing is new the second time, in either direction.
    EXPECT_EQ(merge(*peer, payload), MergeCounts {});
    // The peer now sends back what it received. Merging must recognise these rows as its own and
    // write none of them.
    EXPECT_EQ(merge(*store, exportOf(*peer)), MergeCounts {});
}

// One conflict between a stored note and an incoming version of it. Times are offsets in
// milliseconds from the stored row's time, so the cases do not depend on the clock.
struct StampCase
{
    const char *name;
    std::optional<qint64> incomingStamp; // relative to the stored row; none: a peer that sends none
    // A JSON value and not an integer, so that one case can send a time with a fraction.
    QJsonValue incomingUpdatedAt; // relative to the stored row
    int incomingDeleted;
    const char *incomingTitle;
    // Whether the incoming version should replace the stored one.
    bool written;
    int localDeleted = 0;
};

// A row's place is its write stamp; on equal stamps a deletion wins, then
// the greater content, so that both sides settle on the same version.
TEST_P(VaultPayloadPathTest, TheLaterStampWinsThenADeletionThenTheGreaterContent)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    const QString noteId = store->addNote(alice.id,
                                          { .title = QStringLiteral("Local"),
                                            .body = QStringLiteral("x"),
                                            .whenKind = QStringLiteral("none") });
    // Both the stamps and the times below are built on this value.
    const qint64 stored = scalar(*store, QStringLiteral("SELECT updated_at FROM note"));
    constexpr qint64 kHourMs = 3600LL * 1000;

    // Strings compare as "Alpha" < "Local" < "Peer", and the title is the sole difference in the
    // last two cases, so with equal stamps and flags "Peer" replaces "Local" and "Alpha" does not.
    // In the second case the stamp is 1 ms later while the time is an hour earlier, and the stamp
    // decides.
    const StampCase cases[] = {
        { "older", -1, -1, 0, "Peer", false },
        // Saved on a device whose clock runs behind, after it had this row.
        { "newer, though saved at an earlier time", 1, -kHourMs, 0, "Peer", true },
        { "newer, from a peer that sends no stamp, its time a real", std::nullopt, 1.75, 0, "Peer", true },
        { "equal, other flag", 0, 0, 1, "Peer", true },
        { "equal, live against a local deletion", 0, 0, 0, "Peer", false, 1 },
        { "equal, same flag, greater content", 0, 0, 0, "Peer", true },
        { "equal, same flag, lesser content", 0, 0, 0, "Alpha", false },
    };
    for (const StampCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases may have replaced the row, so each case starts by putting it back. The
        // stamp starts with the time in milliseconds.
        store->db().execute(
            QStringLiteral("UPDATE note SET title = 'Local', deleted = ?, updated_at = ?, hlc = ?"),
            { c.localDeleted, stored, QString(QString::number(stored) + QStringLiteral("-0-local")) });
        // The incoming row starts as a copy of the stored one, so nothing differs but the fields
        // set below.
        QJsonObject row = exportOf(*store).value(QStringLiteral("notes")).toArray().first().toObject();
        row.insert(QStringLiteral("title"), QLatin1String(c.incomingTitle));
        row.insert(QStringLiteral("deleted"), c.incomingDeleted);
        // Millisecond times are far below 2^53, so a double holds the sum exactly, the .75 of the
        // one fractional case included.
        row.insert(QStringLiteral("updated_at"), double(stored) + c.incomingUpdatedAt.toDouble());
        // Without a stamp the key is left out altogether, and the row has to be placed by its
        // updated_at.
        if (c.incomingStamp)
            row.insert(QStringLiteral("hlc"),
                       QString(QString::number(stored + *c.incomingStamp) + QStringLiteral("-0-local")));
        else
            row.remove(QStringLiteral("hlc"));
        const MergeCounts counts
            = merge(*store, payloadWith({ { QStringLiteral("notes"), QJsonArray { row } } }));
        // The note was here: a version that stands over it is an update.
        EXPECT_EQ(counts, (MergeCounts { .careRowsUpdated = c.written ? 1 : 0 }));
        // Selected by id without regard to the flag, so the title is also found when the version
        // that stands is a deleted one.
        EXPECT_EQ(firstRow(store->db(), QStringLiteral("SELECT title FROM note WHERE id = ?"), { noteId })
                      ->text(QStringLiteral("title")),
                  c.written ? QLatin1String(c.incomingTitle) : QLatin1String("Local"));
    }
}

// A medicine's schedule rows are part of it, as a report's readings are of
// the report: a medicine saved by its editor (its schedule retired and
// written anew) is one record written, new or updated, however many of its
// rows changed.
TEST_P(VaultPayloadPathTest, AMedicineCountsOnceWithItsScheduleRows)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    PeerStore peer;
    // Alice is sent over first, so the counts in the cases come from the medicines alone.
    merge(*peer, exportOf(*store));
    // Retires the current schedule rows and adds a new one, so saving an unchanged time still
    // changes rows.
    const auto schedule = [this](const QString &medicine, const QString &time) {
        store->softDeleteMedicationSchedules(medicine);
        store->addMedicationSchedule(medicine, { time });
    };
    const auto saved = [&](const QString &name, const QString &strength) {
        return MedicationInput { .name = name, .kind = QStringLiteral("allopathic"), .strength = strength };
    };
    // The first case fills in these two ids and the later ones use them, so the cases depend on
    // their order.
    QString metformin;
    QString statin;
    const struct
    {
        const char *name;
        std::function<void()> change;
        MergeCounts counts;
    } cases[] = {
        { "two new medicines, each with its schedule",
          [&] {
              metformin = store->addMedication(alice.id,
                                               saved(QStringLiteral("Metformin"), QStringLiteral("500 mg")));
              // With two medicines and a schedule row for each, four rows are new, but the count
              // is 2.
              schedule(metformin, QStringLiteral("08:00"));
              statin = store->addMedication(alice.id,
                                            saved(QStringLiteral("Atorvastatin"), QStringLiteral("10 mg")));
              schedule(statin, QStringLiteral("21:00"));
          },
          { .careRowsAdded = 2 } },
        { "a strength edited, the schedule saved anew",
          [&] {
              store->updateMedication(metformin, saved(QStringLiteral("Metformin"), QStringLiteral("850 mg")),
                                      std::nullopt);
              // The medicine row, the retired schedule row and the new one all changed; together
              // they count as one update.
              schedule(metformin, QStringLiteral("08:00"));
          },
          { .careRowsUpdated = 1 } },
        { "a dose time alone changed",
          [&] { schedule(statin, QStringLiteral("22:00")); },
          { .careRowsUpdated = 1 } },
        { "both medicines edited",
          [&] {
              for (const QString &id : { metformin, statin }) {
                  // Both medicines get the same name, so they can be told apart by id alone and
                  // must still count as two.
                  store->updateMedication(id, saved(QStringLiteral("Renamed"), QStringLiteral("1 mg")),
                                          std::nullopt);
                  schedule(id, QStringLiteral("07:00"));
              }
          },
          { .careRowsUpdated = 2 } },
        { "a medicine deleted with its schedule",
          [&] { store->softDeleteMedication(statin); },
          { .careRowsUpdated = 1 } },
        { "nothing changed", [] {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each change happens a minute after the last sync, so its rows carry later stamps than
        // those the peer holds.
        clock.advanceMs(60'000);
        c.change();
        // The peer is merged into in every pass, so each count covers what changed since the pass
        // before.
        EXPECT_EQ(merge(*peer, exportOf(*store)), c.counts);
    }
    // The statin was deleted, which leaves metformin; of its schedule rows just the newest is
    // still live.
    EXPECT_EQ(peer->listAllMedications(alice.id).size(), 1);
    EXPECT_EQ(peer->listAllMedicationSchedules().size(), 1);
}

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// The note must exist in the store, since the result is dereferenced without a check.
QString noteBody(LocalStore &store, const QString &noteId)
{
    return store.getNote(noteId)->text(QStringLiteral("body"));
}

// The title is the same every time, so versions of the note differ in their body and tests can
// tell them apart by it.
NoteInput noteSaying(const QString &body)
{
    return { .title = QStringLiteral("Plan"), .body = body, .whenKind = QStringLiteral("none") };
}

// Haemoglobin on a report that this device wrote while its clock ran ten
// years ahead, since put right: the other device's edit of it reaches this
// one at the next sync, stays through every sync after and a restart, and
// once both hold it a sync writes nothing.
TEST_P(VaultPayloadPathTest, AnEditOfRowsStampedAheadByAClockSincePutRightReachesTheirDevice)
{
    const QDateTime rightNow = clock.now();
    // The profile and the report are written 3650 days ahead, and their stamps stay that far ahead
    // after the clock is set back.
    clock.advanceMs(10 * 365 * kDayMs);
    const ProfileRecord ann = addProfile(QStringLiteral("Ann"));
    const QString report = store
                               ->addManualPanel(clock.now(), ann.id, QStringLiteral("Blood"),
                                                { line(QStringLiteral("HGB"), QStringLiteral("14")) })
                               ->id;
    PeerStore other;
    merge(*other, exportOf(*store));
    ASSERT_EQ(other->observations().first().valueReported, QStringLiteral("14"));
    clock.setNow(rightNow);

    // The edit is made one minute on by the other device's own clock, years before the stamp of
    // the row it changes. Placed by wall-clock time it would lose, so it has to take a place after
    // the version it replaces.
    other.clock.advanceMs(60'000);
    other->updateManualPanel(other->reports().first().collectedAt, report,
                             { line(QStringLiteral("HGB"), QStringLiteral("99")) });
    // Both clocks move on by 40 seconds and changes then go both ways, this device receiving
    // first.
    const auto syncBoth = [&] {
        clock.advanceMs(40'000);
        other.clock.advanceMs(40'000);
        merge(*store, exportOf(*other));
        merge(*other, exportOf(*store));
    };
    // Several rounds are run because a wrong order could let the old value come back after the
    // edit had once arrived.
    for (int sync = 0; sync < 4; ++sync) {
        SCOPED_TRACE(sync);
        syncBoth();
        EXPECT_EQ(store->observations().first().valueReported, QStringLiteral("99"));
        EXPECT_EQ(other->observations().first().valueReported, QStringLiteral("99"));
    }
    // The store is opened afresh, so the order must rest on what was saved and not on something
    // kept in memory.
    reopen();
    syncBoth();
    EXPECT_EQ(store->observations().first().valueReported, QStringLiteral("99"));
    // Once both agree, a further sync counts nothing in either direction; otherwise the two would
    // keep rewriting each other's rows.
    EXPECT_EQ(merge(*store, exportOf(*other)), MergeCounts {});
    EXPECT_EQ(merge(*other, exportOf(*store)), MergeCounts {});
}

// A note written by a device whose clock runs three days ahead reaches the
// third device only through the second. Both of these, their clocks right,
// edit it: every device settles on one of the two edits, and each later
// edit, wherever it is made, reaches all three.
TEST_F(VaultPayloadTest, ThreeDevicesSettleOnTheLatestEditOfARowFromAClockAhead)
{
    clock.advanceMs(3 * kDayMs);
    const ProfileRecord ann = addProfile(QStringLiteral("Ann"));
    const QString note = store->addNote(ann.id, noteSaying(QStringLiteral("from the device ahead")));
    PeerStore second;
    PeerStore third;
    merge(*second, exportOf(*store));
    // The third device receives the note from the second and has not yet dealt with the one that
    // wrote it.
    merge(*third, exportOf(*second));

    // Pointers to all three stores, so that the loops below can pair them freely.
    const QList<LocalStore *> devices { &*store, &*second, &*third };
    const auto syncAll = [&] {
        // A round merges each of the six ordered pairs once. A device merged early in a round may
        // miss what another learns later in it, and the second round carries that over.
        for (int round = 0; round < 2; ++round) {
            for (LocalStore *into : devices) {
                for (LocalStore *from : devices) {
                    if (into != from)
                        merge(*into, exportOf(*from));
                }
            }
        }
    };
    const auto bodies = [&] {
        QStringList held;
        for (LocalStore *device : devices)
            held.append(noteBody(*device, note));
        return held;
    };
    // The second and third devices edit without having seen each other's change, so these two
    // versions are in true conflict.
    second.clock.advanceMs(60'000);
    second->updateNote(note, noteSaying(QStringLiteral("from the second")));
    third.clock.advanceMs(120'000);
    third->updateNote(note, noteSaying(QStringLiteral("from the third")));
    syncAll();
    // Which of the two edits wins is left open. What counts is that the version from the device
    // ahead loses and that all three hold the same text.
    const QString settled = noteBody(*store, note);
    EXPECT_NE(settled, QStringLiteral("from the device ahead"));
    EXPECT_EQ(bodies(), QStringList(3, settled));

    // Now the devices agree before each edit, so there is no conflict: the new body must win
    // everywhere, although the clock of the device that wrote the note first is still three days
    // ahead.
    for (const auto &[device, clockOf, body] :
         { std::tuple(&*second, &second.clock, QStringLiteral("again from the second")),
           std::tuple(&*third, &third.clock, QStringLiteral("again from the third")) }) {
        SCOPED_TRACE(body.toStdString());
        clockOf->advanceMs(60'000);
        device->updateNote(note, noteSaying(body));
        syncAll();
        EXPECT_EQ(bodies(), QStringList(3, body));
    }
}

// Edited here after it came from a device whose clock runs two days ahead,
// then lost by mistake and brought back from a backup: the edit the backup
// holds still beats the version of the device ahead.
TEST_P(VaultPayloadPathTest, AnEditARestoreBringsBackStillBeatsTheVersionFromAClockAhead)
{
    const ProfileRecord ann = addProfile(QStringLiteral("Ann"));
    PeerStore ahead;
    ahead.clock.advanceMs(2 * kDayMs);
    // The profile goes over first, so the note written on the other device belongs to a profile
    // both of them have.
    merge(*ahead, exportOf(*store));
    const QString note = ahead->addNote(ann.id, noteSaying(QStringLiteral("from the device ahead")));
    merge(*store, exportOf(*ahead));
    clock.advanceMs(60'000);
    // By this device's clock the edit is almost two days older than the version it replaces, yet
    // it must rank after it.
    store->updateNote(note, noteSaying(QStringLiteral("edited here")));
    // The backup is taken between the edit and the deletion, so it holds the edited note as a live
    // row.
    const QString backup = vaultBackupText(*store);
    clock.advanceMs(60'000);
    // The other device does not sync before the restore, so it never hears of this deletion and
    // still holds its own older version.
    store->softDeleteNote(note);
    restoreBackupText(*store, backup);

    // The restored note must still rank above the version of the device ahead. Had the restore
    // lost its place in the order, the first merge would bring the old body back.
    for (int sync = 0; sync < 3; ++sync) {
        SCOPED_TRACE(sync);
        clock.advanceMs(40'000);
        ahead.clock.advanceMs(40'000);
        merge(*store, exportOf(*ahead));
        merge(*ahead, exportOf(*store));
        EXPECT_EQ(noteBody(*store, note), QStringLiteral("edited here"));
        EXPECT_EQ(noteBody(*ahead, note), QStringLiteral("edited here"));
    }
}

// A height saved here after a reading that a device five days ahead took
// (dated five days on): the profile keeps the height saved last, on both.
TEST_P(VaultPayloadPathTest, AProfileKeepsTheHeightSavedLastNotTheOneDatedLatest)
{
    const ProfileRecord ann = addProfile(QStringLiteral("Ann"));
    PeerStore ahead;
    ahead.clock.advanceMs(5 * kDayMs);
    merge(*ahead, exportOf(*store));
    // Saves a height in both places it is kept, the profile's own field and a dated reading, as
    // the two could disagree about which is newest.
    const auto saveHeight = [&ann](LocalStore &on, double cm) {
        on.updateProfile(ann.id, std::nullopt, { .heightCm = cm });
        on.recordVital(QStringLiteral("height"), ann.id, QStringLiteral("Height"), QStringLiteral("cm"),
                       QString::number(cm));
    };
    saveHeight(*ahead, 170);
    merge(*store, exportOf(*ahead));
    // Checks the starting point: the height from the device ahead has arrived here before it is
    // changed.
    ASSERT_EQ(store->profiles().first().heightCm, 170.0);

    clock.advanceMs(60'000);
    saveHeight(*store, 180);
    // The 170 reading is dated almost five days later than the 180 one, so taking the reading with
    // the latest date would give 170.
    EXPECT_EQ(store->profiles().first().heightCm, 180.0);
    merge(*ahead, exportOf(*store));
    // The exchange goes both ways, so the older height cannot return from the other device either.
    merge(*store, exportOf(*ahead));
    EXPECT_EQ(store->profiles().first().heightCm, 180.0);
    EXPECT_EQ(ahead->profiles().first().heightCm, 180.0);
}

TEST_P(VaultPayloadPathTest, APeerProfileDifferingOnlyInCaseMapsToTheLocalOne)
{
    const ProfileRecord local = addProfile(QStringLiteral("Alice"));
    PeerStore peer;
    // The peer creates its own profile, with an id of its own, so the match can be made by name
    // alone.
    const ProfileRecord remote
        = peer->createProfile({ .name = QStringLiteral("ALICE"), .relation = QStringLiteral("self") });
    addReport(*peer, remote.id);
    peer->addNote(
        remote.id,
        { .title = QStringLiteral("n"), .body = QStringLiteral("b"), .whenKind = QStringLiteral("none") });

    const MergeCounts counts = merge(*store, exportOf(*peer));
    EXPECT_EQ(counts.profilesAdded, 0);
    EXPECT_EQ(counts.reportsAdded, 1);
    // Written at the same moment on both sides: the local spelling stays.
    EXPECT_EQ(profileNames(*store), QStringList { QStringLiteral("Alice") });
    ASSERT_EQ(store->reports().size(), 1);
    // The report, its reading and the note came with the peer's profile id. Each must now point at
    // the local profile, or it would belong to a profile this store does not have.
    EXPECT_EQ(store->reports().first().profileId, local.id);
    EXPECT_EQ(store->observations().first().profileId, local.id);
    EXPECT_EQ(store->listNotes(local.id).size(), 1);
}

TEST_P(VaultPayloadPathTest, ProfileFieldsFollowTheLaterEdit)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    PeerStore peer;
    peer.clock.advanceMs(1000);
    merge(*peer, exportOf(*store));
    // Kept for later, as a copy of the hub's state that is out of date by the time it is merged.
    const QJsonObject before = exportOf(*store);

    // Renamed on the joined device after the hub's copy was written: kept.
    peer.clock.advanceMs(60'000);
    peer->updateProfile(alice.id, QStringLiteral("Alicia"));
    merge(*peer, before);
    EXPECT_EQ(profileNames(*peer), QStringList { QStringLiteral("Alicia") });

    // And it reaches the hub, whose copy is older.
    merge(*store, exportOf(*peer));
    EXPECT_EQ(profileNames(*store), QStringList { QStringLiteral("Alicia") });

    // A later edit on the hub comes back.
    clock.advanceMs(600'000);
    // The hub has moved on 600 seconds and the peer 61 since the test began, so this edit is also
    // the later one by the clocks.
    store->updateProfile(alice.id, std::nullopt, { .bloodGroup = QStringLiteral("A+") });
    merge(*peer, exportOf(*store));
    EXPECT_EQ(peer->profiles().first().bloodGroup, QStringLiteral("A+"));

    // Cleared on the joined device: cleared on the hub too.
    peer.clock.advanceMs(700'000);
    // An empty value has to travel as a change of its own: a null from a later edit overwrites
    // "A+" and is not taken for a field the peer left out.
    peer->updateProfile(alice.id, std::nullopt, { .clearBloodGroup = true });
    merge(*store, exportOf(*peer));
    EXPECT_EQ(store->profiles().first().bloodGroup, std::nullopt);
}

// A peer of the former version sends its profiles without a write stamp, and
// its rows with the stamp of their write time: its edits still arrive, once.
TEST_F(VaultPayloadTest, APeerThatSendsProfilesWithoutAStampStillSyncs)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    const QString note = store->addNote(alice.id, noteSaying(QStringLiteral("here")));
    const QJsonObject payload = exportOf(*store);
    // One minute after the stored versions, so both altered rows are later than the ones held
    // here.
    const qint64 later = clock.nowMs() + 60'000;
    QJsonObject profile = payload.value(QStringLiteral("profiles")).toArray().first().toObject();
    // With no stamp on the profile, updated_at is all there is to place it by.
    profile.remove(QStringLiteral("hlc"));
    profile.insert(QStringLiteral("name"), QStringLiteral("Alicia"));
    profile.insert(QStringLiteral("updated_at"), later);
    QJsonObject row = payload.value(QStringLiteral("notes")).toArray().first().toObject();
    row.insert(QStringLiteral("body"), QStringLiteral("there"));
    row.insert(QStringLiteral("updated_at"), later);
    // The note keeps a stamp, made of nothing but its write time.
    row.insert(QStringLiteral("hlc"), QString(QString::number(later) + QStringLiteral("-0-local")));
    const QJsonObject former = payloadWith({ { QStringLiteral("profiles"), QJsonArray { profile } },
                                             { QStringLiteral("notes"), QJsonArray { row } } });

    // The one update is the note; the renamed profile is not part of this count, and the next
    // check shows that it was applied.
    EXPECT_EQ(merge(*store, former).careRowsUpdated, 1);
    EXPECT_EQ(profileNames(*store), QStringList { QStringLiteral("Alicia") });
    EXPECT_EQ(noteBody(*store, note), QStringLiteral("there"));
    // Merging the same payload again must find both rows already in place, the one without a stamp
    // included.
    EXPECT_EQ(merge(*store, former), MergeCounts {});
}

TEST_P(VaultPayloadPathTest, DeletedProfilesDoNotBreakLaterMerges)
{
    addProfile(QStringLiteral("Alice"));
    const ProfileRecord bob = addProfile(QStringLiteral("Bob"));
    PeerStore peer;
    // Keeper gives the peer a profile that stays, whatever happens to the others.
    peer->createProfile({ .name = QStringLiteral("Keeper"), .relation = QStringLiteral("self") });
    merge(*peer, exportOf(*store));
    // This payload still shows Bob as live and is merged after his deletion, like a message that
    // arrives late.
    const QJsonObject bobStillLive = exportOf(*store);

    // Deleted here while the other device still has Bob, now with a report.
    peer->softDeleteProfile(bob.id);
    // The report belongs to a profile the peer has already deleted. The merge must neither fail on
    // it nor bring Bob back.
    addReport(*store, bob.id);
    EXPECT_NO_THROW(merge(*peer, exportOf(*store)));
    EXPECT_EQ(sortedNames(*peer), (QStringList { QStringLiteral("Alice"), QStringLiteral("Keeper") }));
    EXPECT_NO_THROW(merge(*peer, bobStillLive));
    // The tombstone travels back and the deletion converges.
    merge(*store, exportOf(*peer));
    EXPECT_EQ(sortedNames(*store), (QStringList { QStringLiteral("Alice"), QStringLiteral("Keeper") }));

    // A profile created and deleted on the other device before this one saw it.
    const ProfileRecord carol
        = store->createProfile({ .name = QStringLiteral("Carol"), .relation = QStringLiteral("child") });
    addReport(*store, carol.id, QStringLiteral("Carol's"));
    // The other store will see Carol for the first time as a deleted profile that still has a
    // report.
    store->softDeleteProfile(carol.id);
    PeerStore fresh;
    fresh->createProfile({ .name = QStringLiteral("Solo"), .relation = QStringLiteral("self") });
    EXPECT_NO_THROW(merge(*fresh, exportOf(*store)));
    EXPECT_EQ(sortedNames(*fresh),
              (QStringList { QStringLiteral("Alice"), QStringLiteral("Keeper"), QStringLiteral("Solo") }));
    // Carol's row is there with its flag set. Had she been left out entirely, scalar would return
    // -1.
    EXPECT_EQ(scalar(*fresh, QStringLiteral("SELECT deleted FROM profile WHERE id = ?"), { carol.id }), 1);
}

TEST_P(VaultPayloadPathTest, APeerDeletionNeverRemovesTheOnlyProfileAndNamesDefault)
{
    const ProfileRecord only = addProfile(QStringLiteral("Alice"));
    // The first row asks to delete the only profile this store has. The second carries nothing but
    // an id, so its name and relation must come from defaults.
    const QJsonArray profiles {
        QJsonObject { { QStringLiteral("id"), only.id },
                      { QStringLiteral("name"), QStringLiteral("Alice") },
                      { QStringLiteral("deleted"), 1 } },
        QJsonObject { { QStringLiteral("id"), QStringLiteral("p-2") } },
    };
    const MergeCounts counts = merge(*store, payloadWith({ { QStringLiteral("profiles"), profiles } }));
    EXPECT_EQ(counts.profilesAdded, 1);
    // Alice stays although the same payload brings a second profile, so the new arrival does not
    // make room for the deletion.
    EXPECT_EQ(profileNames(*store), (QStringList { QStringLiteral("Alice"), QStringLiteral("Shared") }));
    EXPECT_EQ(store->profiles().last().relation, QStringLiteral("other"));
}

TEST_F(VaultPayloadTest, MalformedInputWritesNothing)
{
    addProfile(QStringLiteral("Alice"));
    // A valid profile. Placed before a bad row, it would be left behind if the merge kept what it
    // had written before the failure.
    const QJsonObject newProfile { { QStringLiteral("id"), QStringLiteral("p-new") },
                                   { QStringLiteral("name"), QStringLiteral("New") } };
    // The first three inputs are refused for what they are as a whole and must give a fixed
    // message. The last two fail at a row, one with text where a flag belongs and one with nothing
    // but an id, and there any failure will do.
    const struct
    {
        const char *name;
        QString text;
        QString message; // empty: any failure
    } cases[] = {
        { "not JSON", QStringLiteral("{nope"), QStringLiteral("Not a Corvane export") },
        { "an array", QStringLiteral("[]"), QStringLiteral("Not a Corvane export") },
        { "another format",
          textOf({ { QStringLiteral("format"), QStringLiteral("lumenary-lmbak-v1") },
                   { QStringLiteral("profiles"), QJsonArray { newProfile } } }),
          QStringLiteral("Not a Corvane export") },
        { "a bad row after a good profile",
          textOf(payloadWith(
              { { QStringLiteral("profiles"), QJsonArray { newProfile } },
                { QStringLiteral("notes"),
                  QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("n1") },
                                             { QStringLiteral("deleted"), QStringLiteral("yes") } } } } })),
          {} },
        { "a row the schema refuses",
          textOf(payloadWith(
              { { QStringLiteral("profiles"), QJsonArray { newProfile } },
                { QStringLiteral("notes"),
                  QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("n1") } } } } })),
          {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> failure
            = failureOf([&] { VaultPayload(*store).mergeFromExportJson(c.text); });
        ASSERT_TRUE(failure);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(*failure, c.message);
        }
        EXPECT_EQ(profileNames(*store), QStringList { QStringLiteral("Alice") });
        // Counts rows directly, deleted ones included, so a profile that was written but is not
        // shown in the list would be found too.
        EXPECT_EQ(scalar(*store, QStringLiteral("SELECT count(*) FROM profile")), 1);
    }
}

TEST_P(VaultPayloadPathTest, OnlyBlobsNamedByTheirContentAreStored)
{
    const QByteArray content("x-ray");
    const QString sha = shaOf(content);
    const QByteArray other("something else");
    // The first entry alone has a name that matches its content. The others are a wrong digest in
    // upper case, a name that is a path, content that is not Base64 and content that belongs to
    // another digest.
    const QJsonObject blobs {
        { sha, QString::fromLatin1(content.toBase64()) },
        { sha.toUpper().replace(0, 1, QStringLiteral("f")), QString::fromLatin1(content.toBase64()) },
        { QStringLiteral("../escape"), QString::fromLatin1(content.toBase64()) },
        { shaOf(other), QStringLiteral("%%% not base64") },
        { shaOf("planted"), QString::fromLatin1(other.toBase64()) },
    };
    // Bad entries are passed over one by one; they neither fail the merge nor keep the good one
    // from being stored.
    EXPECT_NO_THROW(merge(*store, payloadWith({ { QStringLiteral("blob_files"), blobs } })));
    EXPECT_EQ(store->blobContent(sha), content);
    EXPECT_EQ(QDir(QDir(documentsDir()).filePath(QStringLiteral("blobs"))).entryList(QDir::Files).size(), 1);
}

TEST_F(VaultPayloadTest, AnArchiveMergesItsReportsAsPanels)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    addReport(*store, alice.id);
    QJsonObject archive = QJsonDocument::fromJson(jsonArchiveText(*store).toUtf8()).object();
    QJsonArray reports = archive.value(QStringLiteral("reports")).toArray();
    // A report without any reading. It is not counted among the added reports below, and the peer
    // ends up with one report.
    reports.append(QJsonObject { { QStringLiteral("id"), QStringLiteral("no-lines") },
                                 { QStringLiteral("profile_id"), alice.id } });
    archive.insert(QStringLiteral("reports"), reports);

    PeerStore peer;
    // Panels are the store's to write: away from its thread the archive is
    // refused whole, its profile included.
    EXPECT_EQ(failureOf([&] {
                  // The merge is sent to the worker directly, because in this class the merge
                  // helper would use the store's thread.
                  viaWorker<MergeCounts>(*peer,
                                         [context = VaultPayload::Context::of(*peer),
                                          utf8 = textOf(archive).toUtf8()](Database &db) {
                                             return VaultPayload(context, db).mergeFromExportUtf8(utf8);
                                         });
              }),
              QStringLiteral("Not a Corvane export"));
    EXPECT_EQ(scalar(*peer, QStringLiteral("SELECT count(*) FROM profile")), 0);

    // On the store's thread the same archive is accepted, so the refusal was about where it ran
    // and not about its content.
    const MergeCounts counts = merge(*peer, archive);
    EXPECT_EQ(counts, (MergeCounts { .careRowsAdded = 0, .profilesAdded = 1, .reportsAdded = 1 }));
    ASSERT_EQ(peer->reports().size(), 1);
    // The report keeps its id and its time of collection, which lets a second merge recognise it.
    EXPECT_EQ(peer->reports().first().id, store->reports().first().id);
    EXPECT_EQ(peer->reports().first().collectedAt, store->reports().first().collectedAt);
    // Readings taken from an archive are marked as coming from a sync, whatever their source was
    // on the device that made it.
    EXPECT_EQ(peer->observations().first().source, QStringLiteral("sync"));
    // Known reports are skipped the next time.
    EXPECT_EQ(merge(*peer, archive), MergeCounts {});
}

TEST_P(VaultPayloadPathTest, AnEmptyReportListMergesNoObservations)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    addReport(*store, alice.id);
    QJsonObject payload = exportOf(*store);
    // The observations stay in the payload while their report is taken out, so there is nothing
    // here for them to belong to.
    payload.insert(QStringLiteral("reports"), QJsonArray {});
    PeerStore peer;
    merge(*peer, payload);
    EXPECT_TRUE(peer->observations().isEmpty());
}

TEST_F(VaultPayloadTest, ThePayloadMergesAlikeInAnyJsonLayoutAndSealsAsItIsWritten)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    // Quotes, a slash and a character outside ASCII may be written in more than one way in JSON,
    // and the title must come out the same from all of them.
    addReport(*store, alice.id, QStringLiteral("Blood \"panel\" / 2024 ✓"));
    // Bytes whose Base64 holds slashes.
    const QByteArray scan(3000, '\xff');
    store->addAttachmentBytes(scan, QStringLiteral("profile"), alice.id, QStringLiteral("application/pdf"),
                              QStringLiteral("scan.pdf"));
    const QByteArray compact = VaultPayload(*store).exportVaultMap().toCompactText().toUtf8();

    // Sealed while it is written, it opens to the very same text.
    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Opening the sealed export must give back the compact text exactly, so sealing piece by piece
    // may neither lose nor reorder anything.
    EXPECT_EQ(SealedEnvelope::openCompact(VaultPayload(*store).exportSealed(key), key), compact);

    // Three 0xFF bytes encode as "////", so the 3000 bytes of the scan become 4000 slashes.
    // Written as \/ they are still valid JSON, but the reader has to undo the escapes before it
    // decodes the Base64.
    QByteArray escaped = compact;
    escaped.replace("/", "\\/");
    const struct
    {
        const char *name;
        // With sorted keys, blob_files and the care tables come before profiles, so the reader
        // cannot count on seeing a profile before the rows that name it. In the last layout mid(1)
        // drops the opening brace, and the second, correct format must be the one that counts.
        QByteArray text;
    } layouts[] = {
        { "compact", compact },
        { "indented, keys sorted", QJsonDocument::fromJson(compact).toJson(QJsonDocument::Indented) },
        { "slashes escaped", escaped },
        { "a byte-order mark and a format given twice",
          "\xEF\xBB\xBF{\"format\":\"other\"," + compact.mid(1) },
    };
    for (const auto &layout : layouts) {
        SCOPED_TRACE(layout.name);
        PeerStore peer;
        const MergeCounts counts = VaultPayload(*peer).mergeFromExportUtf8(layout.text);
        // Each layout goes into an empty store of its own, so the counts cannot be affected by the
        // layout before.
        EXPECT_EQ(counts.profilesAdded, 1);
        EXPECT_EQ(counts.reportsAdded, 1);
        ASSERT_EQ(peer->reports().size(), 1);
        EXPECT_EQ(peer->reports().first().title, store->reports().first().title);
        EXPECT_EQ(peer->observations().size(), store->observations().size());
        EXPECT_EQ(peer->blobContent(shaOf(scan)), scan);
    }
}

TEST_F(VaultPayloadTest, RowsAreWrittenAsTheOrderedTreeWritesThem)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    addReport(*store, alice.id);
    // One reading with a cell of every kind and every escape.
    store->db().execute(
        QStringLiteral("UPDATE observation SET note = ?, value_num = ?, ref_low = ?, ref_high = 9e999, "
                       "value_text = NULL, external_id = ?, verified = -42"),
        { QStringLiteral("q\" b\\ \x01\b\f\n\r\t é ✓ 😀 end"), 1e-7, 1e21, QByteArray("\x00\xff\xfe", 3) });

    // The expected text is built from the same rows through OrderedJson, one value at a time, and
    // the export must agree with it character for character.
    OrderedJson expected = OrderedJson::array();
    forEachDbRow(store->db(), QStringLiteral("SELECT * FROM observation"), {}, [&expected](const DbRow &row) {
        OrderedJson object = OrderedJson::object();
        for (qsizetype i = 0; i < row.size(); ++i) {
            const QVariant &value = row.values().at(i);
            // A cell left as it is created stands for null; the default branch below relies on
            // that for NULL columns.
            OrderedJson cell;
            switch (DbRow::kindOf(value)) {
            case DbRow::Kind::Integer:
                cell = OrderedJson::integer(value.toLongLong());
                break;
            case DbRow::Kind::Real:
                // The 9e999 in ref_high overflows to infinity in SQLite, for which JSON has no
                // number. The export must write it just as OrderedJson does.
                cell = OrderedJson::number(value.toDouble());
                break;
            case DbRow::Kind::Text:
                cell = OrderedJson::string(value.toString());
                break;
            case DbRow::Kind::Blob:
                // The three bytes 00 FF FE become "AP/+", so the cell also shows that the slash is
                // not escaped in the export.
                cell = OrderedJson::string(QString::fromLatin1(value.toByteArray().toBase64()));
                break;
            default:
                break;
            }
            object.insert(row.columns().at(i), cell);
        }
        expected.append(object);
    });
    const QString text = VaultPayload(*store).exportVaultMap().toCompactText();
    // The key before the list and the comma after it pin both ends, so an extra or missing row
    // would not go unnoticed.
    EXPECT_TRUE(
        text.contains(QStringLiteral("\"observations\":") + expected.toCompactText() + QLatin1Char(',')));
    EXPECT_TRUE(text.contains(QStringLiteral("\"q\\\" b\\\\ \\u0001\\b\\f\\n\\r\\t é ✓ 😀 end\"")));
}

TEST_P(VaultPayloadPathTest, RowsOfOneTableMayCarryDifferentColumns)
{
    const ProfileRecord alice = addProfile(QStringLiteral("Alice"));
    // Builds a complete note of eight members; the variants below are made from it.
    const auto note = [&alice](const char *id, const char *body) {
        return QJsonObject { { QStringLiteral("id"), QLatin1String(id) },
                             { QStringLiteral("profile_id"), alice.id },
                             { QStringLiteral("title"), QStringLiteral("T") },
                             { QStringLiteral("body"), QLatin1String(body) },
                             { QStringLiteral("include_in_doctor_summary"), 1 },
                             { QStringLiteral("created_at"), 1 },
                             { QStringLiteral("updated_at"), 1 },
                             { QStringLiteral("hlc"), QStringLiteral("h") } };
    };
    // Seven members remain. The column left out must get its default of 0 and not the value of the
    // row written before.
    QJsonObject withoutFlag = note("n3", "three");
    withoutFlag.remove(QStringLiteral("include_in_doctor_summary"));
    // As many members as the rows before, one of them unknown here.
    QJsonObject withUnknown = withoutFlag;
    // Adding an unknown member brings the count back to eight, so comparing the number of members
    // would not show that the columns differ.
    withUnknown.insert(QStringLiteral("colour"), QStringLiteral("red"));
    withUnknown.insert(QStringLiteral("id"), QStringLiteral("n4"));
    withUnknown.insert(QStringLiteral("body"), QStringLiteral("four"));
    // The shape changes after the second row, again after the third and back for the last, so a
    // statement kept from one row to the next must be matched to the columns really present.
    const QJsonArray notes { note("n1", "one"), note("n2", "two"), withUnknown, withoutFlag, note("n5", "five") };

    // The unknown member does not cost its row: all five notes are added.
    EXPECT_EQ(merge(*store, payloadWith({ { QStringLiteral("notes"), notes } })).careRowsAdded, 5);
    QStringList stored;
    // Sorted by id, so n3 comes before n4 although they were sent the other way round.
    forEachDbRow(store->db(),
                 QStringLiteral("SELECT id, body, include_in_doctor_summary FROM note ORDER BY id"), {},
                 [&stored](const DbRow &row) {
                     stored.append(row.values().at(0).toString() + QLatin1Char(' ') + row.values().at(1).toString()
                                   + QLatin1Char(' ') + row.values().at(2).toString());
                 });
    // The flag is 1 where it was sent and 0 where it was not. A value carried over from the row
    // before would give n4 a 1.
    EXPECT_EQ(stored, (QStringList { QStringLiteral("n1 one 1"), QStringLiteral("n2 two 1"),
                                     QStringLiteral("n3 three 0"), QStringLiteral("n4 four 0"),
                                     QStringLiteral("n5 five 1") }));
}

} // namespace
} // namespace corvane
