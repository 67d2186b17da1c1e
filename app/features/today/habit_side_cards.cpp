/*
 * Builds the cards that accompany a habit (its settings, its day notes and the charts it appears
 * on) and the dialog that asks for a note's text. The settings and trends cards are filled once,
 * in their constructors. The notes card has a cycle of its own: load reads the rows, _render
 * rebuilds the list, and a click goes through addOrEdit to the prompt and the store, then back to
 * load. A failed read or write of notes is logged and leaves the list as it was.
 */
#include "features/today/habit_side_cards.h"
#include "features/today/habit_logic.h"
#include "features/today/today_kit.h"

#include "dart_date.h"
#include "data/json_list_column.h"
#include "data/local_store.h"
#include "error_report.h"
#include "features/today/today_logic.h"
#include "platform/clock.h"
#include "text_util.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/elided_label.h"
#include "widgets/glyph_view.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/pressable.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;
using today_kit::scrolling;
using today_kit::showAdded;

// What a link to every chart reads as.
const QString kAllCharts = QStringLiteral("All charts");
const auto styled = today_kit::text;

// Created without a parent; the button gets one when the caller's layout takes it in. The font is
// copied, changed and set back because a widget hands out its font read-only.
LumenaryButton *linkButton(const QString &text)
{
    auto *button = new LumenaryButton(ButtonKind::Text, text);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

// A note's text: the lines it takes at its width, at most three, the last
// one ending in "…" when the text goes on.
class NoteText : public ElidedLabel
{
public:
    // The limit of three lines given here is what heightForWidth later reads through maxLines.
    explicit NoteText(const QString &text)
        : ElidedLabel(text, TextRole::BodyMedium, 3)
    {
        setPixelSize(13);
        setTone(Token::Ink);
    }

    // Makes the layout ask heightForWidth for the height instead of relying on sizeHint alone.
    bool hasHeightForWidth() const override { return true; }
    // Breaks the text into lines at the given width just to count them, stopping at the limit.
    // With a line spacing of 16, a text needing five lines gets 48 and an empty one still gets 16.
    int heightForWidth(int width) const override
    {
        // Line breaks count as spaces, so a note of several short lines flows as one paragraph and
        // takes only the height that needs.
        QTextLayout layout(QString(fullText()).replace(QLatin1Char('\n'), QLatin1Char(' ')), font());
        layout.beginLayout();
        int lines = 0;
        for (; lines < maxLines(); ++lines) {
            // An invalid line means the text is used up. The width must be set before the next
            // line is created, because it decides how much text this one takes.
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
        }
        layout.endLayout();
        return qMax(1, lines) * fontMetrics().lineSpacing();
    }
    QSize sizeHint() const override { return { ElidedLabel::sizeHint().width(), heightForWidth(width()) }; }
    // A minimum width of zero lets a narrow card shrink the note instead of being widened by it.
    QSize minimumSizeHint() const override { return { 0, fontMetrics().lineSpacing() }; }
};

// A note of the list: its day over its text; a click edits it.
class NoteBlock : public today_kit::HoverChipArea
{
public:
    NoteBlock(const QString &date, const QString &body)
        : HoverChipArea(8)
    {
        setAccessibleName(date);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(4, 4, 4, 4);
        column->setSpacing(2);
        column->addWidget(styled(date, 11, QFont::Bold, Token::TealDark));
        column->addWidget(new NoteText(body));
    }
};

} // namespace

// Returns none when the dialog closes without Save, and the text as typed otherwise. An empty text
// is therefore an answer, not a cancel, and callers must keep the two apart.
std::optional<QString> promptHabitDayNote(QWidget *context, const QString &title,
                                          const std::optional<QString> &subtitle, const QString &body,
                                          int maxWidth)
{
    auto *field = new QPlainTextEdit;
    field->setPlainText(body);
    field->setPlaceholderText(QStringLiteral("e.g. took a break, long walk after travel…"));
    field->setAccessibleName(QStringLiteral("Note"));
    // Tab moves on to the buttons instead of typing a tab character, so the dialog can be worked
    // from the keyboard.
    field->setTabChangesFocus(true);
    // The field is between three and five text lines high, plus 16 pixels: with a line of 18 that
    // is 70 to 106. Longer notes scroll.
    const int line = field->fontMetrics().lineSpacing();
    field->setMinimumHeight(line * 3 + 16);
    field->setMaximumHeight(line * 5 + 16);
    // Focus is asked for once the event loop runs, by which time the field sits in the open
    // dialog. Naming the field as context drops the call if it is deleted first.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    const QVariant answer = showLumenaryDialog(
        context, title, subtitle, field,
        [field](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save"));
            // Finishing without a value leaves the answer invalid, which is what tells Cancel from
            // a saved empty note below.
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(); });
            QObject::connect(save, &QPushButton::clicked, &dialog,
                             [&dialog, field] { dialog.finish(field->toPlainText()); });
            return { cancel, save };
        },
        maxWidth, false);
    if (!answer.isValid())
        return std::nullopt;
    return answer.toString();
}

