/*
 * Plays random histories on three or four simulated devices and checks the outcome against its own
 * record of what each device held. The parameterised test runs one Simulation per seed: _history()
 * makes the changes, _converge() syncs until the devices settle, and two checks compare the
 * result. Each SimDevice starts from a copy of a vault built once per process. Steps that change
 * rows go through _observe(), which compares snapshots from before and after and fills the record
 * that _checkNoEditLost() reads at the end. _at() must set a device's clock before the device
 * acts.
 */
#include "data/corvane_database.h"
#include "data/db_query.h"
#include "data/local_store.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"
#include "support/catalog_file.h"
#include "sync/vault_backup.h"
#include "sync/vault_payload.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Devices whose clocks disagree edit, delete and sync in a random order,
// driven through the real stores, payloads and merges on temporary vaults.
// Once every device has synced until nothing changes, each holds the same
// rows, no saved edit has lost to a version its device had merged before
// saving it, and the round of syncs that brings nothing new writes nothing.

namespace corvane {
namespace {

constexpr qint64 kMinute = 60LL * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

// How a device's clock errs. The Simulation constructor turns the kind into an offset, and
// JumpsBack is the one kind whose offset changes during the run.
enum class ClockKind { Right, HoursBehind, DaysAhead, YearAhead, JumpsBack };

QString kindName(ClockKind kind)
{
    switch (kind) {
    case ClockKind::Right:
        return QStringLiteral("right");
    case ClockKind::HoursBehind:
        return QStringLiteral("hours behind");
    case ClockKind::DaysAhead:
        return QStringLiteral("days ahead");
    case ClockKind::YearAhead:
        return QStringLiteral("a year ahead");
    case ClockKind::JumpsBack:
        return QStringLiteral("ahead, then set back");
    }
    return {};
}

// A vault opened once, with its keyring: each device starts from a copy,
// which opens without deriving its key again.
struct VaultTemplate
{
    // Each store below is a temporary that is destroyed at the end of its statement, so the vault
    // is closed before the second open and before copyTo() reads its files.
    VaultTemplate()
    {
        FakeClock clock;
        makeVaultFolders(root.path());
        // The second open keeps the key it derived, which the copies then use.
        for (int open = 0; open < 2; ++open)
            LocalStore(environment(root.path(), storage, clock)).open();
    }

    static void makeVaultFolders(const QString &at)
    {
        QDir().mkpath(at + QStringLiteral("/documents"));
        QDir().mkpath(at + QStringLiteral("/support"));
        writeCatalogFile(at + QStringLiteral("/catalog.db"), QStringLiteral("1"));
    }

    // Every path lies under the given folder, so no two vaults share a file. The documents and
    // support folders must keep the names makeVaultFolders() creates, and SimDevice::open() relies
    // on the first one too.
    static StoreEnvironment environment(const QString &at, SecureStorage &storage, const Clock &clock)
    {
        return {
            .secureStorage = storage,
            .clock = clock,
            .documentsDir = at + QStringLiteral("/documents"),
            .appSupportDir = at + QStringLiteral("/support"),
            .attachmentTempDir = at + QStringLiteral("/opened"),
            .catalogAssets = { at + QStringLiteral("/catalog.db"), at + QStringLiteral("/drugs.json") },
            .updateHost = UpdateHost::fromBaseUrl(QUrl()),
        };
    }

    // Recreates the template's files under another folder and its entries in another keyring. The
    // target should hold none of these files yet, because QFile::copy does not overwrite.
    void copyTo(const QString &at, MemorySecureStorage &keyring) const
    {
        QDirIterator files(root.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString from = files.next();
            // Cuts the template's root off the path and puts the new one in front: with the root
            // /tmp/a and the target /tmp/b, /tmp/a/documents/user.db becomes
            // /tmp/b/documents/user.db.
            const QString to = at + from.mid(root.path().size());
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(from, to);
        }
        // The keys must go along with the files, or the copy could not be opened with the key the
        // template has already derived.
        for (auto entry = storage.entries().cbegin(); entry != storage.entries().cend(); ++entry)
            keyring.write(entry.key(), entry.value());
    }

