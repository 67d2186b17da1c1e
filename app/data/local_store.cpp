#include "data/local_store.h"

namespace corvane {

std::optional<QString> LocalStore::activeProfileId() const
{
    for (const ProfileRecord &profile : _profiles) {
        if (profile.id == _activeProfileId)
            return profile.id;
    }
    if (_profiles.isEmpty())
        return std::nullopt;
    return _profiles.constFirst().id;
}

void LocalStore::switchProfile(const QString &id)
{
    for (const ProfileRecord &profile : _profiles) {
        if (profile.id == id) {
            _activeProfileId = id;
            return;
        }
    }
}

void LocalStore::reload(const QList<ProfileRecord> &profiles, const QList<ReportRecord> &reports,
                        const QList<ObservationRecord> &observations)
{
    _profiles = profiles;
    _reports = reports;
    _observations = observations;
    Q_EMIT changed();
}

} // namespace corvane
