// The data actions of the settings page: recovery key, encrypted backup,
// export, restore and the deletion of all local data.

#include "features/settings/settings_screen.h"

#include "features/settings/settings_icons.h"

#include "data/attention_prefs.h"
#include "data/body_panel_prefs.h"
#include "data/json_archive.h"
#include "data/local_store.h"
#include "data/observations_csv.h"
#include "data/vault_worker.h"
#include "features/notes/notes_logic.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/secret_clipboard.h"
#include "platform/secure_storage.h"
#include "state_error.h"
#include "sync/lan_sync_service.h"
#include "sync/vault_backup.h"
#include "widgets/busy_indicator.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/page_route.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QDebug>
#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Said by the backup action whenever the typed key is not confirmed by the stored check, including
// when that check itself throws.
const QString kKeyMismatch = QStringLiteral("Recovery key does not match.");
// Used while a backup is only being opened. That step gets no part in writing the database, so the
// text makes no remark about the device's data.
const QString kRestoreFailed = QStringLiteral("Could not restore \u2014 check the key and file.");
// Used from the moment an opened backup is prepared for writing. By then the user has agreed to
// replace their data, so the message also says what became of it.
const QString kRestoreUndone
    = QStringLiteral("Could not restore \u2014 check the key and file. Nothing on this device was changed.");
const QString kBackupFailed = QStringLiteral("Backup failed. Try again.");
const QString kExportFailed = QStringLiteral("Export failed. Try again.");
const QString kKeyStorageFailed = QStringLiteral("Could not use the recovery key on this device. Try again.");

// Takes any standard exception, which lets the catch blocks below log in one form and then choose
// a separate, fixed text for the user. The raw error text goes only to the debug log here.
void logFailure(const char *what, const std::exception &error)
{
    // Error texts of the store and the keychain never carry the key.
    qDebug().noquote() << QStringLiteral("Corvane: %1:").arg(QString::fromLatin1(what)) << error.what();
}

// A field for a recovery key: hidden as typed, with a control to show it.
QWidget *keyField(const QString &label, TextField **field)
{
    // The caller gets the whole row back for its layout and, through the out parameter, the text
    // field inside it. The field belongs to the row once it is in the layout, so the caller must
    // not delete it and should not use it after the row is gone.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    *field = new TextField(label);
    QLineEdit *edit = (*field)->lineEdit();
    edit->setEchoMode(QLineEdit::Password);
    // The hints ask an on-screen keyboard not to learn, suggest or capitalise what is typed.
    // Automatic capitals would alter a key without the user seeing it, as the field starts hidden.
    edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(*field, 1);
    auto *reveal = new IconButton(settings_icons::kVisibility, QStringLiteral("Show key"), 20, LumenaryColors::Token::InkMuted);
    QObject::connect(reveal, &QToolButton::clicked, edit, [edit, reveal] {
        // The state before the click decides the one after it. On the first click the field is in
        // Password mode, so shown is false: the text becomes Normal, the glyph turns to
        // kVisibilityOff and the tooltip to "Hide key". The accessible name is set again each time
        // so that a screen reader hears the same action as the tooltip gives.
        const bool shown = edit->echoMode() == QLineEdit::Normal;
        edit->setEchoMode(shown ? QLineEdit::Password : QLineEdit::Normal);
        reveal->setGlyph(shown ? settings_icons::kVisibility : settings_icons::kVisibilityOff);
        reveal->setToolTip(shown ? QStringLiteral("Show key") : QStringLiteral("Hide key"));
        reveal->setAccessibleName(reveal->toolTip());
    });
    layout->addWidget(reveal, 0, Qt::AlignVCenter);
    return row;
}

