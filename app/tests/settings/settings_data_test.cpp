/*
 * Drives the settings page's data actions from the row press to the stored result: recovery key,
 * backup, restore, export and deletion. A typical test fills a vault with marked records, notes
 * the row counts, arms a poll that will answer the expected dialog, presses the row and then
 * compares counts, snack bar text and shared files. The poll has to be armed before the press,
 * because the dialog is answered from the event loop. Backup, restore and wipe run on a worker, so
 * their results are read only after the page stops being busy. Keys are also made and read
 * directly, through the storage the page uses.
 */
#include "settings_fixture.h"

#include "data/attention_prefs.h"
#include "data/db_query.h"
#include "data/json_archive.h"
#include "data/recovery_backup.h"
#include "features/notes/notes_logic.h"
#include "platform/keychain_secure_storage.h"
#include "support/fake_secret_service.h"
#include "support/held_worker.h"
#include "widgets/lumenary_dialog.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QThread>

namespace corvane {
namespace {

// Odd enough not to turn up by chance: a file that contains these bytes contains a record in
// clear, which is what the export test searches for.
const QString kMarker = QStringLiteral("Zephyrine-7Q-marker");

// Every table that holds the user's records.
const QStringList kUserTables {
    QStringLiteral("attachment"),     QStringLiteral("visit"),           QStringLiteral("reminder"),
    QStringLiteral("observation"),    QStringLiteral("report"),          QStringLiteral("condition"),
    QStringLiteral("allergy"),        QStringLiteral("medication"),      QStringLiteral("immunization"),
    QStringLiteral("procedure_record"), QStringLiteral("family_history"), QStringLiteral("emergency_contact"),
    QStringLiteral("provider"),       QStringLiteral("medication_schedule"), QStringLiteral("medication_log"),
    QStringLiteral("habit"),          QStringLiteral("habit_log"),       QStringLiteral("note"),
    QStringLiteral("profile"),
};

// Adds a filled vault, row counts and dialog answers to the settings fixture. The two fields at
// the end are set by fillVault and mean nothing in a test that does not call it.
class SettingsDataTest : public SettingsFixture
{
protected:
    // Counts in the database itself, not in the lists the store has loaded. A query without a row
    // gives -1, which cannot be taken for the 0 of an empty table.
    qint64 rowsIn(const QString &table)
    {
        // SQL cannot bind a table name, so it is put into the text. Pass fixed names such as those
        // in kUserTables.
        const std::optional<DbRow> row
            = firstRow(store->db(), QStringLiteral("SELECT COUNT(*) AS c FROM %1").arg(table));
        return row ? row->optionalInteger(QStringLiteral("c")).value_or(-1) : -1;
    }

    // Two snapshots are equal only if every table has the same number of rows. Changed values do
    // not show, which is why the restore test also compares a name, an attachment id and its
    // bytes.
    QHash<QString, qint64> counts()
    {
        QHash<QString, qint64> all;
        for (const QString &table : kUserTables)
            all.insert(table, rowsIn(table));
        return all;
    }

    // A vault with history, medicines, notes, a habit and an attachment,
    // each carrying the marker.
    void fillVault()
    {
        const ProfileRecord alice = addProfile(QStringLiteral("Alice ") + kMarker);
        const std::optional<ReportRecord> report = store->addManualPanel(
            clock.now(), alice.id, QStringLiteral("Panel ") + kMarker, { line(QStringLiteral("HGB"), QStringLiteral("13.5"), QStringLiteral("g/dL")) });
        ASSERT_TRUE(report);
        store->addCondition(alice.id, QStringLiteral("Asthma ") + kMarker);
        store->addMedication(alice.id, { .name = QStringLiteral("Salbutamol ") + kMarker, .kind = QStringLiteral("inhaler") });
        store->addNote(alice.id, { .title = QStringLiteral("Note ") + kMarker, .body = kMarker,
                                   .whenKind = QStringLiteral("none") });
        store->addHabit(alice.id, { .title = QStringLiteral("Walk ") + kMarker, .kind = QStringLiteral("yes_no"),
                                    .daysMask = QStringLiteral("1111111") });
        // The report's id is kept because the attachment hangs on it, and the restore test looks
        // the attachment up by that id.
        reportId = report->id;
        attachment = store->addAttachmentBytes(QByteArray("scan ") + kMarker.toUtf8(), QStringLiteral("report"),
                                               report->id, QStringLiteral("text/plain"), std::nullopt);
        // Brings the store's loaded lists in line with the rows just written, before a test opens
        // the page on them.
        store->reload();
    }

