/*
 * Builds the whole pane in the constructor from one note record and afterwards only passes clicks
 * on. The note's content goes into a scroll area, with the edit and delete buttons in a row below
 * it. Each button or switch calls the matching function in _actions, and nothing here changes the
 * note itself, so a change shows only when the page builds a new pane.
 */
#include "features/notes/note_detail.h"

#include "data/json_list_column.h"
#include "features/notes/notes_logic.h"
#include "features/notes/tag_pill.h"
#include "widgets/buttons.h"
#include "widgets/glyph_view.h"
#include "widgets/page_scroll_area.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/switch_row.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The text can be selected with the mouse, so a reader can copy parts of a note without opening
// the editor.
TextLabel *wrappedLabel(const QString &text, TextRole role, LumenaryColors::Token tone = LumenaryColors::Token::Ink)
{
    auto *label = new TextLabel(text, role);
    label->setWordWrap(true);
    label->setTone(tone);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// chartLabel is used only while the pane is being built and is not kept, so it need not outlive
// this call. The actions are moved into the pane, since they run later.
NoteDetail::NoteDetail(const NoteRecord &note, const QString &whenLine, Glyph whenIcon,
                       const std::function<QString(const QString &)> &chartLabel, const QString &edited,
                       NoteDetailActions actions, QWidget *parent)
    : QWidget(parent)
    , _actions(std::move(actions))
{
    const bool doctorOn = note.includeInDoctorSummary;
    // The subtitle is chosen from the record as it is now. Flipping the switch reports the new
    // value to the page but does not rewrite this line.
    _doctor = new SwitchRow(QStringLiteral("Doctor summary"),
                            doctorOn ? QStringLiteral("Included in the doctor summary when you share it.")
                                     : QStringLiteral("Not in the doctor summary. Only you see it."),
                            doctorOn);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new GlyphView(whenIcon, 18, LumenaryColors::Token::InkMuted));
    auto *when = new TextLabel(whenLine, TextRole::TitleSmall);
    when->setWeight(QFont::Bold);
    header->addWidget(when, 1);
    const QStringList tags = note.tags;
    // Only the first tag gets a pill; with none the header ends after the date line.
    if (!tags.isEmpty())
        header->addWidget(new TagPill(tags.constFirst()));
    column->addLayout(header);

    column->addWidget(wrappedLabel(notes_page::cardText(note), TextRole::HeadlineSmall));
    if (notes_page::showsTitleLine(note))
        column->addWidget(
            wrappedLabel(note.title.trimmed(), TextRole::BodySmall, LumenaryColors::Token::InkSubtle));
    column->addWidget(wrappedLabel(QStringLiteral("Written by You · last edited ") + edited, TextRole::BodySmall,
                                   LumenaryColors::Token::InkSubtle));

    column->addWidget(new TextLabel(QStringLiteral("Shown on"), TextRole::TitleSmall));
    column->addWidget(_shownOn(note.chartCodes, chartLabel));
    auto *link = new LumenaryButton(ButtonKind::Text, QStringLiteral("+ Link to a test, habit or medicine"));
    // Any action may be left unset. Calling an empty std::function throws, so each handler tests
    // it first.
    connect(link, &QAbstractButton::clicked, this, [this] {
        if (_actions.linkCharts)
            _actions.linkCharts();
    });
    column->addWidget(link, 0, Qt::AlignLeft);

    auto *doctorBox = new QFrame;
    doctorBox->setProperty("kind", QStringLiteral("statTile"));
    auto *doctorLayout = new QVBoxLayout(doctorBox);
    doctorLayout->setContentsMargins(14, 12, 14, 12);
    doctorLayout->addWidget(_doctor);
    // Connected after the switch was given its starting value, so that setting it up is not
    // reported as a change by the user.
    connect(_doctor, &SwitchRow::toggled, this, [this](bool on) {
        if (_actions.setDoctor)
            _actions.setDoctor(on);
    });
    column->addWidget(doctorBox);
    column->addStretch(1);

    // The button row is added to this outer layout and not to the scrolled content, so it stays in
    // view however long the note is.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QScrollArea *scroll = pageScrollArea(content);
    // A long note runs on below the card.
    showSlimScrollBar(scroll);
    outer->addWidget(scroll, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(24, 8, 24, 16);
    auto *edit = new LumenaryButton(ButtonKind::Outlined, QStringLiteral("Edit note"), Glyph::Edit);
    connect(edit, &QAbstractButton::clicked, this, [this] {
        if (_actions.edit)
            _actions.edit();
    });
    auto *remove = new LumenaryButton(ButtonKind::DangerOutline, QStringLiteral("Delete"));
    connect(remove, &QAbstractButton::clicked, this, [this] {
        if (_actions.remove)
            _actions.remove();
    });
    bottom->addWidget(edit);
    bottom->addStretch(1);
    bottom->addWidget(remove);
    outer->addLayout(bottom);
}

// Gives one row for each linked chart, or a single line of text when there is no link.
QWidget *NoteDetail::_shownOn(const QStringList &links, const std::function<QString(const QString &)> &chartLabel)
{
    auto *box = new QWidget;
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    if (links.isEmpty()) {
        rows->addWidget(wrappedLabel(QStringLiteral("Not linked to a chart yet."), TextRole::BodyMedium,
                                     LumenaryColors::Token::InkSubtle));
        return box;
    }
    const bool all = chartCodesAreAll(links);
    // A note on all charts gets one row for "*" in place of its list. Both arms of the choice
    // yield a list that lives until the loop ends.
    for (const QString &link : all ? QStringList { QStringLiteral("*") } : links) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new GlyphView(Glyph::ShowChart, 18, LumenaryColors::Token::TealDark));
        row->addWidget(wrappedLabel(chartLabel(link), TextRole::BodyMedium), 1);
        // The row for all charts names no single chart to open, so it has no button.
        if (!all) {
            auto *open = new LumenaryButton(ButtonKind::Text, QStringLiteral("Open chart →"));
            open->setAccessibleDescription(chartLabel(link));
            // The link is captured by value, as the loop's reference is gone by the time of the
            // click.
            connect(open, &QAbstractButton::clicked, this, [this, link] {
                if (_actions.openChart)
                    _actions.openChart(link);
            });
            row->addWidget(open);
        }
        rows->addLayout(row);
    }
    return box;
}

} // namespace corvane