// Asks for a key with the dialog; none when the user does not confirm.
std::optional<QString> askForKey(QWidget *context, const QString &title, const QString &message,
                                 const QString &fieldLabel, const QString &confirmLabel)
{
    // The key leaves the dialog through a local variable and not through the answer, which only
    // says whether the user confirmed. Capturing locals by reference works because
    // showLumenaryDialog returns its answer only when the dialog has ended.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The backup action passes an empty message; leaving the label out then avoids an empty line
    // with its spacing above the field.
    if (!message.isEmpty()) {
        auto *text = new TextLabel(message, TextRole::BodyMedium);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    TextField *field = nullptr;
    column->addWidget(keyField(fieldLabel, &field));
    // A weak pointer, because the content widget is handed to the dialog and its lifetime is no
    // longer under this function's control.
    const QPointer<QLineEdit> edit(field->lineEdit());
    QString typed;
    const QVariant answer = showLumenaryDialog(
        context, title, std::nullopt, content,
        [&](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *confirm = new LumenaryButton(ButtonKind::Filled, confirmLabel);
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(confirm, &QPushButton::clicked, &dialog, [&dialog, &typed, edit] {
                // The text is copied at the click, while the field still exists. Reading it after
                // the dialog has returned could touch a deleted widget.
                if (edit)
                    typed = edit->text();
                dialog.finish(true);
            });
            return { cancel, confirm };
        },
        LumenaryDialog::defaultMaxWidth, false);
    // Cancel finishes with false, and a dialog closed without a value gives an invalid QVariant,
    // which also converts to false. Both come back as nullopt.
    if (!answer.toBool())
        return std::nullopt;
    // Spaces and line ends picked up when pasting are cut from both ends, so "  AB 12 " becomes
    // "AB 12"; inner spaces stay. Confirming an empty field gives an empty string and not nullopt,
    // so callers see it as a key that was entered.
    return typed.trimmed();
}

TextLabel *keyLabel(const QString &key)
{
    // A bold fixed-width font makes the key easier to copy by hand, character by character. The
    // text can be selected with mouse or keyboard, so it can be taken without the copy button too.
    auto *label = new TextLabel(key, TextRole::BodyMedium);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(16);
    mono.setBold(true);
    label->setFont(mono);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setObjectName(QStringLiteral("recoveryKey"));
    return label;
}

// "Copy" puts the key on the clipboard and from then on reads "Copied".
QWidget *copyKeyButton(SecretClipboard *clipboard, const QString &key)
{
    auto *copy = new LumenaryButton(ButtonKind::Text, QStringLiteral("Copy"));
    const QPointer<SecretClipboard> target(clipboard);
    // The button is its own receiver, so the connection, and the copy of the key captured in it,
    // go away together with the button when the dialog closes.
    QObject::connect(copy, &QPushButton::clicked, copy, [copy, key, target] {
        if (target)
            target->copy(key);
        copy->setText(QStringLiteral("Copied"));
    });
    return copy;
}

// What preferences keep of the user's own beside the records: custom note
// tags and per-profile page choices.
void forgetUserTexts(Preferences &preferences, const QStringList &profileIds)
{
    // The custom tags are one entry for the whole app, while the two page choices below are stored
    // per profile. Their keys are built from the profile id, so the caller has to collect the ids
    // before the profiles are wiped.
    preferences.remove(notes_page::customTagsKey);
    for (const QString &id : profileIds) {
        preferences.remove(AttentionPrefs::_key(id));
        preferences.remove(BodyPanelPrefs::_key(id));
    }
}

// An opened backup: its text as UTF-8 and what it holds.
struct OpenedBackup
{
    // Kept as bytes because the two kinds are read differently later: a Vault is handed on as
    // UTF-8, an Archive is first turned back into a QString.
    QByteArray utf8;
    BackupShape shape = BackupShape::Vault;
};

void logFailure(const char *what, const std::exception_ptr &failure)
{
    // An exception_ptr cannot be inspected directly, so it is thrown again and caught by type. It
    // must not be null, since rethrowing a null pointer is undefined. An exception outside
    // std::exception has no text to read, so just the label is logged.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        logFailure(what, error);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Corvane: %1").arg(QString::fromLatin1(what));
    }
}

// A dialog that shows work under way until it is closed; it has no actions.
QPointer<Route> showBusy(QWidget *context, const QString &title)
{
    // Unlike showLumenaryDialog, this opens the dialog and returns at once, so the caller can
    // start its work behind it. The dialog has no buttons and a tap beside it does not close it,
    // so the caller has to dismiss it on both the success and the failure path. The returned
    // pointer is weak: it turns null if the dialog goes away earlier, which is why callers test it
    // first.
    auto *dialog = new LumenaryDialog(
        title, QStringLiteral("Keep Corvane open until it is done."), busyIndicator(title),
        [](LumenaryDialog &) { return QList<QWidget *>(); }, LumenaryDialog::defaultMaxWidth, false);
    dialog->setBarrierDismissible(false);
    dialog->open(context);
    return dialog;
}

QString timedFileName(const QString &stem, const QString &extension, const QDateTime &now)
{
    // Milliseconds since the epoch do not depend on the time zone, and they keep exports made at
    // different moments apart. One second after the epoch, the stem "corvane-export-" and the
    // extension ".json" give "corvane-export-1000.json".
    return stem + QString::number(now.toMSecsSinceEpoch()) + extension;
}

} // namespace

// Marks the data actions busy for as long as one runs.
bool SettingsScreen::_beginDataAction()
{
    // A second action is turned away silently. A caller that gets true must create a
    // DataActionScope right after; without one the flag would stay set and every later data action
    // on this page would be refused.
    if (_dataBusy)
        return false;
    _dataBusy = true;
    return true;
}