    // Runs the steps once the dialog with the title is on top. The poll dies
    // with the window, so one that never saw its dialog cannot outlive the test.
    void whenDialog(const QString &title, std::function<void(Route *)> steps)
    {
        auto *poll = new QTimer(window.get());
        // Shared with the timer's lambda, which runs after this function has returned. The time
        // counts from the arming of the poll, not from the row press.
        auto deadline = std::make_shared<QElapsedTimer>();
        deadline->start();
        poll->setInterval(10);
        // The steps are copied in, but what they capture by reference is not: a test's locals must
        // live until the dialog has been answered.
        QObject::connect(poll, &QTimer::timeout, [this, poll, title, steps, deadline] {
            // Only the topmost route counts, and only with the exact title. Several polls can
            // therefore wait at once, each for its own dialog, as in a confirmation that follows
            // another.
            auto *dialog = qobject_cast<LumenaryDialog *>(top());
            if (dialog && dialog->titleLabel()->text() == title) {
                // Stopped before the steps run: they can open a further dialog and keep the event
                // loop turning, and a live timer would then run them again. The deletion is
                // deferred because this lambda belongs to the timer's connection and is still
                // executing.
                poll->deleteLater();
                poll->stop();
                steps(dialog);
                return;
            }
            // At one try every 10 ms this allows about 2000 tries. After that the failure is
            // recorded and a dialog left on top is dismissed, so that a press waiting on it can
            // return.
            if (deadline->elapsed() > 20000) {
                poll->deleteLater();
                poll->stop();
                ADD_FAILURE() << "no dialog " << title.toStdString();
                if (Route *route = top(); route && route->kind() == Route::Kind::Dialog)
                    route->dismiss();
            }
        });
        poll->start();
    }

    // Arms the answer and returns at once; the key is typed when the dialog appears. The strings
    // are captured by value because the caller's may be gone by then.
    void answerKey(const QString &title, const QString &fieldLabel, const QString &key, const QString &confirm)
    {
        whenDialog(title, [=](Route *dialog) {
            type(dialog, fieldLabel, key);
            press(dialog, confirm);
        });
    }

    // Runs a whole backup, including the wait, so it cannot be used while a test holds the worker.
    // The dialog that asks for the key has the same title as the recovery key row's own dialog.
    void backUp(const QString &key)
    {
        answerKey(QStringLiteral("Recovery key"), QStringLiteral("Enter recovery key"), key,
                  QStringLiteral("Create backup"));
        pressRow(QStringLiteral("Encrypted backup"));
        waitForDataWork();
    }

    // The backup and the restore work away from the UI, with the page busy.
    void waitForDataWork()
    {
        // A page that has closed itself counts as finished, as happens after a restore. The null
        // check must come first, since the busy state cannot be asked of a page that is gone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page || !page->dataBusy(); }, 20000));
    }

    // Queues the file choice and arms the key answer before the press, as both are used up while
    // the action runs. A test that expects another dialog on the way arms its own poll before
    // calling this.
    void restore(const QString &path, const QString &key)
    {
        files.picker->queuedOne.append(PickedFile { .name = QFileInfo(path).fileName(), .path = path, .bytes = {} });
        answerKey(QStringLiteral("Restore backup?"), QStringLiteral("Recovery key"), key, QStringLiteral("Restore"));
        pressRow(QStringLiteral("Restore from .lmbak"));
        waitForDataWork();
    }

    // Lists what is on disk. A folder that does not exist gives an empty list, so this also works
    // before any backup was made.
    QStringList backupFiles() const
    {
        return QDir(documentsDir() + QStringLiteral("/backups")).entryList(QDir::Files);
    }

    // A new object for each call. The key lives in secureStorage and the files in the documents
    // folder, so a key made through one object is found by the next and by the page.
    RecoveryBackup recovery() { return RecoveryBackup(secureStorage, clock, documentsDir()); }

