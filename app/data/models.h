#pragma once

#include "db_row.h"

#include "flag.h"
#include "parsed_lab_line.h"
#include "ref_band.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// Named changes for ProfileRecord::copyWith. A clear flag wins over a value
// given with it.
struct ProfileChanges
{
    std::optional<QString> relation {};
    std::optional<QString> sex {};
    std::optional<QString> dob {};
    std::optional<QString> bloodGroup {};
    std::optional<double> heightCm {};
    bool clearSex = false;
    bool clearDob = false;
    bool clearBloodGroup = false;
    bool clearHeightCm = false;
};

// One person whose records are kept.
struct ProfileRecord
{
    QString id {};
    QString name {};
    QString relation {};
    std::optional<QString> sex {};
    std::optional<QString> dob {}; // "YYYY-MM-DD"
    std::optional<QString> bloodGroup {};
    std::optional<double> heightCm {};

    // Throws RowError for a missing id, name or relation, or a wrong kind.
    // A height that is not a number reads as none.
    static ProfileRecord fromRow(const DbRow &row);
    // All columns of a new `profile` row, in table order.
    DbRow toRow(const QString &hlc, qint64 nowMs) const;
    // The id is kept; the name is always the one given.
    ProfileRecord copyWith(const QString &name, const ProfileChanges &changes = {}) const;

    friend bool operator==(const ProfileRecord &, const ProfileRecord &) = default;
};

// One report, or one panel of it.
struct ReportRecord
{
    QString id {};
    QString profileId {};
    QString title {};
    QDateTime collectedAt {}; // local time

    // Throws RowError for a missing id, profile_id or collected_at, or a wrong kind.
    static ReportRecord fromRow(const DbRow &row);

    friend bool operator==(const ReportRecord &, const ReportRecord &) = default;
};

// One measured value.
struct ObservationRecord
{
    QString id {};
    QString profileId {};
    QString reportId {}; // empty when the observation has no report
    QString parameterCode {};
    QString parameterName {};
    QDateTime observedAt {}; // local time
    QString valueReported {};
    QString unitReported {};
    std::optional<double> valueNum {};
    std::optional<double> refLow {};
    std::optional<double> refHigh {};
    std::optional<QList<RefBand>> refBands {};
    std::optional<ObservationFlag> flag {};
    std::optional<QString> source {};
    // When it was saved, in the order write stamps give saves across
    // devices (milliseconds); 0 when the row read did not tell.
    qint64 savedAt = 0;

    // The name is the catalogue's name of the code; the code stands in
    // without one. Throws RowError for a missing id, profile_id,
    // parameter_code, observed_at or value_reported, or a wrong kind.
    static ObservationRecord fromRow(const DbRow &row, const std::optional<QString> &catalogName);

    friend bool operator==(const ObservationRecord &, const ObservationRecord &) = default;
};

// Whether a reading was saved after another: by write stamp, then by date.
// A reading dated ahead by another device's clock does not hide one saved
// since; on both equal the one met first stays, as for the newest reading.
bool savedLater(const ObservationRecord &a, const ObservationRecord &b);
// The profile's reading of a test (any case) saved last, or null.
const ObservationRecord *lastSavedObservation(const QList<ObservationRecord> &observations,
                                              const QString &profileId, const QString &code);

// One line to store with a report.
struct ManualObservationInput
{
    QString parameterCode {};
    QString valueReported {}; // parsed when written
    std::optional<QString> unitReported {};
    std::optional<double> refLow {};
    std::optional<double> refHigh {};
    std::optional<QList<RefBand>> refBands {};
    // Stored in place of the flag the limits and bands give: the one the
    // report printed.
    std::optional<ObservationFlag> flag {};
    std::optional<QString> externalId {}; // skipped when a live observation has it
    QString source {};

    friend bool operator==(const ManualObservationInput &, const ManualObservationInput &) = default;
};

// One stored file attached to a report, visit, procedure or doctor.
struct AttachmentRecord
{
    QString id {};
    QString ownerType {};
    QString sha256 {}; // lower-case hex
    QString mime {};
    qint64 byteSize = 0;
    std::optional<QString> fileName {};
    // When it was attached; tells apart files of one name and size.
    QDateTime createdAt {};

    // The owner id must be present but is not carried. Throws RowError for a
    // missing required column or a wrong kind.
    static AttachmentRecord fromRow(const DbRow &row);

    friend bool operator==(const AttachmentRecord &, const AttachmentRecord &) = default;
};

// The text a flag is stored as in `observation.flag` ("critical_low").
QString flagToDb(ObservationFlag flag);
// Exact, case-sensitive; any other text is none.
std::optional<ObservationFlag> flagFromDb(const std::optional<QString> &text);

} // namespace corvane