HabitSettingsCard::HabitSettingsCard(const DbRow &habit, std::function<void()> onEdit,
                                     const std::optional<QString> &profileName, QWidget *parent)
    : Card(parent)
{
    setAccessibleName(QStringLiteral("Settings"));
    const QString kind = today_page::habitKind(habit);
    // Any kind other than duration or count reads as "Yes / no", including one this card doesn't
    // know.
    _rows = {
        { QStringLiteral("Type"),
          kind == QLatin1String("duration")    ? QStringLiteral("Duration")
              : kind == QLatin1String("count") ? QStringLiteral("Count")
                                               : QStringLiteral("Yes / no") },
        { QStringLiteral("Your goal"), habitGoalLabel(habit) },
        { QStringLiteral("Days"),
          habitScheduleLabel(today_page::optionalColumn(habit, QStringLiteral("days_mask"))) },
        { QStringLiteral("Reminder"), habit_page::reminderText(habit) },
    };
    // The profile row appears only when the caller passes a name that isn't empty.
    if (profileName && !profileName->isEmpty())
        _rows.append({ QStringLiteral("For"), *profileName });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(styled(QStringLiteral("Settings"), 14, QFont::Bold, Token::Ink));
    for (const auto &[label, value] : _rows) {
        auto *row = new QHBoxLayout;
        row->addWidget(styled(label, 13, QFont::Normal, Token::InkSubtle));
        row->addStretch(1);
        row->addWidget(styled(value, 13, QFont::Bold, Token::Ink));
        column->addLayout(row);
    }
    auto *edit = linkButton(QStringLiteral("Edit habit"));
    // Adds the underline to the font linkButton has already made bold; starting from a fresh font
    // would lose that.
    QFont font = edit->font();
    font.setUnderline(true);
    edit->setFont(font);
    // The callback moves into the connection, as the constructor's parameter is gone by the time
    // of a click. An empty callback makes the click do nothing.
    connect(edit, &QPushButton::clicked, this, [onEdit = std::move(onEdit)] {
        if (onEdit)
            onEdit();
    });
    column->addWidget(edit, 0, Qt::AlignLeft);
}

