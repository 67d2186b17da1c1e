/*
 * Stores doctors, visits and reminders in three tables, and keeps a visit's follow-up day matched
 * by a single reminder. ensureCareTables has to run first, since the other methods query its
 * tables. Saving a visit turns the typed doctor name into a provider row within the same
 * transaction, but leaves reminders alone: the follow-up day reaches them through
 * syncVisitFollowUpReminder, for one visit, or ensureVisitFollowUpReminders, for a whole profile.
 * Rows are marked deleted rather than removed, and writes set updated_at along with a stamp made
 * from the same time. Doctors are looked up by name across profiles, while visits and reminders
 * are listed per profile.
 */
#include "data/care_store.h"

#include "dart_date.h"
#include "data/database.h"
#include "data/db_query.h"
#include "data/follow_up_day.h"
#include "data/reminder_recurrence.h"
#include "data/sql_value.h"
#include "number_text.h"
#include "ordered_map.h"
#include "platform/clock.h"
#include "state_error.h"
#include "text_util.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace corvane {

namespace {

const QString kVisitKind = QStringLiteral("visit");
// Equals the default of the lead_minutes column, one day in minutes; addReminder writes it
// explicitly.
constexpr int kDefaultLeadMinutes = 1440;

// Begins at FROM so that callers can put their own SELECT in front and a further condition or
// LIMIT behind. It takes the profile id first and the visit id second, and matches completed
// reminders too, as it does not look at active.
const QString kFollowUpsOfVisit = QStringLiteral(
    "FROM reminder WHERE profile_id = ? AND deleted = 0 AND kind = 'visit' AND target_code = ?");

// The trimmed text, none when it is blank.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = trim(*text);
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

bool onSameLocalDay(qint64 ms, const QDateTime &when)
{
    // Compares local calendar days and ignores the time, so a reminder due at 09:00 matches a
    // follow-up day that is held as midnight of the same date.
    return fromEpochMs(ms).date() == when.toLocalTime().date();
}

// A follow-up day "YYYY-MM-DD" as local midnight; out-of-range days and
// months roll over (30 February is 2 March). None unless there are three
// integer parts.
std::optional<QDateTime> followUpDue(const QString &day)
{
    const std::optional<std::array<int, 3>> fields = followUpDayParts(day);
    if (!fields)
        return std::nullopt;
    // Parts that are integers may still give no valid time, and that too counts as no due date.
    const QDateTime due = lenientLocalDateTime((*fields)[0], (*fields)[1], (*fields)[2]);
    return due.isValid() ? std::optional(due) : std::nullopt;
}

// The columns of a reminder row that the follow-up sync compares.
struct FollowUpRow
{
    QString id;
    std::optional<QString> targetCode;
    QString title;
    // Kept as raw milliseconds; onSameLocalDay turns it into a local day when it is compared.
    qint64 dueAtMs = 0;
    bool active = false;

    static FollowUpRow fromRow(const DbRow &row)
    {
        return {
            .id = row.text(QStringLiteral("id")),
            .targetCode = row.optionalText(QStringLiteral("target_code")),
            .title = row.text(QStringLiteral("title")),
            .dueAtMs = row.integer(QStringLiteral("due_at")),
            .active = row.integer(QStringLiteral("active")) == 1,
        };
    }

