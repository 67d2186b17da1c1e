#pragma once

#include "data/medical_models.h"
#include "data/models.h"
#include "data/care_records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

class LocalStore;

// What a presentation shows: one profile's records of the chosen kinds,
// body systems and days.
struct PresenterFilter
{
    QString profileId {};
    QSet<QString> systems {};
    bool labs = true;
    bool visits = true;
    bool treatments = true;
    bool attachments = true;
    std::optional<QDate> from {}; // first local day; none is open
    std::optional<QDate> to {}; // last local day; none is open
    // Every body system the set-up listed was chosen.
    bool allSystems = false;

    bool isValid() const;
    // From 00:00 of `from` to the end of `to`, local days.
    bool includesDate(const QDateTime &when) const;
    // A test without a body system passes only while every system is chosen.
    bool includesSystem(const std::optional<QString> &code) const;
};

struct PresenterLabRow
{
    ReportRecord report;
    QList<ObservationRecord> observations;
    QList<AttachmentRecord> attachments;
};

struct PresenterVisitRow
{
    VisitRecord visit;
    QList<AttachmentRecord> attachments;
};

struct PresenterProcedureRow
{
    MedicalItem procedure; // the performed-on text as subtitle
    QList<AttachmentRecord> attachments;
};

// The records a presentation shows, read once at its start.
struct PresenterSnapshot
{
    QString patientName;
    QList<PresenterLabRow> labs;
    QList<PresenterVisitRow> visits;
    QList<PresenterProcedureRow> procedures;

    bool isEmpty() const { return labs.isEmpty() && visits.isEmpty() && procedures.isEmpty(); }
};

// Reports newest first with only their values in the chosen systems (a
// report left with none is dropped), visits in the date range, and every
// procedure whatever its date; files only when the filter asks for them.
PresenterSnapshot loadPresenterSnapshot(LocalStore &store, const PresenterFilter &filter);

// "In range", "Below the lab's range", "Above the lab's range",
// "Outside expected"; empty without a flag.
QString presenterFlagText(const std::optional<ObservationFlag> &flag);
// "  3.5–5.0", "  —–5.0"; empty when neither limit exists.
QString presenterRangeText(const std::optional<double> &low, const std::optional<double> &high);

// A procedure's performed-on text as the session writes it: a day kept as
// "2009-04-20" reads "20 Apr 2009"; any other free text ("1999", "spring
// 2010") stays as typed, trimmed.
QString presenterPerformedOnText(const QString &text);

// Only documents and pictures are handed to another program, by both the
// file name's extension and the stored type.
bool presenterCanOpen(const AttachmentRecord &attachment);

} // namespace corvane