namespace {

// Clears the busy flag when it is destroyed. It does not set the flag, so it may be created only
// after _beginDataAction has returned true; otherwise it would free the page while another action
// still runs. Actions that finish within one function keep it on the stack. Those that continue in
// callbacks hold it in a shared_ptr captured by each step, and the flag clears when the last
// holder is released.
class DataActionScope
{
public:
    DataActionScope(QWidget *page, bool &busy)
        : _page(page)
        , _busy(busy)
    { }
    ~DataActionScope()
    {
        // The flag is a member of the page, so the reference dangles once the page is deleted. The
        // weak page pointer is what tells whether it may still be written.
        if (_page)
            _busy = false;
    }

private:
    QPointer<QWidget> _page;
    bool &_busy;
};

} // namespace

// Reads what the page shows about the key and the last backup. The two parts have their own try
// blocks, so a keychain that fails does not hide the last backup, and the other way round.
void SettingsScreen::_loadBackupMeta()
{
    try {
        // Both values are read into locals before a member is changed, so an exception in the
        // second read cannot leave the flags half updated.
        const bool hasKey = _recovery.hasRecoveryKey();
        const std::optional<QString> stored = _recovery.storedRecoveryKey();
        _hasRecoveryKey = hasKey;
        _hasStoredKey = stored.has_value();
        _recoveryKeyUnread = false;
    } catch (const std::exception &error) {
        logFailure("could not read the recovery key state", error);
        // On failure the key counts as absent, but _recoveryKeyUnread records that this was not
        // really learned. Code that must know whether a key exists has to ask again, as
        // _createRecoveryKey does.
        _hasRecoveryKey = false;
        _hasStoredKey = false;
        _recoveryKeyUnread = true;
    }
    try {
        _lastBackup = _recovery.lastBackup();
    } catch (const std::exception &error) {
        logFailure("could not read the last backup", error);
    }
}

void SettingsScreen::_retryRecoveryKeyState()
{
    _loadBackupMeta();
    _rebuild();
}

// Needs _lastBackup to hold a value, as it is dereferenced without a test; the caller has to check
// first. The copy button appears only when the key itself is stored, since a device that holds
// just the check has nothing to copy.
QWidget *SettingsScreen::_lastBackupRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("lastBackup"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 10, 16, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new TextLabel(_lastBackup->name, TextRole::TitleSmall);
    name->setPixelSize(14);
    name->setWeight(QFont::DemiBold);
    texts->addWidget(name);
    auto *time = new TextLabel(dateTimeText(_lastBackup->createdAt.toLocalTime()), TextRole::BodySmall);
    time->setTone(LumenaryColors::Token::InkMuted);
    texts->addWidget(time);
    layout->addLayout(texts, 1);
    if (_hasStoredKey) {
        auto *copy = new IconButton(settings_icons::kContentCopy, QStringLiteral("Copy recovery key"), 20,
                                    LumenaryColors::Token::Ink);
        connect(copy, &QToolButton::clicked, this, [this] { _copyRecoveryKey(); });
        layout->addWidget(copy, 0, Qt::AlignVCenter);
    }
    return row;
}

void SettingsScreen::_copyRecoveryKey()
{
    std::optional<QString> key;
    try {
        // Read again at the click and not kept in a member, so the page does not hold the key in
        // memory between uses. It may have gone since the button was drawn, in which case nothing
        // is copied and nothing is said.
        key = _recovery.storedRecoveryKey();
    } catch (const std::exception &error) {
        logFailure("could not read the recovery key", error);
        _snack(kKeyStorageFailed);
        return;
    }
    if (!key || key->isEmpty())
        return;
    _clipboard->copy(*key);
    _snack(QStringLiteral("Copied."));
}

void SettingsScreen::_createRecoveryKey()
{
    if (!_beginDataAction())
        return;
    auto scope = std::make_shared<DataActionScope>(this, _dataBusy);
    // The flag is set before the rebuild so that the page can show the wait. Each answer from the
    // keyring clears it again before its own rebuild, on success and on failure alike.
    _recoveryKeyWaiting = true;
    _rebuild();
    // Asked of the keyring now, never of what the start read: a key may have
    // been stored since, by anything, and a state that cannot be read must
    // not be taken as "no key". The keyring may prompt; the page answers meanwhile.
    _recovery.readCheckLater(this, [this, scope](const SecureStorageAnswer &check) {
        _recoveryKeyWaiting = false;
        // An unreadable state ends the action here. Going on as if there were no key would skip
        // the warning in _replaceRecoveryKey and could replace a key that older backups still
        // need.
        if (!check.ok()) {
            logFailure("could not read the recovery key state", *check.error);
            _recoveryKeyUnread = true;
            _rebuild();
            _snack(kKeyStorageFailed);
            return;
        }
        // A stored but empty check counts as no key, the same as a missing one.
        _hasRecoveryKey = check.value && !check.value->isEmpty();
        _recoveryKeyUnread = false;
        _rebuild();
        // Asked from the event loop, not inside the keyring's answer.
        QTimer::singleShot(0, this, [this, scope] { _replaceRecoveryKey(scope); });
    });
}

