#pragma once

#include "sync/sync_values.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class LanSyncService;
class TextField;
class TextLabel;

// "Devices & sync": hosting with address, QR code, join PIN and approvals;
// trusted devices; joining a host; paired hosts; this device's name; the
// family sync scope. The page holds no sync state: it draws the service's
// fields and runs one service operation per action.
class SyncScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWideBreakpoint = 780;

    SyncScreen(LanSyncService &sync, const std::optional<QString> &initialHost, QWidget *parent = nullptr);
    ~SyncScreen() override;

    LanSyncService &sync() const { return _sync; }
    // The host the page was opened with (a pairing link's), if any.
    const std::optional<QString> &initialHost() const { return _initialHost; }
    QString hostFieldText() const;
    bool isBusy() const { return _busy; }

    // "Not synced yet", "Just now", "m min ago" or the time "HH:MM".
    static QString freshnessText(const std::optional<QDateTime> &lastSync, const QDateTime &now);

    // Answers the "Connect to this host?" question; a dialog unless replaced.
    std::function<bool(QWidget *context, const QString &message)> confirmHost;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _onSync();
    void _onPendingHost();
    void _applyHost(const std::optional<QString> &text);
    // Ends a page action: shows its snack bar text, if any, and clears the
    // busy flag. Dropped once the page is gone.
    using Finish = std::function<void(const QString &snack)>;
    // Runs one action under the busy flag. An action that starts an
    // operation calls `finish` when it ends; one that does not returns and
    // is finished at once.
    void _start(const std::function<void(const Finish &finish)> &action);
    void _run(const std::function<void()> &action);
    void _pairFlow(const Finish &finish);
    void _confirmAndPair(const HubHello &hello, const QString &host, const QString &pin,
                         const Finish &finish);
    void _rebuild();
    void _updateCountdown();

    QWidget *_syncSwitchCard();
    QWidget *_thisDeviceCard();
    QWidget *_hostCoreCard();
    QWidget *_trustedCard();
    QWidget *_joinCard();
    QWidget *_pairedCard();
    QWidget *_familyScopeCard();
    QList<QWidget *> _extras();
    QWidget *_section(const QString &title, QWidget *card);
    QWidget *_card(const QList<QWidget *> &children);
    QWidget *_listRow(const QString &title, const QString &subtitle, const QList<QWidget *> &trailing = {},
                      std::optional<char16_t> glyph = std::nullopt);
    QWidget *_button(int kind, const QString &text, const std::function<void()> &action);
    QWidget *_startButton(int kind, const QString &text, const std::function<void(const Finish &)> &action);
    QWidget *_waitingForKeyring(const QString &action);

    LanSyncService &_sync;
    std::optional<QString> _initialHost;
    TextField *_hostField;
    TextField *_pinField;
    TextField *_nameField;
    bool _busy = false;
    QList<SyncPeer> _hostPeers;
    QPointer<QWidget> _content;
    QVBoxLayout *_column;
    QPointer<TextLabel> _countdown;
    // The control that had focus when the page was rebuilt under it, until
    // its counterpart can take the focus back.
    QString _refocus;
    bool _wide = true;
};

} // namespace corvane
