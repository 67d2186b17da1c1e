/*
 * Turns a habit row and its day logs into the icons, texts, statistics, month cells and week bars
 * that the habit widgets show, and carries the editor's state from a stored row to the input that
 * gets saved. Day-based functions take today as an argument, so they never ask a clock themselves.
 * For the editor, chartLabels gathers the known codes first, editorStateFor then resolves the
 * stored links against them and may add to them, and habitInputFor finally reduces the edited
 * state to what is stored. Nothing here creates a widget or touches a store.
 */
#include "features/today/habit_logic.h"
#include "features/today/today_kit.h"

#include "data/json_list_column.h"
#include "features/today/habit_amount_dialogs.h"
#include "features/today/today_logic.h"
#include "number_text.h"
#include "widgets/date_text.h"

#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace corvane::habit_page {

namespace {

// A missing or null column reads as an empty text, so the key and title tests of habitIconFor
// simply fail to match.
QString lowerText(const DbRow &row, const QString &column)
{
    const QVariant value = row.value(column);
    return value.isValid() && !value.isNull() ? value.toString().toLower() : QString();
}

// startOfDay gives the first moment that exists on the day, which is later than 00:00 where a
// clock change skips midnight.
QDateTime midnight(const QDate &day)
{
    return day.startOfDay();
}

// Counts a window of the given number of days with today as its last day, hence the minus one: 30
// days ending on 30 June start on 1 June.
HabitWindowStats windowStats(const DbRow &habit, const HabitDayLogs &logs, const QDate &today, int days)
{
    return habitWindowStats(habit, logs, midnight(today.addDays(-(days - 1))), midnight(today), today);
}

} // namespace

// The first match wins, so the order of the tests matters: "No sugary water" gets the water drop
// because water is tested before sugar. A title matching nothing falls through to the plain check
// mark.
Glyph habitIconFor(const DbRow &habit)
{
    const QString key = lowerText(habit, QStringLiteral("template_key"));
    const QString title = lowerText(habit, QStringLiteral("title"));
    if (key == QLatin1String("walk") || title.contains(QLatin1String("walk")))
        return today_kit::walkGlyph;
    if (key == QLatin1String("water") || title.contains(QLatin1String("water")))
        return today_kit::waterDropGlyph;
    // "no " counts only at the start of the title, since "piano practice" contains it as well.
    if (title.contains(QLatin1String("sugar")) || title.startsWith(QLatin1String("no "))
        || title.contains(QLatin1String("avoid")))
        return today_kit::blockGlyph;
    if (key == QLatin1String("sleep_early") || title.contains(QLatin1String("sleep")))
        return today_kit::bedtimeGlyph;
    if (key == QLatin1String("meditate") || title.contains(QLatin1String("meditat")))
        return today_kit::meditateGlyph;
    if (title.contains(QLatin1String("stretch")))
        return today_kit::stretchGlyph;
    // These words match anywhere in the lower-cased title, so "Morning pills" is found through
    // "pill".
    for (const char *word : { "pill", "tablet", "medicine", "statin", "thyroid" }) {
        if (title.contains(QLatin1String(word)))
            return Glyph::Medication;
    }
    return Glyph::CheckCircleOutline;
}

// The fallback is the first row of the list, so the caller's order decides which habit that is. A
// selection whose habit has gone is replaced the same way as no selection.
std::optional<QString> settledSelection(const std::optional<QString> &selected, const QList<DbRow> &habits)
{
    if (selected) {
        for (const DbRow &habit : habits) {
            if (habit.value(QStringLiteral("id")).toString() == *selected)
                return selected;
        }
    }
    if (habits.isEmpty())
        return std::nullopt;
    return habits.constFirst().value(QStringLiteral("id")).toString();
}

QString tallyLine(const DbRow &habit, const HabitDayLogs &logs, const QDate &today)
{
    const HabitWindowStats stats = windowStats(habit, logs, today, 30);
    // Without a scheduled day there is nothing to measure against, so a dash stands in place of
    // "0/0".
    const QString tally = stats.scheduled == 0
        ? QStringLiteral("—")
        : QString::number(stats.done) + QLatin1Char('/') + QString::number(stats.scheduled);
    return habitScheduleLabel(today_page::optionalColumn(habit, QStringLiteral("days_mask")))
        + QStringLiteral(" · ") + tally;
}

