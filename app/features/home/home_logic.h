#pragma once

#include "data/attention_prefs.h"
#include "data/models.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

class LocalStore;

// What the home page works out from the store's lists at each build.
namespace home {

// A flag that is present and not normal.
bool isFlagged(const std::optional<ObservationFlag> &flag);

// The newest flagged reading of each test of the profile, newest first. A
// test keeps its last flagged reading even when a newer one is in range.
QList<ObservationRecord> flaggedLatest(const QList<ObservationRecord> &observations,
                                       const std::optional<QString> &profileId);

// The flagged readings whose test is not hidden, in order.
QList<ObservationRecord> needsAttention(const QList<ObservationRecord> &flagged, const AttentionPrefs &prefs);

// "Total Cholesterol · High": the first two words of the name and the side.
QString needsChipLabel(const ObservationRecord &reading);

// The selected chip after the list changed length: 0 for an empty list, the
// last one when the index is past the end.
int clampSelection(int index, qsizetype count);

// How many readings of each report are flagged, in the order of the ids; one
// pass over the readings however many reports are asked for.
QList<int> flaggedCountsOf(const QList<ObservationRecord> &observations, const QStringList &reportIds);

// The active profile, else the first one; none without profiles.
std::optional<ProfileRecord> activeProfile(const LocalStore &store);

} // namespace home

} // namespace corvane