    AttachmentRecord attachment;
    QString reportId;
};

// The typed key has the proper shape, four groups of four from the permitted characters, so the
// refusal cannot be put down to its form: there is simply no stored key for it to match.
TEST_F(SettingsDataTest, BackupBeforeAnyKeyIsRefusedAndWritesNothing)
{
    fillVault();
    openPage();
    backUp(QStringLiteral("ABCD-EFGH-JKLM-NP23"));
    EXPECT_EQ(snackText(), QStringLiteral("Recovery key does not match."));
    // Neither a kept file nor a shared one: the refusal comes before anything is written.
    EXPECT_TRUE(backupFiles().isEmpty());
    EXPECT_TRUE(files.sharer->shares.isEmpty());
}

TEST_F(SettingsDataTest, NewKeyIsShownOnceCopiedOutOfHistoryAndKeptUntilReplacedOnPurpose)
{
    openPage();
    // The button's text shows the state the row has read: "Create" while nothing is stored, "View
    // / print" once a key is.
    EXPECT_EQ(buttonOf(QStringLiteral("Recovery key"))->text(), QStringLiteral("Create"));
    QString shownKey;
    // Starts as true so that the check further down fails if the steps never ran.
    bool closedByBarrier = true;
    whenDialog(QStringLiteral("Store this recovery key"), [&](Route *dialog) {
        shownKey = dialog->findChild<QLabel *>(QStringLiteral("recoveryKey"))->text();
        // A click outside does not close it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
        closedByBarrier = dialog->isFinished();
        press(dialog, QStringLiteral("Copy"));
        EXPECT_NE(named<QAbstractButton>(dialog, QStringLiteral("Copied")), nullptr);
        press(dialog, QStringLiteral("I wrote it down"));
    });
    pressRow(QStringLiteral("Recovery key"));
    // Made once the keyring has answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shownKey.isEmpty() && !qobject_cast<LumenaryDialog *>(top()); }, 10'000));
    EXPECT_FALSE(closedByBarrier);
    // Nineteen characters: four groups of four and three hyphens. The set leaves out I, O, 0 and
    // 1, which are easily confused on paper. The anchors make sure that the label holds the key
    // and nothing else.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-HJ-NP-Z2-9]{4}(-[A-HJ-NP-Z2-9]{4}){3}$")).match(shownKey).hasMatch());
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text(), shownKey);
    // Clipboard managers that know this hint, such as KDE's, keep the entry out of their history.
    EXPECT_EQ(copied->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    EXPECT_EQ(buttonOf(QStringLiteral("Recovery key"))->text(), QStringLiteral("View / print"));
    EXPECT_EQ(subtitleOf(QStringLiteral("Recovery key")),
              QStringLiteral("Needed to restore on a new device. Keep it offline."));

    // "View / print" shows the stored key and keeps it.
    QString viewed;
    whenDialog(QStringLiteral("Recovery key"), [&](Route *dialog) {
        viewed = dialog->findChild<QLabel *>(QStringLiteral("recoveryKey"))->text();
        press(dialog, QStringLiteral("Close"));
    });
    pressRow(QStringLiteral("Recovery key"));
    // Compared without a wait, so this relies on the press returning only after the dialog was
    // answered and closed.
    EXPECT_EQ(viewed, shownKey);
    EXPECT_EQ(recovery().storedRecoveryKey(), shownKey);

    // A new key only after a confirmation that says old backups need the old key.
    QString warning;
    whenDialog(QStringLiteral("Recovery key"), [&](Route *dialog) {
        // Armed inside the first dialog's steps and before the button that leads to the
        // confirmation, so the poll is already waiting when that dialog comes up.
        whenDialog(QStringLiteral("Make a new recovery key?"), [&](Route *confirm) {
            warning = dialogText();
            press(confirm, QStringLiteral("Cancel"));
        });
        press(dialog, QStringLiteral("Make a new key"));
    });
    pressRow(QStringLiteral("Recovery key"));
    // The confirmation may appear after the press has returned, and the text is filled in only
    // then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warning.isEmpty(); }, 10'000));
    EXPECT_TRUE(warning.contains(QStringLiteral("Backups made so far still need the current key"))) << warning.toStdString();
    EXPECT_EQ(recovery().storedRecoveryKey(), shownKey);
}

// A keyring that is locked or refuses is no answer about the recovery key:
// the row says it cannot be read and never offers "Create", which would
// write a new key over the stored one.
TEST_F(SettingsDataTest, ARecoveryKeyStateThatCannotBeReadNeverOffersCreate)
{
    // Two ways of not getting an answer: a read that looks just like a missing entry, and a call
    // that reports a failure. The first is the harder one, as it could pass for "no key yet".
    struct Case
    {
        const char *name;
        bool lockedSilently;
        std::optional<SecureStorageFailure> failure;
    };
    const QList<Case> cases = {
        { "locked: reads say no such entry", true, std::nullopt },
        { "refusing every call", false, SecureStorageFailure::denied },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made while the storage still answers. The same key must be there at the end of the
        // round.
        const QString key = recovery().createRecoveryKey();
        // Set before the page opens, so that the row's first reading already meets the unreadable
        // storage.
        secureStorage.setLockedSilently(c.lockedSilently);
        secureStorage.setFailure(c.failure);
        // A new key's dialog is closed at once and noted: it must never show.
        QStringList dialogs;
        // Declared after the list it appends to, so it is destroyed first and cannot fire into a
        // list that is gone.
        QTimer closer;
        closer.setInterval(5);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            // Dismissing the dialog also keeps the press below from waiting for an answer that
            // nobody gives.
            if (auto *dialog = qobject_cast<LumenaryDialog *>(top())) {
                dialogs.append(dialog->titleLabel()->text());
                dialog->dismiss();
            }
        });
        closer.start();

