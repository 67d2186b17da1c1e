#pragma once

#include "data/db_row.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// One row as a medical list shows it: a history item (id, title, subtitle),
// a medicine (all fields) or a dose schedule (id, times JSON, rule).
struct MedicalItem
{
    QString id {};
    QString title {};
    std::optional<QString> subtitle {};
    // A history item's subtitle columns apart, in subtitle order, so that an
    // editor can show each one in its own field even when some are empty.
    QList<std::optional<QString>> details {};
    std::optional<QString> kind {};
    std::optional<QString> strength {};
    std::optional<QString> instructions {};
    std::optional<qint64> pillCount {};
    std::optional<QString> restockOn {};
    std::optional<QString> prescribedAs {};
    std::optional<QString> visitId {};
    std::optional<QString> dosageForm {};
    std::optional<QString> endDate {};

    // A `medication` row with its summary line as the subtitle. Throws
    // RowError for a missing id or name, or a column of the wrong kind.
    static MedicalItem fromMedicationRow(const DbRow &row);

    // A course runs until its end day has passed; a blank or unreadable end
    // day is no end day.
    bool isActiveCourse(const QDate &today) const;
    // "active" or "completed".
    QString courseStatus(const QDate &today) const;

    friend bool operator==(const MedicalItem &, const MedicalItem &) = default;
};

// One dose of today.
struct MedicationDoseSlot
{
    QString medicationId {};
    QString name {};
    QString kind {}; // "other" when the medicine has none
    QString hm {}; // "08:05"; an overflowing time keeps its text ("24:30")
    QDateTime scheduledAt {}; // local
    std::optional<QString> strength {};
    std::optional<QString> status {}; // "taken", "skipped", none while unmarked

    bool isDone() const;

    friend bool operator==(const MedicationDoseSlot &, const MedicationDoseSlot &) = default;
};

// One live schedule of a current medicine, for planning the daily dose alerts.
struct MedicationScheduleInfo
{
    QString medicationId {};
    QString medName {};
    QString medKind {}; // "other" when the medicine has none
    QStringList times {}; // as written in the time list
    std::optional<QString> medStrength {};

    friend bool operator==(const MedicationScheduleInfo &, const MedicationScheduleInfo &) = default;
};

// Doses marked in a window, by outcome.
struct DoseOutcomeCounts
{
    int skipped = 0;
    int taken = 0;

    friend bool operator==(const DoseOutcomeCounts &, const DoseOutcomeCounts &) = default;
};

// The stored kind: one of "allopathic", "ayurvedic", "homeopathic",
// "supplement", "other" exactly as given; any other text is "other".
QString medicationKindOrOther(const QString &kind);
// "Allopathic", "Ayurvedic / AYUSH", ...; "Medicine" for anything unknown.
QString medicationKindLabel(const std::optional<QString> &kind);

// The local calendar day an end-day text names: trimmed, read as an ISO 8601
// date or date-time. None when blank or unreadable.
std::optional<QDate> medicationEndDay(const std::optional<QString> &endDate);
// A medicine is current until its end day has passed.
bool medicationIsCurrent(const std::optional<QString> &endDate, const QDate &today);

} // namespace corvane