    QTemporaryDir root;
    MemorySecureStorage storage;
};

// Built on the first call and kept for the whole process, so the simulations in one shard pay for
// the key derivation once. It is const: devices copy from it and leave it unchanged.
const VaultTemplate &vaultTemplate()
{
    static const VaultTemplate made;
    return made;
}

// One device: its own vault, keyring and clock, which stands offsetMs off
// the true time.
class SimDevice
{
public:
    // The files must be copied before open(), which would otherwise start on an empty folder. The
    // offset is only stored here; the clock first takes it in _at().
    SimDevice(QString name, ClockKind kind, qint64 offsetMs)
        : name(std::move(name))
        , kind(kind)
        , offsetMs(offsetMs)
    {
        vaultTemplate().copyTo(_root.path(), _storage);
        open();
    }

    LocalStore &store() { return *_store; }
    // A second connection to the vault, as the sync's worker has one.
    Database &worker() { return _worker; }

    // Closes the vault and opens it again, as a restart of the app does.
    void open()
    {
        // Both old connections go before the new store opens, as they would when a process ends.
        // The constructor calls this too, when there is nothing open yet.
        _worker.close();
        _store.reset();
        _store = std::make_unique<LocalStore>(VaultTemplate::environment(_root.path(), _storage, clock));
        _store->open();
        // The second connection needs the key the open store hands out, so it comes after
        // _store->open(). SQLite keeps the foreign_keys setting per connection, so it is switched
        // on for this one separately.
        DatabaseOpenOptions options;
        options.onConfigure = [](Database &db) { db.execute(QStringLiteral("PRAGMA foreign_keys = ON")); };
        _worker = openCorvaneDatabase(_root.filePath(QStringLiteral("documents/user.db")), options,
                                      _store->listsQuery().readerKey);
        // A vault of a few seconds' life needs no flush to the disk.
        for (Database *db : { &_store->db(), &_worker })
            db->execute(QStringLiteral("PRAGMA synchronous = OFF"));
    }

    QString name;
    ClockKind kind;
    // Positive when the clock runs ahead. A change here takes effect at the next _at().
    qint64 offsetMs;
    FakeClock clock;

private:
    // Members are destroyed in reverse order, so the worker and the store close before the keyring
    // and the folder disappear. Keep the connections declared after them.
    QTemporaryDir _root;
    MemorySecureStorage _storage;
    std::unique_ptr<LocalStore> _store;
    Database _worker;
};

// What a row holds as the oracle tells versions apart: the token its last
// edit wrote, and whether it is deleted. Keyed by "table/id".
using Snapshot = QHash<QString, QString>;

// One random history and its checks. Call run() once per object, since the log, the failures and
// the version record only grow.
class Simulation
{
public:
    explicit Simulation(quint32 seed)
        : _random(seed)
        , _trueMs(QDateTime(QDate(2024, 3, 11), QTime(9, 0)).toMSecsSinceEpoch())
    {
        // Right stays at index 0, because the shuffle below runs i from 4 down to 2 and swaps with
        // an index from 1 to i. So the first device, which creates the profile and serves as the
        // hub in _converge(), has the right clock. Three or four of the five kinds are used in a
        // run.
        QList<ClockKind> kinds { ClockKind::Right, ClockKind::HoursBehind, ClockKind::DaysAhead,
                                 ClockKind::YearAhead, ClockKind::JumpsBack };
        // Every run has a right clock; the others are drawn.
        for (qsizetype i = kinds.size() - 1; i > 1; --i)
            kinds.swapItemsAt(i, 1 + qsizetype(_random.bounded(int(i))));
        const int count = 3 + int(_random.bounded(2));
        const QStringList names { QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                                  QStringLiteral("Delta") };
        for (int i = 0; i < count; ++i) {
            const ClockKind kind = kinds.at(i);
            // Right keeps 0. HoursBehind falls between 1 h and 8 h 58 min behind, DaysAhead
            // between 1 day and 5 days 22 h ahead, YearAhead at 365 days plus up to 2 h, and
            // JumpsBack at 2 to 31 days ahead until its jump.
            qint64 offset = 0;
            if (kind == ClockKind::HoursBehind)
                offset = -(1 + _random.bounded(8)) * kHour - _random.bounded(59) * kMinute;
            else if (kind == ClockKind::DaysAhead)
                offset = (1 + _random.bounded(5)) * kDay + _random.bounded(23) * kHour;
            else if (kind == ClockKind::YearAhead)
                offset = 365 * kDay + _random.bounded(3) * kHour;
            else if (kind == ClockKind::JumpsBack)
                offset = (2 + _random.bounded(30)) * kDay;
            _devices.push_back(std::make_unique<SimDevice>(names.at(i), kind, offset));
            _log(QStringLiteral("%1's clock: %2 (%3 h)")
                     .arg(names.at(i), kindName(kind))
                     .arg(double(offset) / kHour, 0, 'f', 1));
        }
    }