        openPage();
        EXPECT_EQ(buttonOf(QStringLiteral("Recovery key"))->text(), QStringLiteral("Try again"));
        EXPECT_TRUE(subtitleOf(QStringLiteral("Recovery key")).contains(QStringLiteral("could not be read")))
            << subtitleOf(QStringLiteral("Recovery key")).toStdString();
        pressRow(QStringLiteral("Recovery key"));
        EXPECT_EQ(buttonOf(QStringLiteral("Recovery key"))->text(), QStringLiteral("Try again"));
        closer.stop();

        // The storage must answer again before the key is read back; otherwise the comparison
        // would test the lock and not whether the key survived.
        secureStorage.setLockedSilently(false);
        secureStorage.setFailure(std::nullopt);
        EXPECT_EQ(dialogs, QStringList());
        EXPECT_EQ(recovery().storedRecoveryKey(), key);
        // The same button reads the state once more: with the storage open again, the row goes
        // from "Try again" to "View / print" without a new page.
        pressRow(QStringLiteral("Recovery key"));
        EXPECT_EQ(buttonOf(QStringLiteral("Recovery key"))->text(), QStringLiteral("View / print"));
    }
}

// "Create" asks before it replaces a key, also one stored since the page
// read the row's state.
TEST_F(SettingsDataTest, CreateOverAKeyStoredSinceThePageOpenedAsksFirst)
{
    openPage();
    ASSERT_EQ(buttonOf(QStringLiteral("Recovery key"))->text(), QStringLiteral("Create"));
    // Stored after the row has read that there is none. The button still says "Create", so the
    // press has to look at the storage again and not rely on the row.
    const QString key = recovery().createRecoveryKey();
    bool asked = false;
    whenDialog(QStringLiteral("Make a new recovery key?"), [&](Route *confirm) {
        asked = true;
        press(confirm, QStringLiteral("Cancel"));
    });

    pressRow(QStringLiteral("Recovery key"));

    // Waits on the flag, as the confirmation can come up after the press has returned. If the key
    // were replaced without a question, the poll would report the missing dialog.
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked; }, 10'000));
    EXPECT_EQ(recovery().storedRecoveryKey(), key);
}