// Second half of _createRecoveryKey, which must have refreshed _hasRecoveryKey just before. The
// scope arrives as shared_ptr<void> because its class is private to this source file; the pointer
// still runs the right destructor, so the busy flag is cleared when the last copy goes, also when
// the user declines.
void SettingsScreen::_replaceRecoveryKey(const std::shared_ptr<void> &scope)
{
    const QPointer<SettingsScreen> self(this);
    // Backups made so far open only with the key they were made with.
    if (_hasRecoveryKey
        && !confirmLumenaryDialog(this, QStringLiteral("Make a new recovery key?"),
                                  QStringLiteral("Backups made so far still need the current key. Keep it for as "
                                                 "long as you keep those backups."),
                                  QStringLiteral("Make a new key"), ButtonKind::Danger))
        return;
    // The confirmation waits for the user, and the page can be deleted in the meantime. Members
    // may be touched again only after this test. The same pattern follows the other dialogs in
    // this file.
    if (!self)
        return;
    _recoveryKeyWaiting = true;
    _rebuild();
    _recovery.createRecoveryKeyLater(this, [this, scope](const SecureStorageAnswer &created) {
        _recoveryKeyWaiting = false;
        if (!created.ok()) {
            logFailure("could not create the recovery key", *created.error);
            _rebuild();
            _snack(kKeyStorageFailed);
            return;
        }
        // Both flags can be set without asking the keyring again, because creation has just
        // succeeded. The rebuild comes before the dialog, so the page behind it already shows the
        // new state.
        _hasRecoveryKey = true;
        _hasStoredKey = true;
        _rebuild();
        _showNewKey(*created.value);
    });
}

void SettingsScreen::_showNewKey(const QString &key)
{
    const QPointer<SettingsScreen> self(this);
    showLumenaryDialog(
        this, QStringLiteral("Store this recovery key"), std::nullopt, keyLabel(key),
        [this, key](LumenaryDialog &dialog) -> QList<QWidget *> {
            // A stray tap beside the dialog must not close it before the user has kept the key, so
            // the barrier is switched off and the one button that finishes it says that the key
            // was written down.
            dialog.setBarrierDismissible(false);
            QWidget *copy = copyKeyButton(_clipboard, key);
            auto *done = new LumenaryButton(ButtonKind::Filled, QStringLiteral("I wrote it down"));
            connect(done, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(true); });
            return { copy, done };
        },
        LumenaryDialog::defaultMaxWidth, false);
}

void SettingsScreen::_viewRecoveryKey()
{
    if (!_beginDataAction())
        return;
    const QPointer<SettingsScreen> self(this);
    std::optional<QString> stored;
    {
        // The inner block limits the life of the scope. It has to end before _createRecoveryKey is
        // called below, because that method starts its own data action and would be refused while
        // this one still holds the flag.
        DataActionScope scope(this, _dataBusy);
        try {
            stored = _recovery.storedRecoveryKey();
        } catch (const std::exception &error) {
            logFailure("could not read the recovery key", error);
            _snack(kKeyStorageFailed);
            return;
        }
        // There are two forms of this dialog. With a stored key it shows the key and offers to
        // copy it; with only the check it explains why there is nothing to show. Making a new key
        // is offered in both.
        QWidget *content = stored && !stored->isEmpty()
            ? static_cast<QWidget *>(keyLabel(*stored))
            : new TextLabel(QStringLiteral("This device keeps a check for the key, not the key itself."),
                            TextRole::BodyMedium);
        const QVariant answer = showLumenaryDialog(
            this, QStringLiteral("Recovery key"),
            QStringLiteral("Needed to restore on a new device. Keep it offline."), content,
            [this, stored](LumenaryDialog &dialog) -> QList<QWidget *> {
                QList<QWidget *> actions;
                auto *renew = new LumenaryButton(ButtonKind::Text, QStringLiteral("Make a new key"));
                connect(renew, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(QStringLiteral("new")); });
                actions.append(renew);
                if (stored && !stored->isEmpty())
                    actions.append(copyKeyButton(_clipboard, *stored));
                auto *close = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Close"));
                connect(close, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(); });
                actions.append(close);
                return actions;
            },
            LumenaryDialog::defaultMaxWidth, false);
        // Close finishes without a value, which reads as an empty string here, so only the button
        // that finishes with "new" leads on to creating a key.
        if (!self || answer.toString() != QStringLiteral("new"))
            return;
    }
    _createRecoveryKey();
}

