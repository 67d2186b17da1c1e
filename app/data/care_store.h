#pragma once

#include "data/care_records.h"
#include "data/store_row_writes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// What the doctors page stores of a doctor. The name is trimmed when written.
struct ProviderInput
{
    QString name {};
    std::optional<QString> specialty {};
    std::optional<QString> clinic {};
    std::optional<QString> phone {};
    std::optional<QString> notes {};
};

// What the visit editor stores of a visit; the texts are stored as given.
struct VisitInput
{
    std::optional<QString> doctorName {}; // found or created as a provider row
    QDateTime visitedAt {};
    std::optional<QString> reason {};
    std::optional<QString> diagnosis {};
    std::optional<QString> notes {};
    std::optional<QString> followUpDate {}; // "YYYY-MM-DD"
};

// Doctors, visits and reminders. Doctors belong to the household: look-ups
// by name read the live rows of every profile. Nothing here notifies.
class CareStoreMixin : protected virtual StoreRowWrites
{
public:
    // Creates the provider, visit and reminder tables and adds missing columns.
    void ensureCareTables();

    // Doctors.
    // Updates existingId, else the newest live row of the name in any
    // profile, else inserts a row; returns the id written. Fields left none
    // are cleared. Throws StateError "Doctor name required" for a blank name.
    QString upsertProvider(const QString &profileId, const ProviderInput &provider,
                           const std::optional<QString> &existingId = std::nullopt);
    void softDeleteProvider(const QString &providerId);
    // One record per name, letter case ignored: the newest row of the name
    // with its fields trimmed (blank ones none), sorted by the lower-cased name.
    QList<ProviderRecord> listProviders();
    // Live names, case-insensitively sorted, each name once whatever its case.
    QStringList listDoctorNames();
    // The clinic of the newest live row of the name, trimmed; none when blank.
    std::optional<QString> clinicForDoctorName(const QString &doctorName);

    // Visits.
    VisitRecord addVisit(const QString &profileId, const VisitInput &visit);
    // Throws StateError "Visit not found" when the profile has no live visit
    // with that id; nothing is written then.
    VisitRecord updateVisit(const QString &visitId, const QString &profileId, const VisitInput &visit);
    // Newest visit first.
    QList<VisitRecord> listVisits(const QString &profileId);

    // Reminders. The rule and notes are trimmed; blank ones are stored as none.
    ReminderRecord addReminder(const QString &profileId, const QString &kind, const QString &title,
                               const QDateTime &due, const std::optional<QString> &targetCode,
                               const std::optional<QString> &rrule = std::nullopt,
                               const std::optional<QString> &notes = std::nullopt);
    // Sets title and due and makes the reminder pending and live again.
    // Throws StateError "Reminder not found" when no row has the id.
    ReminderRecord updateReminder(const QString &reminderId, const QString &title, const QDateTime &due);
    // A recurring reminder moves to its first step after now and is returned;
    // a one-off reminder becomes inactive and none is returned, as for an
    // unknown or deleted id.
    std::optional<ReminderRecord> completeReminder(const QString &reminderId);
    void softDeleteReminder(const QString &reminderId);
    // Live, pending reminders, earliest due first.
    QList<ReminderRecord> listReminders(const QString &profileId);
    // Those of listReminders due at or before now.
    QList<ReminderRecord> dueReminders(const QString &profileId);
    // Moves every recurring reminder due at or before now to its first step
    // after now; returns listReminders in its original order.
    QList<ReminderRecord> rollForwardRecurring(const QString &profileId);

    // Visit follow-ups: one reminder of kind "visit" per visit with a
    // follow-up day, targeted at the visit and due at local midnight of the day.
    std::optional<ReminderRecord> findVisitFollowUpReminder(const QString &profileId, const QString &visitId);
    // Creates, adopts, moves or (for a blank day) deletes the visit's
    // follow-up reminder and returns it while it is pending. A completed one
    // stays completed, and is not returned, until its day changes. A day that
    // does not parse changes nothing and returns the stored follow-up.
    std::optional<ReminderRecord> syncVisitFollowUpReminder(const QString &profileId, const QString &visitId,
                                                            const QString &title,
                                                            const std::optional<QString> &followUpDay);
    // Syncs the follow-up reminder of every visit of the profile that has a
    // follow-up day; returns them in visit order.
    QList<ReminderRecord> ensureVisitFollowUpReminders(const QString &profileId);

    // The title of a visit's follow-up reminder.
    static QString followUpTitle(const std::optional<QString> &reason);

protected:
    // The newest live provider of the name, inserted bare when missing; none for a blank name.
    std::optional<QString> _ensureProvider(const std::optional<QString> &doctorName,
                                           const QString &profileId);

private:
    std::optional<QString> _newestProviderIdNamed(const QString &trimmedName);
    QList<ReminderRecord> _readReminders(const QString &sql, const QVariantList &args);
    std::optional<ReminderRecord> _readReminder(const QString &reminderId);
    // Soft-deletes the visit's other follow-ups and the untargeted ones
    // with the same title on the same day.
    void _purgeOtherVisitFollowUps(const QString &profileId, const QString &keptId, const QString &visitId,
                                   const QString &title, const QDateTime &due);
};

} // namespace corvane
