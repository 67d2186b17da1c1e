/*
 * Records schedule and cancel calls in a log before acting on them, then changes a map keyed by
 * alert id, which the queries read.
 */
#include "platform/fake_alert_scheduler.h"

#include "state_error.h"

#include <algorithm>

namespace corvane {

void FakeAlertScheduler::schedule(const AlertRequest &alert)
{
    _calls.append(QStringLiteral("schedule %1").arg(alert.id));
    if (const auto failure = _failures.constFind(alert.id); failure != _failures.cend())
        throw StateError(*failure);
    // An id set to fail never gets here, so its earlier alert stays pending; otherwise the new
    // alert replaces it.
    _pending.insert(alert.id, alert);
}

void FakeAlertScheduler::cancel(int id)
{
    _calls.append(QStringLiteral("cancel %1").arg(id));
    _pending.remove(id);
}

QList<AlertRequest> FakeAlertScheduler::pending() const
{
    QList<AlertRequest> alerts = _pending.values();
    // The map gives its values in id order, and a stable sort keeps that order between equal
    // times.
    std::stable_sort(alerts.begin(), alerts.end(),
                     [](const AlertRequest &a, const AlertRequest &b) { return a.when < b.when; });
    return alerts;
}

std::optional<AlertRequest> FakeAlertScheduler::pendingAlert(int id) const
{
    const auto it = _pending.constFind(id);
    if (it == _pending.cend())
        return std::nullopt;
    return *it;
}

} // namespace corvane
