#pragma once

#include "data/db_row.h"
#include "data/habit_schedule.h"
#include "data/habits_notes_store.h"
#include "data/models.h"
#include "theme/material_icons.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace corvane {

// The rules of the habits page, the habit detail and the habit editor,
// apart from their widgets.
namespace habit_page {

// The habit's icon by its template key and title.
Glyph habitIconFor(const DbRow &habit);

// The selection after a load: kept while its habit is listed, else the
// newest habit; none only without habits.
std::optional<QString> settledSelection(const std::optional<QString> &selected, const QList<DbRow> &habits);

// The 30-day tally of a list row: "Every day · 12/30", or "… · —" when no
// day was due.
QString tallyLine(const DbRow &habit, const HabitDayLogs &logs, const QDate &today);

// The first and last day the detail reads: the earlier of the first day of
// the month two months back and today less 89 days, to the month's end.
std::pair<QDate, QDate> detailWindow(const QDate &today);

// The unit a detail shows: the trimmed unit label, else "min" for a
// duration, else empty.
QString detailUnit(const DbRow &habit);

// The reminder of the settings card: "Off", "On" without a time, else the
// time of day as the rest of the app writes it ("9:00 AM").
QString reminderText(const DbRow &habit);

// The four statistics chips, labels and values.
struct StatChip
{
    QString label {};
    QString value {};
};
QList<StatChip> detailChips(const DbRow &habit, const HabitDayLogs &logs, const QDate &today);

enum class MonthCell { Off, None, Partial, Done };
// The state of one day of a month grid.
MonthCell monthCellState(const DbRow &habit, const HabitDayLogs &logs, const QDate &day, const QDate &today);
// The three months the detail shows, oldest first.
QList<QDate> detailMonths(const QDate &today);

// One day of the week bars, Monday to Sunday of today's week.
struct WeekBar
{
    QDate day {};
    double amount = 0;
    bool partial = false;
    double share = 0.04; // of the bar height, 0.04..1
    QString amountText {};
};
QList<WeekBar> weekBars(const DbRow &habit, const HabitDayLogs &logs, const QDate &today);

// "Remove “Walk” from this profile. Past logs stay on device until purged."
QString deleteMessage(const DbRow &habit);

// The working state of the habit editor.
struct EditorState
{
    QString profileId {};
    QString title {};
    QString kind = QStringLiteral("yes_no");
    QString goal {};
    QString unit {};
    QString days = QStringLiteral("1111111");
    bool reminderOn = false;
    QString reminderTime = QStringLiteral("08:00");
    std::optional<QString> templateKey {};
    bool allCharts = false;
    QStringList chosenCharts {};
};

// Chart codes and their labels, in the order they were gathered.
class ChartLabels
{
public:
    void set(const QString &code, const QString &label);
    void addIfMissing(const QString &code, const QString &label);
    bool contains(const QString &code) const { return _codes.contains(code); }
    QString labelFor(const QString &code) const;
    const QStringList &codes() const { return _codes; }
    // The codes sorted by their lower-cased labels.
    QStringList pickable() const;
    // A stored link as a pickable code: the code itself, a code or label in
    // any letter case, or else the link added under its own name. None for
    // a blank link or "*".
    std::optional<QString> resolve(const QString &token);

private:
    QStringList _codes;
    QStringList _labels;
};

// The profile's observed codes (a later observation names its code), then
// the catalogue's codes not seen yet.
ChartLabels chartLabels(const QList<ObservationRecord> &observations, const QString &profileId,
                        const QList<std::pair<QString, QString>> &catalogCodes);

// The editor's state for a new habit (no row) or an existing one.
EditorState editorStateFor(const std::optional<DbRow> &existing, const QString &defaultProfileId,
                           ChartLabels &labels);

// Fills the editor from a template.
void applyTemplate(EditorState &state, const HabitTemplate &habitTemplate);

// "8" for 8.0, "7.25" for 7.25.
QString goalText(double goal);

// What Save stores; none for a blank title.
std::optional<HabitInput> habitInputFor(const EditorState &state);

// "Search and add a chart", "Shows on 1 chart", "Shows on 3 charts".
QString chosenChartsLine(int count);

} // namespace habit_page

} // namespace corvane
