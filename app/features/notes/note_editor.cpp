/*
 * Edits a copy of a note's state in a form and hands it back through state(). Chips, switches,
 * date tiles and the chart picker write to _state as they are used, and a _refresh method then
 * sets the controls from it. The text and the title are the exception: they live in their fields
 * until state() collects them. Nothing is saved here except a custom tag, which is passed to the
 * context as soon as it is added.
 */
#include "features/notes/note_editor.h"

#include "features/notes/tag_pill.h"
#include "widgets/buttons.h"
#include "widgets/chart_link_picker.h"
#include "widgets/flow_layout.h"
#include "widgets/month_year_date_picker.h"
#include "widgets/switch_row.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Lower limit for the start date, and for the end date as long as no start is chosen.
const QDate kEarliest(2000, 1, 1);

TextLabel *smallLabel(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::LabelMedium);
    label->setTone(LumenaryColors::Token::InkMuted);
    return label;
}

QString dayText(const std::optional<QDate> &day, const QString &none)
{
    return day ? notes_page::mediumDate(*day) : none;
}

} // namespace

// _allCharts and _doctor take their first setting from _state, and _tagFlow is given _tagBox.
// Members are initialised in the order the class declares them, so _state and _tagBox have to be
// declared ahead of those that use them.
NoteEditor::NoteEditor(NoteEditorState state, Context context, bool isNew, QWidget *parent)
    : QWidget(parent)
    , _state(std::move(state))
    , _context(std::move(context))
    , _body(new QPlainTextEdit)
    , _title(new TextField(QStringLiteral("Title (optional)")))
    , _kinds(new QButtonGroup(this))
    , _dateRow(new QWidget)
    , _startTile(new LumenaryButton(ButtonKind::Outlined, QString(), Glyph::CalendarToday))
    , _endTile(new LumenaryButton(ButtonKind::Outlined, QString(), Glyph::CalendarToday))
    , _dateHint(new TextLabel(QString(), TextRole::BodySmall))
    , _tagBox(new QWidget)
    , _tagFlow(new FlowLayout(_tagBox, 8))
    , _customTag(new QLineEdit)
    , _allCharts(new SwitchRow(QStringLiteral("All charts"),
                               QStringLiteral("Pin this note on every trend — for context, not cause and effect."),
                               _state.allCharts))
    , _chartsLine(new TextLabel(QString(), TextRole::BodySmall))
    , _picker(nullptr)
    , _doctor(new SwitchRow(QStringLiteral("Add to doctor summary"), QString(), _state.doctor))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    column->addWidget(smallLabel(QStringLiteral("Note")));
    _body->setAccessibleName(QStringLiteral("Note"));
    _body->setPlaceholderText(QStringLiteral("Things reports and prescriptions don’t say"));
    // Tab would otherwise type a tab character into the note, and a keyboard user could not leave
    // the field with it.
    _body->setTabChangesFocus(true);
    _body->setPlainText(_state.body);
    // Room for five lines plus 24 pixels: with a line spacing of 17 that is 5 * 17 + 24 = 109.
    // Longer text scrolls inside the field.
    _body->setFixedHeight(QFontMetrics(_body->font()).lineSpacing() * 5 + 24);
    column->addWidget(_body);
    _title->setText(_state.title);
    column->addWidget(_title);

    column->addWidget(smallLabel(QStringLiteral("When")));
    auto *segments = new QHBoxLayout;
    segments->setSpacing(6);
    const QList<std::pair<QString, QString>> kinds { { QStringLiteral("none"), QStringLiteral("No date") },
                                                     { QStringLiteral("day"), QStringLiteral("One day") },
                                                     { QStringLiteral("period"), QStringLiteral("Period") } };
    for (const auto &entry : kinds) {
        const QString kind = entry.first;
        auto *chip = new Chip(entry.second);
        chip->setProperty("whenKind", kind);
        chip->setChecked(_state.kind == kind);
        _kinds->addButton(chip);
        segments->addWidget(chip);
        // clicked is sent for the user's choice but not for setChecked, so checking the first chip
        // above does not run _chooseKind.
        connect(chip, &QAbstractButton::clicked, this, [this, kind] { _chooseKind(kind); });
    }
    _kinds->setExclusive(true);
    segments->addStretch(1);
    column->addLayout(segments);

    auto *dates = new QVBoxLayout(_dateRow);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setSpacing(6);
    auto *tiles = new QHBoxLayout;
    tiles->addWidget(_startTile, 1);
    tiles->addWidget(_endTile, 1);
    dates->addLayout(tiles);
    _dateHint->setTone(LumenaryColors::Token::InkSubtle);
    _dateHint->setWordWrap(true);
    dates->addWidget(_dateHint);
    column->addWidget(_dateRow);
    connect(_startTile, &QAbstractButton::clicked, this, &NoteEditor::_pickStart);
    connect(_endTile, &QAbstractButton::clicked, this, &NoteEditor::_pickEnd);

    column->addWidget(smallLabel(QStringLiteral("Tag optional")));
    column->addWidget(_tagBox);
    auto *customRow = new QHBoxLayout;
    _customTag->setPlaceholderText(QStringLiteral("Add custom tag"));
    _customTag->setAccessibleName(QStringLiteral("Add custom tag"));
    auto *addTag = new IconButton(Glyph::Add, QStringLiteral("Add tag"), 20, LumenaryColors::Token::TealDark);
    customRow->addWidget(_customTag, 1);
    customRow->addWidget(addTag);
    column->addLayout(customRow);
    connect(_customTag, &QLineEdit::returnPressed, this, &NoteEditor::_addCustomTag);
    connect(addTag, &QAbstractButton::clicked, this, &NoteEditor::_addCustomTag);

    column->addWidget(smallLabel(QStringLiteral("Show on charts")));
    column->addWidget(_allCharts);
    // The picker and the count line are hidden while all charts are on, so they have to be
    // refreshed with each flip.
    connect(_allCharts, &SwitchRow::toggled, this, [this](bool on) {
        _state.setAllCharts(on);
        _refreshCharts();
    });
    _chartsLine->setTone(LumenaryColors::Token::InkSubtle);
    column->addWidget(_chartsLine);
    // The picker reports the full list of links, not the single change, so the list in _state is
    // simply replaced.
    _picker = new ChartLinkPicker(
        _context.chartChoices, _state.links,
        [this](const QStringList &links) {
            _state.links = links;
            _refreshCharts();
        },
        _context.chartLabel, QStringLiteral("Search charts to add…"));
    column->addWidget(_picker);

    column->addWidget(_doctor);
    // _refreshCharts also writes the subtitle of this switch, which is why it is called here.
    connect(_doctor, &SwitchRow::toggled, this, [this](bool on) {
        _state.doctor = on;
        _refreshCharts();
    });

    // These fill in the texts that the initialiser list left empty. _refreshCharts uses _picker,
    // which is null until it is built above, so it must not run any earlier.
    _refreshDates();
    _refreshTags();
    _refreshCharts();
    // The dialog puts the focus on its first control as it opens; a new
    // note starts in its text once the dialog is up.
    if (isNew)
        QTimer::singleShot(0, _body, [body = _body] { body->setFocus(Qt::OtherFocusReason); });
}

