#pragma once

#include "data/db_row.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvane {

// One doctor as the doctors page shows it: the newest row of the name.
struct ProviderRecord
{
    QString id {};
    QString profileId {};
    QString name {};
    std::optional<QString> specialty {};
    std::optional<QString> clinic {};
    std::optional<QString> phone {};
    std::optional<QString> notes {};

    // Throws RowError for a missing id, profile_id or name, or a wrong kind.
    static ProviderRecord fromRow(const DbRow &row);

    friend bool operator==(const ProviderRecord &, const ProviderRecord &) = default;
};

// One visit of a profile.
struct VisitRecord
{
    QString id {};
    QDateTime visitedAt {}; // local time
    std::optional<QString> reason {};
    std::optional<QString> diagnosis {};
    std::optional<QString> notes {};
    std::optional<QString> followUpDate {}; // "YYYY-MM-DD" as stored
    std::optional<QString> providerId {};
    std::optional<QString> providerName {};
    std::optional<QString> providerClinic {};

    // A `visit` row joined with its doctor's provider_name and provider_clinic.
    // Throws RowError for a missing id or visited_at, or a wrong kind.
    static VisitRecord fromRow(const DbRow &row);

    friend bool operator==(const VisitRecord &, const VisitRecord &) = default;
};

// One dated thing to do, once or on a recurrence rule.
struct ReminderRecord
{
    QString id {};
    QString profileId {};
    QString kind {}; // "visit", "custom", "retest", "restock", ...
    QString title {};
    QDateTime dueAt {}; // local time
    std::optional<QString> targetCode {};
    std::optional<QString> rrule {};
    std::optional<QString> notes {};

    // True when a rule text is present and not blank, even one that never steps.
    bool isRecurring() const;
    static std::optional<QString> labelForRrule(const std::optional<QString> &rrule);

    // Throws RowError for a missing id, profile_id, kind, title or due_at, or a wrong kind.
    static ReminderRecord fromRow(const DbRow &row);

    friend bool operator==(const ReminderRecord &, const ReminderRecord &) = default;
};

} // namespace corvane
