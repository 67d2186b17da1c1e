#pragma once

#include "data/db_row.h"
#include "data/habit_schedule.h"
#include "data/medical_models.h"
#include "features/today/today_logic.h"

#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class FamilyTodayCard;
class LocalStore;
class Preferences;
class TodayCardShell;
class TodayWeekGrid;

// The active profile's day: today's doses and habits with one-click
// logging, how every family member stands, and the last seven days. The
// page does not listen to the store: the shell asks it to load after its
// refresh, after a reload of the store and when it is selected, and it
// loads after its own writes.
class TodayScreen : public QWidget
{
    Q_OBJECT

public:
    // Inside the page's side margins, from this width the cards sit in a row
    // above the week grid; below it everything is one scrolling list.
    static constexpr int twoBandWidth = 900;

    TodayScreen(LocalStore &store, Preferences &preferences, std::function<void()> onChanged, bool desktop,
                std::function<void()> onOpenHabits, std::function<void()> onOpenMedicines,
                QWidget *parent = nullptr);
    ~TodayScreen() override;

    void load();
    // The shell's rebuild: another profile's day is loaded at once.
    void rebuild();
    // The habit editor for a new habit.
    void promptAdd();
    // Logs (on) or clears (off) today's progress of the habit.
    void toggleHabit(const QString &habitId, bool on);
    // The habit's detail as a page of its own.
    void openHabit(const QString &habitId);

    bool isLoading() const { return _loading; }
    const QList<DbRow> &habits() const { return _habits; }
    const QList<MedicationDoseSlot> &doses() const { return _doses; }
    const QMap<QString, int> &stepsByDay() const { return _stepsByDay; }
    bool isTwoBand() const { return _twoBand; }
    TodayCardShell *medicinesCard() const { return _medicinesCard; }
    TodayCardShell *habitsCard() const { return _habitsCard; }
    FamilyTodayCard *familyCard() const { return _familyCard; }
    TodayWeekGrid *weekGrid() const { return _weekGrid; }

Q_SIGNALS:
    // After every applied load.
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _layoutTwoBand() const;
    void _render();
    void _refreshAndReload();
    QWidget *_medicinesBody();
    QWidget *_habitsBody();
    QWidget *_habitRow(const DbRow &habit);

    LocalStore &_store;
    Preferences &_preferences;
    std::function<void()> _onChanged;
    std::function<void()> _onOpenHabits;
    std::function<void()> _onOpenMedicines;

    bool _loading = true;
    quint64 _generation = 0;
    std::optional<QString> _loadedProfileId;
    QList<DbRow> _habits;
    OrderedMap<QString, DbRow> _todayLogs;
    OrderedMap<QString, HabitDayLogs> _weekLogs;
    QList<MedicationDoseSlot> _doses;
    OrderedMap<QString, DoseDayStates> _medicineDayStates;
    QHash<QString, QString> _medicineNames;
    QMap<QString, int> _stepsByDay;

    bool _twoBand = true;
    QVBoxLayout *_outer;
    QWidget *_content = nullptr;
    TodayCardShell *_medicinesCard = nullptr;
    TodayCardShell *_habitsCard = nullptr;
    FamilyTodayCard *_familyCard = nullptr;
    TodayWeekGrid *_weekGrid = nullptr;
};

} // namespace corvane