// Covers both the month grids of detailMonths and the 90-day window of detailChips, so one read of
// logs can serve the two. On 31 May the grids reach further back (1 March against 3 March); on 5
// May of a common year the 90 days do (5 February against 1 March). Narrowing either bound would
// make days with logs look empty.
std::pair<QDate, QDate> detailWindow(const QDate &today)
{
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate threeMonths = monthStart.addMonths(-2);
    const QDate ninety = today.addDays(-89);
    // The last day is found as the day before the next month's first, which fits months of any
    // length.
    return { std::min(threeMonths, ninety), monthStart.addMonths(1).addDays(-1) };
}

QString reminderText(const DbRow &habit)
{
    const QString label = habitReminderLabel(habit);
    if (label == QLatin1String("Off"))
        return label;
    const QString hm = today_page::optionalColumn(habit, QStringLiteral("reminder_hm")).value_or(QString());
    // A stored value that is no time of day reads as its label.
    const QString shown = storedTimeText(hm);
    // An unchanged text means no time was recognised, so the label is shown instead of the raw
    // column value.
    return shown != hm ? shown : label;
}

QString detailUnit(const DbRow &habit)
{
    const QString unit
        = today_page::optionalColumn(habit, QStringLiteral("unit_label")).value_or(QString()).trimmed();
    if (!unit.isEmpty())
        return unit;
    return today_page::habitKind(habit) == QLatin1String("duration") ? QStringLiteral("min") : QString();
}

QList<StatChip> detailChips(const DbRow &habit, const HabitDayLogs &logs, const QDate &today)
{
    const HabitWindowStats s30 = windowStats(habit, logs, today, 30);
    const HabitWindowStats s90 = windowStats(habit, logs, today, 90);
    const auto ofText = [](const HabitWindowStats &s) {
        return s.scheduled == 0
            ? QStringLiteral("—")
            : QString::number(s.done) + QStringLiteral(" of ") + QString::number(s.scheduled);
    };
    // The average runs over the days that carry a value, not over the scheduled days. The dash
    // stays when there are none, which also keeps the division away from zero.
    QString average = QStringLiteral("—");
    if (s30.valuedDays > 0) {
        const double mean = s30.sumValues / s30.valuedDays;
        // A whole mean is written without decimals: 42 over 6 days gives "7", while 45 over 6
        // gives "7.5". A mean of 2.96 is rounded to "3.0", because the test looks at the value
        // before rounding.
        average = mean == std::floor(mean) ? QString::number(qint64(mean)) : QString::number(mean, 'f', 1);
        const QString unit = detailUnit(habit);
        if (!unit.isEmpty())
            average += QLatin1Char(' ') + unit;
    }
    return {
        { QStringLiteral("Last 30 days"), ofText(s30) },
        { QStringLiteral("Last 90 days"), ofText(s90) },
        { QStringLiteral("Average"), average },
        { QStringLiteral("Partial days"), QString::number(s30.partial) },
    };
}

// The schedule is tested before the log, so a day off stays Off even when something was logged on
// it. Days after today are Off too, which keeps them apart from due days that were missed.
MonthCell monthCellState(const DbRow &habit, const HabitDayLogs &logs, const QDate &day, const QDate &today)
{
    const QString mask = normalizedHabitMask(today_page::optionalColumn(habit, QStringLiteral("days_mask")));
    if (!habitScheduledOn(mask, day) || day > today)
        return MonthCell::Off;
    switch (habitDayState(today_page::habitGoal(habit), today_page::habitKind(habit),
                          logs.find(today_page::dayKey(day)))) {
    case HabitDayState::Done:
        return MonthCell::Done;
    case HabitDayState::Partial:
        return MonthCell::Partial;
    case HabitDayState::None:
        break;
    }
    return MonthCell::None;
}

QList<QDate> detailMonths(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    return { first.addMonths(-2), first.addMonths(-1), first };
}