    // An empty target is treated like a missing one: neither ties the reminder to a visit, so such
    // a row may be adopted by one or removed as a duplicate.
    bool isUntargeted() const { return !targetCode || targetCode->isEmpty(); }
};

// The columns provider_id to follow_up_date of a visit, in table order.
QVariantList visitColumns(const VisitInput &visit, const std::optional<QString> &providerId)
{
    // Placeholders are filled by position, so this order has to match the column lists of both the
    // INSERT in addVisit and the UPDATE in updateVisit. Change all three together.
    return { nullableValue(providerId),   visit.visitedAt.toMSecsSinceEpoch(),
             nullableValue(visit.reason), nullableValue(visit.diagnosis),
             nullableValue(visit.notes),  nullableValue(visit.followUpDate) };
}

// The visit as written, without its doctor's clinic.
VisitRecord writtenVisit(const QString &id, const VisitInput &visit, const std::optional<QString> &providerId)
{
    // The doctor's name is the trimmed text as typed, not the spelling in the provider row. With a
    // stored "Dr Lee" and a typed " dr lee ", this record says "dr lee", while listVisits gives
    // "Dr Lee" through its join.
    return {
        .id = id,
        .visitedAt = visit.visitedAt,
        .reason = visit.reason,
        .diagnosis = visit.diagnosis,
        .notes = visit.notes,
        .followUpDate = visit.followUpDate,
        .providerId = providerId,
        .providerName = trimmedOrNone(visit.doctorName),
    };
}

QList<FollowUpRow> readFollowUpRows(Database &db, const QString &sql, const QVariantList &args)
{
    return readRecords<FollowUpRow>(db, QStringLiteral("reminder"), sql, args, &FollowUpRow::fromRow);
}

} // namespace

// ---- Tables

void CareStoreMixin::ensureCareTables()
{
    db().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS provider ("
                                "id TEXT PRIMARY KEY, "
                                "profile_id TEXT NOT NULL, "
                                "name TEXT NOT NULL, "
                                "specialty TEXT, "
                                "clinic TEXT, "
                                "phone TEXT, "
                                "notes TEXT, "
                                "created_at INTEGER NOT NULL, "
                                "updated_at INTEGER NOT NULL, "
                                "hlc TEXT NOT NULL, "
                                "deleted INTEGER NOT NULL DEFAULT 0)"));
    db().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS visit ("
                                "id TEXT PRIMARY KEY, "
                                "profile_id TEXT NOT NULL, "
                                "provider_id TEXT, "
                                "visited_at INTEGER NOT NULL, "
                                "reason TEXT, "
                                "diagnosis TEXT, "
                                "notes TEXT, "
                                "follow_up_date TEXT, "
                                "created_at INTEGER NOT NULL, "
                                "updated_at INTEGER NOT NULL, "
                                "hlc TEXT NOT NULL, "
                                "deleted INTEGER NOT NULL DEFAULT 0)"));
    db().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS reminder ("
                                "id TEXT PRIMARY KEY, "
                                "profile_id TEXT NOT NULL, "
                                "kind TEXT NOT NULL, "
                                "title TEXT NOT NULL, "
                                "target_code TEXT, "
                                "provider_id TEXT, "
                                "rrule TEXT, "
                                "notes TEXT, "
                                "due_at INTEGER NOT NULL, "
                                "lead_minutes INTEGER NOT NULL DEFAULT 1440, "
                                "active INTEGER NOT NULL DEFAULT 1, "
                                "last_done_at INTEGER, "
                                "created_at INTEGER NOT NULL, "
                                "updated_at INTEGER NOT NULL, "
                                "hlc TEXT NOT NULL, "
                                "deleted INTEGER NOT NULL DEFAULT 0)"));
    // CREATE TABLE IF NOT EXISTS does not alter a table that is already there, so columns it may
    // lack are added afterwards. The assignee and observer columns appear only in this list, which
    // means that a newly made reminder table gets them here as well. The tables must exist by now.
    _addColumnsIfMissing({
        { QStringLiteral("provider"), QStringLiteral("clinic"), QStringLiteral("TEXT") },
        { QStringLiteral("reminder"), QStringLiteral("notes"), QStringLiteral("TEXT") },
        { QStringLiteral("reminder"), QStringLiteral("assignee_profile_id"), QStringLiteral("TEXT") },
        { QStringLiteral("reminder"), QStringLiteral("observer_ids_json"), QStringLiteral("TEXT") },
    });
}

// ---- Doctors

