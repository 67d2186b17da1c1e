#pragma once

#include "data/models.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace corvane {

class LocalStore;

// What a family card tells about one profile, from the store's lists.
struct ProfileSummary
{
    // Tests whose latest reading is flagged.
    int attentionCount = 0;
    int trackedCount = 0;
    int reportCount = 0;
    std::optional<int> firstReportYear {};
    std::optional<QDateTime> lastReportAt {};
    // The newest reading whose code is "weight" in any letter case.
    std::optional<ObservationRecord> latestWeight {};

    static ProfileSummary of(const LocalStore &store, const QString &profileId);
};

// The stored date of birth as a date; none when missing or unreadable.
std::optional<QDate> profileBirthDate(const std::optional<QString> &dob);

// The age in whole years ("1 yr", "0 yrs", "34 yrs"); none without a
// readable date of birth or when it lies after today.
std::optional<QString> profileAgeLabel(const std::optional<QString> &dob, const QDate &today);

} // namespace corvane