    // Runs the history and the checks; the failures found, with the history.
    QStringList run()
    {
        // An exception ends the run and skips the checks that are left, but the failures found so
        // far are kept. Failures that _converge() records do not stop the checks after it.
        try {
            _history();
            _converge();
            _checkSameRows();
            _checkNoEditLost();
        } catch (const std::exception &error) {
            _failures.append(QStringLiteral("stopped: ") + QString::fromUtf8(error.what()));
        }
        return _failures;
    }

    QString history() const { return _lines.join(QLatin1Char('\n')); }

private:
    // Tells _observe() how to record a changed row. Edit notes what the writer had held and what
    // it replaced; Merge notes only the replacement. Drop notes no replacement, since a restore or
    // a wipe takes versions away without a newer one having beaten them.
    enum class Change { Edit, Merge, Drop };

    // One state of one row, kept in _versions under its snapshot text. If it was only ever met
    // through a merge or a restore, before and savedBy stay empty, so it can never be reported as
    // a lost edit.
    struct Version
    {
        QSet<QString> before; // versions its writer had held before saving it
        QSet<QString> supersededBy; // versions that replaced it by an edit or a merge
        QString savedBy;
    };

    // ---- The history

    void _history()
    {
        // A run has 20 to 27 steps. The bounds keep the restore at least four steps after the
        // backup and no later than step steps - 2: with 20 steps and the backup at 9, it falls
        // between 13 and 18. The wipe falls between 6 and steps - 3 and may share a step with
        // either; it then runs last.
        const int steps = 20 + int(_random.bounded(8));
        const int backupAt = 4 + int(_random.bounded(steps / 3));
        const int restoreAt = backupAt + 4 + int(_random.bounded(steps - backupAt - 5));
        const int wipeAt = 6 + int(_random.bounded(steps - 8));
        const int jumpAt = 4 + int(_random.bounded(steps - 4));
        const int backupOf = int(_random.bounded(int(_devices.size())));
        const int wipeOf = int(_random.bounded(int(_devices.size())));

        // Only the first device gets a profile here. The others have none until a sync brings it,
        // and until then their random edits do nothing.
        SimDevice &first = *_devices.front();
        _at(first);
        _observe(first, Change::Edit, [&] {
            first.store().createProfile(
                { .name = _token(QStringLiteral("Ann")), .relation = QStringLiteral("self") });
        });
        _log(QStringLiteral("%1 creates the profile").arg(first.name));

        for (int step = 0; step < steps; ++step) {
            // True time moves on by 1 s to 10 min a step, much less than most clock offsets, so
            // the order of edits often disagrees with the order of the devices' times.
            _trueMs += 1000 + _random.bounded(600) * 1000;
            if (step == jumpAt) {
                for (auto &device : _devices) {
                    if (device->kind == ClockKind::JumpsBack) {
                        // The clock lands 0, 1 or 2 hours behind true time after running days
                        // ahead, so the device's next edits carry a clock reading earlier than its
                        // own previous ones.
                        device->offsetMs = -qint64(_random.bounded(3)) * kHour;
                        _log(QStringLiteral("step %1: %2's clock is set back to %3 h")
                                 .arg(step)
                                 .arg(device->name)
                                 .arg(double(device->offsetMs) / kHour, 0, 'f', 1));
                    }
                }
            }
            if (step == backupAt) {
                SimDevice &device = *_devices.at(backupOf);
                _at(device);
                _backup = vaultBackupText(device.store());
                _log(QStringLiteral("step %1: %2 makes a backup").arg(step).arg(device.name));
            }
            // The same device that made the backup restores it. restoreAt is later than backupAt,
            // so _backup is filled by the time it is dereferenced.
            if (step == restoreAt) {
                SimDevice &device = *_devices.at(backupOf);
                _at(device);
                _observe(device, Change::Drop, [&] { restoreBackupText(device.store(), *_backup); });
                _log(QStringLiteral("step %1: %2 restores its backup").arg(step).arg(device.name));
            }
            if (step == wipeAt) {
                SimDevice &device = *_devices.at(wipeOf);
                _at(device);
                _observe(device, Change::Drop, [&] { device.store().wipeEverything(); });
                _log(QStringLiteral("step %1: %2 deletes all data").arg(step).arg(device.name));
            }
            // A step with a backup, a restore or a wipe does nothing else. The clock jump does not
            // count here, so a random step can follow it at once.
            if (step != backupAt && step != restoreAt && step != wipeAt)
                _randomStep(step);
        }
    }