// Works on a copy, so it can be called at any time and more than once without changing the editor.
// Reading _state directly would miss what was typed into the text and title.
NoteEditorState NoteEditor::state() const
{
    NoteEditorState state = _state;
    state.body = _body->toPlainText();
    state.title = _title->text();
    return state;
}

// Only the kind changes here. The chosen dates stay in _state, so going from Period to No date and
// back shows them again.
void NoteEditor::_chooseKind(const QString &kind)
{
    _state.kind = kind;
    _refreshDates();
}

// Offers days up to 365 after the context's today. The first day shown is the start already
// chosen, or today, brought inside that range; if no day comes back, nothing changes.
void NoteEditor::_pickStart()
{
    const QDate latest = _context.today.addDays(365);
    const QDate initial = DatePickerDialog::clampDate(_state.start.value_or(_context.today), kEarliest, latest);
    if (const std::optional<QDate> day = pickLumenaryDate(_startTile, kEarliest, initial, latest)) {
        _state.pickStart(*day);
        _refreshDates();
    }
}

void NoteEditor::_pickEnd()
{
    const QDate latest = _context.today.addDays(365);
    // Keeps the end from lying before the start. The cap keeps the range valid when the start is
    // beyond the last day on offer: with a start 400 days ahead, both limits become today plus
    // 365.
    const QDate earliest = std::min(_state.start.value_or(kEarliest), latest);
    // Opens on the end already chosen, else on the start, else on today.
    const QDate initial
        = DatePickerDialog::clampDate(_state.end.value_or(_state.start.value_or(_context.today)), earliest, latest);
    if (const std::optional<QDate> day = pickLumenaryDate(_endTile, earliest, initial, latest)) {
        _state.pickEnd(*day);
        _refreshDates();
    }
}

