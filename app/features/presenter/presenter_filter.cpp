/*
 * Turns a filter into the records a presentation shows and words the flags, ranges and days
 * printed beside them. loadPresenterSnapshot reads the store once for each chosen kind and leaves
 * the tests on dates and body systems to the filter, so those limits are written in one place. Its
 * result holds the records by value and can be shown without going back to the store. The text
 * helpers and the check on opening files keep no state and can be called in any order.
 */
#include "features/presenter/presenter_filter.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "data/range_text.h"
#include "number_text.h"
#include "text_util.h"
#include "widgets/clinical_attachments.h"
#include "widgets/date_text.h"

#include <QHash>

#include <algorithm>

namespace corvane {

bool PresenterFilter::isValid() const
{
    // At least one body system is needed whatever the kinds: visits alone with no system chosen do
    // not make a valid filter.
    return !systems.isEmpty() && (labs || visits || treatments || attachments);
}

bool PresenterFilter::includesDate(const QDateTime &when) const
{
    if (from && when < localMidnight(*from))
        return false;
    // The end is tested against the next midnight, which takes in the whole last day. With `to` at
    // 5 March the limit is 6 March 00:00, so 5 March 23:59 passes and 6 March 00:00 does not.
    if (to && when >= localMidnight(to->addDays(1)))
        return false;
    return true;
}

bool PresenterFilter::includesSystem(const std::optional<QString> &code) const
{
    // A missing code and an empty one count alike, as a test without a system.
    if (!code || code->isEmpty())
        return allSystems;
    return systems.contains(*code);
}

PresenterSnapshot loadPresenterSnapshot(LocalStore &store, const PresenterFilter &filter)
{
    PresenterSnapshot snapshot;
    // Stays as the heading when no stored profile has the filter's id.
    snapshot.patientName = QStringLiteral("Patient");
    for (const ProfileRecord &profile : store.profiles()) {
        if (profile.id == filter.profileId) {
            snapshot.patientName = profile.name;
            break;
        }
    }
    // With files switched off the store is not asked at all and the rows carry empty lists.
    const auto filesOf = [&](const QString &ownerType, const QString &ownerId) {
        return filter.attachments ? store.listAttachments(ownerType, ownerId) : QList<AttachmentRecord>();
    };

    if (filter.labs) {
        // Looks each parameter's system up once, however many observations share the code. A code
        // that is not in this table gives no system below and so passes only while every system is
        // chosen.
        QHash<QString, std::optional<QString>> systemOf;
        for (const ObservationRecord &observation : store.observations()) {
            if (observation.profileId == filter.profileId && !systemOf.contains(observation.parameterCode))
                systemOf.insert(observation.parameterCode, store.systemForParameter(observation.parameterCode));
        }
        QList<ReportRecord> reports;
        for (const ReportRecord &report : store.reports()) {
            if (report.profileId == filter.profileId && filter.includesDate(report.collectedAt))
                reports.append(report);
        }
        // Stable, so reports collected at the same moment keep the order the store gave them.
        std::stable_sort(reports.begin(), reports.end(), [](const ReportRecord &a, const ReportRecord &b) {
            return a.collectedAt > b.collectedAt;
        });
        for (const ReportRecord &report : reports) {
            PresenterLabRow row { .report = report };
            for (const ObservationRecord &observation : store.observations()) {
                if (observation.reportId == report.id
                    && filter.includesSystem(systemOf.value(observation.parameterCode)))
                    row.observations.append(observation);
            }
            // A report with nothing left to show is left out, files and all.
            if (row.observations.isEmpty())
                continue;
            row.attachments = filesOf(QStringLiteral("report"), report.id);
            snapshot.labs.append(row);
        }
    }
    if (filter.visits) {
        for (const VisitRecord &visit : store.listVisits(filter.profileId)) {
            // Visits are not sorted here; they keep the store's order.
            if (filter.includesDate(visit.visitedAt))
                snapshot.visits.append({ visit, filesOf(QStringLiteral("visit"), visit.id) });
        }
    }
    if (filter.treatments) {
        // A procedure's day is free text, so the date range does not apply.
        for (const MedicalItem &procedure : store.listProcedures(filter.profileId))
            snapshot.procedures.append({ procedure, filesOf(QStringLiteral("procedure"), procedure.id) });
    }
    return snapshot;
}

QString presenterFlagText(const std::optional<ObservationFlag> &flag)
{
    if (!flag)
        return {};
    switch (*flag) {
    case ObservationFlag::normal:
        return QStringLiteral("In range");
    // Critical values share the wording of plain low and high ones, so the text alone does not
    // tell how far out a value lies.
    case ObservationFlag::low:
    case ObservationFlag::criticalLow:
        return QStringLiteral("Below the lab's range");
    case ObservationFlag::high:
    case ObservationFlag::criticalHigh:
        return QStringLiteral("Above the lab's range");
    case ObservationFlag::abnormal:
        return QStringLiteral("Outside expected");
    }
    return {};
}

QString presenterRangeText(const std::optional<double> &low, const std::optional<double> &high)
{
    if (!low && !high)
        return {};
    return QStringLiteral("  ") + rangeText(low, high, &doubleText);
}

QString presenterPerformedOnText(const QString &text)
{
    return storedDayText(trim(text));
}

bool presenterCanOpen(const AttachmentRecord &attachment)
{
    const QString name = attachment.fileName.value_or(QString());
    // The last dot decides: "scan.pdf.exe" is judged as "exe". A name without a dot, or no name,
    // is refused.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot + 1).toLower();
    if (!clinicalFileExtensions().contains(extension))
        return false;
    // The stored type may belong to another listed extension than the file's own: if both kinds
    // are listed, a ".png" name stored with the JPEG type passes.
    const QString mime = attachment.mime.trimmed().toLower();
    for (const QString &allowed : clinicalFileExtensions()) {
        if (mime == mimeForExtension(allowed))
            return true;
    }
    return false;
}

} // namespace corvane
