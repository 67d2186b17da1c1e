#pragma once

#include "platform/health_connect_service.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace corvane {

class LocalStore;
class TextLabel;
class ToggleSwitch;

// The health-platform bridge's state and actions. On this desktop the
// service reports it unsupported, so the page shows only its explanation;
// the other states are drawn as the service reports them.
class HealthConnectScreen : public QWidget
{
    Q_OBJECT

public:
    // Without a service the page makes the platform's own.
    HealthConnectScreen(LocalStore &store, Preferences &preferences, std::function<void()> onChanged = {},
                        std::unique_ptr<HealthConnectService> service = nullptr, QWidget *parent = nullptr);
    ~HealthConnectScreen() override;

    // The app bar's title: the bridge's display name.
    QString title() const;
    static QString statusText(HealthBridgeStatus status);
    // "Never", else "Mar 5, 2025 9:30 AM".
    static QString lastImportText(const std::optional<QDateTime> &lastSync);

    HealthBridgeStatus status() const { return _status; }
    bool busy() const { return _busy; }
    std::optional<QString> message() const { return _message; }

    // Opens the page over the context, titled with the bridge's name.
    static void open(QWidget *context, LocalStore &store, Preferences &preferences,
                     std::function<void()> onChanged = {});

private:
    void _refresh();
    void _run(const std::function<void()> &action);
    void _rebuild();
    void _importRecent();

    LocalStore &_store;
    std::function<void()> _onChanged;
    std::unique_ptr<HealthConnectService> _service;

    HealthBridgeStatus _status = HealthBridgeStatus::unsupported;
    bool _writeEnabled = false;
    std::optional<QDateTime> _lastSync;
    bool _busy = false;
    std::optional<QString> _message;

    TextLabel *_statusLabel;
    TextLabel *_messageLabel;
    QWidget *_actions;
    QVBoxLayout *_actionsLayout;
    QWidget *_progress;
};

} // namespace corvane