// The same over the desktop's keyring, where what a run has read is kept:
// "Create" asks the keyring itself, so a key that another program (a second
// window of the app) stored since the start is asked about too.
TEST_F(SettingsDataTest, CreateOverAKeyWrittenIntoTheKeyringSinceTheStartAsksFirst)
{
    // Kept for the process, as the keyring bus is (see KeyringBus).
    static auto *keyring = new KeyringBus;
    ASSERT_TRUE(keyring->service && keyring->service->isRegistered());
    const QString service = QStringLiteral("CorvaneSettingsTest");
    static auto *keychain = new KeychainSecureStorage(service);
    keychain->prepare();
    // The sync service was built on the old store, so it goes before that store is replaced and is
    // made anew on the next one.
    sync.reset();
    // Folders of its own keep this vault apart from the one the fixture opened, and the keyring
    // takes the place of the fixture's secure storage.
    store = std::make_unique<LocalStore>(StoreEnvironment {
        .secureStorage = *keychain,
        .clock = clock,
        .documentsDir = root.filePath(QStringLiteral("keyring-documents")),
        .appSupportDir = root.filePath(QStringLiteral("keyring-support")),
        .attachmentTempDir = attachmentTempDir(),
        .catalogAssets = { shippedCatalogPath(), assets.filePath(QStringLiteral("drugs.json")) },
    });
    store->open();
    sync = std::make_unique<LanSyncService>(*store);
    openPage();
    ASSERT_EQ(buttonOf(QStringLiteral("Recovery key"))->text(), QStringLiteral("Create"));

    // A second object over the same service name plays the other program. What it writes reaches
    // the keyring but not what the first object has already read and kept.
    KeychainSecureStorage elsewhere(service);
    const QString key = RecoveryBackup(elsewhere, clock, root.path()).createRecoveryKey();
    bool asked = false;
    whenDialog(QStringLiteral("Make a new recovery key?"), [&](Route *confirm) {
        asked = true;
        press(confirm, QStringLiteral("Cancel"));
    });

    pressRow(QStringLiteral("Recovery key"));

    EXPECT_TRUE(QTest::qWaitFor([&] { return asked; }, 10'000)) << "replaced without asking";
    // Looks at the entry in the keyring service itself, so that a value kept by either storage
    // object cannot hide a replacement.
    EXPECT_EQ(keyring->service->entries(service).value(RecoveryBackup::kSecretKey), key.toUtf8());
    EXPECT_EQ(keyring->service->promptsShown(), 0);
}

TEST_F(SettingsDataTest, BackupRestoresHistoryMedicinesNotesAndAttachmentsOnTheVaultItCameFrom)
{
    fillVault();
    const QHash<QString, qint64> before = counts();
    const QString key = recovery().createRecoveryKey();
    openPage();

    // Letter case and spaces around the key do not matter.
    backUp(QStringLiteral("  ") + key.toLower() + QStringLiteral(" "));
    ASSERT_EQ(files.sharer->shares.size(), 1);
    EXPECT_EQ(files.sharer->shares.first().subject, QStringLiteral("Corvane encrypted backup"));
    // The path that was shared is the one picked for the restore below, so the file under test is
    // the page's own output.
    const QString kept = files.sharer->shares.first().path;
    EXPECT_TRUE(QFile::exists(kept));
    ASSERT_TRUE(page->lastBackup().has_value());
    EXPECT_EQ(page->lastBackup()->name, QFileInfo(kept).fileName());
    QWidget *last = page->findChild<QWidget *>(QStringLiteral("lastBackup"));
    ASSERT_NE(last, nullptr);
    EXPECT_NE(named<QAbstractButton>(last, QStringLiteral("Copy recovery key")), nullptr);

    // The vault goes on after the backup: a new profile, records, a file.
    const ProfileRecord later = addProfile(QStringLiteral("Later"));
    store->addCondition(later.id, QStringLiteral("Later"));
    store->addAttachmentBytes("later file", QStringLiteral("report"), reportId, QStringLiteral("text/plain"),
                              std::nullopt);
    store->reload();
    // Without a difference here, equal counts after the restore would prove nothing.
    ASSERT_NE(counts(), before);
    restore(kept, key.toLower());
    EXPECT_EQ(snackText(), QStringLiteral("Backup restored on this device."));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(page.isNull()); }, 2000));

    // The restore replaces the vault and does not merge into it: there were two profiles just
    // before it, "Later" among them, and there is one now.
    EXPECT_EQ(counts(), before);
    ASSERT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(store->profiles().first().name, QStringLiteral("Alice ") + kMarker);
    const QList<AttachmentRecord> restored = store->listAttachments(QStringLiteral("report"), reportId);
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored.first().id, attachment.id);
    // The id alone would only show that the row came back; the bytes show that the file's content
    // travelled in the backup as well.
    EXPECT_EQ(store->blobContent(restored.first().sha256), QByteArray("scan ") + kMarker.toUtf8());
}

