/*
 * Lists one habit's entries and note for one day in a dialog and lets the user change them there.
 * DayLogContent reads both from the store and builds its rows from them; a change goes through the
 * same steps each time: ask if needed, write through _write, set the shared changed flag and call
 * back, then reload. The flag is shared because the Close button and showHabitDayLogDialog read it
 * too, the latter after the dialog has ended. Questions open further dialogs on top, so the
 * content checks that it still exists before it goes on.
 */
#include "features/today/habit_day_log_dialog.h"
#include "features/today/today_kit.h"

#include "dart_date.h"
#include "data/json_list_column.h"
#include "data/local_store.h"
#include "error_report.h"
#include "features/today/habit_amount_dialogs.h"
#include "features/today/habit_side_cards.h"
#include "features/today/today_logic.h"
#include "platform/clock.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/kit_accessibility.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/rounded_box.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;
using today_kit::scrolling;
using today_kit::showAdded;
const auto styled = today_kit::text;

// A tinted rounded box around an entry or the day's note.
RoundedBox *tintBox()
{
    return new RoundedBox(18, tokenColor(Token::TealTint));
}

// Only the confirm button gives true; a dialog that ends without an answer counts as no.
bool confirmSmall(QWidget *context, const QString &title, const QString &subtitle, const QString &message,
                  const QString &keep, const QString &confirm)
{
    auto *text = new TextLabel(message, TextRole::BodyMedium);
    text->setWordWrap(true);
    const QVariant answer = showLumenaryDialog(
        context, title, subtitle, text,
        [&](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *no = new LumenaryButton(ButtonKind::Text, keep);
            auto *yes = new LumenaryButton(ButtonKind::Danger, confirm);
            QObject::connect(no, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(yes, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(true); });
            return { no, yes };
        },
        320, false);
    return answer.isValid() && answer.toBool();
}

// The dialog's content: the day's entries and note, kept current.
class DayLogContent : public QWidget
{
public:
    // The column is created in the initialiser list because reload, called at the end, already
    // draws into it. The day is therefore read and shown before the dialog gets the content.
    DayLogContent(LocalStore &store, const DbRow &habit, const QString &day, std::function<void()> onChange,
                  std::shared_ptr<bool> changed)
        : _store(store)
        , _habit(habit)
        , _day(day)
        , _onChange(std::move(onChange))
        , _changed(std::move(changed))
        , _column(new QVBoxLayout(this))
    {
        setObjectName(QStringLiteral("habitDayLog"));
        _column->setContentsMargins(0, 0, 0, 0);
        _column->setSpacing(12);
        reload();
    }

    QString habitId() const { return _habit.value(QStringLiteral("id")).toString(); }
    QString title() const { return today_page::habitTitle(_habit); }
    QString kind() const { return today_page::habitKind(_habit); }
    // Splits the two sorts of entry: a yes-or-no habit's entries carry a done flag, the others an
    // amount. Adding, editing and drawing all branch on it.
    bool yesNo() const { return kind() == QLatin1String("yes_no"); }
    // A null column becomes none. An empty text is passed on and dropped later by
    // habitAmountUnitSuffix.
    std::optional<QString> unitLabel() const
    {
        const QVariant unit = _habit.value(QStringLiteral("unit_label"));
        return unit.isValid() && !unit.isNull() ? std::optional<QString>(unit.toString()) : std::nullopt;
    }
    // Without the suffix's leading space, so the unit can also stand in brackets in the prompt's
    // label.
    QString unit() const { return habitAmountUnitSuffix(kind(), unitLabel()).trimmed(); }
    QString withUnit(double amount) const
    {
        const QString u = unit();
        return fmtHabitAmount(amount) + (u.isEmpty() ? QString() : QStringLiteral(" ") + u);
    }

    // On an exception _render is not reached, so the widgets already on screen stay as they are.
    void reload()
    {
        try {
            _entries = _store.listHabitLogEntries(habitId(), _day);
            _note = _store.habitDayNote(habitId(), _day);
        } catch (const std::exception &error) {
            logFailure(QStringLiteral("load a habit's day"), error);
            return;
        }
        _loading = false;
        _render();
    }