void SettingsScreen::_encryptedBackup()
{
    if (!_beginDataAction())
        return;
    const QPointer<SettingsScreen> self(this);
    // Held until the work is done, wherever the flow ends.
    auto scope = std::make_shared<DataActionScope>(this, _dataBusy);
    const std::optional<QString> key = askForKey(this, QStringLiteral("Recovery key"), QString(),
                                                 QStringLiteral("Enter recovery key"), QStringLiteral("Create backup"));
    if (!self || !key)
        return;
    // Starts as false, so a check that throws is treated like a key that does not match: no backup
    // is ever sealed with a key that was not confirmed. Otherwise the user could end up with a
    // file that the key they keep does not open.
    bool matches = false;
    try {
        matches = _recovery.verifyRecoveryKey(*key);
    } catch (const std::exception &error) {
        logFailure("could not check the recovery key", error);
    }
    if (!matches) {
        _snack(kKeyMismatch);
        return;
    }

    // The attachments' key is read here; the rest runs on the store's worker.
    std::optional<VaultPayload::Context> context;
    try {
        // Done on the calling thread, before the busy dialog opens, so a failure here needs no
        // dialog to be closed. The finished context is then moved into the worker's job.
        context = VaultPayload::Context::of(_store);
    } catch (const std::exception &error) {
        logFailure("backup failed", error);
        _snack(kBackupFailed);
        return;
    }
    const QPointer<Route> busy = showBusy(this, QStringLiteral("Making the backup\u2026"));
    // Reading the whole vault, deriving the key and encrypting: away from
    // the UI, on a connection of the worker's own. Built and sealed in
    // memory: only the sealed envelope touches the disk.
    // The kept copy is written there too: the envelope can be tens of
    // megabytes.
    VaultWorker::of(_store).run<QString>(
        [recovery = _recovery, context = std::move(*context), key = *key](Database &db) mutable {
            // The wrapped envelope is returned as a file path. The guard removes that file when
            // the job ends, after keepCopy has returned or thrown, so only the kept copy stays
            // behind.
            const QString sealed = recovery.wrapExportJson(vaultBackupText(std::move(context), db), key);
            const auto removeSealed = qScopeGuard([&sealed] { QFile::remove(sealed); });
            return recovery.keepCopy(sealed);
        },
        this,
        [this, scope, busy, key = *key](QString kept) {
            if (busy)
                busy->dismiss();
            const QPointer<SettingsScreen> self(this);
            // The key matched the stored check, so the copy opens with it
            // whether or not it could be remembered again; the keyring may
            // ask to be unlocked first, and nothing waits for it.
            _recovery.rememberRecoveryKeyLater(key, this, [this](const SecureStorageAnswer &remembered) {
                if (!remembered.ok()) {
                    logFailure("could not remember the recovery key", *remembered.error);
                    return;
                }
                // Set only when the keyring confirms it, possibly long after the backup is done;
                // the rebuild then lets the copy button appear in the last backup row.
                _hasStoredKey = true;
                _rebuild();
            });
            // Reads the last backup again so that the page shows the one just made, before the
            // user is asked where to save a copy.
            _loadBackupMeta();
            _rebuild();
            if (self)
                _saveBackupCopy(kept, scope);
        },
        [this, scope, busy](const std::exception_ptr &failure) {
            if (busy)
                busy->dismiss();
            logFailure("backup failed", failure);
            _snack(kBackupFailed);
        },
        VaultWorker::Reload::Never);
}

// The backup is already complete when this runs; only an extra copy is at stake. That is why
// failures here say that the backup is kept, and why an empty target, meaning that no place was
// chosen, ends without a message.
void SettingsScreen::_saveBackupCopy(const QString &kept, const std::shared_ptr<void> &scope)
{
    const QString notSaved = QStringLiteral("Backup kept on this device; the copy could not be saved.");
    QString target;
    try {
        target = _services.files.sharer->chooseCopyTarget(this, kept, QStringLiteral("Corvane encrypted backup"));
    } catch (const std::exception &error) {
        logFailure("could not hand on the backup", error);
        _snack(notSaved);
        return;
    }
    if (target.isEmpty())
        return;
    // Tens of megabytes, flushed to a place that may be a slow stick: away
    // from the UI thread.
    const QPointer<Route> busy = showBusy(this, QStringLiteral("Saving a copy\u2026"));
    // The watcher belongs to the page, so if the page is deleted its finished handler no longer
    // runs, while the copy already started carries on in the thread pool. The handler also holds
    // the scope, which keeps other data actions out until the copy has ended.
    auto *copying = new QFutureWatcher<bool>(this);
    connect(copying, &QFutureWatcher<bool>::finished, this, [this, copying, busy, scope, notSaved] {
        copying->deleteLater();
        if (busy)
            busy->dismiss();
        if (!copying->result())
            _snack(notSaved);
    });
    // The future is set after the signal is connected, so a copy that finishes very quickly is not
    // missed. Exceptions are turned into false inside the job, so result() does not throw in the
    // handler.
    copying->setFuture(QtConcurrent::run([sharer = _services.files.sharer, kept, target] {
        try {
            return sharer->copyTo(kept, target);
        } catch (const std::exception &error) {
            logFailure("could not save a copy of the backup", error);
            return false;
        }
    }));
}