    // One roll from 0 to 99 picks the action: 36 in 100 sync, 2 restart, 22 go to notes, 14 to
    // conditions, 16 to reports and 10 to the profile.
    void _randomStep(int step)
    {
        SimDevice &device = *_devices.at(_random.bounded(int(_devices.size())));
        const int roll = int(_random.bounded(100));
        if (roll < 36) {
            SimDevice &other = _otherThan(device);
            _log(QStringLiteral("step %1: %2 syncs with %3").arg(step).arg(device.name, other.name));
            _sync(device, other);
            return;
        }
        if (roll < 38) {
            _log(QStringLiteral("step %1: %2 restarts").arg(step).arg(device.name));
            _at(device);
            device.open();
            return;
        }
        _at(device);
        LocalStore &store = device.store();
        // Without a profile there is nothing to attach a row to, so the step is spent without a
        // change or a log line.
        const std::optional<QString> profile = store.activeProfileId();
        if (!profile)
            return;
        // Lists only rows the device itself sees as not deleted, so edits and deletions never aim
        // at a row already deleted there.
        const auto liveIds = [&store](const QString &table) {
            QStringList ids;
            forEachDbRow(store.db(),
                         QStringLiteral("SELECT id FROM %1 WHERE deleted = 0 ORDER BY id").arg(table), {},
                         [&ids](const DbRow &row) { ids.append(row.values().first().toString()); });
            return ids;
        };
        // The list must not be empty; the conditions of the branches below see to that.
        const auto pick = [this](const QStringList &ids) { return ids.at(_random.bounded(int(ids.size()))); };
        const auto did = [&](const QString &what) {
            _log(QStringLiteral("step %1: %2 %3").arg(step).arg(device.name, what));
        };
        const QStringList notes = liveIds(QStringLiteral("note"));
        const QStringList conditions = liveIds(QStringLiteral("condition"));
        const QStringList reports = liveIds(QStringLiteral("report"));

        // With no live note, each roll from 38 to 59 adds one: a roll of 50 would normally edit,
        // but here it falls into this branch, so pick() never gets an empty list. Conditions and
        // reports follow the same pattern.
        if (roll < 46 || (roll < 60 && notes.isEmpty())) {
            const QString body = _token(QStringLiteral("note"));
            _observe(device, Change::Edit, [&] {
                store.addNote(
                    *profile,
                    { .title = QStringLiteral("Note"), .body = body, .whenKind = QStringLiteral("none") });
            });
            did(QStringLiteral("adds a note ") + body);
        } else if (roll < 56) {
            const QString id = pick(notes);
            const QString body = _token(QStringLiteral("note"));
            _observe(device, Change::Edit, [&] {
                store.updateNote(
                    id,
                    { .title = QStringLiteral("Note"), .body = body, .whenKind = QStringLiteral("none") });
            });
            did(QStringLiteral("edits note %1 to %2").arg(id.left(8), body));
        } else if (roll < 60) {
            const QString id = pick(notes);
            _observe(device, Change::Edit, [&] { store.softDeleteNote(id); });
            did(QStringLiteral("deletes note ") + id.left(8));
        } else if (roll < 64 || (roll < 74 && conditions.isEmpty())) {
            const QString name = _token(QStringLiteral("cond"));
            _observe(device, Change::Edit, [&] { store.addCondition(*profile, name); });
            did(QStringLiteral("adds a condition ") + name);
        } else if (roll < 71) {
            const QString id = pick(conditions);
            const QString name = _token(QStringLiteral("cond"));
            _observe(device, Change::Edit, [&] { store.updateCondition(id, name); });
            did(QStringLiteral("edits condition %1 to %2").arg(id.left(8), name));
        } else if (roll < 74) {
            const QString id = pick(conditions);
            _observe(device, Change::Edit, [&] { store.softDeleteCondition(id); });
            did(QStringLiteral("deletes condition ") + id.left(8));
        } else if (roll < 79 || (roll < 90 && reports.isEmpty())) {
            const QString value = _number();
            _observe(device, Change::Edit, [&] {
                store.addManualPanel(device.clock.now(), *profile, QStringLiteral("Blood"), { _line(value) });
            });
            did(QStringLiteral("adds a report, HGB ") + value);
        } else if (roll < 87) {
            const QString id = pick(reports);
            const QString value = _number();
            _observe(device, Change::Edit,
                     [&] { store.updateManualPanel(device.clock.now(), id, { _line(value) }); });
            did(QStringLiteral("edits report %1: HGB %2").arg(id.left(8), value));
        } else if (roll < 90) {
            const QString id = pick(reports);
            _observe(device, Change::Edit, [&] { store.deleteReport(id); });
            did(QStringLiteral("deletes report ") + id.left(8));
        } else {
            // The fresh name alone makes this a new version, as the blood group and the height may
            // repeat earlier values.
            const QString name = _token(QStringLiteral("Ann"));
            const int blood = int(_random.bounded(3));
            // The height is a whole number from 150 to 199. A blood draw of 0 clears the group, 1
            // sets A+ and 2 sets O-, so clearing a field has to survive the merges as well as
            // setting one.
            ProfileChanges changes { .heightCm = 150.0 + _random.bounded(50) };
            if (blood == 0)
                changes.clearBloodGroup = true;
            else
                changes.bloodGroup = blood == 1 ? QStringLiteral("A+") : QStringLiteral("O-");
            _observe(device, Change::Edit, [&] { store.updateProfile(*profile, name, changes); });
            did(QStringLiteral("renames the profile ") + name);
        }
    }

