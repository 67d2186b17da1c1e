#pragma once

#include "data/recovery_backup.h"
#include "features/settings/settings_services.h"
#include "theme/material_icons.h"
#include "theme/theme_controller.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

namespace corvane {

enum class BackupShape;
class AppLockController;
class LanSyncService;
class LocalStore;
class Preferences;
class SecretClipboard;

// The one place for the application as a whole: the version and update
// check, backups, export and restore, the recovery key, device sync, the
// app lock, the theme, catalogue and medicine-library updates, the health
// bridge, the help desk and the deletion of all local data.
class SettingsScreen : public QWidget
{
    Q_OBJECT

public:
    // The widest grid that still stacks its sections in one column.
    static constexpr double kTwoColumnWidth = 740;

    SettingsScreen(LocalStore &store, AppLockController &lock, ThemeController &theme, LanSyncService &sync,
                   std::function<void()> onChanged, bool desktop, const SettingsServices &services,
                   QWidget *parent = nullptr);
    ~SettingsScreen() override;

    static bool useTwoColumns(double availableWidth) { return availableWidth >= kTwoColumnWidth; }
    static QString themeLabel(ThemeMode mode);

    bool twoColumns() const { return _twoColumns; }
    bool hasRecoveryKey() const { return _hasRecoveryKey; }
    bool hasStoredKey() const { return _hasStoredKey; }
    const std::optional<LastBackupInfo> &lastBackup() const { return _lastBackup; }
    const QString &medicineStatus() const { return _medicineStatus; }
    bool medicineBusy() const { return _medicineBusy; }
    const QString &catalogStatus() const { return _catalogStatus; }
    bool catalogBusy() const { return _catalogBusy; }
    const QString &updateText() const { return _updateText; }
    bool updateBusy() const { return _updateBusy; }
    const std::optional<QUrl> &downloadUri() const { return _downloadUri; }
    bool dataBusy() const { return _dataBusy; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Loading and drawing.
    void _rebuild();
    QWidget *_desktopGrid();
    QWidget *_section(const QString &title, const QList<QWidget *> &rows);
    QWidget *_card(const QList<QWidget *> &rows);
    QWidget *_actionRow(const QString &actionLabel, Glyph icon, const std::function<void()> &onPressed,
                        const QString &subtitle, const QString &title, bool danger = false);
    QWidget *_keyringWaitRow(const QString &title);
    QWidget *_toggleRow(Glyph icon, const std::function<void(bool)> &onChanged, const QString &subtitle,
                        const QString &title, bool value);
    QWidget *_lastBackupRow();

    // Settings of the page (lock, theme, catalogue, update check).
    void _runSetting(const std::function<void()> &action);
    void _setupPin();
    void _pickTheme();
    void _updateCatalog();
    void _catalogUpdateDone(const std::optional<CatalogUpdateResult> &result);
    void _updateMedicineLibrary();
    void _checkAppUpdate();
    void _downloadAppUpdate();
    void _refreshBioAvailability();
    void _refreshCatalogStatus();
    void _refreshMedicineLibraryStatus();
    void _openSync();
    void _openHealth();
    void _openHelp();

    // Data actions.
    bool _beginDataAction();
    void _loadBackupMeta();
    void _copyRecoveryKey();
    void _createRecoveryKey();
    void _replaceRecoveryKey(const std::shared_ptr<void> &scope);
    void _retryRecoveryKeyState();
    void _viewRecoveryKey();
    void _showNewKey(const QString &key);
    void _encryptedBackup();
    void _saveBackupCopy(const QString &kept, const std::shared_ptr<void> &scope);
    void _export();
    void _exportCsv();
    void _restoreBackup();
    void _restoreOpenedBackup(const QByteArray &utf8, BackupShape shape, const std::shared_ptr<void> &scope);
    static void _restoreDone(const QPointer<SettingsScreen> &page, const std::function<void()> &onChanged,
                             const std::exception_ptr &failure);
    void _confirmDelete();
    void _deleteDone(bool complete);
    void _snack(const QString &text);

    LocalStore &_store;
    AppLockController &_lock;
    ThemeController &_theme;
    LanSyncService &_sync;
    std::function<void()> _onChanged;
    SettingsServices _services;

    RecoveryBackup _recovery;
    bool _hasRecoveryKey = false;
    bool _hasStoredKey = false;
    // The keyring refused the recovery key's entries, or could not say
    // whether they exist: nothing is known about the key.
    bool _recoveryKeyUnread = false;
    // The recovery key's row waits for the keyring (its prompt may be up).
    bool _recoveryKeyWaiting = false;
    std::optional<LastBackupInfo> _lastBackup;
    QString _medicineStatus = QStringLiteral("Loading\u2026");
    bool _medicineBusy = false;
    QString _catalogStatus = QStringLiteral("Loading\u2026");
    bool _catalogBusy = false;
    QString _updateText;
    bool _updateBusy = false;
    std::optional<QUrl> _downloadUri;
    // One data action at a time: a second press while one runs does nothing.
    bool _dataBusy = false;

    bool _twoColumns = true;
    QScrollArea *_scroll;
    SecretClipboard *_clipboard;
};

} // namespace corvane
