#pragma once

#include "data/db_row.h"
#include "data/habit_schedule.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace corvane {

class LocalStore;
class TextLabel;
class ReminderNotifications;
class Route;

// One habit: its header and actions, four statistics, three month grids,
// this week's bars for an amount habit, and, when asked, its settings and
// chart-link cards. Embedded in the habits page it has no edit button and
// stays open after a deletion.
class HabitDetailScreen : public QWidget
{
    Q_OBJECT

public:
    HabitDetailScreen(LocalStore &store, const QString &habitId, std::function<void()> onChanged,
                      bool embedded, bool showSideCards, QWidget *parent = nullptr);

    // Pushes the detail as a page of its own, with its side cards.
    static Route *open(QWidget *context, LocalStore &store, const QString &habitId,
                       std::function<void()> onChanged);
    // Pushes the detail over a page: each change tells `onChanged` (when
    // set) and then reloads the page with `reload`, as does closing it.
    static void openOver(QWidget *page, LocalStore &store, const QString &habitId,
                         std::function<void()> onChanged, std::function<void()> reload);

    // Another habit: shows the progress indicator and loads it.
    void setHabitId(const QString &habitId);
    void load();
    void openDayLog(const QString &day);
    void edit();
    void deleteHabit();

    QString habitId() const { return _habitId; }
    bool isLoading() const { return _loading; }
    const std::optional<DbRow> &habit() const { return _habit; }
    const HabitDayLogs &logs() const { return _logs; }
    // The alert scheduler used after a deletion; the application's by default.
    void setAlerts(ReminderNotifications *alerts) { _alerts = alerts; }

Q_SIGNALS:
    void titleChanged(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _render();
    QWidget *_header();
    // Lays the header and the chips out for the column's width.
    void _arrange(int bodyWidth);

    LocalStore &_store;
    QString _habitId;
    std::function<void()> _onChanged;
    bool _embedded;
    bool _showSideCards;
    ReminderNotifications *_alerts = nullptr;

    std::optional<DbRow> _habit;
    HabitDayLogs _logs;
    bool _loading = true;
    quint64 _generation = 0;

    QVBoxLayout *_outer;
    QWidget *_content = nullptr;
    // Of the habit shown; none while loading or when it is not found.
    QWidget *_body = nullptr;
    QBoxLayout *_headerRow = nullptr;
    QHBoxLayout *_actions = nullptr;
    TextLabel *_title = nullptr;
    QBoxLayout *_chipRows = nullptr;
};

} // namespace corvane