// Reached by Return in the field and by the add button. A text of spaces alone is ignored and left
// in the field.
void NoteEditor::_addCustomTag()
{
    const QString text = _customTag->text().trimmed();
    if (text.isEmpty())
        return;
    _customTag->clear();
    // Stored before the chips are rebuilt, because _refreshTags asks the context for its options
    // again. A tag that is not among them stays chosen in _state but has no chip.
    if (_context.persistCustomTag)
        _context.persistCustomTag(text);
    // The new tag replaces the tags chosen before and does not join them.
    _state.tags = QStringList { text };
    _refreshTags();
}

// One tile serves both kinds: it reads "Date" for a single day and "From" for a period, and the
// end tile shows only for a period. With no date the whole row is hidden, so the hint set below
// does not matter then.
void NoteEditor::_refreshDates()
{
    const bool isDay = _state.kind == QLatin1String("day");
    const bool isPeriod = _state.kind == QLatin1String("period");
    _dateRow->setVisible(isDay || isPeriod);
    const QString startTitle = isPeriod ? QStringLiteral("From") : QStringLiteral("Date");
    const QString startValue = dayText(_state.start, QStringLiteral("Pick a date"));
    _startTile->setText(startTitle + QStringLiteral("  ") + startValue);
    _startTile->setAccessibleName(startTitle);
    _startTile->setAccessibleDescription(startValue);
    const QString endValue = dayText(_state.end, QStringLiteral("Pick end date"));
    _endTile->setText(QStringLiteral("To  ") + endValue);
    _endTile->setAccessibleName(QStringLiteral("To"));
    _endTile->setAccessibleDescription(endValue);
    _endTile->setVisible(isPeriod);
    _dateHint->setText(isPeriod ? QStringLiteral("Shows as a shaded band across this period on linked charts.")
                                : QStringLiteral("Shows as a pin on this day on linked charts."));
}

// Removes every chip and builds them again, so that new options and the checked marks both come
// from the current state.
void NoteEditor::_refreshTags()
{
    // takeAt hands over the layout item, which must be deleted here; that does not delete the chip
    // it holds. The chip may be the one whose click is being handled, so it goes by deleteLater,
    // once control is back in the event loop.
    while (QLayoutItem *item = _tagFlow->takeAt(0)) {
        if (QWidget *chip = item->widget())
            chip->deleteLater();
        delete item;
    }
    const QStringList options = _context.tagOptions ? _context.tagOptions() : notes_page::builtInTags();
    for (const QString &tag : options) {
        auto *chip = new TagChip(tag);
        chip->setChecked(_state.tags.contains(tag));
        // The tag is captured by value, since the options list ends with this method.
        connect(chip, &QAbstractButton::clicked, this, [this, tag] {
            _state.tapTag(tag);
            _refreshTags();
        });
        _tagFlow->addWidget(chip);
    }
}

// Brings both switches, the picker and the count line in step with _state. No link gives "Search
// and add a chart", one gives "Shows on 1 chart" and three give "Shows on 3 charts".
void NoteEditor::_refreshCharts()
{
    _allCharts->setOn(_state.allCharts);
    const qsizetype n = _state.links.size();
    _chartsLine->setText(n == 0 ? QStringLiteral("Search and add a chart")
                                : QStringLiteral("Shows on ") + QString::number(n) + QStringLiteral(" chart")
                                    + (n == 1 ? QString() : QStringLiteral("s")));
    _chartsLine->setVisible(!_state.allCharts);
    _picker->setSelected(_state.links);
    _picker->setVisible(!_state.allCharts);
    _doctor->setSubtitle(_state.doctor ? QStringLiteral("Included when you share a doctor summary.")
                                       : QStringLiteral("Off. Only you see this note."));
}

} // namespace corvane
