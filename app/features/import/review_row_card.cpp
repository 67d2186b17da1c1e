/*
 * Builds the widget that shows one EditableMatch and writes the user's edits back to it. Each
 * handler first changes the row, then refreshes what depends on it, then emits changed(), so a
 * listener finds the row already updated. _showNotes and _applyIncluded redraw from the row, and
 * showRow runs both for changes made elsewhere. _placeRange moves the one range editor between the
 * value line and a line of its own, as the card's width, the unit field's width and the range's
 * mode decide.
 */
#include "features/import/review_row_card.h"

#include "features/import/editable_match.h"
#include "text_util.h"
#include "theme/lumenary_theme.h"
#include "widgets/elided_label.h"
#include "widgets/ref_range_editor.h"
#include "widgets/text_label.h"
#include "widgets/typed_value.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr qreal kExcludedOpacity = 0.45;
// fitsOneLine counts this twice, so the left and right margins set in the constructor must stay
// equal to it.
constexpr int kMargin = 12;
// Also the gap before the value, the unit and an in-line range: the three that fitsOneLine adds
// up.
constexpr int kSpacing = 8;
// The test's name and report line keep at least this much beside the fields.
constexpr int kMinNameWidth = 150;

QLineEdit *rowField(const QString &text, const QString &name)
{
    auto *field = new QLineEdit(text);
    field->setAccessibleName(name);
    // Show the start of a text too long for its field.
    field->setCursorPosition(0);
    return field;
}

} // namespace

ReviewRowCard::ReviewRowCard(EditableMatch &row, QWidget *parent)
    : ReviewRowCard(row, Style::Editable, parent)
{ }

ReviewRowCard::ReviewRowCard(EditableMatch &row, Style style, QWidget *parent)
    : QFrame(parent)
    , _row(row)
    , _include(new QCheckBox)
    , _rangeEditor(new RefRangeEditor(row.range))
    , _line(new QHBoxLayout)
    , _rangeRow(new QHBoxLayout)
    , _warning(new TextLabel(QString(), TextRole::BodySmall))
    , _note(new TextLabel(QString(), TextRole::BodySmall))
{
    setProperty("kind", QStringLiteral("card"));
    setAccessibleName(row.name);

    _include->setChecked(row.included);
    _include->setAccessibleName(QStringLiteral("Include ") + row.name);
    _include->setFixedWidth(tickWidth);
    connect(_include, &QCheckBox::toggled, this, [this](bool on) {
        _row.setIncluded(on);
        _applyIncluded();
        Q_EMIT changed();
    });

    auto *name = new ElidedLabel(row.name, TextRole::TitleSmall);
    name->setWeight(QFont::Bold);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(name);
    _line->setSpacing(0);
    _line->addWidget(_include, 0, Qt::AlignVCenter);
    _line->addLayout(names, 1);

    if (style == Style::ReadOnly) {
        // The names column can hold several lines in this style, so the tick stands at its top
        // instead of its middle.
        _line->setAlignment(_include, Qt::AlignTop);
        names->addWidget(new TextLabel(row.value + QLatin1Char(' ') + row.unit, TextRole::BodyMedium));
        if (!trim(row.sourceLine).isEmpty()) {
            auto *source = new ElidedLabel(QStringLiteral("From: ") + row.sourceLine, TextRole::BodySmall, 2);
            source->setTone(LumenaryColors::Token::InkSubtle);
            names->addWidget(source);
        }
    } else {
        // The page goes in first: were the report line inserted before it, a "%1" or "%2" within
        // that text would be taken for a placeholder.
        names->addWidget(new ElidedLabel(QStringLiteral("Page %1 · “%2”").arg(row.page).arg(row.sourceLine),
                                         TextRole::BodySmall));
        _value = rowField(row.value, row.name + QStringLiteral(" value"));
        _value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        _value->setPlaceholderText(QStringLiteral("Value"));
        _value->setFixedWidth(valueWidth);
        QFont valueFont = _value->font();
        valueFont.setPixelSize(15);
        valueFont.setBold(true);
        _value->setFont(valueFont);
        _unit = rowField(row.unit, row.name + QStringLiteral(" unit"));
        _unit->setPlaceholderText(QStringLiteral("Unit"));
        setUnitWidth(unitWidthFor(row.unit));
        // What prints nothing never reaches the row, and the row is checked
        // again as it is typed; a value left held back loses its tick only
        // when the edit ends, so the field is not taken away mid-number.
        _value->setValidator(new TypedValueValidator(_value));
        _unit->setValidator(new TypedValueValidator(_unit));
        connect(_value, &QLineEdit::textEdited, this, [this](const QString &text) {
            _row.setValue(text);
            _showNotes();
            Q_EMIT changed();
        });
        connect(_unit, &QLineEdit::textEdited, this, [this](const QString &text) {
            _row.setUnit(text);
            _showNotes();
            Q_EMIT changed();
        });
        for (QLineEdit *field : { _value, _unit }) {
            // showRow runs only when settleEdit returns true; if the row is no longer included, it
            // also disables both fields.
            connect(field, &QLineEdit::editingFinished, this, [this] {
                if (!_row.settleEdit())
                    return;
                showRow();
                Q_EMIT changed();
            });
        }
        _line->addSpacing(kSpacing);
        _line->addWidget(_value, 0, Qt::AlignVCenter);
        _line->addSpacing(kSpacing);
        _line->addWidget(_unit, 0, Qt::AlignVCenter);
        _rangeEditor->setCompact(true);
    }

    _rangeEditor->setRowName(row.name);
    // The editor keeps its own copy of the range; the row follows it.
    connect(_rangeEditor, &RefRangeEditor::changed, this, [this] {
        // The copy comes before _placeRange and the signal, so listeners read the new range from
        // the row.
        _row.range = _rangeEditor->state();
        // Stages and conditions need the card's width.
        _placeRange();
        Q_EMIT changed();
    });
    // The editor starts on this line in both styles, which matches the initial false of
    // _rangeInLine; _placeRange relies on that flag to know which layout holds it.
    _rangeRow->setSpacing(0);
    _rangeRow->addSpacing(tickWidth);
    _rangeRow->addWidget(_rangeEditor, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, 8, kMargin, 8);
    column->setSpacing(kSpacing);
    column->addLayout(_line);
    // Said in words, beside the tick they concern.
    _warning->setTone(LumenaryColors::Token::Danger);
    _note->setTone(LumenaryColors::Token::InkSubtle);
    for (TextLabel *label : { _warning, _note }) {
        label->setWordWrap(true);
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        line->addSpacing(tickWidth);
        line->addWidget(label, 1);
        column->addLayout(line);
    }
    column->addLayout(_rangeRow);

    // Runs once the labels are in the card's layout, which makes them its children:
    // setVisible(true) on a label without a parent would open it as a window of its own.
    _showNotes();
    _applyIncluded();
}