std::optional<QString> CareStoreMixin::_newestProviderIdNamed(const QString &trimmedName)
{
    // The name is compared without regard to case and without a profile, so one doctor row serves
    // several profiles. Where several rows share the name, the one updated last wins, the same
    // choice as in listProviders and clinicForDoctorName.
    return readFirstRecord<QString>(
        db(), QStringLiteral("provider"),
        QStringLiteral("SELECT id FROM provider WHERE deleted = 0 AND lower(name) = lower(?) "
                       "ORDER BY updated_at DESC LIMIT 1"),
        { trimmedName }, [](const DbRow &row) { return row.text(QStringLiteral("id")); });
}

QString CareStoreMixin::upsertProvider(const QString &profileId, const ProviderInput &provider,
                                       const std::optional<QString> &existingId)
{
    const QString name = trim(provider.name);
    if (name.isEmpty())
        throw StateError(QStringLiteral("Doctor name required"));
    // A given id takes precedence, which is what allows a doctor to be renamed. Without one, a
    // known name leads to an update of its newest row instead of a second row.
    const std::optional<QString> id = existingId ? existingId : _newestProviderIdNamed(name);
    // Read once, so that updated_at and the stamp rest on the same instant.
    const qint64 now = nowMs();
    // Shared by the UPDATE and the INSERT, so the order must fit both. A field that is none is
    // written as NULL and clears what was stored; it does not mean "leave unchanged".
    const QVariantList fields { name, nullableValue(provider.specialty), nullableValue(provider.clinic),
                                nullableValue(provider.phone), nullableValue(provider.notes) };
    if (id) {
        // profile_id is not among the columns set: a doctor found by name keeps the profile it was
        // first added under, whatever profileId was passed.
        db().execute(QStringLiteral("UPDATE provider SET name = ?, specialty = ?, clinic = ?, phone = ?, "
                                    "notes = ?, updated_at = ?, hlc = ? WHERE id = ?"),
                     fields + QVariantList { now, stampFor(now), *id });
        return *id;
    }
    const QString newRowId = newId();
    db().execute(
        QStringLiteral("INSERT INTO provider (id, profile_id, name, specialty, clinic, phone, notes, "
                       "created_at, updated_at, hlc, deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        QVariantList { newRowId, profileId } + fields + QVariantList { now, now, stampFor(now) });
    return newRowId;
}

void CareStoreMixin::softDeleteProvider(const QString &providerId)
{
    // Visits keep their provider_id. The join in listVisits skips deleted doctors, so those visits
    // then show neither name nor clinic.
    _softDeleteRow(QStringLiteral("provider"), providerId);
}

QList<ProviderRecord> CareStoreMixin::listProviders()
{
    const QList<ProviderRecord> rows = readRecords<ProviderRecord>(
        db(), QStringLiteral("provider"),
        QStringLiteral("SELECT * FROM provider WHERE deleted = 0 ORDER BY updated_at DESC"), {},
        &ProviderRecord::fromRow);
    // The newest row of a name speaks for it, blanks included: a field the
    // user cleared there stays cleared even where an older row still has it.
    OrderedMap<QString, ProviderRecord> byName;
    for (const ProviderRecord &row : rows) {
        const QString key = row.name.toLower();
        // Rows arrive newest first, so the first one seen for a name is the one to keep and later
        // ones are skipped.
        if (byName.find(key))
            continue;
        ProviderRecord newest = row;
        newest.specialty = trimmedOrNone(row.specialty);
        newest.clinic = trimmedOrNone(row.clinic);
        newest.phone = trimmedOrNone(row.phone);
        newest.notes = trimmedOrNone(row.notes);
        byName.insert(key, newest);
    }
    std::vector<std::pair<QString, ProviderRecord>> sorted(byName.begin(), byName.end());
    // The keys are lower-case names, so "adams" and "Baker" sort by letter and not by case. They
    // are unique by now, which leaves no ties to settle.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ProviderRecord> providers;
    providers.reserve(qsizetype(sorted.size()));
    for (auto &entry : sorted)
        providers.append(std::move(entry.second));
    return providers;
}

QStringList CareStoreMixin::listDoctorNames()
{
    const QList<QString> rows = readRecords<QString>(
        db(), QStringLiteral("provider"),
        QStringLiteral("SELECT id, name FROM provider WHERE deleted = 0 ORDER BY name COLLATE NOCASE ASC"),
        {}, [](const DbRow &row) { return row.text(QStringLiteral("name")); });
    QStringList names;
    QSet<QString> seen;
    for (const QString &name : rows) {
        // Lower-casing here also joins names that differ in the case of letters beyond ASCII,
        // which NOCASE does not fold. The first spelling in the query's order is the one offered.
        const QString key = name.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        names.append(name);
    }
    return names;
}

std::optional<QString> CareStoreMixin::clinicForDoctorName(const QString &doctorName)
{
    const QString name = trim(doctorName);
    if (name.isEmpty())
        return std::nullopt;
    // As listProviders: the newest row of the name decides, so a cleared clinic stays cleared.
    const std::optional<std::optional<QString>> clinic = readFirstRecord<std::optional<QString>>(
        db(), QStringLiteral("provider"),
        QStringLiteral("SELECT id, clinic FROM provider WHERE deleted = 0 AND lower(name) = lower(?) "
                       "ORDER BY updated_at DESC LIMIT 1"),
        { name }, [](const DbRow &row) { return row.optionalText(QStringLiteral("clinic")); });
    // The outer optional says whether a doctor was found, the inner one whether that row has a
    // clinic. No doctor, a NULL clinic and a blank clinic all end as none.
    return clinic ? trimmedOrNone(*clinic) : std::nullopt;
}

std::optional<QString> CareStoreMixin::_ensureProvider(const std::optional<QString> &doctorName,
                                                       const QString &profileId)
{
    const std::optional<QString> name = trimmedOrNone(doctorName);
    if (!name)
        return std::nullopt;
    // A known doctor is linked as it stands: nothing is written to its row, so its updated_at, and
    // with it the choice of the newest row, does not change.
    if (std::optional<QString> existing = _newestProviderIdNamed(*name))
        return existing;
    const QString id = newId();
    const qint64 now = nowMs();
    // Only the name is known at this point; the remaining details stay NULL until upsertProvider
    // fills them in.
    db().execute(
        QStringLiteral("INSERT INTO provider (id, profile_id, name, created_at, updated_at, hlc, deleted) "
                       "VALUES (?, ?, ?, ?, ?, ?, 0)"),
        { id, profileId, *name, now, now, stampFor(now) });
    return id;
}

// ---- Visits

VisitRecord CareStoreMixin::addVisit(const QString &profileId, const VisitInput &visit)
{
    // One transaction, so that a visit that cannot be stored leaves no new provider behind.
    return db().transaction([&] {
        // Both created_at and updated_at take this value, so a visit not yet edited has the two
        // equal.
        const qint64 now = nowMs();
        const QString id = newId();
        const std::optional<QString> providerId = _ensureProvider(visit.doctorName, profileId);
        db().execute(
            QStringLiteral("INSERT INTO visit (id, profile_id, provider_id, visited_at, reason, diagnosis, "
                           "notes, follow_up_date, created_at, updated_at, hlc, deleted) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            QVariantList { id, profileId } + visitColumns(visit, providerId)
                + QVariantList { now, now, stampFor(now) });
        return writtenVisit(id, visit, providerId);
    });
}

VisitRecord CareStoreMixin::updateVisit(const QString &visitId, const QString &profileId,
                                        const VisitInput &visit)
{
    // One transaction, so that a visit that is not found leaves no new provider behind.
    return db().transaction([&] {
        const std::optional<QString> providerId = _ensureProvider(visit.doctorName, profileId);
        const qint64 now = nowMs();
        const int changed = db().execute(
            QStringLiteral("UPDATE visit SET provider_id = ?, visited_at = ?, reason = ?, diagnosis = ?, "
                           "notes = ?, follow_up_date = ?, updated_at = ?, hlc = ? "
                           "WHERE id = ? AND profile_id = ? AND deleted = 0"),
            visitColumns(visit, providerId) + QVariantList { now, stampFor(now), visitId, profileId });
        // No row changes when the id is unknown, the visit is deleted or it belongs to another
        // profile. The throw leaves the transaction, so the provider step above does not last
        // either.
        if (changed == 0)
            throw StateError(QStringLiteral("Visit not found"));
        VisitRecord record = writtenVisit(visitId, visit, providerId);
        // The lookup by name picks the newest row, the same one _ensureProvider linked, so the
        // clinic belongs to the doctor just stored.
        if (record.providerName)
            record.providerClinic = clinicForDoctorName(*record.providerName);
        return record;
    });
}

QList<VisitRecord> CareStoreMixin::listVisits(const QString &profileId)
{
    // The LEFT JOIN keeps visits that have no doctor or a deleted one. Testing p.deleted in WHERE
    // instead of ON would drop those visits from the list.
    return readRecords<VisitRecord>(
        db(), QStringLiteral("visit"),
        QStringLiteral("SELECT v.*, p.name AS provider_name, p.clinic AS provider_clinic\n"
                       "FROM visit v\n"
                       "LEFT JOIN provider p ON p.id = v.provider_id AND p.deleted = 0\n"
                       "WHERE v.profile_id = ? AND v.deleted = 0\n"
                       "ORDER BY v.visited_at DESC"),
        { profileId }, &VisitRecord::fromRow);
}

// ---- Reminders

QList<ReminderRecord> CareStoreMixin::_readReminders(const QString &sql, const QVariantList &args)
{
    return readRecords<ReminderRecord>(db(), QStringLiteral("reminder"), sql, args, &ReminderRecord::fromRow);
}

std::optional<ReminderRecord> CareStoreMixin::_readReminder(const QString &reminderId)
{
    // Deleted and completed reminders are found as well. The callers here read straight after an
    // update that set deleted to 0; a new caller has to check the state for itself.
    return readFirstRecord<ReminderRecord>(db(), QStringLiteral("reminder"),
                                           QStringLiteral("SELECT * FROM reminder WHERE id = ? LIMIT 1"),
                                           { reminderId }, &ReminderRecord::fromRow);
}

ReminderRecord CareStoreMixin::addReminder(const QString &profileId, const QString &kind,
                                           const QString &title, const QDateTime &due,
                                           const std::optional<QString> &targetCode,
                                           const std::optional<QString> &rrule,
                                           const std::optional<QString> &notes)
{
    // Built before the INSERT so that the row and the returned record share the id and the trimmed
    // rule and notes. A blank rule is stored as NULL, which makes the reminder a single one.
    const ReminderRecord reminder {
        .id = newId(),
        .profileId = profileId,
        .kind = kind,
        .title = title,
        .dueAt = due,
        .targetCode = targetCode,
        .rrule = trimmedOrNone(rrule),
        .notes = trimmedOrNone(notes),
    };
    const qint64 now = nowMs();
    db().execute(
        QStringLiteral("INSERT INTO reminder (id, profile_id, kind, title, target_code, provider_id, "
                       "rrule, notes, due_at, lead_minutes, active, last_done_at, created_at, "
                       "updated_at, hlc, deleted) VALUES (?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, 1, NULL, "
                       "?, ?, ?, 0)"),
        { reminder.id, profileId, kind, title, nullableValue(targetCode), nullableValue(reminder.rrule),
          nullableValue(reminder.notes), due.toMSecsSinceEpoch(), kDefaultLeadMinutes, now, now,
          stampFor(now) });
    return reminder;
}

ReminderRecord CareStoreMixin::updateReminder(const QString &reminderId, const QString &title,
                                              const QDateTime &due)
{
    const qint64 now = nowMs();
    // Editing also revives: a completed or deleted reminder becomes active again with its new due
    // time.
    db().execute(QStringLiteral("UPDATE reminder SET title = ?, due_at = ?, active = 1, deleted = 0, "
                                "updated_at = ?, hlc = ? WHERE id = ?"),
                 { title, due.toMSecsSinceEpoch(), now, stampFor(now), reminderId });
    // An UPDATE for an unknown id changes nothing and raises no error; reading the row back is
    // what reveals that the reminder does not exist.
    std::optional<ReminderRecord> stored = _readReminder(reminderId);
    if (!stored)
        throw StateError(QStringLiteral("Reminder not found"));
    return *stored;
}

std::optional<ReminderRecord> CareStoreMixin::completeReminder(const QString &reminderId)
{
    const std::optional<ReminderRecord> stored = readFirstRecord<ReminderRecord>(
        db(), QStringLiteral("reminder"),
        QStringLiteral("SELECT * FROM reminder WHERE id = ? AND deleted = 0 LIMIT 1"), { reminderId },
        &ReminderRecord::fromRow);
    if (!stored)
        return std::nullopt;
    ReminderRecord reminder = *stored;
    const QDateTime now = clock().now();
    // This local hides the store's nowMs() for the rest of the method, so the roll forward and the
    // times written use one reading of the clock.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // A single reminder is switched off, not deleted: it leaves listReminders, but the follow-up
    // sync can still find it and see that it was done. None tells the caller that no further due
    // time follows.
    if (!reminder.isRecurring()) {
        db().execute(
            QStringLiteral("UPDATE reminder SET active = 0, last_done_at = ?, updated_at = ?, hlc = ? "
                           "WHERE id = ?"),
            { nowMs, nowMs, stampFor(nowMs), reminderId });
        return std::nullopt;
    }
    // Missed occurrences are skipped: the next due is the first step after now.
    const QDateTime next
        = rollForwardDue(nextReminderDue(reminder.dueAt, *reminder.rrule), reminder.rrule, now);
    db().execute(QStringLiteral("UPDATE reminder SET due_at = ?, last_done_at = ?, updated_at = ?, hlc = ?, "
                                "active = 1 WHERE id = ?"),
                 { next.toMSecsSinceEpoch(), nowMs, nowMs, stampFor(nowMs), reminderId });
    reminder.dueAt = next;
    return reminder;
}

void CareStoreMixin::softDeleteReminder(const QString &reminderId)
{
    // Clears active together with setting deleted, so that a query testing either column alone
    // leaves the reminder out.
    const qint64 now = nowMs();
    db().execute(
        QStringLiteral("UPDATE reminder SET deleted = 1, active = 0, updated_at = ?, hlc = ? WHERE id = ?"),
        { now, stampFor(now), reminderId });
}

QList<ReminderRecord> CareStoreMixin::listReminders(const QString &profileId)
{
    return _readReminders(QStringLiteral("SELECT * FROM reminder WHERE profile_id = ? AND deleted = 0 "
                                         "AND active = 1 ORDER BY due_at ASC"),
                          { profileId });
}

QList<ReminderRecord> CareStoreMixin::dueReminders(const QString &profileId)
{
    const QDateTime now = clock().now();
    QList<ReminderRecord> due = listReminders(profileId);
    // A reminder due at this very moment is kept, as only later ones are removed. Overdue ones
    // stay in the list until they are completed, moved or deleted.
    due.removeIf([&now](const ReminderRecord &reminder) { return reminder.dueAt > now; });
    return due;
}

QList<ReminderRecord> CareStoreMixin::rollForwardRecurring(const QString &profileId)
{
    QList<ReminderRecord> reminders = listReminders(profileId);
    const QDateTime now = clock().now();
    for (ReminderRecord &reminder : reminders) {
        if (!reminder.isRecurring())
            continue;
        // Unlike completeReminder, this takes no step beforehand, so a due time that still lies
        // ahead is left as it is. last_done_at is not written either, because a missed occurrence
        // was not done.
        const QDateTime next = rollForwardDue(reminder.dueAt, reminder.rrule, now);
        // Skipping unchanged reminders leaves their updated_at and stamp alone, so listing a
        // profile again does not mark rows as edited.
        if (next.toMSecsSinceEpoch() == reminder.dueAt.toMSecsSinceEpoch())
            continue;
        const qint64 stamp = nowMs();
        db().execute(QStringLiteral("UPDATE reminder SET due_at = ?, updated_at = ?, hlc = ? WHERE id = ?"),
                     { next.toMSecsSinceEpoch(), stamp, stampFor(stamp), reminder.id });
        reminder.dueAt = next;
    }
    // The list keeps the order in which it was read, by the due times before the roll; a caller
    // that needs the new order has to sort it.
    return reminders;
}

// ---- Visit follow-ups

QString CareStoreMixin::followUpTitle(const std::optional<QString> &reason)
{
    // The sync compares titles exactly when it adopts or removes untargeted reminders, so a change
    // of this wording stops older ones from matching. The reason " Blood test " gives "Follow-up:
    // Blood test".
    const std::optional<QString> trimmed = trimmedOrNone(reason);
    return trimmed ? QStringLiteral("Follow-up: ") + *trimmed : QStringLiteral("Follow-up visit");
}

std::optional<ReminderRecord> CareStoreMixin::findVisitFollowUpReminder(const QString &profileId,
                                                                        const QString &visitId)
{
    // Completed follow-ups are returned too, as active is not tested; only deleted ones are left
    // out.
    return readFirstRecord<ReminderRecord>(db(), QStringLiteral("reminder"),
                                           QStringLiteral("SELECT * ") + kFollowUpsOfVisit
                                               + QStringLiteral(" LIMIT 1"),
                                           { profileId, visitId }, &ReminderRecord::fromRow);
}

std::optional<ReminderRecord>
CareStoreMixin::syncVisitFollowUpReminder(const QString &profileId, const QString &visitId,
                                          const QString &title, const std::optional<QString> &followUpDay)
{
    const QString day = followUpDay ? trim(*followUpDay) : QString();
    // No day means that the visit has no follow-up any more, so all its reminders go, completed
    // ones included. A day that is present but unreadable is handled further down and deletes
    // nothing.
    if (day.isEmpty()) {
        const qint64 now = nowMs();
        // The placeholders of SET come before those of the subquery, so the time and the stamp
        // must precede the profile and visit ids in the arguments.
        db().execute(QStringLiteral("UPDATE reminder SET deleted = 1, active = 0, updated_at = ?, hlc = ? ")
                         + QStringLiteral("WHERE id IN (SELECT id ") + kFollowUpsOfVisit + QLatin1Char(')'),
                     { now, stampFor(now), profileId, visitId });
        return std::nullopt;
    }
    const std::optional<QDateTime> due = followUpDue(day);
    if (!due) {
        // The reminder stays as it is; a completed one is not to be armed again.
        return readFirstRecord<ReminderRecord>(db(), QStringLiteral("reminder"),
                                               QStringLiteral("SELECT * ") + kFollowUpsOfVisit
                                                   + QStringLiteral(" AND active = 1 LIMIT 1"),
                                               { profileId, visitId }, &ReminderRecord::fromRow);
    }

    // A completed follow-up counts as found here. Leaving it out would make the sync add a fresh
    // reminder for a visit already followed up.
    std::optional<FollowUpRow> kept = readFirstRecord<FollowUpRow>(
        db(), QStringLiteral("reminder"),
        QStringLiteral("SELECT * ") + kFollowUpsOfVisit + QStringLiteral(" LIMIT 1"), { profileId, visitId },
        &FollowUpRow::fromRow);
    if (!kept) {
        // With no reminder tied to the visit, an active one without a target may be taken over
        // instead of adding a second for the same day. Oldest first makes the choice the earliest
        // created match.
        const QList<FollowUpRow> candidates = readFollowUpRows(
            db(),
            QStringLiteral("SELECT * FROM reminder WHERE profile_id = ? AND deleted = 0 AND active = 1 "
                           "AND kind = 'visit' ORDER BY created_at ASC"),
            { profileId });
        const auto adoptable
            = std::find_if(candidates.cbegin(), candidates.cend(), [&](const FollowUpRow &row) {
                  // Title and day must both match: with only one of them, a reminder the user made
                  // for something else could be claimed for this visit.
                  return row.isUntargeted() && row.title == title && onSameLocalDay(row.dueAtMs, *due);
              });
        if (adoptable != candidates.cend())
            kept = *adoptable;
    }

    std::optional<ReminderRecord> result;
    QString keptId;
    if (!kept) {
        // No rule is passed, so a follow-up is a single reminder, and completing it switches it
        // off for good unless its day changes or it is edited.
        const ReminderRecord added = addReminder(profileId, kVisitKind, title, *due, visitId);
        keptId = added.id;
        result = added;
    } else {
        keptId = kept->id;
        // A completed follow-up stays completed while its day stays the same.
        const bool pending = kept->active || !onSameLocalDay(kept->dueAtMs, *due);
        const qint64 now = nowMs();
        // Setting target_code ties an adopted reminder to the visit, so the next sync finds it
        // directly. The due time is reset to midnight of the day, even if the reminder held
        // another hour.
        db().execute(
            QStringLiteral("UPDATE reminder SET target_code = ?, title = ?, due_at = ?, active = ?, "
                           "deleted = 0, updated_at = ?, hlc = ? WHERE id = ?"),
            { visitId, title, due->toMSecsSinceEpoch(), pending ? 1 : 0, now, stampFor(now), keptId });
        // For a completed follow-up the result remains none, which tells the caller that nothing
        // is pending although the row exists.
        if (pending)
            result = _readReminder(keptId);
    }
    // Comes last because it spares only keptId, which is known once a reminder has been found,
    // adopted or added.
    _purgeOtherVisitFollowUps(profileId, keptId, visitId, title, *due);
    return result;
}

void CareStoreMixin::_purgeOtherVisitFollowUps(const QString &profileId, const QString &keptId,
                                               const QString &visitId, const QString &title,
                                               const QDateTime &due)
{
    // active is not tested, so completed duplicates are removed as well as pending ones.
    const QList<FollowUpRow> others = readFollowUpRows(
        db(),
        QStringLiteral(
            "SELECT * FROM reminder WHERE profile_id = ? AND deleted = 0 AND kind = 'visit' AND id != ?"),
        { profileId, keptId });
    for (const FollowUpRow &row : others) {
        const bool sameVisit = row.targetCode == visitId;
        // The same test as for adoption, so whatever could have been adopted in place of the kept
        // reminder goes now. An untargeted reminder with another title or on another day stays, as
        // does one tied to a different visit.
        const bool duplicate = row.isUntargeted() && row.title == title && onSameLocalDay(row.dueAtMs, due);
        if (sameVisit || duplicate)
            softDeleteReminder(row.id);
    }
}

QList<ReminderRecord> CareStoreMixin::ensureVisitFollowUpReminders(const QString &profileId)
{
    QList<ReminderRecord> reminders;
    for (const VisitRecord &visit : listVisits(profileId)) {
        const QString day = visit.followUpDate ? trim(*visit.followUpDate) : QString();
        // Skipped rather than synced: passing a blank day on would delete the visit's follow-up
        // reminders, which this pass does not do.
        if (day.isEmpty())
            continue;
        // None comes back for a completed follow-up, so the list holds pending reminders alone.
        // They follow the order of listVisits, newest visit first, and not the order of their due
        // times.
        if (std::optional<ReminderRecord> reminder
            = syncVisitFollowUpReminder(profileId, visit.id, followUpTitle(visit.reason), day))
            reminders.append(*reminder);
    }
    return reminders;
}

} // namespace corvane
