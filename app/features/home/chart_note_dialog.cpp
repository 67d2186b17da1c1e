/*
 * Collects a note for one chart day or a span of days and stores it while the dialog is still on
 * screen. The dates and the kind live in a NoteDraft, whose setters keep the end from falling
 * before the start; the widgets hold the typed texts. A clicked chip or a picked date changes the
 * draft first, then the date controls are redrawn from it. Saving turns the draft and the texts
 * into a NoteInput for the store. The dialog closes on success or blank input and stays open when
 * the store throws.
 */
#include "features/home/chart_note_dialog.h"

#include "dart_date.h"
#include "data/local_store.h"
#include "features/home/panel_parts.h"
#include "theme/material_icons.h"
#include "widgets/buttons.h"
#include "widgets/date_text.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/note_title.h"
#include "widgets/snack_bar.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>

namespace corvane {

using namespace panel_parts;

NoteDraft::NoteDraft(const QDate &day, const QDate &today)
    : _start(day)
    , _end(day)
    , _today(today)
{ }

// Going back to a single day drops the chosen end: a period of 3 to 9 March becomes 3 to 3 March,
// and choosing the period again starts from there, not from the 9th.
void NoteDraft::setKind(const QString &kind)
{
    _kind = kind;
    if (kind == QLatin1String("day"))
        _end = _start;
}

// Moves the end of a period only when it has to. With 3 to 9 March, a start on the 5th leaves the
// end at the 9th, while a start on the 12th pulls it to the 12th. For a single day the end follows
// the start in both directions.
void NoteDraft::pickStart(const QDate &day)
{
    _start = day;
    if (_kind == QLatin1String("day") || _end < day)
        _end = day;
}

void NoteDraft::pickEnd(const QDate &day)
{
    // The "To" picker starts at the start day; a day before it cannot be picked.
    _end = std::max(day, _start);
}

std::optional<NoteInput> NoteDraft::toNote(const QString &title, const QString &text,
                                           const QString &parameterCode) const
{
    const QString body = text.trimmed();
    QString heading = title.trimmed();
    // Both texts are trimmed by now, so spaces alone count as nothing typed. A title without a
    // body is enough for a note.
    if (heading.isEmpty() && body.isEmpty())
        return std::nullopt;
    // An empty title gets this far only when the body has text, so there is something to derive
    // the title from.
    if (heading.isEmpty())
        heading = titleFromNoteText(body);
    NoteInput note;
    note.title = heading;
    note.body = body;
    note.whenKind = _kind;
    note.startYmd = dayKey(_start);
    note.endYmd = _kind == QLatin1String("period") ? dayKey(_end) : dayKey(_start);
    note.chartCodes = QStringList { parameterCode };
    return note;
}

bool askForChartNote(QWidget *parent, LocalStore &store, const QString &profileId,
                     const QString &parameterCode, const QDate &day, const QDate &today)
{
    // Other events still run while showLumenaryDialog() waits below, so the parent may be
    // destroyed before it returns; this pointer turns null then.
    const QPointer<QWidget> self(parent);
    NoteDraft draft(day, today);

    auto *content = new QWidget;
    auto *layout = column(content, {}, 10);
    auto *noteEdit = new QPlainTextEdit;
    noteEdit->setAccessibleName(QStringLiteral("Note"));
    noteEdit->setPlaceholderText(QStringLiteral("Things reports and prescriptions don’t say"));
    noteEdit->setTabChangesFocus(true);
    noteEdit->setFixedHeight(QFontMetrics(noteEdit->font()).lineSpacing() * 4 + 16);
    layout->addWidget(label(QStringLiteral("Note"), TextRole::LabelMedium));
    layout->addWidget(noteEdit);
    auto *titleField = new TextField(QStringLiteral("Title (optional)"));
    layout->addWidget(titleField);
    layout->addWidget(label(QStringLiteral("When"), TextRole::LabelMedium));

    auto *segments = new QHBoxLayout;
    auto *oneDay = new Chip(QStringLiteral("One day"));
    auto *period = new Chip(QStringLiteral("Period"));
    auto *group = new QButtonGroup(content);
    group->setExclusive(true);
    for (Chip *chip : { oneDay, period }) {
        chip->setCheckable(true);
        group->addButton(chip);
        segments->addWidget(chip);
    }
    segments->addStretch(1);
    // Has to agree with the draft's starting kind, which is set separately.
    oneDay->setChecked(true);
    layout->addLayout(segments);

    auto *startTile = new LumenaryButton(ButtonKind::Outlined, QString(), Glyph::CalendarToday);
    auto *endTile = new LumenaryButton(ButtonKind::Outlined, QString(), Glyph::CalendarToday);
    auto *hint = label(QString(), TextRole::BodySmall, 12, QFont::Normal, LumenaryColors::Token::InkSubtle);
    layout->addWidget(startTile);
    layout->addWidget(endTile);
    layout->addWidget(hint);
    layout->addWidget(label(QStringLiteral("Pins are for context, not cause and effect."),
                            TextRole::BodySmall, 12, QFont::Normal, LumenaryColors::Token::InkSubtle));

    // Redraws from the draft alone, so each handler calls it after changing the draft. The
    // handlers hold locals by reference, which works because this function does not return until
    // the dialog has closed.
    const auto refresh = [&] {
        const bool isPeriod = draft.kind() == QLatin1String("period");
        startTile->setText((isPeriod ? QStringLiteral("From  ") : QStringLiteral("Date  "))
                           + dayMonthYearText(draft.start()));
        endTile->setText(QStringLiteral("To  ") + dayMonthYearText(draft.end()));
        endTile->setVisible(isPeriod);
        hint->setText(isPeriod ? QStringLiteral("Shows as a shaded band across this period on the chart.")
                               : QStringLiteral("Shows as a pin on this day on the chart."));
    };
    refresh();
    QObject::connect(oneDay, &QAbstractButton::clicked, content, [&] {
        draft.setKind(QStringLiteral("day"));
        refresh();
    });
    QObject::connect(period, &QAbstractButton::clicked, content, [&] {
        draft.setKind(QStringLiteral("period"));
        refresh();
    });
    QObject::connect(startTile, &QAbstractButton::clicked, content, [&] {
        // A picker that returns no day leaves the draft as it was.
        if (const auto day = pickLumenaryDate(startTile, draft.earliest(), draft.start(), draft.latest())) {
            draft.pickStart(*day);
            refresh();
        }
    });
    QObject::connect(endTile, &QAbstractButton::clicked, content, [&] {
        if (const auto day = pickLumenaryDate(endTile, draft.start(), draft.end(), draft.latest())) {
            draft.pickEnd(*day);
            refresh();
        }
    });
    noteEdit->setFocus();

    // The note is stored while the dialog is open, so a failed save keeps
    // what was typed for another try.
    bool empty = false;
    const QVariant saved = showLumenaryDialog(
        parent, QStringLiteral("New note"), std::nullopt, content,
        [&](LumenaryDialog &dialog) -> QList<QWidget *> {
            auto *cancel = new LumenaryButton(ButtonKind::Text, QStringLiteral("Cancel"));
            auto *save = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Save note"));
            QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.finish(false); });
            QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
                const std::optional<NoteInput> note
                    = draft.toNote(titleField->text(), noteEdit->toPlainText(), parameterCode);
                if (!note) {
                    // Only noted here; the message is shown on the parent once the dialog has
                    // closed.
                    empty = true;
                    dialog.finish(false);
                    return;
                }
                try {
                    store.addNote(profileId, *note);
                } catch (const std::exception &error) {
                    SnackBar::showFailure(&dialog, QStringLiteral("save the note"), error);
                    return;
                }
                dialog.finish(true);
            });
            return { cancel, save };
        },
        420, false);
    // Comes before the snack bar, which needs the parent alive.
    if (!self)
        return false;
    if (empty)
        SnackBar::show(parent, QStringLiteral("Add a title or note text to save."));
    return saved.toBool();
}

} // namespace corvane
