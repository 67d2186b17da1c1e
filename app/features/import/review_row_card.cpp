#include "features/import/review_row_card.h"

#include "features/import/editable_match.h"
#include "text_util.h"
#include "widgets/elided_label.h"
#include "widgets/ref_range_editor.h"
#include "widgets/text_label.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr qreal kExcludedOpacity = 0.45;

} // namespace

ReviewRowCard::ReviewRowCard(EditableMatch &row, QWidget *parent)
    : ReviewRowCard(row, Style::Editable, parent)
{ }

ReviewRowCard::ReviewRowCard(EditableMatch &row, Style style, QWidget *parent)
    : QFrame(parent)
    , _row(row)
    , _include(new QCheckBox)
    , _rangeEditor(new RefRangeEditor(row.range))
{
    setProperty("kind", QStringLiteral("card"));
    setAccessibleName(row.name);

    _include->setChecked(row.included);
    _include->setAccessibleName(QStringLiteral("Include ") + row.name);
    _include->setFixedWidth(tickWidth);
    connect(_include, &QCheckBox::toggled, this, [this](bool on) {
        _row.included = on;
        _applyIncluded();
        Q_EMIT changed();
    });

    auto *name = new ElidedLabel(row.name, TextRole::TitleSmall);
    name->setWeight(QFont::Bold);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(name);
    auto *line = new QHBoxLayout;
    line->setSpacing(0);
    line->addWidget(_include, 0, Qt::AlignTop);
    line->addLayout(names, 1);

    if (style == Style::ReadOnly) {
        names->addWidget(new TextLabel(row.value + QLatin1Char(' ') + row.unit, TextRole::BodyMedium));
        if (!trim(row.sourceLine).isEmpty()) {
            auto *source = new ElidedLabel(QStringLiteral("From: ") + row.sourceLine, TextRole::BodySmall, 2);
            source->setTone(LumenaryColors::Token::InkSubtle);
            names->addWidget(source);
        }
    } else {
        names->addWidget(new ElidedLabel(QStringLiteral("Page %1 · “%2”").arg(row.page).arg(row.sourceLine),
                                         TextRole::BodySmall));
        _value = new QLineEdit(row.value);
        _unit = new QLineEdit(row.unit);
        _value->setFixedWidth(valueWidth);
        _value->setAccessibleName(row.name + QStringLiteral(" value"));
        _value->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        QFont valueFont = _value->font();
        valueFont.setPixelSize(15);
        valueFont.setBold(true);
        _value->setFont(valueFont);
        // Wide enough for the unit read from the report ("10^3/uL"): fields
        // draw 14 px text, and their padding and border take 30 px.
        QFont unitFont = _unit->font();
        unitFont.setPixelSize(14);
        _unit->setFixedWidth(qMax(unitWidth, QFontMetrics(unitFont).horizontalAdvance(row.unit) + 32));
        // Show the start of a text too long for its field.
        _value->setCursorPosition(0);
        _unit->setCursorPosition(0);
        _unit->setAccessibleName(row.name + QStringLiteral(" unit"));
        connect(_value, &QLineEdit::textEdited, this, [this](const QString &text) {
            _row.value = text;
            Q_EMIT changed();
        });
        connect(_unit, &QLineEdit::textEdited, this, [this](const QString &text) {
            _row.unit = text;
            Q_EMIT changed();
        });
        line->addSpacing(8);
        line->addWidget(_value, 0, Qt::AlignTop);
        line->addSpacing(8);
        line->addWidget(_unit, 0, Qt::AlignTop);
    }

    // The editor keeps its own copy of the range; the row follows it.
    connect(_rangeEditor, &RefRangeEditor::changed, this, [this] {
        _row.range = _rangeEditor->state();
        Q_EMIT changed();
    });
    auto *rangeRow = new QHBoxLayout;
    rangeRow->setSpacing(0);
    rangeRow->addSpacing(tickWidth);
    rangeRow->addWidget(_rangeEditor, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    column->addLayout(line);
    if (row.warning) {
        // Said in words, beside the tick it cleared.
        _warning = new TextLabel(*row.warning, TextRole::BodySmall);
        _warning->setTone(LumenaryColors::Token::Danger);
        _warning->setWordWrap(true);
        auto *warningRow = new QHBoxLayout;
        warningRow->setSpacing(0);
        warningRow->addSpacing(tickWidth);
        warningRow->addWidget(_warning, 1);
        column->addLayout(warningRow);
        _include->setAccessibleDescription(*row.warning);
    }
    column->addLayout(rangeRow);

    _applyIncluded();
}

void ReviewRowCard::_applyIncluded()
{
    if (_value) {
        _value->setEnabled(_row.included);
        _unit->setEnabled(_row.included);
    }
    _rangeEditor->setEnabled(_row.included);
    if (_row.included) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(kExcludedOpacity);
    setGraphicsEffect(fade);
}

} // namespace corvane