// Holds the worker still so that the time between the press and the finished backup can be looked
// at, then lets it go and opens the result.
TEST_F(SettingsDataTest, TheBackupIsReadAndSealedOnTheWorkerWhileThePageKeepsAnswering)
{
    fillVault();
    const QString key = recovery().createRecoveryKey();
    openPage();
    // Taken only after the vault is filled and the page is open, so that the backup is the one job
    // counted as waiting.
    HeldWorker held(*store);
    // Armed by hand and not through backUp, whose wait for the end of the work could not succeed
    // while the worker is held.
    answerKey(QStringLiteral("Recovery key"), QStringLiteral("Enter recovery key"), key,
              QStringLiteral("Create backup"));
    pressRow(QStringLiteral("Encrypted backup"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.waiting() == 1; }, 10'000));

    // Waiting for the worker, the page is busy and the UI thread answers.
    EXPECT_TRUE(page->dataBusy());
    // Timers fire only while the event loop runs, so a single tick within the 100 ms shows that
    // the UI thread is not blocked.
    EXPECT_GT(timerTicksDuring(100), 0);
    EXPECT_TRUE(files.sharer->shares.isEmpty());
    // The vault is read when the worker gets to it: a profile added now is in.
    addProfile(QStringLiteral("Added while waiting"));

    held.open();
    waitForDataWork();
    ASSERT_EQ(files.sharer->shares.size(), 1);
    // The copy the user saves is written away from the UI thread too.
    ASSERT_NE(files.sharer->copiedOn, nullptr);
    // The test runs on the UI thread, so the current thread is the one the copy must not have been
    // written on.
    EXPECT_NE(files.sharer->copiedOn, QThread::currentThread());
    QFile kept(files.sharer->shares.first().path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Unsealed with the key, as the file itself shows nothing of its content. Both the old profile
    // and the one added during the wait must be in it.
    const QString vault = recovery().unwrapExportJson(QString::fromUtf8(kept.readAll()), key);
    EXPECT_TRUE(vault.contains(QStringLiteral("Added while waiting")));
    EXPECT_TRUE(vault.contains(QStringLiteral("Alice ") + kMarker));
}

TEST_F(SettingsDataTest, RestoreWithAWrongKeyOrAnotherFileChangesNothing)
{
    fillVault();
    const QString key = recovery().createRecoveryKey();
    // A sound backup, so in the first round only the typed key is wrong. The second round turns it
    // round: the right key with a file that is no backup.
    const QString sealed = recovery().wrapExportJson(jsonArchiveText(*store), key);
    // Added after sealing. If a restore went through after all, this condition would be lost and
    // the counts would differ.
    store->addCondition(store->profiles().first().id, QStringLiteral("Later"));
    const QHash<QString, qint64> before = counts();
    const QString other = root.filePath(QStringLiteral("notes.txt"));
    QFile text(other);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("just some text");
    text.close();
    openPage();

    for (const auto &[path, typed] : QList<std::pair<QString, QString>> {
             { sealed, QStringLiteral("ABCD-EFGH-JKLM-NP23") }, { other, key } }) {
        SCOPED_TRACE(path.toStdString());
        restore(path, typed);
        EXPECT_EQ(snackText(), QStringLiteral("Could not restore \u2014 check the key and file."));
        EXPECT_EQ(counts(), before);
        // A successful restore closes the page; a failed one leaves it open for another try.
        EXPECT_FALSE(page.isNull());
    }

    // Cancelling the file choice says nothing.
    SnackBar::show(page, QString());
    // No file is queued this time, so the choice comes back empty, as when the user cancels.
    pressRow(QStringLiteral("Restore from .lmbak"));
    // Two file choices from the loop and this one.
    EXPECT_EQ(files.picker->dialogs, 3);
    EXPECT_EQ(counts(), before);
}

TEST_F(SettingsDataTest, AnOlderBackupSaysWhatItWillNotBringBack)
{
    fillVault();
    const QString key = recovery().createRecoveryKey();
    // Built straight from the JSON archive text and not by the page's backup action; the page
    // treats such a file as an older backup.
    const QString sealed = recovery().wrapExportJson(jsonArchiveText(*store), key);
    const QHash<QString, qint64> before = counts();
    openPage();

    QString warning;
    // Waits alongside the poll that restore arms for "Restore backup?". Each answers only its own
    // title, so it does not matter that this one is armed first.
    whenDialog(QStringLiteral("Older backup"), [&](Route *dialog) {
        warning = dialogText();
        press(dialog, QStringLiteral("Cancel"));
    });
    restore(sealed, key);
    EXPECT_TRUE(warning.contains(QStringLiteral("not brought back"))) << warning.toStdString();
    EXPECT_EQ(counts(), before);

    // Written on the worker, then taken in with one reload.
    QSignalSpy reloads(store.get(), &LocalStore::changed);
    whenDialog(QStringLiteral("Older backup"), [&](Route *dialog) { press(dialog, QStringLiteral("Restore anyway")); });
    restore(sealed, key);
    EXPECT_EQ(snackText(), QStringLiteral("Backup restored on this device."));
    EXPECT_EQ(reloads.count(), 1);
    // The archive does carry the observations, so their number is the same as before.
    EXPECT_EQ(rowsIn(QStringLiteral("observation")), before.value(QStringLiteral("observation")));
    // The vault had one condition, "Asthma". It is among what the warning speaks of: the restore
    // empties the table and the file has nothing to put back.
    EXPECT_EQ(rowsIn(QStringLiteral("condition")), 0);
}

// Goes through the deletion three times: dismissed at the first question, cancelled at the second,
// then confirmed at both. Only the last may change anything.
TEST_F(SettingsDataTest, DeleteAllNeedsBothConfirmationsThenEmptiesEveryTableAndPausesSync)
{
    fillVault();
    const QString key = recovery().createRecoveryKey();
    // The content does not matter here, only that backup files exist which the deletion has to
    // leave alone.
    recovery().retainBackup(recovery().wrapExportJson(QStringLiteral("{}"), key), key);
    // What the user typed or opened beside the records.
    const QString profileId = store->profiles().first().id;
    preferences->setStringList(notes_page::customTagsKey, { QStringLiteral("Tag ") + kMarker });
    // Saved under the profile's id, which is noted beforehand because the profile is gone by the
    // time the key is looked for.
    AttentionPrefs { { QStringLiteral("HGB") } }.save(*preferences, profileId);
    // Puts a copy of the attachment on disk, as opening it would. That copy lies outside the
    // tables and has to go as well.
    const QString opened = store->materializeAttachment(attachment);
    const QHash<QString, qint64> before = counts();
    openPage();

    whenDialog(QStringLiteral("Delete all data?"), [](Route *dialog) { dialog->dismiss(); });
    pressRow(QStringLiteral("Delete all data"));
    EXPECT_EQ(counts(), before);

    whenDialog(QStringLiteral("Delete all data?"), [this](Route *dialog) {
        whenDialog(QStringLiteral("Confirm again"), [](Route *again) { press(again, QStringLiteral("Cancel")); });
        press(dialog, QStringLiteral("Continue"));
    });
    pressRow(QStringLiteral("Delete all data"));
    EXPECT_EQ(counts(), before);
    // Pausing belongs to the confirmed deletion; backing out must leave sync running.
    EXPECT_FALSE(sync->hubSyncPaused());

    // What the vault held when sync stopped: nothing may arrive between the
    // wipe and the pause.
    std::optional<qint64> profilesWhenPaused;
    // Context for the connection and declared after the value the lambda writes, so the connection
    // is cut before that value goes away.
    QObject watch;
    // Keeps the count from the first change that reports a pause; later changes do not overwrite
    // it.
    QObject::connect(sync.get(), &LanSyncService::changed, &watch, [&] {
        if (sync->hubSyncPaused() && !profilesWhenPaused)
            profilesWhenPaused = rowsIn(QStringLiteral("profile"));
    });
    whenDialog(QStringLiteral("Delete all data?"), [this](Route *dialog) {
        whenDialog(QStringLiteral("Confirm again"),
                   [](Route *again) { press(again, QStringLiteral("Delete forever")); });
        press(dialog, QStringLiteral("Continue"));
    });
    pressRow(QStringLiteral("Delete all data"));
    waitForDataWork();
    // This vault has one profile, so the value must be 1. A wipe that ran before the pause would
    // give 0, and a pause that never came would leave it empty.
    EXPECT_EQ(profilesWhenPaused, before.value(QStringLiteral("profile")));
    EXPECT_EQ(snackText(), QStringLiteral("All local data deleted."));
    for (const QString &table : kUserTables)
        EXPECT_EQ(rowsIn(table), 0) << table.toStdString();
    EXPECT_TRUE(sync->hubSyncPaused());
    EXPECT_FALSE(sync->autoSyncActive());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(backupFiles().size(), 2); // the backup and latest.json stay
    // The preferences are kept outside the tables, so the loop above says nothing about them.
    EXPECT_FALSE(preferences->containsKey(notes_page::customTagsKey));
    EXPECT_FALSE(preferences->containsKey(AttentionPrefs::_key(profileId)));
    EXPECT_FALSE(QFile::exists(opened));
    EXPECT_TRUE(QDir(attachmentTempDir()).isEmpty());
    // No profile is left: the page closes for the app to start over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(page.isNull()); }, 2000));
}

TEST_F(SettingsDataTest, DeleteAllWaitsForTheMergeItPausesThenSucceeds)
{
    fillVault();
    openPage();
    // A sync's merge holds the vault worker; the wipe queues behind it.
    HeldWorker merge(*store);
    whenDialog(QStringLiteral("Delete all data?"), [this](Route *dialog) {
        whenDialog(QStringLiteral("Confirm again"),
                   [](Route *again) { press(again, QStringLiteral("Delete forever")); });
        press(dialog, QStringLiteral("Continue"));
    });
    pressRow(QStringLiteral("Delete all data"));
    // One job waiting means that the wipe has been handed over but has not started, so the checks
    // that follow look at the state in between.
    ASSERT_TRUE(QTest::qWaitFor([&] { return merge.waiting() == 1; }, 10'000));
    // Sync is paused before the wipe gets its turn, so no new merge can put records into the
    // emptied vault.
    EXPECT_TRUE(sync->hubSyncPaused());
    EXPECT_TRUE(page->dataBusy());
    EXPECT_GT(timerTicksDuring(100), 0);
    // The rows are still there: what the page does while waiting has not touched the vault.
    EXPECT_GT(rowsIn(QStringLiteral("profile")), 0);

    merge.open();
    waitForDataWork();
    EXPECT_EQ(snackText(), QStringLiteral("All local data deleted."));
    for (const QString &table : kUserTables)
        EXPECT_EQ(rowsIn(table), 0) << table.toStdString();
    // The store's loaded list has to be empty too, not just the table behind it.
    EXPECT_TRUE(store->profiles().isEmpty());
    EXPECT_EQ(changes, 1);
}

TEST_F(SettingsDataTest, OneDataActionAtATime)
{
    fillVault();
    openPage();
    bool secondOpened = false;
    // The key is never typed: the dialog stays open while the other rows are tried and is then
    // dismissed.
    whenDialog(QStringLiteral("Recovery key"), [&](Route *dialog) {
        // The export and the deletion are pressed while the backup asks for its key.
        pressRow(QStringLiteral("Export all data"));
        pressRow(QStringLiteral("Delete all data"));
        // A second action would put its own dialog on top of this one.
        secondOpened = top() != dialog;
        EXPECT_TRUE(page->dataBusy());
        dialog->dismiss();
    });
    pressRow(QStringLiteral("Encrypted backup"));
    EXPECT_FALSE(secondOpened);
    // The page is busy from the question on, not only during the worker's part, so dismissing the
    // dialog has to release it or no later action could start.
    EXPECT_FALSE(page->dataBusy());
    EXPECT_TRUE(files.sharer->shares.isEmpty());
}

TEST_F(SettingsDataTest, ExportsGoOnlyWhereTheUserSavesThem)
{
    fillVault();
    const QString key = recovery().createRecoveryKey();
    const QString chosen = root.filePath(QStringLiteral("chosen/export.json"));
    QDir().mkpath(QFileInfo(chosen).path());
    // Stands for the place the user picks in the save dialog. Its folder has to exist first.
    files.sharer->saveTo = chosen;
    openPage();

    for (const QString &kind : { QStringLiteral("JSON"), QStringLiteral("CSV") }) {
        // Armed anew in each round, since a poll answers one dialog and is then gone.
        whenDialog(QStringLiteral("Export all data"), [kind](Route *dialog) { press(dialog, kind); });
        pressRow(QStringLiteral("Export all data"));
    }
    ASSERT_EQ(files.sharer->shares.size(), 2);
    EXPECT_EQ(files.sharer->shares.at(0).subject, QStringLiteral("Corvane export"));
    EXPECT_EQ(files.sharer->shares.at(1).subject, QStringLiteral("Corvane observations"));
    EXPECT_TRUE(files.sharer->contents.at(0).contains(kMarker.toUtf8()));
    // The CSV holds observations only, so it is checked for the lab value's name and not for the
    // marker.
    EXPECT_TRUE(files.sharer->contents.at(1).contains("HGB"));

    // Cleared so that the backup does not land in the export's file, which the search below leaves
    // out.
    files.sharer->saveTo.clear();
    backUp(key);
    ASSERT_EQ(files.sharer->shares.size(), 3);
    const QString kept = files.sharer->shares.last().path;
    // The vault is emptied and restored before the search, so that files left by a backup or a
    // restore are found as well as those left by an export.
    store->wipeEverything();
    restore(kept, key);
    ASSERT_EQ(snackText(), QStringLiteral("Backup restored on this device."));

    // Nothing outside the chosen file holds the records in clear: not the
    // temporary folders, not the vault's own folder.
    QStringList holders;
    for (const QString &folder : { QDir::tempPath(), root.path() }) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The one file that may hold the records in clear. Canonical paths are compared so
            // that a link in the folder's path cannot make the same file look like another.
            if (QFileInfo(path).canonicalFilePath() == QFileInfo(chosen).canonicalFilePath())
                continue;
            QFile file(path);
            // Searches the raw bytes, whatever the file's type: the database, sealed backups and
            // leftover temporary files are all treated alike.
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(kMarker.toUtf8()))
                holders.append(path);
        }
    }
    EXPECT_TRUE(holders.isEmpty()) << holders.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace corvane
