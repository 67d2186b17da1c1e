#pragma once

#include "platform/alert_scheduler.h"

#include <QHash>
#include <QMap>
#include <QStringList>

#include <optional>

namespace corvane {

// Alerts kept in memory for tests: it records what is pending and every
// schedule and cancel call, and shows nothing.
class FakeAlertScheduler : public AlertScheduler
{
    Q_OBJECT

public:
    explicit FakeAlertScheduler(QObject *parent = nullptr)
        : AlertScheduler(parent)
    { }

    void initialize() override { _initialized = true; }
    void schedule(const AlertRequest &alert) override;
    void cancel(int id) override;
    int pendingCount() const override { return int(_pending.size()); }

    bool isInitialized() const { return _initialized; }
    // The pending alerts, earliest first (equal times by id).
    QList<AlertRequest> pending() const;
    std::optional<AlertRequest> pendingAlert(int id) const;
    // Every call in order, as "schedule <id>" and "cancel <id>".
    const QStringList &calls() const { return _calls; }
    // Scheduling this id throws StateError with the message (after recording the call).
    void failSchedulingOf(int id, const QString &message) { _failures.insert(id, message); }

private:
    bool _initialized = false;
    QMap<int, AlertRequest> _pending;
    QStringList _calls;
    QHash<int, QString> _failures;
};

} // namespace corvane
