#pragma once

#include "data/adherence.h"
#include "data/medical_models.h"

#include <QDate>
#include <QList>
#include <QWidget>

class QProgressBar;

namespace corvane {

class LocalStore;
class MonthGrid;
class StatTile;
class TextLabel;

// The month's figures for the days up to and including today: every dose
// day counts, and of those the days taken in full, in part and skipped.
struct MonthTrackCounts
{
    int taken = 0;
    int counted = 0;
    int partial = 0;
    int skipped = 0;

    friend bool operator==(const MonthTrackCounts &, const MonthTrackCounts &) = default;
};

MonthTrackCounts countMonthDays(const DoseDayStates &states, const QDate &today);

// One cell of the month calendar after the weekday row: a blank before the
// 1st (day 0), else a day of the month and its state.
struct MonthGridCell
{
    int day = 0;
    DoseDayState state = DoseDayState::None;

    friend bool operator==(const MonthGridCell &, const MonthGridCell &) = default;
};

// Blanks up to the weekday of the 1st (the week starts on Monday), then every
// day of the month; a day without a state reads as "none".
QList<MonthGridCell> monthGridCells(const QDate &month, const DoseDayStates &states);

// How one medicine was taken over a month: three figures, the calendar of
// its day states with a legend, month by month, and its instructions. It
// reads the store when it opens, when the month changes and when it is
// given another medicine; it writes nothing.
class MedicineMonthTrack : public QWidget
{
    Q_OBJECT

public:
    MedicineMonthTrack(LocalStore &store, const MedicalItem &medication, QWidget *parent = nullptr);

    // Another medicine reloads the month shown.
    void setMedication(const MedicalItem &medication);
    // Moves to the first day of the month delta months away and reloads.
    void shiftMonth(int delta);

    // The first day of the month shown.
    QDate month() const { return _month; }
    bool isLoading() const { return _loading; }
    const MonthTrackCounts &counts() const { return _counts; }
    const DoseDayStates &states() const { return _states; }
    // "This month", "Partial days" and "Skipped" as shown.
    QStringList figures() const;
    QString monthTitle() const;

private:
    void _load();
    void _render();

    LocalStore &_store;
    MedicalItem _medication;
    QDate _month;
    DoseDayStates _states;
    bool _loading = true;
    MonthTrackCounts _counts;

    QProgressBar *_progress;
    QWidget *_body;
    StatTile *_thisMonth;
    StatTile *_partial;
    StatTile *_skipped;
    TextLabel *_title;
    MonthGrid *_grid;
    QWidget *_instructions;
    TextLabel *_instructionsText;
};

} // namespace corvane
