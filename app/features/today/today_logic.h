#pragma once

#include "data/adherence.h"
#include "data/db_row.h"
#include "data/habit_schedule.h"
#include "data/medical_models.h"
#include "data/models.h"
#include "ordered_map.h"
#include "theme/material_icons.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace corvane {

// The rules of the today page, its week grid, family card and health
// footer, apart from their widgets.
namespace today_page {

inline constexpr int stepGoal = 8000;

// A habit row's kind ("yes_no" when absent) and goal (none when absent).
QString habitKind(const DbRow &habit);
std::optional<double> habitGoal(const DbRow &habit);
QString habitTitle(const DbRow &habit);
// A text column; none when absent or null.
std::optional<QString> optionalColumn(const DbRow &row, const QString &column);
// The aggregate's "value"; 0 without an aggregate or a value.
double dayValue(const DbRow *aggregate);
QString dayKey(const QDate &day);

// "1.5 of 2 partial counts", "3 of 3 done today".
QString habitSummary(const QList<DbRow> &habits, const OrderedMap<QString, DbRow> &todayLogs);

// What one habit row of the habits card shows.
struct HabitRowView
{
    QString title {};
    QString status {};
    HabitDayState state = HabitDayState::None;
    bool yesNo = true;
    double progress = 0; // 0..1; the bar is shown for amount habits only
};
HabitRowView habitRowView(const DbRow &habit, const DbRow *todayAggregate);

// "Medicines" without slots, else "Medicines  1 of 3" (taken of all).
QString medicinesTitle(const QList<MedicationDoseSlot> &doses);
// Each medicine's earliest slot "HH:MM" of today.
QHash<QString, QString> firstDoseTimes(const QList<MedicationDoseSlot> &doses);

// The highest step count of each day from the cut-off instant on, by day key.
QMap<QString, int> stepsByDay(const QList<ObservationRecord> &observations, const QString &profileId,
                              const QDateTime &from);
// The count a step observation carries.
int stepCount(const ObservationRecord &observation);

// The seven calendar days that end today, oldest first.
QList<QDate> lastSevenDays(const QDate &today);

// "999", "1k", "1.5k", "4.0k", "10k", "12.3k".
QString fmtSteps(int count);

enum class CellState { None, Done, Partial, StepsMet, StepsPartial };

struct GridCell
{
    CellState state = CellState::None;
    QString label {}; // empty for most cells
};

enum class GridRowKind { Medicine, Habit, Steps };

struct GridRow
{
    GridRowKind kind = GridRowKind::Habit;
    QString title {};
    QString subtitle {};
    Glyph icon = Glyph::CheckCircleOutline;
    QList<GridCell> cells {}; // one per day, oldest first
    int goodDays = 0;
};

struct WeekGridInput
{
    QList<DbRow> habits {};
    OrderedMap<QString, DoseDayStates> medicineDayStates {};
    QHash<QString, QString> medicineNames {};
    QHash<QString, QString> firstDoseTimes {};
    OrderedMap<QString, HabitDayLogs> weekLogs {};
    QMap<QString, int> stepsByDay {};
};

// True when the grid is only its hint text.
bool weekGridIsEmpty(const WeekGridInput &input);
// Medicines, then habits, then steps; the divider goes before steps when
// any medicine or habit row is there.
QList<GridRow> weekGridRows(const WeekGridInput &input, const QList<QDate> &days);
// The walking figure, water drop, prohibition sign, moon or check.
Glyph gridHabitIcon(const QString &title);
// "Today 13 Dec" or "Sat 12 Dec".
QString dayHeading(const QDate &day, bool isToday);

// One household member's standing today.
struct FamilyCounts
{
    int dosesLeft = 0;
    int habitsOpen = 0;
    int done = 0;
    int total = 0;
};
FamilyCounts familyCounts(const QList<MedicationDoseSlot> &doses, const QList<DbRow> &habits,
                          const OrderedMap<QString, DbRow> &todayLogs);
// "Caught up today", "2 doses left · 1 habit open".
QString familyStatusLine(int dosesLeft, int habitsOpen);

// The profile's latest observation of the code (any letter case); of equal
// times the one earlier in the list.
const ObservationRecord *latestObservation(const QList<ObservationRecord> &observations,
                                           const QString &profileId, const QString &code);
// "Sleep 7 h 30 m", "Sleep 8 h", or the reported text and unit.
QString sleepLabel(const ObservationRecord &observation);
// The footer's bold parts, in order: sleep, weight, blood pressure.
QStringList footerParts(const QList<ObservationRecord> &observations,
                        const std::optional<QString> &profileId);

} // namespace today_page

} // namespace corvane
