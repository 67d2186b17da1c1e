#pragma once

#include "data/db_row.h"
#include "data/habit_schedule.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace corvane {

class HabitDetailScreen;
class HabitNotesCard;
class LocalStore;

// The active profile's habits with a 30-day tally each, the selected
// habit's detail, and its settings, day notes and chart links beside it.
// The page writes nothing itself; the shell reloads it after changes.
class HabitsScreen : public QWidget
{
    Q_OBJECT

public:
    // From this window width a row selects in place; below, the detail opens as a page.
    static constexpr int inPlaceWidth = 900;

    HabitsScreen(LocalStore &store, std::function<void()> onChanged, bool desktop, QWidget *parent = nullptr);
    ~HabitsScreen() override;

    void load();
    // The shell's rebuild: another profile's habits are loaded at once.
    void rebuild();
    // Everything the page shows read again, the selected habit's detail and
    // day notes too (they read theirs only when another habit is selected):
    // after a reload of the store, which may have brought their rows.
    void reloadAll();
    void promptAdd();
    void openDetail(const QString &habitId);

    bool isLoading() const { return _loading; }
    const QList<DbRow> &habits() const { return _habits; }
    const std::optional<QString> &selectedId() const { return _selectedId; }
    int notesEpoch() const { return _notesEpoch; }
    HabitDetailScreen *detail() const;
    HabitNotesCard *notesCard() const;
    QWidget *sideColumn() const { return _side; }
    QWidget *listPane() const { return _list; }
    // The tally line of the habit's row.
    QString tallyOf(const DbRow &habit) const;

Q_SIGNALS:
    void loaded();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fitPanes();
    void _render();
    void _renderList();
    void _renderDetail();
    void _renderSide();
    std::optional<QString> _profileName() const;
    std::optional<DbRow> _selectedHabit() const;
    void _detailChanged();
    void _notesChanged();
    void _edit();

    LocalStore &_store;
    std::function<void()> _onChanged;
    QList<DbRow> _habits;
    OrderedMap<QString, HabitDayLogs> _logs90;
    bool _loading = true;
    std::optional<QString> _selectedId;
    int _notesEpoch = 0;
    quint64 _generation = 0;
    std::optional<QString> _loadedProfileId;

    QWidget *_list;
    QVBoxLayout *_listColumn;
    QVBoxLayout *_detailColumn;
    QWidget *_side;
    QVBoxLayout *_sideColumn;
    QPointer<HabitDetailScreen> _detail;
    QPointer<HabitNotesCard> _notesCard;
    QWidget *_detailHint = nullptr;
    QString _notesKey;
    std::optional<DbRow> _sideHabit;
};

} // namespace corvane