    // A yes-or-no habit is logged as done without a question; the others ask for an amount and
    // hand the goal of that moment to the store with it. Without an active profile nothing is
    // logged.
    void addEntry()
    {
        const std::optional<QString> profile = _store.activeProfileId();
        if (!profile)
            return;
        HabitLogInput entry;
        if (yesNo()) {
            entry.done = true;
        } else {
            // The prompt returns only once it has been answered, and the content may be gone by
            // then. self turns null in that case, and no member may be touched any more.
            const QPointer<DayLogContent> self(this);
            const std::optional<double> amount = _promptAmount(QStringLiteral("Add log"));
            if (!amount || !self)
                return;
            entry.goalValue = today_page::habitGoal(_habit);
            entry.value = *amount;
        }
        // A failed write stops here, so neither the flag nor the callback reports a change that
        // was not stored.
        if (!_write([&] { _store.addHabitLogEntry(habitId(), *profile, *profile, _day, kind(), entry); }))
            return;
        _markDirty();
        reload();
    }

    // For a yes-or-no habit an edit is a flip without a question: a done entry becomes not done,
    // and the other way round. For the others the prompt starts with the entry's present amount.
    void editEntry(const DbRow &row)
    {
        HabitLogInput entry;
        if (yesNo()) {
            const bool done = row.value(QStringLiteral("done")).toInt() == 1;
            entry.done = !done;
        } else {
            const QPointer<DayLogContent> self(this);
            const std::optional<double> amount
                = _promptAmount(QStringLiteral("Edit log"), today_page::dayValue(&row));
            if (!amount || !self)
                return;
            entry.goalValue = today_page::habitGoal(_habit);
            entry.value = *amount;
        }
        // row lives in the slot of the clicked button, and reload replaces those buttons, so what
        // is needed of it is copied out here and row is not read after the reload.
        const QString id = row.value(QStringLiteral("id")).toString();
        if (!_write([&] { _store.updateHabitLogEntry(id, kind(), entry); }))
            return;
        _markDirty();
        reload();
    }

    void deleteEntry(const DbRow &row)
    {
        const QPointer<DayLogContent> self(this);
        // The order matters: self is tested after confirmSmall has returned, since the content can
        // only go away while that dialog is open.
        if (!confirmSmall(this, QStringLiteral("Delete this log?"), title(),
                          QStringLiteral("Removes this entry for the day. Other entries stay."),
                          QStringLiteral("Keep"), QStringLiteral("Delete"))
            || !self)
            return;
        const QString id = row.value(QStringLiteral("id")).toString();
        if (!_write([&] { _store.softDeleteHabitLogEntry(id); }))
            return;
        _markDirty();
        reload();
    }

    // Serves a new note as well as an existing one: _note decides the caption and the starting
    // text, and the write is the same upsert for both.
    void editDayNote()
    {
        const std::optional<QString> profile = _store.activeProfileId();
        if (!profile)
            return;
        const QPointer<DayLogContent> self(this);
        const std::optional<QString> text = promptHabitDayNote(
            this, _note ? QStringLiteral("Edit day note") : QStringLiteral("Note for this day"), title(),
            _note ? _note->value(QStringLiteral("body")).toString() : QString(), 400);
        // This tests for no answer, not for an empty text, which would go on to the store as it
        // is.
        if (!text || !self)
            return;
        if (!_write([&] {
                _store.upsertHabitDayNote(habitId(), title(), *profile, _day, *text, habitChartCodes(_habit));
            }))
            return;
        _markDirty();
        reload();
    }

    // Removing is the upsert of editDayNote with an empty body, not a store call of its own.
    // Without a note there is nothing to remove, and no question is asked.
    void clearDayNote()
    {
        const std::optional<QString> profile = _store.activeProfileId();
        if (!profile || !_note)
            return;
        const QPointer<DayLogContent> self(this);
        if (!confirmSmall(this, QStringLiteral("Remove day note?"), title(),
                          QStringLiteral("Removes this note from the habit and from Notes."),
                          QStringLiteral("Keep"), QStringLiteral("Remove"))
            || !self)
            return;
        if (!_write([&] { _store.upsertHabitDayNote(habitId(), title(), *profile, _day, QString()); }))
            return;
        _markDirty();
        reload();
    }

    const QList<DbRow> &entries() const { return _entries; }

private:
    // Runs one store change and turns an exception into a log entry and false, so callers can stop
    // before they report or reload anything. Exceptions not derived from std::exception pass
    // through.
    bool _write(const std::function<void()> &write)
    {
        try {
            write();
            return true;
        } catch (const std::exception &error) {
            logFailure(QStringLiteral("change a habit's day"), error);
            return false;
        }
    }