void SettingsScreen::_export()
{
    if (!_beginDataAction())
        return;
    const QPointer<SettingsScreen> self(this);
    // A scope on the stack is enough here, because the choice, the building of the text and the
    // sharing all happen before this function returns.
    DataActionScope scope(this, _dataBusy);
    auto *text = new TextLabel(QStringLiteral("The JSON archive holds profiles, reports and their values; the CSV "
                                              "lists every lab value for a spreadsheet."),
                               TextRole::BodyMedium);
    text->setWordWrap(true);
    const QVariant choice = showLumenaryDialog(
        this, QStringLiteral("Export all data"), std::nullopt, text,
        [](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *csv = new LumenaryButton(ButtonKind::Outlined, QStringLiteral("CSV"));
            auto *json = new LumenaryButton(ButtonKind::Filled, QStringLiteral("JSON"));
            connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(); });
            connect(csv, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(QStringLiteral("csv")); });
            connect(json, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(QStringLiteral("json")); });
            return { cancel, csv, json };
        },
        LumenaryDialog::defaultMaxWidth, false);
    // Cancel finishes without a value, which leaves the answer invalid; the two formats finish
    // with a string.
    if (!self || !choice.isValid())
        return;
    const bool csv = choice.toString() == QStringLiteral("csv");
    bool shared = false;
    try {
        // The time is taken from the store's clock and not from the system directly, so the file
        // name follows the same clock as the store.
        const QDateTime now = _store.clock().now();
        // Written only where the user saves it, never to a temporary file.
        if (csv)
            shared = _services.files.sharer->shareContent(
                this, observationsCsvText(_store.observations()).toUtf8(),
                timedFileName(QStringLiteral("corvane-observations-"), QStringLiteral(".csv"), now),
                QStringLiteral("text/csv"), QStringLiteral("Corvane observations"));
        else
            shared = _services.files.sharer->shareContent(
                this, jsonArchiveText(_store).toUtf8(),
                timedFileName(QStringLiteral("corvane-export-"), QStringLiteral(".json"), now),
                QStringLiteral("application/json"), QStringLiteral("Corvane export"));
    } catch (const std::exception &error) {
        logFailure("export failed", error);
    }
    if (self && !shared)
        _snack(kExportFailed);
}

void SettingsScreen::_restoreBackup()
{
    // Restoring runs in two stages. This one picks a file, asks for the key and decrypts without
    // writing to the database; _restoreOpenedBackup then does the writing. A wrong key or an
    // unsuitable file is therefore found before any data is replaced.
    if (!_beginDataAction())
        return;
    const QPointer<SettingsScreen> self(this);
    // Held until the work is done, wherever the flow ends.
    auto scope = std::make_shared<DataActionScope>(this, _dataBusy);
    std::optional<PickedFile> file;
    try {
        file = _services.files.picker->pickOneToRead({ QStringLiteral("lmbak"), QStringLiteral("*") });
    } catch (const std::exception &error) {
        logFailure("could not open the file dialog", error);
    }
    if (!self || !file)
        return;

    const std::optional<QString> key
        = askForKey(this, QStringLiteral("Restore backup?"), QStringLiteral("This replaces all health data on this device."),
                    QStringLiteral("Recovery key"), QStringLiteral("Restore"));
    if (!self || !key)
        return;

    const QPointer<Route> busy = showBusy(this, QStringLiteral("Opening the backup\u2026"));
    // Reading the file (perhaps from a slow stick), deriving the key and
    // decrypting the whole backup: away from the UI.
    VaultWorker::of(_store).run<OpenedBackup>(
        [recovery = _recovery, file = std::move(*file), key = *key](Database &) mutable {
            // The picker may deliver the content itself or only a path. Content is preferred and
            // moved out without a copy; the path is read only when no bytes came with it.
            QByteArray bytes = std::exchange(file.bytes, {});
            if (bytes.isEmpty() && !file.path.isEmpty()) {
                QFile source(file.path);
                if (source.open(QIODevice::ReadOnly))
                    bytes = source.readAll();
            }
            const QString archive = recovery.unwrapExportJson(QString::fromUtf8(bytes), key);
            // Anything but an export is refused here.
            return OpenedBackup { archive.toUtf8(), backupShape(archive) };
        },
        this,
        [this, scope, busy](OpenedBackup opened) {
            if (busy)
                busy->dismiss();
            _restoreOpenedBackup(opened.utf8, opened.shape, scope);
        },
        [this, scope, busy](const std::exception_ptr &failure) {
            if (busy)
                busy->dismiss();
            logFailure("restore failed", failure);
            _snack(kRestoreFailed);
        },
        VaultWorker::Reload::Never);
}

