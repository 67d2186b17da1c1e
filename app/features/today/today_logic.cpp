/*
 * Turns habit rows, dose slots and observations into the texts, states and counts that the today
 * page displays. The functions take their data as arguments and keep nothing between calls. The
 * habit summary, habit rows, week grid and family counts each get a habit's state from
 * habitDayState, so they agree on what is done. The week grid joins its sources by day: the keys
 * from dayKey look up dose states, habit logs and steps alike, so those maps must be keyed in the
 * same format.
 */
#include "features/today/today_logic.h"
#include "features/today/today_kit.h"

#include "dart_date.h"
#include "number_text.h"
#include "widgets/date_text.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

namespace corvane::today_page {

namespace {

const QString kDot = QStringLiteral(" · ");

// Rounds to the nearest whole number, halves away from zero: 2.5 reads "3".
QString wholeText(double value)
{
    return QString::number(std::llround(value));
}

} // namespace

// Only an absent or null column falls back to "yes_no"; other values pass through as text, unknown
// kinds included.
QString habitKind(const DbRow &habit)
{
    const QVariant kind = habit.value(QStringLiteral("kind"));
    return kind.isValid() && !kind.isNull() ? kind.toString() : QStringLiteral("yes_no");
}

// Text that is not a number counts as no goal rather than 0. Zero and negative goals are returned
// as they are, so callers test for more than 0 before they divide.
std::optional<double> habitGoal(const DbRow &habit)
{
    const QVariant goal = habit.value(QStringLiteral("goal_value"));
    if (!goal.isValid() || goal.isNull())
        return std::nullopt;
    bool ok = false;
    const double value = goal.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QString habitTitle(const DbRow &habit)
{
    const QVariant title = habit.value(QStringLiteral("title"));
    return title.isValid() && !title.isNull() ? title.toString() : QStringLiteral("Habit");
}

// An empty text is still a value here, which lets callers tell it from a missing one.
std::optional<QString> optionalColumn(const DbRow &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Accepts null so that the result of a log lookup can be passed straight in; a value that does not
// convert to a number also gives 0.
double dayValue(const DbRow *aggregate)
{
    if (!aggregate)
        return 0;
    const QVariant value = aggregate->value(QStringLiteral("value"));
    return value.isValid() && !value.isNull() ? value.toDouble() : 0;
}

// Year first and zero-padded, such as "2025-03-01", so the keys sort as text in date order.
QString dayKey(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// A done habit adds 1 and a partial one its share of the goal. With one habit done and another at
// 4 of 8, the sum is 1 + 0.5 and the text starts "1.5 of 2". A partial habit without a positive
// goal adds nothing, as it has no share to work out.
QString habitSummary(const QList<DbRow> &habits, const OrderedMap<QString, DbRow> &todayLogs)
{
    double sum = 0;
    for (const DbRow &habit : habits) {
        const std::optional<double> goal = habitGoal(habit);
        const DbRow *aggregate = todayLogs.find(habit.value(QStringLiteral("id")).toString());
        const HabitDayState state = habitDayState(goal, habitKind(habit), aggregate);
        if (state == HabitDayState::Done)
            sum += 1;
        else if (state == HabitDayState::Partial && goal && *goal > 0)
            sum += std::clamp(dayValue(aggregate) / *goal, 0.0, 1.0);
    }
    const qsizetype count = habits.size();
    const QString sumText
        = sum == std::floor(sum) ? QString::number(qint64(sum)) : QString::number(sum, 'f', 1);
    // The ending follows from the sum alone: 0 of 3 and 3 of 3 end in "done today", sums in
    // between in "partial counts". Without habits it reads "0 of 0 done today".
    const bool partial = sum > 0 && sum < double(count);
    return sumText + QStringLiteral(" of ") + QString::number(count)
        + (partial ? QStringLiteral(" partial counts") : QStringLiteral(" done today"));
}

// Works out state, status text and bar together. A duration habit in state Partial with goal 30,
// value 12 and no unit gets "12 of 30 min" and progress 0.4.
HabitRowView habitRowView(const DbRow &habit, const DbRow *todayAggregate)
{
    HabitRowView view;
    view.title = habitTitle(habit);
    const QString kind = habitKind(habit);
    view.yesNo = kind == QLatin1String("yes_no");
    const std::optional<double> goalValue = habitGoal(habit);
    const double goal = goalValue.value_or(0);
    const double value = dayValue(todayAggregate);
    view.state = habitDayState(goalValue, kind, todayAggregate);
    const QString unit = habit.value(QStringLiteral("unit_label")).toString();
    // The row's own unit wins; " min" is only the fallback for durations without one.
    const QString suffix = !unit.isEmpty()  ? QStringLiteral(" ") + unit
        : kind == QLatin1String("duration") ? QStringLiteral(" min")
                                            : QString();
    const bool goalSet = goal > 0;
    if (view.yesNo) {
        view.status = view.state == HabitDayState::Done ? QStringLiteral("Done") : QStringLiteral("Not yet");
    } else if (view.state == HabitDayState::None) {
        view.status = goalSet ? QString(QStringLiteral("0 of ") + wholeText(goal) + suffix)
                              : QStringLiteral("Not logged");
    } else {
        view.status = goalSet ? QString(wholeText(value) + QStringLiteral(" of ") + wholeText(goal) + suffix)
                              : QString(wholeText(value) + suffix);
    }
    // Done fills the bar even when no goal is set. Otherwise the share is clamped, so values past
    // the goal or below zero stay within 0..1, and without a positive goal progress keeps its 0.
    if (view.state == HabitDayState::Done)
        view.progress = 1;
    else if (goalSet)
        view.progress = std::clamp(value / goal, 0.0, 1.0);
    return view;
}

// Skipped slots stay in the total but are not taken: one taken, one skipped and one open slot give
// "1 of 3".
QString medicinesTitle(const QList<MedicationDoseSlot> &doses)
{
    if (doses.isEmpty())
        return QStringLiteral("Medicines");
    const auto taken = std::count_if(doses.cbegin(), doses.cend(), [](const MedicationDoseSlot &slot) {
        return slot.status == QStringLiteral("taken");
    });
    return QStringLiteral("Medicines  ") + QString::number(taken) + QStringLiteral(" of ")
        + QString::number(doses.size());
}

// The first slot met for a medicine is kept and later ones are ignored, so the result is the
// earliest time only if the list comes in time order.
QHash<QString, QString> firstDoseTimes(const QList<MedicationDoseSlot> &doses)
{
    QHash<QString, QString> first;
    for (const MedicationDoseSlot &slot : doses) {
        if (!first.contains(slot.medicationId))
            first.insert(slot.medicationId, slot.hm);
    }
    return first;
}

// Prefers the reported text and cuts it at the point, so "8500.7" gives 8500. Text such as "8,500"
// or "1e4" fails the pattern and the numeric value is used instead, rounded rather than cut. With
// neither usable the count is 0.
int stepCount(const ObservationRecord &observation)
{
    const QString text = observation.valueReported;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString head = point < 0 ? text : text.left(point);
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (integer.match(head).hasMatch()) {
        if (const std::optional<qint64> whole = parseInt(head))
            return int(std::clamp<qint64>(*whole, INT_MIN, INT_MAX));
    }
    // Finiteness is checked first because clamp lets NaN through, and converting NaN or an
    // out-of-range double to int is undefined.
    if (observation.valueNum && std::isfinite(*observation.valueNum))
        return int(std::clamp<double>(std::round(*observation.valueNum), INT_MIN, INT_MAX));
    return 0;
}

// Keeps the largest reading of a day instead of adding readings up: 3000 and then 5200 on one day
// give 5200. The cut-off compares instants, while the day is the local calendar date.
QMap<QString, int> stepsByDay(const QList<ObservationRecord> &observations, const QString &profileId,
                              const QDateTime &from)
{
    QMap<QString, int> byDay;
    const qint64 cut = from.toMSecsSinceEpoch();
    for (const ObservationRecord &observation : observations) {
        if (observation.profileId != profileId
            || observation.parameterCode.toLower() != QLatin1String("steps")
            || observation.observedAt.toMSecsSinceEpoch() < cut)
            continue;
        const QString day = dayKey(observation.observedAt.toLocalTime().date());
        const int count = stepCount(observation);
        // A day whose readings are all 0 gets no entry, so the map stays empty when there are no
        // steps, which weekGridIsEmpty relies on.
        if (count > byDay.value(day, 0))
            byDay.insert(day, count);
    }
    return byDay;
}

// For 3 March 2025 the list runs from 25 February to 3 March. The order matters, as weekGridRows
// fills its cells in the order of the days it is given.
QList<QDate> lastSevenDays(const QDate &today)
{
    QList<QDate> days;
    for (int back = 6; back >= 0; --back)
        days.append(today.addDays(-back));
    return days;
}

QString fmtSteps(int count)
{
    // From 10000 on a zero decimal is dropped: 10000 becomes "10.0k", then "10k", while 12345
    // gives "12.3k".
    if (count >= 10000) {
        QString text = QString::number(count / 1000.0, 'f', 1) + QLatin1Char('k');
        return text.replace(QStringLiteral(".0k"), QStringLiteral("k"));
    }
    if (count >= 1000) {
        // Only exact thousands lose the decimal here: 4000 gives "4k", but 4020 rounds to "4.0k"
        // and keeps it.
        if (count % 1000 == 0)
            return QString::number(count / 1000) + QLatin1Char('k');
        return QString::number(count / 1000.0, 'f', 1) + QLatin1Char('k');
    }
    return QString::number(count);
}

// Asks the input rather than the rows, because weekGridRows appends a steps row even when there is
// no data.
bool weekGridIsEmpty(const WeekGridInput &input)
{
    return input.medicineDayStates.isEmpty() && input.habits.isEmpty() && input.stepsByDay.isEmpty();
}

// Words match anywhere in the title, in any letter case, and the first group that matches wins:
// "Water before bed" gets the drop, as water is tested before bed.
Glyph gridHabitIcon(const QString &title)
{
    const QString t = title.toLower();
    const auto any = [&t](std::initializer_list<const char *> words) {
        return std::any_of(words.begin(), words.end(),
                           [&t](const char *word) { return t.contains(QLatin1String(word)); });
    };
    if (any({ "walk", "run", "step" }))
        return today_kit::walkGlyph;
    if (any({ "water", "glass", "hydrat" }))
        return today_kit::waterDropGlyph;
    if (any({ "sugar", "sweet", "no " }))
        return today_kit::blockGlyph;
    if (any({ "sleep", "bed" }))
        return today_kit::bedtimeGlyph;
    return Glyph::CheckCircleOutline;
}

QList<GridRow> weekGridRows(const WeekGridInput &input, const QList<QDate> &days)
{
    QList<GridRow> rows;
    // Counts partial days as good too. It serves medicine and habit rows; the steps row has cell
    // states of its own and counts its days separately.
    const auto countGood = [](const GridRow &row) {
        return int(std::count_if(row.cells.cbegin(), row.cells.cend(), [](const GridCell &cell) {
            return cell.state == CellState::Done || cell.state == CellState::Partial;
        }));
    };
    for (const auto &[medicineId, states] : input.medicineDayStates) {
        GridRow row;
        row.kind = GridRowKind::Medicine;
        row.title = input.medicineNames.value(medicineId, QStringLiteral("Medicine"));
        const QString first = input.firstDoseTimes.value(medicineId);
        // Tests for the key itself, so a medicine without a slot today gets the plain subtitle
        // instead of an empty time after the dot.
        row.subtitle = input.firstDoseTimes.contains(medicineId)
            ? QStringLiteral("Medicine · ") + storedTimeText(first)
            : QStringLiteral("Medicine");
        row.icon = Glyph::Medication;
        for (const QDate &day : days) {
            // A day missing from the states, or any state other than done and partial, becomes an
            // empty cell.
            const DoseDayState state = states.value(dayKey(day), DoseDayState::None);
            row.cells.append({ state == DoseDayState::Done          ? CellState::Done
                                   : state == DoseDayState::Partial ? CellState::Partial
                                                                    : CellState::None,
                               {} });
        }
        row.goodDays = countGood(row);
        rows.append(row);
    }
    for (const DbRow &habit : input.habits) {
        GridRow row;
        row.kind = GridRowKind::Habit;
        row.title = habitTitle(habit);
        const QString kind = habitKind(habit);
        const std::optional<double> goal = habitGoal(habit);
        const bool goalSet = goal && *goal > 0;
        // Only an amount habit with a positive goal mentions the goal; a yes/no habit never does,
        // even if its row carries one.
        row.subtitle = kind != QLatin1String("yes_no") && goalSet ? QStringLiteral("Habit · your goal")
                                                                  : QStringLiteral("Habit");
        const QVariant title = habit.value(QStringLiteral("title"));
        row.icon = gridHabitIcon(title.isNull() ? QString() : title.toString());
        const HabitDayLogs logs = input.weekLogs.value(habit.value(QStringLiteral("id")).toString());
        for (const QDate &day : days) {
            // A day without a log gives null, which habitDayState and dayValue are handed as it
            // is.
            const DbRow *aggregate = logs.find(dayKey(day));
            const HabitDayState state = habitDayState(goal, kind, aggregate);
            GridCell cell;
            if (state == HabitDayState::Done) {
                cell.state = CellState::Done;
            } else if (state == HabitDayState::Partial) {
                cell.state = CellState::Partial;
                // The percentage needs a positive goal to divide by; without one the cell is
                // partial but unlabelled. A value of 3 against 8 is 37.5 and reads "38%".
                if (goalSet) {
                    const double percent = std::clamp(dayValue(aggregate) / *goal * 100.0, 0.0, 100.0);
                    cell.label = QString::number(std::llround(percent)) + QLatin1Char('%');
                }
            }
            row.cells.append(cell);
        }
        row.goodDays = countGood(row);
        rows.append(row);
    }
    GridRow steps;
    steps.kind = GridRowKind::Steps;
    steps.title = QStringLiteral("Steps");
    steps.subtitle = QStringLiteral("Your goal ") + fmtSteps(stepGoal) + QStringLiteral(" · from phone");
    steps.icon = today_kit::walkGlyph;
    for (const QDate &day : days) {
        const int count = input.stepsByDay.value(dayKey(day), 0);
        GridCell cell;
        // With the goal at 8000, 0 steps is empty, 1 to 7999 partial and 8000 or more met. Only
        // met days count as good, unlike in the rows above.
        cell.state = count < 1 ? CellState::None
            : count < stepGoal ? CellState::StepsPartial
                               : CellState::StepsMet;
        if (count > 0)
            cell.label = fmtSteps(count);
        if (cell.state == CellState::StepsMet)
            ++steps.goodDays;
        steps.cells.append(cell);
    }
    rows.append(steps);
    return rows;
}

QString dayHeading(const QDate &day, bool isToday)
{
    return isToday ? QStringLiteral("Today ") + dayMonthText(day) : weekdayDayMonthText(day);
}

// A skipped dose is neither left nor done, yet it stays in the total. One taken, one skipped and
// one open dose plus one open habit give 1 dose left, 1 habit open, 1 done and a total of 4, so
// the first three need not add up to the total.
FamilyCounts familyCounts(const QList<MedicationDoseSlot> &doses, const QList<DbRow> &habits,
                          const OrderedMap<QString, DbRow> &todayLogs)
{
    FamilyCounts counts;
    int taken = 0;
    for (const MedicationDoseSlot &slot : doses) {
        if (slot.status == QStringLiteral("taken"))
            ++taken;
        else if (slot.status != QStringLiteral("skipped"))
            ++counts.dosesLeft;
    }
    int done = 0;
    for (const DbRow &habit : habits) {
        const DbRow *aggregate = todayLogs.find(habit.value(QStringLiteral("id")).toString());
        // A partly done habit is still open here, although habitSummary credits it with a share.
        if (habitDayState(habitGoal(habit), habitKind(habit), aggregate) == HabitDayState::Done)
            ++done;
        else
            ++counts.habitsOpen;
    }
    counts.done = taken + done;
    counts.total = int(doses.size() + habits.size());
    return counts;
}

// A part whose count is 0 is left out, so the dot appears only when both doses and habits remain.
QString familyStatusLine(int dosesLeft, int habitsOpen)
{
    if (dosesLeft <= 0 && habitsOpen <= 0)
        return QStringLiteral("Caught up today");
    QStringList parts;
    if (dosesLeft > 0)
        parts.append(QString::number(dosesLeft)
                     + (dosesLeft == 1 ? QStringLiteral(" dose") : QStringLiteral(" doses"))
                     + QStringLiteral(" left"));
    if (habitsOpen > 0)
        parts.append(QString::number(habitsOpen)
                     + (habitsOpen == 1 ? QStringLiteral(" habit") : QStringLiteral(" habits"))
                     + QStringLiteral(" open"));
    return parts.join(kDot);
}

// The result points into the caller's list, or is null without a match; it must not be used after
// that list is changed or destroyed.
const ObservationRecord *latestObservation(const QList<ObservationRecord> &observations,
                                           const QString &profileId, const QString &code)
{
    const QString wanted = code.toLower();
    const ObservationRecord *latest = nullptr;
    for (const ObservationRecord &observation : observations) {
        if (observation.profileId != profileId || observation.parameterCode.toLower() != wanted)
            continue;
        if (!latest || observation.observedAt > latest->observedAt)
            latest = &observation;
    }
    return latest;
}

QString sleepLabel(const ObservationRecord &observation)
{
    // The reported text is read as hours first, and the numeric value steps in only when the text
    // gives no finite number.
    std::optional<double> hours = parseDouble(observation.valueReported);
    if (!hours || !std::isfinite(*hours))
        hours = observation.valueNum;
    if (!hours || !std::isfinite(*hours))
        return QStringLiteral("Sleep ") + observation.valueReported + QLatin1Char(' ')
            + observation.unitReported;
    // Rounds to whole minutes before splitting, so the minutes cannot reach 60: 7.999 hours become
    // 480 minutes and read "8 h". 6.1 hours become 366 minutes and read "6 h 06 m".
    const qint64 minutes = std::llround(*hours * 60);
    const qint64 h = minutes / 60;
    const qint64 m = minutes % 60;
    if (m == 0)
        return QStringLiteral("Sleep ") + QString::number(h) + QStringLiteral(" h");
    return QStringLiteral("Sleep ") + QString::number(h) + QStringLiteral(" h ")
        + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) + QStringLiteral(" m");
}

// Values without an observation are left out, so the list may be shorter than three or empty, as
// it is without a profile.
QStringList footerParts(const QList<ObservationRecord> &observations, const std::optional<QString> &profileId)
{
    QStringList parts;
    if (!profileId)
        return parts;
    if (const ObservationRecord *sleep
        = latestObservation(observations, *profileId, QStringLiteral("sleep_hrs")))
        parts.append(sleepLabel(*sleep));
    if (const ObservationRecord *weight = lastSavedObservation(observations, *profileId, QStringLiteral("weight")))
        parts.append(QStringLiteral("Weight ") + weight->valueReported + QLatin1Char(' ')
                     + weight->unitReported);
    const ObservationRecord *sys = latestObservation(observations, *profileId, QStringLiteral("bp_sys"));
    const ObservationRecord *dia = latestObservation(observations, *profileId, QStringLiteral("bp_dia"));
    // The pair needs both readings. The first alone is still shown, while the second alone adds
    // nothing.
    if (sys && dia)
        parts.append(QStringLiteral("BP ") + sys->valueReported + QLatin1Char('/') + dia->valueReported);
    else if (sys)
        parts.append(QStringLiteral("BP ") + sys->valueReported);
    return parts;
}

} // namespace corvane::today_page
