#pragma once

#include "features/today/today_logic.h"
#include "widgets/card.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace corvane {

class LocalStore;
class Preferences;
class ElidedLabel;
class TextLabel;

// The frame of every card of the today page: the title with an action at
// its right end, then the body.
class TodayCardShell : public Card
{
    Q_OBJECT

public:
    TodayCardShell(const QString &title, QWidget *action, QWidget *body, QWidget *parent = nullptr);

    QString title() const;
    // The title's row, as tall as its action needs.
    QWidget *header() const { return _header; }

    // Gives the cards' title rows one height, so that titles beside each
    // other sit on one line whether their action is a button or a note.
    static void alignHeaders(const QList<TodayCardShell *> &cards);

private:
    // In a card of a row of three the counts beside the action end in "…".
    ElidedLabel *_title;
    QWidget *_header;
};

// One day of a week-grid row.
class TodayDayCell : public QWidget
{
    Q_OBJECT

public:
    TodayDayCell(today_page::CellState state, bool isToday, const QString &label, QWidget *parent = nullptr);

    today_page::CellState state() const { return _state; }
    bool isToday() const { return _isToday; }
    QString label() const { return _label; }
    QSize sizeHint() const override { return { 36, 30 }; }
    QSize minimumSizeHint() const override { return { 10, 30 }; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    today_page::CellState _state;
    bool _isToday;
    QString _label;
};

// The sheet that says what the grid's colours mean.
void openWeekGridKey(QWidget *context);

// The last seven days of medicines, habits and steps, with the footer under it.
class TodayWeekGrid : public QWidget
{
    Q_OBJECT

public:
    TodayWeekGrid(const today_page::WeekGridInput &input, const QDate &today, QWidget *footer,
                  QWidget *parent = nullptr);

    const QList<today_page::GridRow> &rows() const { return _rows; }
    QList<TodayDayCell *> cells() const;

private:
    QList<today_page::GridRow> _rows;
};

// One line per profile saying what is still open today; "Log" makes that
// person the active profile.
class FamilyTodayCard : public QWidget
{
    Q_OBJECT

public:
    FamilyTodayCard(LocalStore &store, std::function<void()> onChanged, QWidget *parent = nullptr);

    // Reads every profile's doses and habits of today again.
    void load();
    bool isLoaded() const { return _loaded; }
    QString statusLine(const QString &profileId) const;
    QString countText(const QString &profileId) const;

private:
    void _render();

    LocalStore &_store;
    std::function<void()> _onChanged;
    QHash<QString, today_page::FamilyCounts> _counts;
    bool _loaded = false;
    quint64 _generation = 0;
    QVBoxLayout *_column;
    QWidget *_lines = nullptr;
};

// The active profile's latest sleep, weight and blood pressure, and the way
// to the health-data bridge.
class TodayHealthFooter : public QWidget
{
    Q_OBJECT

public:
    TodayHealthFooter(LocalStore &store, Preferences &preferences, QWidget *parent = nullptr);

    // The whole line as it reads.
    QString text() const;

private:
    TextLabel *_lead;
    TextLabel *_parts;
};

} // namespace corvane