// Works in two passes: the first collects the seven days and finds the largest amount, the second
// divides by it. Shares can't be set in the first pass, because a later day may still raise the
// scale.
QList<WeekBar> weekBars(const DbRow &habit, const HabitDayLogs &logs, const QDate &today)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back two days and a
    // Monday none.
    const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
    const std::optional<double> goal = today_page::habitGoal(habit);
    const QString kind = today_page::habitKind(habit);
    QList<WeekBar> bars;
    // Starting at 1 keeps the later division valid in a week with neither amounts nor a goal.
    double scale = 1;
    if (goal && *goal > 0)
        scale = std::max(scale, *goal);
    for (int i = 0; i < 7; ++i) {
        WeekBar bar;
        bar.day = monday.addDays(i);
        const DbRow *aggregate = logs.find(today_page::dayKey(bar.day));
        bar.amount = today_page::dayValue(aggregate);
        bar.partial = habitDayState(goal, kind, aggregate) == HabitDayState::Partial;
        if (bar.amount > 0)
            bar.amountText = bar.amount == std::floor(bar.amount) ? QString::number(qint64(bar.amount))
                                                                  : QString::number(bar.amount, 'f', 1);
        scale = std::max(scale, bar.amount);
        bars.append(bar);
    }
    // With a goal of 8 and amounts of 4 and 10 the scale is 10, giving shares of 0.4 and 1. The
    // lower bound leaves a visible stub for an empty day.
    for (WeekBar &bar : bars)
        bar.share = std::clamp(bar.amount / scale, 0.04, 1.0);
    return bars;
}

QString deleteMessage(const DbRow &habit)
{
    return QStringLiteral("Remove “") + today_page::habitTitle(habit)
        + QStringLiteral("” from this profile. Past logs stay on device until purged.");
}

// The two lists run in parallel: a label sits at the index of its code, so both must grow
// together. Setting a known code replaces its label and keeps its place.
void ChartLabels::set(const QString &code, const QString &label)
{
    const qsizetype at = _codes.indexOf(code);
    if (at < 0) {
        _codes.append(code);
        _labels.append(label);
    } else {
        _labels[at] = label;
    }
}

void ChartLabels::addIfMissing(const QString &code, const QString &label)
{
    if (!_codes.contains(code))
        set(code, label);
}

QString ChartLabels::labelFor(const QString &code) const
{
    const qsizetype at = _codes.indexOf(code);
    return at < 0 ? code : _labels.at(at);
}

QStringList ChartLabels::pickable() const
{
    QStringList sorted = _codes;
    // The stable sort leaves codes with equal labels in the order they were gathered.
    std::stable_sort(sorted.begin(), sorted.end(), [this](const QString &a, const QString &b) {
        return labelFor(a).toLower() < labelFor(b).toLower();
    });
    return sorted;
}

// Tries an exact code before ignoring case, so codes that differ only in case stay distinct. With
// the code "HBA1C" labelled "Glycated", the link "glycated" gives "HBA1C". An unknown link is
// added to the lists, so a saved choice isn't lost when its chart is no longer listed.
std::optional<QString> ChartLabels::resolve(const QString &token)
{
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("*"))
        return std::nullopt;
    if (_codes.contains(trimmed))
        return trimmed;
    const QString lower = trimmed.toLower();
    for (qsizetype i = 0; i < _codes.size(); ++i) {
        if (_codes.at(i).toLower() == lower || _labels.at(i).toLower() == lower)
            return _codes.at(i);
    }
    set(trimmed, trimmed);
    return trimmed;
}

ChartLabels chartLabels(const QList<ObservationRecord> &observations, const QString &profileId,
                        const QList<std::pair<QString, QString>> &catalogCodes)
{
    ChartLabels labels;
    for (const ObservationRecord &observation : observations) {
        if (observation.profileId != profileId || observation.parameterCode.isEmpty())
            continue;
        labels.set(observation.parameterCode,
                   observation.parameterName.isEmpty() ? observation.parameterCode
                                                       : observation.parameterName);
    }
    // The catalogue comes second and only fills gaps, so a name taken from the profile's own
    // observations wins.
    for (const auto &[code, name] : catalogCodes)
        labels.addIfMissing(code, name.isEmpty() ? code : name);
    return labels;
}