    // ---- Syncing, as the service does it: the joining device pulls the
    // hub's vault and merges it, then pushes its own.

    void _sync(SimDevice &joiner, SimDevice &hub)
    {
        // The joiner's export is taken after its merge, so the hub receives the combined state and
        // not just the joiner's own rows. Swapping the two lines would turn the roles round.
        _merge(joiner, _export(hub));
        _merge(hub, _export(joiner));
    }

    QByteArray _export(SimDevice &device)
    {
        _at(device);
        return VaultPayload(device.store()).exportVaultMap().toCompactText().toUtf8();
    }

    void _merge(SimDevice &into, const QByteArray &payload)
    {
        _at(into);
        // Half on the store's own connection, half as sync merges: in steps
        // on a connection of its own, the store reading its lists after.
        const bool inSteps = _random.bounded(2) == 1;
        // Both ways of merging run inside one observed step, so the record is the same whichever
        // was drawn.
        _observe(into, Change::Merge, [&] {
            if (!inSteps) {
                VaultPayload(into.store()).mergeFromExportUtf8(payload);
                return;
            }
            VaultPayload(VaultPayload::Context::of(into.store()), into.worker()).mergeFromExportUtf8(payload);
            into.store().reload();
        });
    }

    // Every device syncs with the first in turn, round after round, until a
    // round leaves every device's rows as they were: that round must also
    // have written nothing.
    void _converge()
    {
        _log(QStringLiteral("all devices sync until nothing changes"));
        // Calls the function on each device and returns the results in the order of _devices,
        // which lets two such lists be compared as a whole or by index.
        const auto everyDevice = [this](const auto &of) {
            QList<std::invoke_result_t<decltype(of), SimDevice &>> all;
            for (auto &device : _devices)
                all.append(of(*device));
            return all;
        };
        // One round is not always enough. With three devices, the hub syncs with the second and
        // then the third, so the second gets the third's rows only in the next round. A further
        // round is then needed to see that nothing changes.
        auto last = everyDevice(&Simulation::_rows);
        for (int round = 0; round < 8; ++round) {
            // Taken anew for each round, because the counters are running totals and only the
            // quiet round has to leave them alone.
            const auto writesBefore = everyDevice(&Simulation::_writesSeen);
            _syncRound();
            const auto now = everyDevice(&Simulation::_rows);
            if (now == last) {
                const auto writes = everyDevice(&Simulation::_writesSeen);
                // Equal rows do not prove that nothing was written, since a merge could rewrite a
                // row with the values it had. The change counters show that.
                for (qsizetype i = 0; i < writes.size(); ++i) {
                    if (writes.at(i) != writesBefore.at(i))
                        _failures.append(QStringLiteral("a sync that brought nothing new wrote to %1's vault")
                                             .arg(_devices.at(std::size_t(i))->name));
                }
                return;
            }
            last = now;
        }
        // Reached only when each of the eight rounds changed some device's rows.
        _failures.append(QStringLiteral("the devices never stopped changing"));
    }

