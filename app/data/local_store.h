#pragma once

#include "data/models.h"

#include <QList>
#include <QObject>

#include <optional>

namespace corvane {

// Stand-in for the record store while it is being built: only the lists and
// the profile switch that the app frame reads. Lists are set whole, as the
// real store's reload does, and only that notifies.
class LocalStore : public QObject
{
    Q_OBJECT

public:
    explicit LocalStore(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    const QList<ProfileRecord> &profiles() const { return _profiles; }
    const QList<ReportRecord> &reports() const { return _reports; }
    const QList<ObservationRecord> &observations() const { return _observations; }
    // The first profile when none is set or the set one is gone.
    std::optional<QString> activeProfileId() const;

    // Does nothing for an id no held profile has; does not notify.
    void switchProfile(const QString &id);

    void reload(const QList<ProfileRecord> &profiles, const QList<ReportRecord> &reports,
                const QList<ObservationRecord> &observations);

Q_SIGNALS:
    void changed();

private:
    QList<ProfileRecord> _profiles;
    QList<ReportRecord> _reports;
    QList<ObservationRecord> _observations;
    std::optional<QString> _activeProfileId;
};

} // namespace corvane
