/*
 * Works out what the home page shows from the store's readings and profiles, without changing
 * them. flaggedLatest() reduces the readings to one per test, and needsAttention() then takes out
 * the hidden tests. needsChipLabel() and clampSelection() serve the chips for such a list.
 */
#include "features/home/home_logic.h"

#include "data/local_store.h"
#include "data/organ_summary.h"
#include "text_util.h"

#include <QSet>

#include <algorithm>

namespace corvane::home {

bool isFlagged(const std::optional<ObservationFlag> &flag)
{
    return flag && *flag != ObservationFlag::normal;
}

QList<ObservationRecord> flaggedLatest(const QList<ObservationRecord> &observations,
                                       const std::optional<QString> &profileId)
{
    QList<ObservationRecord> flagged;
    if (!profileId)
        return flagged;
    for (const ObservationRecord &observation : observations) {
        // The flag first: most readings are in range, and it costs no text comparison.
        if (isFlagged(observation.flag) && observation.profileId == *profileId)
            flagged.append(observation);
    }
    // Newest first is what makes the loop below right: the first reading met for a test is its
    // latest. The sort is stable, so of two readings with the same time the one earlier in the
    // input is kept.
    std::stable_sort(flagged.begin(), flagged.end(), [](const ObservationRecord &a, const ObservationRecord &b) {
        return a.observedAt > b.observedAt;
    });
    QList<ObservationRecord> latest;
    QSet<QString> seen;
    for (const ObservationRecord &observation : flagged) {
        if (seen.contains(observation.parameterCode))
            continue;
        seen.insert(observation.parameterCode);
        latest.append(observation);
    }
    return latest;
}

QList<ObservationRecord> needsAttention(const QList<ObservationRecord> &flagged, const AttentionPrefs &prefs)
{
    QList<ObservationRecord> shown;
    for (const ObservationRecord &reading : flagged) {
        if (!prefs.hidden.contains(reading.parameterCode))
            shown.append(reading);
    }
    return shown;
}

QString needsChipLabel(const ObservationRecord &reading)
{
    const QStringList words = reading.parameterName.split(QLatin1Char(' '));
    const QString name = words.mid(0, 2).join(QLatin1Char(' '));
    const ObservationFlag flag = reading.flag.value_or(ObservationFlag::normal);
    // Whatever is not on the low side reads High, so the label suits flagged readings only.
    const QString side = isLowSideFlag(flag) ? QStringLiteral("Low") : QStringLiteral("High");
    return name + kDot + side;
}

int clampSelection(int index, qsizetype count)
{
    if (count <= 0)
        return 0;
    // With 3 entries, index 5 becomes 2 and index -1 becomes 0.
    if (index >= count)
        return int(count - 1);
    return std::max(index, 0);
}

QList<int> flaggedCountsOf(const QList<ObservationRecord> &observations, const QStringList &reportIds)
{
    QList<int> counts(reportIds.size(), 0);
    for (const ObservationRecord &observation : observations) {
        if (!isFlagged(observation.flag))
            continue;
        for (qsizetype i = 0; i < reportIds.size(); ++i) {
            // The loop runs on after a match, so an id listed twice gets its full count in both
            // places.
            if (observation.reportId == reportIds.at(i))
                ++counts[i];
        }
    }
    return counts;
}

std::optional<ProfileRecord> activeProfile(const LocalStore &store)
{
    const QList<ProfileRecord> &profiles = store.profiles();
    const auto &active = store.activeProfileId();
    for (const ProfileRecord &profile : profiles) {
        if (profile.id == active)
            return profile;
    }
    // Reached when no profile has the active id. constFirst() needs a list that is not empty,
    // hence this test before it.
    if (profiles.isEmpty())
        return std::nullopt;
    return profiles.constFirst();
}

} // namespace corvane::home