    // To be called only after a write has succeeded. Calling an empty std::function throws, hence
    // the check on the callback.
    void _markDirty()
    {
        *_changed = true;
        if (_onChange)
            _onChange();
    }

    // Asks for the amount of a single entry, not for the day's total, and adds nothing to it.
    // "Save" does nothing while the text is no amount, so the dialog stays open for another try. A
    // goal of 0 is left out of the subtitle like a missing one.
    std::optional<double> _promptAmount(const QString &promptTitle,
                                        std::optional<double> initial = std::nullopt)
    {
        const std::optional<double> goal = today_page::habitGoal(_habit);
        std::optional<QString> subtitle;
        if (goal && *goal > 0)
            subtitle = QStringLiteral("Goal: ") + withUnit(*goal);
        const QString u = unit();
        auto *field = new TextField(
            u.isEmpty() ? QStringLiteral("Amount") : QStringLiteral("Amount (") + u + QLatin1Char(')'),
            kind() == QLatin1String("duration") ? QStringLiteral("e.g. 20") : QStringLiteral("e.g. 3000"));
        restrictToAmount(field->lineEdit());
        if (initial)
            field->setText(fmtHabitAmount(*initial));
        // The dialog is opened on the next line, so the focus has to wait for its event loop.
        QTimer::singleShot(0, field->lineEdit(), [edit = field->lineEdit()] { edit->setFocus(); });
        const QVariant answer = showLumenaryDialog(
            this, promptTitle, subtitle, field,
            [field](LumenaryDialog &dialog) -> QList<QWidget *> {
                auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
                auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
                QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(); });
                QObject::connect(save, &QPushButton::clicked, &dialog, [&dialog, field] {
                    if (const std::optional<double> amount = parseHabitAmount(field->text()))
                        dialog.finish(*amount);
                });
                return { cancel, save };
            },
            320, false);
        if (!answer.isValid())
            return std::nullopt;
        return answer.toDouble();
    }

    // Clears the column and builds it anew from _entries and _note, so no row is ever updated in
    // place. Pointers to widgets of an earlier run must not be kept.
    void _render()
    {
        // The guard runs when the method is left, by the early return too, and so after the new
        // widgets have been added.
        const auto showAll = qScopeGuard([this] { showAdded(_column); });
        clearLayout(_column);
        // A day that is not in this form gives an invalid date, and its raw text is shown instead.
        QDate date = QDate::fromString(_day, QStringLiteral("yyyy-MM-dd"));
        auto *dayLine
            = styled(date.isValid() ? longDateText(date) : _day, 13, QFont::Normal, Token::InkSubtle);
        dayLine->setObjectName(QStringLiteral("dayLine"));
        _column->addWidget(dayLine);
        // The total adds up the day's entries, so amounts of 20 and 15 with the unit "min" read
        // "Total: 35 min". Yes-or-no entries have no amount to add, and an empty day gets no line
        // at all.
        if (!yesNo() && !_entries.isEmpty()) {
            double total = 0;
            for (const DbRow &entry : _entries)
                total += today_page::dayValue(&entry);
            auto *totalLine
                = styled(QStringLiteral("Total: ") + withUnit(total), 13, QFont::DemiBold, Token::Teal);
            totalLine->setObjectName(QStringLiteral("totalLine"));
            _column->addWidget(totalLine);
        }
        if (_loading)
            return;
        if (_entries.isEmpty()) {
            _column->addWidget(
                styled(QStringLiteral("No logs for this day yet."), 14, QFont::Normal, Token::InkSubtle));
        } else {
            auto *list = new QWidget;
            auto *rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(8);
            for (const DbRow &entry : _entries) {
                QString text;
                if (yesNo())
                    text = entry.value(QStringLiteral("done")).toInt() == 1 ? QStringLiteral("Done")
                                                                            : QStringLiteral("Not done");
                else
                    text = withUnit(today_page::dayValue(&entry));
                auto *box = tintBox();
                box->setObjectName(QStringLiteral("entry"));
                box->setAccessibleName(text);
                auto *row = new QHBoxLayout(box);
                row->setContentsMargins(14, 6, 6, 6);
                row->addWidget(styled(text, 15, QFont::DemiBold, Token::Ink), 1);
                auto *edit = new IconButton(Glyph::Edit, QStringLiteral("Edit"), 20, Token::InkMuted);
                auto *remove
                    = new IconButton(Glyph::DeleteOutline, QStringLiteral("Delete"), 20, Token::InkMuted);
                nameForRow(edit, text);
                nameForRow(remove, text);
                // Each slot holds its own copy of the entry, because reload replaces _entries
                // while the buttons may still exist.
                connect(edit, &QToolButton::clicked, this, [this, entry] { editEntry(entry); });
                connect(remove, &QToolButton::clicked, this, [this, entry] { deleteEntry(entry); });
                row->addWidget(edit);
                row->addWidget(remove);
                rows->addWidget(box);
            }
            QScrollArea *scroll = scrolling(list);
            // The list is as tall as its rows up to 280 and scrolls beyond that: rows that need
            // 150 give a minimum of 150, rows that need 600 give 280.
            scroll->setMaximumHeight(280);
            scroll->setMinimumHeight(std::min(280, list->sizeHint().height()));
            _column->addWidget(scroll);
        }
        auto *caption = styled(QStringLiteral("Note for this day"), 12, QFont::Bold, Token::InkSubtle);
        _column->addWidget(caption);
        if (!_note) {
            auto *add = new LumenaryButton(ButtonKind::Text, QStringLiteral("Add note"), Glyph::StickyNote);
            connect(add, &QPushButton::clicked, this, [this] { editDayNote(); });
            _column->addWidget(add, 0, Qt::AlignLeft);
        } else {
            auto *box = tintBox();
            box->setObjectName(QStringLiteral("dayNote"));
            auto *row = new QHBoxLayout(box);
            row->setContentsMargins(14, 8, 6, 8);
            auto *body
                = styled(_note->value(QStringLiteral("body")).toString(), 14, QFont::Normal, Token::Ink);
            body->setWordWrap(true);
            row->addWidget(body, 1);
            auto *edit = new IconButton(Glyph::Edit, QStringLiteral("Edit note"), 20, Token::InkMuted);
            auto *remove
                = new IconButton(Glyph::DeleteOutline, QStringLiteral("Remove note"), 20, Token::InkMuted);
            connect(edit, &QToolButton::clicked, this, [this] { editDayNote(); });
            connect(remove, &QToolButton::clicked, this, [this] { clearDayNote(); });
            row->addWidget(edit, 0, Qt::AlignTop);
            row->addWidget(remove, 0, Qt::AlignTop);
            _column->addWidget(box);
        }
    }

    // Not owned; the store must outlive the dialog.
    LocalStore &_store;
    // A copy taken when the dialog opened. reload reads entries and note again but not the habit,
    // so a new goal or title does not show here.
    DbRow _habit;
    // The day as yyyy-MM-dd, which is the form _render parses and the key the store is asked with.
    QString _day;
    std::function<void()> _onChange;
    // Shared so that it can still be read when this widget is gone.
    std::shared_ptr<bool> _changed;
    QList<DbRow> _entries;
    // None when the day has no note, which makes _render offer "Add note" instead of the note's
    // box.
    std::optional<DbRow> _note;
    bool _loading = true;
    QVBoxLayout *_column;
};

} // namespace

