#pragma once

#include "data/db_row.h"
#include "widgets/card.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace corvane {

class LocalStore;

// A habit's settings at a glance, with "Edit habit".
class HabitSettingsCard : public Card
{
    Q_OBJECT

public:
    HabitSettingsCard(const DbRow &habit, std::function<void()> onEdit,
                      const std::optional<QString> &profileName, QWidget *parent = nullptr);

    // The rows as (label, value), in order.
    const QList<std::pair<QString, QString>> &rows() const { return _rows; }

private:
    QList<std::pair<QString, QString>> _rows;
};

// The habit's day notes; "+ Add" writes today's note, a listed note is
// edited on its own day.
class HabitNotesCard : public Card
{
    Q_OBJECT

public:
    HabitNotesCard(LocalStore &store, const DbRow &habit, std::function<void()> onChanged,
                   QWidget *parent = nullptr);

    void load();
    // Opens the note dialog; with a note, for that note's day.
    void addOrEdit(const std::optional<DbRow> &existing = std::nullopt);
    const QList<DbRow> &notes() const { return _notes; }
    bool isLoading() const { return _loading; }

    // "5 Mar 2026", the stored text when it is no date, or "Undated".
    static QString dateLabel(const DbRow &note);

private:
    void _render();

    LocalStore &_store;
    DbRow _habit;
    std::function<void()> _onChanged;
    QList<DbRow> _notes;
    bool _loading = true;
    QVBoxLayout *_list;
};

// Which trend charts show the habit, by the tests' names.
class HabitTrendsCard : public Card
{
    Q_OBJECT

public:
    HabitTrendsCard(LocalStore &store, const QStringList &chartCodes, QWidget *parent = nullptr);

    static QString sentence(const QStringList &chartNames);
};

// Asks for a day note's text, filled with the given one; none when cancelled.
std::optional<QString> promptHabitDayNote(QWidget *context, const QString &title,
                                          const std::optional<QString> &subtitle, const QString &body,
                                          int maxWidth);

} // namespace corvane