    void _syncRound()
    {
        // Starts at 1 because the first device is the hub and does not sync with itself. The true
        // time moves on 40 s before each sync.
        for (std::size_t joiner = 1; joiner < _devices.size(); ++joiner) {
            _trueMs += 40'000;
            _sync(*_devices.at(joiner), *_devices.front());
        }
    }

    // ---- The checks

    void _checkSameRows()
    {
        // Comparing each device with the first is enough: if all equal the first, they equal each
        // other.
        const QHash<QString, QString> first = _rows(*_devices.front());
        for (std::size_t i = 1; i < _devices.size(); ++i) {
            const QHash<QString, QString> rows = _rows(*_devices.at(i));
            for (auto row = first.cbegin(); row != first.cend(); ++row) {
                // A row the other device lacks gives an empty string here. That differs from any
                // real row's text, which holds at least the column names, so missing rows are
                // reported too.
                if (rows.value(row.key()) != row.value())
                    _failures.append(QStringLiteral("%1 and %2 differ on %3:\n  %4\n  %5")
                                         .arg(_devices.front()->name, _devices.at(i)->name, row.key(),
                                              row.value(),
                                              rows.value(row.key(), QStringLiteral("(missing)"))));
            }
            // The loop above walks the first device's rows and cannot see what only the other one
            // holds.
            for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
                if (!first.contains(row.key()))
                    _failures.append(QStringLiteral("only %1 holds %2").arg(_devices.at(i)->name, row.key()));
            }
        }
    }

    // An edit saved after its device had held a version of the row must beat
    // that version everywhere, unless the edit itself was undone before it
    // left its device (a restore or a wipe took it away).
    void _checkNoEditLost()
    {
        // The first device stands for all, since _checkSameRows() has already reported any that
        // differ from it.
        const Snapshot final = _snapshot(*_devices.front());
        for (auto row = _versions.cbegin(); row != _versions.cend(); ++row) {
            // Empty when the row is gone from the first device. No recorded version is empty, so
            // such a row cannot raise a failure below.
            const QString held = final.value(row.key());
            // Alive: the version held at the end, and every version replaced
            // by an alive one.
            QSet<QString> alive { held };
            // Follows the replacements backwards until a pass adds nothing. If note-3 was replaced
            // by note-5 and that by note-8, which is held at the end, note-5 joins first and
            // note-3 after it. The hash has no fixed order, so this may take several passes.
            for (bool grew = true; grew;) {
                grew = false;
                for (auto version = row->cbegin(); version != row->cend(); ++version) {
                    if (!alive.contains(version.key()) && version->supersededBy.intersects(alive)) {
                        alive.insert(version.key());
                        grew = true;
                    }
                }
            }
            // Say Bravo held note-5 and then saved note-8. If a merge later replaced note-8 with
            // note-5 and note-5 stands at the end, note-8 is alive and has note-5 in its before
            // set, which is a failure. If a wipe removed note-8 before any other device got it,
            // nothing replaced it, so it is not alive and is passed over.
            for (auto version = row->cbegin(); version != row->cend(); ++version) {
                if (alive.contains(version.key()) && version->before.contains(held))
                    _failures.append(QStringLiteral("%1: %2 was saved by %3 after it held %4, yet %4 stands")
                                         .arg(row.key(), version.key(), version->savedBy, held));
            }
        }
    }

