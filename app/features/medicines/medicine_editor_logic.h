#pragma once

#include "data/dose_schedule.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// Counts typed into the editor (stock, days, intervals) are held to this
// many, so that date arithmetic on them cannot overflow.
inline constexpr qint64 kMaxEditorCount = 36500;

// "tablet" -> "tablets", "syrup" -> "ml"…; "units" for any other text.
QString doseUnitForForm(const QString &form);
// "syrup" -> "Syrup"…; a form outside the eight shows as stored.
QString dosageFormLabel(const QString &form);
// The stock field's label for a form: "Tablets left (optional)"…
QString stockFieldLabel(const QString &form);

struct DosageFormOption
{
    QString value;
    QString label;
};
// The eight dosage forms, in the order the editor offers them.
const QList<DosageFormOption> &dosageFormOptions();
// The five medicine kinds, in order.
const QStringList &medicineKinds();

enum class CourseMode { ongoing, days, until };
enum class FreqMode { daily, specific, interval };
enum class RestockMode { none, date, fromStock, nextVisit };

// The mask cut or padded with '0' to its seven weekdays.
QString paddedDayMask(const QString &mask);
int selectedDayCount(const QString &mask);
// The explanation line under the frequency choice.
QString freqSummary(FreqMode mode, const QString &daysMask, const QString &intervalText);

// One dose row as typed.
struct DoseRowText
{
    QString hm;
    QString amount;
};

// A typed whole number, held within ±kMaxEditorCount; none when it does not read.
std::optional<qint64> readEditorCount(const QString &text);
// A typed amount; none when it does not read as a finite number.
std::optional<double> readDoseAmount(const QString &text);
// The units taken per day, rounded up, at least 1.
qint64 unitsPerDay(const QList<DoseRowText> &rows);
// The rows with a time, each with its amount (1 when unreadable or not above 0).
QList<MedTimeSlot> doseSlotsOf(const QList<DoseRowText> &rows);
// The first time of day that two rows with a time share ("8:00" and "08:00"
// are one); none when every row has its own.
std::optional<QString> repeatedDoseTime(const QList<DoseRowText> &rows);

// When the restock alert falls and what the editor says about it. No day
// leaves the restock field as it was.
struct RestockPlan
{
    std::optional<QDate> alertOn;
    std::optional<QString> note;

    friend bool operator==(const RestockPlan &, const RestockPlan &) = default;
};
RestockPlan planRestock(RestockMode mode, const QString &pillsText, const QString &alertDaysText,
                        const std::optional<QString> &followUpYmd, const QList<DoseRowText> &rows,
                        const QDate &today);

// An upcoming follow-up visit the restock alert can count back from.
struct FollowUpOption
{
    QString dateYmd; // "yyyy-MM-dd"
    QString label;

    friend bool operator==(const FollowUpOption &, const FollowUpOption &) = default;
};

struct VisitRecord;
// The follow-up days still ahead (today counts) of the visits, nearest
// first, one per day: labelled with the doctor's name, or "Follow-up".
QList<FollowUpOption> upcomingFollowUps(const QList<VisitRecord> &visits, const QDate &today);

// What the editor hands back on "Save"; it writes nothing itself.
struct MedicineEditorResult
{
    QString name {}; // trimmed, never blank
    QString kind {};
    std::optional<QString> strength {};
    std::optional<QString> instructions {};
    std::optional<QString> pills {}; // as typed, trimmed
    std::optional<QString> restock {}; // a valid "yyyy-MM-dd"
    std::optional<QString> stockNote {};
    std::optional<QString> prescribedAs {};
    QString dosageForm {};
    std::optional<QString> endDate {}; // a valid "yyyy-MM-dd"
    QString daysMask = kEveryDayMask;
    std::optional<qint64> intervalDays {}; // 2 or more
    QString doseUnit {};
    QList<MedTimeSlot> slots {};

    friend bool operator==(const MedicineEditorResult &, const MedicineEditorResult &) = default;
};

} // namespace corvane