// Returns only when the dialog has ended. The answer comes from the flag and not from the dialog's
// own result, so changes count however the dialog was closed.
bool showHabitDayLogDialog(QWidget *context, const DbRow &habit, const QString &day,
                           std::function<void()> onChange, LocalStore &store)
{
    const auto changed = std::make_shared<bool>(false);
    auto *content = new DayLogContent(store, habit, day, std::move(onChange), changed);
    const bool yesNo = content->yesNo();
    showLumenaryDialog(
        context, today_page::habitTitle(habit), std::nullopt, content,
        [content, changed, yesNo](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *close = new LumenaryButton(ButtonKind::Text, QStringLiteral("Close"));
            auto *add = new LumenaryButton(ButtonKind::Filled,
                                           yesNo ? QStringLiteral("Log done") : QStringLiteral("Add log"),
                                           Glyph::Add);
            QObject::connect(close, &QPushButton::clicked, &dialog,
                             [&dialog, changed] { dialog.finish(*changed); });
            // With the content as context the connection ends together with it, since the slot
            // calls into it.
            QObject::connect(add, &QPushButton::clicked, content, [content] { content->addEntry(); });
            // The empty widget takes the spare width between "Close" and the add button.
            auto *spacer = new QWidget;
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            return { close, spacer, add };
        },
        400, false);
    return *changed;
}

} // namespace corvane