void SettingsScreen::_restoreOpenedBackup(const QByteArray &utf8, BackupShape shape,
                                          const std::shared_ptr<void> &scope)
{
    const QPointer<SettingsScreen> self(this);
    LocalStore &store = _store;
    // Both kinds are written on the worker, then finished here: on the
    // store's thread, once it has taken in the lists read after the commit.
    std::function<void(Database &)> run;
    // The two kinds of backup differ only in these two functions, so the code that queues, reports
    // and closes is shared. run gets the worker's database, while finish works on the store itself
    // and must not be called before run has succeeded.
    std::function<void()> finish;
    if (shape == BackupShape::Archive) {
        // The first warning said that all health data is replaced. An Archive does not bring
        // everything back, so it needs a second consent that names what will be lost; a Vault goes
        // on without another question.
        if (!confirmLumenaryDialog(
                this, QStringLiteral("Older backup"),
                QStringLiteral(
                    "This backup holds profiles, lab reports and their values only. Medical history, "
                    "medicines, visits, reminders, habits, notes and attachments on this device will be "
                    "deleted and not brought back."),
                QStringLiteral("Restore anyway"), ButtonKind::Danger)
            || !self)
            return;
        // A shared slot that starts empty. run creates the ArchiveRestore on the worker, and
        // finish uses the same object later on the store's thread. The outer shared_ptr is also
        // needed because std::function must be copyable, which a captured unique_ptr would
        // prevent.
        auto restore = std::make_shared<std::unique_ptr<ArchiveRestore>>();
        // Read and checked on the worker too: the archive may be large.
        run = [restore, text = QString::fromUtf8(utf8), stamps = &store.writeClock(),
               blobs = store.blobFolderPath()](Database &db) {
            *restore = std::make_unique<ArchiveRestore>(text, *stamps);
            (*restore)->run(db, blobs);
        };
        finish = [restore, &store] { (*restore)->finish(store); };
    } else {
        std::shared_ptr<VaultRestore> restore;
        try {
            // Built before anything is queued, so an exception here ends the action with the
            // database untouched. The object is shared by run and finish, which keeps it alive
            // from one to the other.
            restore = std::make_shared<VaultRestore>(store, utf8);
        } catch (const std::exception &error) {
            logFailure("restore failed", error);
            _snack(kRestoreUndone);
            return;
        }
        run = [restore](Database &db) { restore->run(db); };
        finish = [restore, &store] { restore->finish(store); };
    }
    const QPointer<Route> busy = showBusy(this, QStringLiteral("Restoring the backup\u2026"));
    // No receiver: the store takes the restored rows in even when this page
    // is gone by then, so its lists always agree with the database. They are
    // read on the worker, after the restore's commit.
    VaultWorker::of(store).run<bool>(
        [run](Database &db) {
            // The restore has no result of its own; the bool only gives the worker's callback
            // something to carry.
            run(db);
            return true;
        },
        nullptr,
        [finish, page = self, onChanged = _onChanged, scope, busy](bool) {
            if (busy)
                busy->dismiss();
            try {
                // Must come before _restoreDone, whose onChanged refreshes the app from the store.
                // The rows are already committed by now, so an error at this point is logged and
                // the restore is still reported as done.
                finish();
            } catch (const std::exception &error) {
                logFailure("finishing the restore failed", error);
            }
            _restoreDone(page, onChanged, nullptr);
        },
        [page = self, onChanged = _onChanged, scope, busy](const std::exception_ptr &failure) {
            if (busy)
                busy->dismiss();
            _restoreDone(page, onChanged, failure);
        },
        VaultWorker::Reload::AfterSuccess);
}

// Works only from its arguments, because the page may have been deleted while the worker was busy.
// A null failure means success.
void SettingsScreen::_restoreDone(const QPointer<SettingsScreen> &page,
                                  const std::function<void()> &onChanged, const std::exception_ptr &failure)
{
    if (failure) {
        QString message = kRestoreUndone;
        try {
            // StateError has to be caught before std::exception, its base, or its branch would
            // never be reached. Only the message about a backup from a newer version is passed on
            // to the user, as it tells them something the general text does not; other messages go
            // to the log alone.
            std::rethrow_exception(failure);
        } catch (const StateError &error) {
            logFailure("restore failed", error);
            if (error.message() == kBackupFromNewerVersion)
                message = error.message();
        } catch (const std::exception &error) {
            logFailure("restore failed", error);
        }
        if (page)
            page->_snack(message);
        return;
    }
    try {
        // Called before the page is tested: the rest of the app has to show the restored data even
        // when the settings page is gone. An exception from it is logged and does not change the
        // reported result.
        if (onChanged)
            onChanged();
    } catch (const std::exception &error) {
        logFailure("refresh after the restore failed", error);
    }
    if (!page)
        return;
    page->_snack(QStringLiteral("Backup restored on this device."));
    if (Route *route = PageRoute::of(page))
        route->dismiss();
}