HabitNotesCard::HabitNotesCard(LocalStore &store, const DbRow &habit, std::function<void()> onChanged,
                               QWidget *parent)
    : Card(parent)
    , _store(store)
    , _habit(habit)
    , _onChanged(std::move(onChanged))
{
    setAccessibleName(QStringLiteral("Notes"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(styled(QStringLiteral("Notes"), 14, QFont::Bold, Token::Ink));
    header->addStretch(1);
    auto *add = linkButton(QStringLiteral("+ Add"));
    connect(add, &QPushButton::clicked, this, [this] { addOrEdit(); });
    header->addWidget(add);
    column->addLayout(header);
    auto *list = new QWidget;
    _list = new QVBoxLayout(list);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(10);
    column->addWidget(list);
    // Comes last because _render fills _list, which must exist by then.
    load();
}

// When the read throws, _notes keeps its former rows and _render is skipped, so the notes already
// on screen stay. _loading is cleared only by a read that succeeded.
void HabitNotesCard::load()
{
    try {
        _notes = _store.listNotesForHabit(_habit.value(QStringLiteral("id")).toString());
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("load a habit's notes"), error);
        return;
    }
    _loading = false;
    _render();
}

void HabitNotesCard::_render()
{
    // The guard runs on both ways out, the early return for an empty list included, and so after
    // the new widgets are in the layout.
    const auto showAll = qScopeGuard([this] { showAdded(_list); });
    clearLayout(_list);
    if (_notes.isEmpty()) {
        auto *empty = styled(QStringLiteral("Day notes for this habit show here and on Notes."), 12,
                             QFont::Normal, Token::InkSubtle);
        empty->setWordWrap(true);
        _list->addWidget(empty);
        return;
    }
    for (const DbRow &note : _notes) {
        auto *block = new NoteBlock(
            dateLabel(note), today_page::optionalColumn(note, QStringLiteral("body")).value_or(QString()));
        // The row is captured by value, so a click still has its note after load has replaced
        // _notes.
        connect(block, &QAbstractButton::clicked, this, [this, note] { addOrEdit(note); });
        _list->addWidget(block);
    }
}

// Falls back in two steps: no start day reads "Undated", and a text that is no real date, such as
// "2024-02-30", is shown as stored.
QString HabitNotesCard::dateLabel(const DbRow &note)
{
    const QString start = today_page::optionalColumn(note, QStringLiteral("start_ymd")).value_or(QString());
    if (start.isEmpty())
        return QStringLiteral("Undated");
    const QDate date = QDate::fromString(start, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? dayMonthYearText(date) : start;
}

// Serves both the add button, without a row, and a click on a note. Without an active profile it
// returns before asking anything.
void HabitNotesCard::addOrEdit(const std::optional<DbRow> &existing)
{
    const std::optional<QString> profile = _store.activeProfileId();
    if (!profile)
        return;
    const QString today = today_page::dayKey(_store.clock().now().date());
    // A new note belongs to today by the store's clock. An edited one keeps its own start day, so
    // changing an old note doesn't move it; an undated note takes today.
    QString day = today;
    if (existing) {
        const QString start
            = today_page::optionalColumn(*existing, QStringLiteral("start_ymd")).value_or(QString());
        if (!start.isEmpty())
            day = start;
    }
    // The card can be deleted while the dialog waits for an answer, so the pointer is checked
    // before any member is used again.
    const QPointer<HabitNotesCard> self(this);
    const std::optional<QString> text = promptHabitDayNote(
        this, existing ? QStringLiteral("Edit note") : QStringLiteral("Note for today"), std::nullopt,
        existing ? today_page::optionalColumn(*existing, QStringLiteral("body")).value_or(QString())
                 : QString(),
        LumenaryDialog::defaultMaxWidth);
    if (!text || !self)
        return;
    // The profile and day were settled before the dialog opened, so a note begun just before
    // midnight keeps the day it was begun on. After a failure neither the callback nor the reload
    // runs.
    try {
        _store.upsertHabitDayNote(_habit.value(QStringLiteral("id")).toString(),
                                  today_page::habitTitle(_habit), *profile, day, *text,
                                  habitChartCodes(_habit));
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("save a habit's day note"), error);
        return;
    }
    if (_onChanged)
        _onChanged();
    // Checked a second time because the callback may rebuild the page and delete this card with
    // it.
    if (self)
        load();
}

HabitTrendsCard::HabitTrendsCard(LocalStore &store, const QStringList &chartCodes, QWidget *parent)
    : Card(parent)
{
    setAccessibleName(QStringLiteral("Shown on your trends"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(10);
    row->addWidget(new GlyphView(today_kit::linkGlyph, 18, Token::TealDark), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(styled(QStringLiteral("Shown on your trends"), 13, QFont::Bold, Token::TealDark));
    QStringList names = store.parameterDisplayNames(chartCodes);
    if (names.isEmpty()) {
        // Without a catalogue the codes stand in for the names.
        for (const QString &code : chartCodes) {
            if (!trim(code).isEmpty())
                names.append(trim(code));
        }
    }
    // Runs after both sources of names and before sentence, which recognises the link to every
    // chart by this very text.
    std::replace(names.begin(), names.end(), QStringLiteral("*"), kAllCharts);
    auto *text = styled(sentence(names), 12, QFont::Normal, Token::InkSubtle);
    text->setWordWrap(true);
    column->addWidget(text);
    row->addLayout(column, 1);
}

// A single chart takes the singular, as in "Weight shows this habit". Several names are joined, as
// in "Weight and Sleep show", and "All charts" takes the plural although it is one entry.
QString HabitTrendsCard::sentence(const QStringList &chartNames)
{
    const bool one = chartNames.size() == 1 && chartNames.constFirst() != kAllCharts;
    return chartNames.join(QStringLiteral(" and "))
        + (one ? QStringLiteral(" shows") : QStringLiteral(" show"))
        + QStringLiteral(" this habit as a shaded period — for context only, not cause and effect.");
}

} // namespace corvane