    // The rows each of the device's connections has changed.
    static std::pair<qint64, qint64> _writesSeen(SimDevice &device)
    {
        // Both connections are counted, because a merge writes through either one.
        return { device.store().db().totalChanges(), device.worker().totalChanges() };
    }

    // ---- What the devices hold

    // Every synced row, all its columns; a profile's columns that stay on
    // its device aside.
    static QHash<QString, QString> _rows(SimDevice &device)
    {
        // The text of a row includes updated_at and hlc where the table has them, so devices must
        // agree on these stamps and not only on what the user sees. The key takes the first column
        // as the id, so SELECT * needs the id to come first in each table.
        QHash<QString, QString> rows;
        for (const VaultPayload::TableKey &table : VaultPayload::tableKeys()) {
            const QString sql = table.table == QLatin1String("profile")
                ? QStringLiteral(
                    "SELECT id, name, relation, sex, dob, blood_group, height_cm, updated_at, hlc, "
                    "deleted FROM profile")
                : QStringLiteral("SELECT * FROM %1").arg(table.table);
            forEachDbRow(device.store().db(), sql, {}, [&](const DbRow &row) {
                QStringList cells;
                for (qsizetype i = 0; i < row.size(); ++i)
                    cells.append(row.columns().at(i) + QLatin1Char('=') + row.values().at(i).toString());
                rows.insert(table.table + QLatin1Char('/') + row.values().first().toString(),
                            cells.join(QLatin1Char(' ')));
            });
        }
        return rows;
    }

    static Snapshot _snapshot(SimDevice &device)
    {
        Snapshot held;
        // Expects the id as the first column and the deleted flag as the last; what lies between
        // is joined with | into the version's text. A live note gives note-5, and the same note
        // deleted gives note-5 (deleted), which counts as another version.
        const auto read = [&](const QString &table, const QString &sql) {
            forEachDbRow(device.store().db(), sql, {}, [&](const DbRow &row) {
                const QVariantList &cells = row.values();
                QStringList token;
                for (qsizetype i = 1; i + 1 < cells.size(); ++i)
                    token.append(cells.at(i).toString());
                held.insert(
                    table + QLatin1Char('/') + cells.first().toString(),
                    token.join(QLatin1Char('|'))
                        + (cells.last().toLongLong() == 1 ? QStringLiteral(" (deleted)") : QString()));
            });
        };
        // Reports are not read themselves; their edits show through the values in observation. A
        // table added to _randomStep() needs a line here, or its edits go unrecorded.
        read(QStringLiteral("note"), QStringLiteral("SELECT id, body, deleted FROM note"));
        read(QStringLiteral("condition"), QStringLiteral("SELECT id, name, deleted FROM condition"));
        read(QStringLiteral("observation"),
             QStringLiteral("SELECT id, value_reported, deleted FROM observation"));
        read(QStringLiteral("profile"),
             QStringLiteral("SELECT id, name, blood_group, height_cm, deleted FROM profile"));
        return held;
    }