void SettingsScreen::_confirmDelete()
{
    if (!_beginDataAction())
        return;
    const QPointer<SettingsScreen> self(this);
    // Held until the work is done, wherever the flow ends.
    auto scope = std::make_shared<DataActionScope>(this, _dataBusy);
    if (!confirmLumenaryDialog(this, QStringLiteral("Delete all data?"),
                               QStringLiteral("Removes profiles, lab values, visits, reminders, and encrypted report "
                                              "files on this device. This cannot be undone."),
                               QStringLiteral("Continue"), ButtonKind::Danger)
        || !self)
        return;
    if (!confirmLumenaryDialog(
            this, QStringLiteral("Confirm again"),
            QStringLiteral("This is permanent. Choose Delete forever only if you are sure."),
            QStringLiteral("Delete forever"), ButtonKind::Danger)
        || !self)
        return;

    // Paired hubs would hand every record back at the next sync: sync stops
    // before anything is wiped, so nothing can arrive in between. The pause
    // holds for this run even when it cannot be stored. An exchange under
    // way sees it before its next write and stops; the wipe waits for it in
    // the worker's queue, so it never fails for the vault being busy.
    bool paused = true;
    try {
        // If this throws, the wipe still goes ahead, but paused becomes false and the deletion is
        // later reported as incomplete.
        _sync.pauseHubSync();
    } catch (const std::exception &error) {
        logFailure("could not pause sync", error);
        paused = false;
    }
    // Collected before the wipe, since the preference entries are removed only afterwards and the
    // store can then no longer supply the ids.
    QStringList profileIds;
    for (const ProfileRecord &profile : _store.profiles())
        profileIds.append(profile.id);
    const QPointer<Route> busy = showBusy(this, QStringLiteral("Deleting all data\u2026"));
    LocalStore &store = _store;
    Preferences &preferences = _services.preferences;
    // Shared by the success and the failure callback, and independent of the page: onChanged is a
    // copy, so the app is refreshed even if the page has been closed. The captured scope keeps the
    // page busy until the callbacks are released.
    const auto done = [page = self, onChanged = _onChanged, busy, scope](bool complete) {
        if (busy)
            busy->dismiss();
        try {
            if (onChanged)
                onChanged();
        } catch (const std::exception &error) {
            logFailure("refresh after deleting all data failed", error);
        }
        if (page)
            page->_deleteDone(complete);
    };
    // No receiver: once the rows are gone the store must show it, whether or
    // not this page is still there.
    VaultWorker::of(store).run<bool>(
        [blobs = store.blobFolderPath()](Database &db) { return LocalStore::wipeRowsAndFiles(db, blobs); },
        nullptr,
        [&store, &preferences, profileIds, paused, done](bool filesRemoved) {
            // Complete means that every part worked. If the rows and files are gone but sync could
            // not be paused, paused is false and so is complete, and the user is told that not
            // everything was deleted. Later steps can only turn it to false.
            bool complete = paused && filesRemoved;
            try {
                // A failure here does not stop the removal of the texts in preferences, which has
                // its own try block; as much as possible is deleted in one go.
                store.finishWipe();
            } catch (const std::exception &error) {
                logFailure("delete all data failed", error);
                complete = false;
            }
            // The user's own texts beside the records go with them, not before.
            try {
                forgetUserTexts(preferences, profileIds);
            } catch (const std::exception &error) {
                logFailure("could not remove the texts kept in preferences", error);
                complete = false;
            }
            done(complete);
        },
        [done](const std::exception_ptr &failure) {
            logFailure("delete all data failed", failure);
            done(false);
        },
        VaultWorker::Reload::Never);
}

void SettingsScreen::_deleteDone(bool complete)
{
    // Shown before the page may be dismissed below. The choice between closing and rebuilding
    // rests on the store and not on complete: if the rows are gone but a file remained, the
    // message reports a failure and the page still closes.
    _snack(complete ? QStringLiteral("All local data deleted.")
                    : QStringLiteral("Could not delete everything. Try again."));
    // With no profile left the app starts over with onboarding.
    if (_store.profiles().isEmpty()) {
        if (Route *route = PageRoute::of(this)) {
            route->dismiss();
            return;
        }
    }
    _rebuild();
}

} // namespace corvane