void ReviewRowCard::showRow()
{
    {
        // Unblocked, setChecked would emit toggled, and the handler would write the tick back into
        // the row and emit changed() for something the user did not do. With the handler silenced,
        // _applyIncluded has to be called below.
        const QSignalBlocker quiet(_include);
        _include->setChecked(_row.included);
    }
    _showNotes();
    _applyIncluded();
}

void ReviewRowCard::_showNotes()
{
    const std::optional<QString> note = _row.sameTestNote();
    _warning->setText(_row.warning.value_or(QString()));
    _warning->setVisible(_row.warning.has_value());
    _note->setText(note.value_or(QString()));
    _note->setVisible(note.has_value());
    QStringList said;
    if (_row.warning)
        said << *_row.warning;
    if (note)
        said << *note;
    // The tick box carries both texts for screen readers, the warning first; with neither, the
    // empty text clears the last description.
    _include->setAccessibleDescription(said.join(QLatin1Char(' ')));
}

int ReviewRowCard::unitWidthFor(const QString &unit)
{
    // Fields draw 14 px text; their padding and border and the line edit's
    // own margin take 32 px.
    QFont font = LumenaryTheme::font(TextRole::BodyMedium);
    font.setPixelSize(14);
    // A unit drawn 30 px wide would need 62 px and gets the minimum of 72; one drawn 60 px wide
    // gets 92.
    return qMax(unitWidth, QFontMetrics(font).horizontalAdvance(unit) + 32);
}

// With a 72 px unit field the sum is 24 + 32 + 150 + 88 + 72 + 24 + 300 = 690, so a card of 690 px
// fits and one of 689 px does not.
bool ReviewRowCard::fitsOneLine(int cardWidth, int unitFieldWidth)
{
    return cardWidth >= 2 * kMargin + tickWidth + kMinNameWidth + valueWidth + unitFieldWidth + 3 * kSpacing
        + inLineRangeWidth;
}

void ReviewRowCard::setUnitWidth(int width)
{
    // The read-only style has no unit field, so a call there changes nothing.
    if (!_unit)
        return;
    _unit->setFixedWidth(width);
    // A wider unit field can leave too little room for the range, so its place is decided again.
    _placeRange();
}

void ReviewRowCard::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    _placeRange();
}

// The unit field's maximum width is the fixed width setUnitWidth gave it, so it can be used here
// before any layout has sized the field.
void ReviewRowCard::_placeRange()
{
    // Moving the editor between the card's own layouts keeps its parent and
    // its focus; the card's width does not depend on where it stands.
    const bool inLine = _value && _rangeEditor->state().mode() == RefRangeMode::single
        && fitsOneLine(width(), _unit->maximumWidth());
    // An unchanged answer must stop here. The branches below assume the editor is in the other
    // layout; a second pass would add a spacing too many, or delete the item of the unit field.
    if (inLine == _rangeInLine)
        return;
    _rangeInLine = inLine;
    if (inLine) {
        _rangeRow->removeWidget(_rangeEditor);
        _rangeEditor->setFixedWidth(inLineRangeWidth);
        // This gap must stay directly before the editor, as the way back deletes the last item of
        // the line.
        _line->addSpacing(kSpacing);
        _line->addWidget(_rangeEditor, 0, Qt::AlignVCenter);
    } else {
        _line->removeWidget(_rangeEditor);
        // The spacing before the editor.
        delete _line->takeAt(_line->count() - 1);
        // Undoes setFixedWidth, which put both limits at 300 px; otherwise the editor could not
        // stretch across its own line.
        _rangeEditor->setMinimumWidth(0);
        _rangeEditor->setMaximumWidth(QWIDGETSIZE_MAX);
        _rangeRow->addWidget(_rangeEditor, 1);
    }
}

void ReviewRowCard::_applyIncluded()
{
    if (_value) {
        _value->setEnabled(_row.included);
        _unit->setEnabled(_row.included);
    }
    _rangeEditor->setEnabled(_row.included);
    if (_row.included) {
        // Passing null also deletes the fade installed below.
        setGraphicsEffect(nullptr);
        return;
    }
    // showRow can come here again while the row stays excluded; the fade already in place is kept.
    if (graphicsEffect())
        return;
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(kExcludedOpacity);
    setGraphicsEffect(fade);
}

} // namespace corvane
