/*
 * Turns database rows into the doctor, visit and reminder records that the care store hands out.
 * Columns read with text or integer must be present, while those read with optionalText may be
 * empty; times are stored as epoch milliseconds and become date-times here.
 */
#include "data/care_records.h"

#include "dart_date.h"
#include "data/reminder_recurrence.h"
#include "text_util.h"

namespace corvane {

ProviderRecord ProviderRecord::fromRow(const DbRow &row)
{
    return {
        .id = row.text(QStringLiteral("id")),
        .profileId = row.text(QStringLiteral("profile_id")),
        .name = row.text(QStringLiteral("name")),
        .specialty = row.optionalText(QStringLiteral("specialty")),
        .clinic = row.optionalText(QStringLiteral("clinic")),
        .phone = row.optionalText(QStringLiteral("phone")),
        .notes = row.optionalText(QStringLiteral("notes")),
    };
}

VisitRecord VisitRecord::fromRow(const DbRow &row)
{
    // provider_name and provider_clinic are not columns of the visit table; the query has to
    // supply them under these aliases, and they stay none for a visit without a matching doctor.
    return {
        .id = row.text(QStringLiteral("id")),
        .visitedAt = fromEpochMs(row.integer(QStringLiteral("visited_at"))),
        .reason = row.optionalText(QStringLiteral("reason")),
        .diagnosis = row.optionalText(QStringLiteral("diagnosis")),
        .notes = row.optionalText(QStringLiteral("notes")),
        .followUpDate = row.optionalText(QStringLiteral("follow_up_date")),
        .providerId = row.optionalText(QStringLiteral("provider_id")),
        .providerName = row.optionalText(QStringLiteral("provider_name")),
        .providerClinic = row.optionalText(QStringLiteral("provider_clinic")),
    };
}

bool ReminderRecord::isRecurring() const
{
    // A rule of spaces alone counts as none, so a caller may dereference rrule once this is true.
    return rrule && !trim(*rrule).isEmpty();
}

std::optional<QString> ReminderRecord::labelForRrule(const std::optional<QString> &rrule)
{
    return reminderRuleLabel(rrule);
}

ReminderRecord ReminderRecord::fromRow(const DbRow &row)
{
    return {
        .id = row.text(QStringLiteral("id")),
        .profileId = row.text(QStringLiteral("profile_id")),
        .kind = row.text(QStringLiteral("kind")),
        .title = row.text(QStringLiteral("title")),
        .dueAt = fromEpochMs(row.integer(QStringLiteral("due_at"))),
        .targetCode = row.optionalText(QStringLiteral("target_code")),
        .rrule = row.optionalText(QStringLiteral("rrule")),
        .notes = row.optionalText(QStringLiteral("notes")),
    };
}

} // namespace corvane