QString goalText(double goal)
{
    QString text = doubleText(goal);
    if (text.endsWith(QLatin1String(".0")))
        text.chop(2);
    return text;
}

// Without a row the defaults of EditorState stand, apart from the profile. With one, resolving its
// links may add codes to labels, so a picker should read them after this call.
EditorState editorStateFor(const std::optional<DbRow> &existing, const QString &defaultProfileId,
                           ChartLabels &labels)
{
    EditorState state;
    state.profileId = defaultProfileId;
    if (!existing)
        return state;
    const DbRow &row = *existing;
    state.profileId
        = today_page::optionalColumn(row, QStringLiteral("profile_id")).value_or(defaultProfileId);
    state.title = today_page::optionalColumn(row, QStringLiteral("title")).value_or(QString());
    state.kind = today_page::habitKind(row);
    if (const std::optional<double> goal = today_page::habitGoal(row))
        state.goal = goalText(*goal);
    state.unit = today_page::optionalColumn(row, QStringLiteral("unit_label")).value_or(QString());
    state.days = normalizedHabitMask(today_page::optionalColumn(row, QStringLiteral("days_mask")));
    state.reminderOn = row.value(QStringLiteral("reminder_enabled")).toInt() == 1;
    state.reminderTime
        = today_page::optionalColumn(row, QStringLiteral("reminder_hm")).value_or(QStringLiteral("08:00"));
    state.templateKey = today_page::optionalColumn(row, QStringLiteral("template_key"));
    const QStringList links = habitChartCodes(row);
    state.allCharts = chartCodesAreAll(links);
    // "*" is carried by allCharts alone, and charts named next to it are still kept as chosen. Two
    // links can resolve to one code, for instance in different letter case, so repeats are
    // dropped.
    for (const QString &link : links) {
        if (link.trimmed() == QLatin1String("*"))
            continue;
        if (const std::optional<QString> code = labels.resolve(link)) {
            if (!state.chosenCharts.contains(*code))
                state.chosenCharts.append(*code);
        }
    }
    return state;
}

// Overwrites only what a template defines; the days, reminder, charts and profile already entered
// stay.
void applyTemplate(EditorState &state, const HabitTemplate &habitTemplate)
{
    state.templateKey = habitTemplate.key;
    state.title = habitTemplate.title;
    state.kind = habitTemplate.kind.isEmpty() ? QStringLiteral("yes_no") : habitTemplate.kind;
    state.goal = habitTemplate.goal;
    state.unit = habitTemplate.unit;
}

// Copies neither profileId nor templateKey, so a caller that needs them must take them from the
// state.
std::optional<HabitInput> habitInputFor(const EditorState &state)
{
    const QString title = state.title.trimmed();
    if (title.isEmpty())
        return std::nullopt;
    HabitInput input;
    input.title = title;
    input.kind = state.kind;
    // Accepts "8", "8.", "7.25" and ".5", but no sign, exponent or comma. Other text, like any
    // goal of a yes/no habit, leaves goalValue unset and doesn't stop the save.
    static const QRegularExpression decimal(QStringLiteral("^(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString goal = state.goal.trimmed();
    if (state.kind != QLatin1String("yes_no") && decimal.match(goal).hasMatch())
        input.goalValue = parseDouble(goal);
    const QString unit = state.unit.trimmed();
    if (!unit.isEmpty())
        input.unitLabel = unit;
    input.daysMask = state.days;
    input.reminderEnabled = state.reminderOn;
    if (state.reminderOn)
        input.reminderHm = state.reminderTime.trimmed();
    // All charts is stored as the single link "*", and the individually chosen codes are then left
    // out.
    input.chartCodes = state.allCharts ? QStringList { QStringLiteral("*") } : state.chosenCharts;
    return input;
}

QString chosenChartsLine(int count)
{
    if (count == 0)
        return QStringLiteral("Search and add a chart");
    return QStringLiteral("Shows on ") + QString::number(count)
        + (count == 1 ? QStringLiteral(" chart") : QStringLiteral(" charts"));
}

} // namespace corvane::habit_page