    // Runs one step on the device and records what it did to each row.
    template<typename Step> void _observe(SimDevice &device, Change change, Step &&step)
    {
        // The step is judged only by the difference between the two snapshots, so rows it changes
        // as a side effect are recorded too.
        const Snapshot before = _snapshot(device);
        step();
        const Snapshot after = _snapshot(device);
        // Keys from both sides are needed: a row the step created is missing from the first
        // snapshot, and one it removed is missing from the second.
        QSet<QString> keys(before.keyBegin(), before.keyEnd());
        keys.unite(QSet<QString>(after.keyBegin(), after.keyEnd()));
        for (const QString &key : std::as_const(keys)) {
            const QString was = before.value(key);
            const QString now = after.value(key);
            // An unchanged row brings no new version, and a row that is gone has none to record.
            if (was == now || now.isEmpty())
                continue;
            // What a device has held is never taken back, not even by a wipe or a restore, so a
            // later edit there still counts as made with knowledge of it.
            QSet<QString> &seen = _seen[device.name + QLatin1Char(':') + key];
            QHash<QString, Version> &versions = _versions[key];
            if (change == Change::Edit) {
                Version &saved = versions[now];
                saved.before.unite(seen);
                if (!was.isEmpty())
                    saved.before.insert(was);
                // Saved again (a row brought back and deleted once more): the
                // same version, which cannot beat itself.
                saved.before.remove(now);
                saved.savedBy = device.name;
            } else {
                // The lookup alone creates the entry, so that _checkNoEditLost() can follow
                // replacements through a version first met in a merge.
                versions[now]; // known, perhaps only by a merge
            }
            // This may add an entry to the hash and move the others, so the reference named saved
            // must not be used from here on.
            if (!was.isEmpty() && change != Change::Drop)
                versions[was].supersededBy.insert(now);
            seen.insert(now);
        }
    }

    // ---- Small helpers

    void _at(SimDevice &device)
    {
        // The device sees the true time plus its own error. The clock stands still until the next
        // call, so all that happens within one step carries the same reading.
        device.clock.setNow(QDateTime::fromMSecsSinceEpoch(_trueMs + device.offsetMs));
    }

    SimDevice &_otherThan(const SimDevice &device)
    {
        // Draws until it hits a different device. This needs at least two, and the constructor
        // makes three or more.
        for (;;) {
            SimDevice &other = *_devices.at(_random.bounded(int(_devices.size())));
            if (&other != &device)
                return other;
        }
    }

    // One counter serves tokens and numbers alike, so no written value comes up twice in a run and
    // the text is enough to identify a version. With the counter at 6, the next token is note-7,
    // and a number drawn after it is 18.
    QString _token(const QString &stem) { return stem + QLatin1Char('-') + QString::number(++_tokens); }
    QString _number() { return QString::number(10 + ++_tokens); }
    static ManualObservationInput _line(const QString &value)
    {
        return { .parameterCode = QStringLiteral("HGB"),
                 .valueReported = value,
                 .source = QStringLiteral("manual") };
    }

    void _log(const QString &line) { _lines.append(line); }

    // Seeded once, and every choice is drawn from it in turn. An added or removed draw therefore
    // changes the rest of the history for each seed.
    QRandomGenerator _random;
    // Moves only forward, and no device sees it without its offset.
    qint64 _trueMs;
    std::vector<std::unique_ptr<SimDevice>> _devices;
    std::optional<QString> _backup;
    QHash<QString, QHash<QString, Version>> _versions; // by row, then version
    QHash<QString, QSet<QString>> _seen; // "device:row" -> versions it has held
    QStringList _lines;
    QStringList _failures;
    int _tokens = 0;
};

// Two hundred seeds in shards that ctest runs side by side.
constexpr int kShards = 10;
// Together with kShards this sets the range of seeds; changing it gives the shards other seeds
// than before.
constexpr int kSeedsPerShard = 20;

class ClockSimulation : public ::testing::TestWithParam<int>
{
};

TEST_P(ClockSimulation, DevicesWhoseClocksDisagreeEndWithTheSameRowsAndNoLostEdit)
{
    for (int i = 0; i < kSeedsPerShard; ++i) {
        // Shards do not overlap: shard 3 with i = 4 gives seed 64, and the ten shards cover 0 to
        // 199 once each.
        const quint32 seed = quint32(GetParam() * kSeedsPerShard + i);
        Simulation simulation(seed);
        const QStringList failures = simulation.run();
        if (!failures.isEmpty()) {
            // ADD_FAILURE does not end the test, so the remaining seeds of the shard still run.
            // The history is printed with the seed because the failures alone do not show how the
            // rows came about.
            ADD_FAILURE() << "seed " << seed << ":\n"
                          << failures.join(QLatin1Char('\n')).toStdString() << "\nhistory:\n"
                          << simulation.history().toStdString();
        }
    }
}

// Range leaves out its end, so the shards are numbered 0 to 9.
INSTANTIATE_TEST_SUITE_P(Seeds, ClockSimulation, ::testing::Range(0, kShards));

} // namespace
} // namespace corvane
