#include "widgets/ref_range_editor.h"

#include "widgets/buttons.h"
#include "widgets/flow_layout.h"
#include "widgets/kit_accessibility.h"
#include "widgets/layout_swap.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/ref_range_history.h"
#include "widgets/text_field.h"
#include "widgets/text_label.h"
#include "widgets/typed_value.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// Weights of label, low, high and band selector in a band row.
constexpr int kLabelStretch = 4;
constexpr int kLimitStretch = 2;
constexpr int kCompactModeWidth = 124;
constexpr int kCompactHeight = 40;
// The least a band row's name and limits take on one line, whatever they hold.
constexpr int kMinNameWidth = 120;
constexpr int kMinLimitWidth = 56;
constexpr int kRowSpacing = 8;

// The width a field needs to show its whole value: the text, the line
// edit's frame and the 2 px Qt keeps clear each side, and the field's own
// padding.
int fieldNeed(const TextField *field, int floor)
{
    const QLineEdit *edit = field->lineEdit();
    const int frame = edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const QMargins margins = edit->textMargins();
    // What the field adds around its line edit (the edit, not the caption
    // above it, is what decides the field's preferred width).
    const int padding = qMax(0, field->sizeHint().width() - edit->sizeHint().width());
    const int need = edit->fontMetrics().horizontalAdvance(edit->text()) + frame + margins.left()
        + margins.right() + 4 + padding;
    return qMax(floor, need);
}

// A band row: its name, limits and band selector on one line where they fit,
// else the limits and selector on a second line under the name, so that no
// field is squeezed below what it shows. The widgets keep their creation
// order, and with it the tab order, in both shapes.
class BandRow : public QWidget
{
public:
    BandRow(QWidget *lead, TextField *name, TextField *low, TextField *high, QWidget *band, QWidget *trail)
        : _lead(lead)
        , _name(name)
        , _limits { low, high }
        , _band(band)
        , _trail(trail)
        , _top(new QHBoxLayout)
        , _bottom(new QHBoxLayout)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kRowSpacing);
        for (QHBoxLayout *line : { _top, _bottom }) {
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(kRowSpacing);
            column->addLayout(line);
        }
        // Parented in reading order, which is the tab order.
        for (QWidget *w : std::initializer_list<QWidget *> { lead, name, low, high, band, trail }) {
            if (w)
                w->setParent(this);
        }
        // The columns share the width by weight alone, so rows line up
        // whatever their texts.
        for (QWidget *w : std::initializer_list<QWidget *> { name, low, high })
            w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // As high as the selector asks at least, which its hint may not be.
        band->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        for (QWidget *w : { low, high })
            w->setMinimumWidth(kMinLimitWidth);
        // "Unsafe" stays readable.
        band->setMinimumWidth(band->minimumSizeHint().width());
        _arrange(false);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const bool twoLines = width() < _oneLineWidth();
        if (twoLines != _twoLines)
            _arrange(twoLines);
    }

private:
    // On one line the name and the limits share the width by weight: each
    // must get what its value needs.
    int _oneLineWidth() const
    {
        // The width per unit of weight that gives each field its need.
        const int perWeight
            = std::max({ (fieldNeed(_name, kMinNameWidth) + kLabelStretch - 1) / kLabelStretch,
                         (fieldNeed(_limits[0], kMinLimitWidth) + kLimitStretch - 1) / kLimitStretch,
                         (fieldNeed(_limits[1], kMinLimitWidth) + kLimitStretch - 1) / kLimitStretch });
        const int bandMinimum = qMax(_band->minimumWidth(), _band->minimumSizeHint().width());
        int need = perWeight * (kLabelStretch + 2 * kLimitStretch)
            + qMax(bandMinimum, perWeight * kLimitStretch) + 3 * kRowSpacing;
        for (QWidget *w : { _lead, _trail }) {
            if (w)
                need += w->sizeHint().width() + kRowSpacing;
        }
        // Rounding where the layout shares the width.
        return need + 1;
    }

    void _arrange(bool twoLines)
    {
        _twoLines = twoLines;
        for (QBoxLayout *line : { _top, _bottom }) {
            while (QLayoutItem *item = line->takeAt(0))
                delete item;
        }
        if (_lead)
            _top->addWidget(_lead);
        _top->addWidget(_name, kLabelStretch);
        QHBoxLayout *limits = twoLines ? _bottom : _top;
        if (twoLines && _lead)
            _bottom->addSpacing(_lead->sizeHint().width() + kRowSpacing);
        for (QWidget *w : { static_cast<QWidget *>(_limits[0]), static_cast<QWidget *>(_limits[1]), _band })
            limits->addWidget(w, kLimitStretch);
        if (_trail) {
            _top->addWidget(_trail);
            if (twoLines)
                _bottom->addSpacing(_trail->sizeHint().width() + kRowSpacing);
        }
    }

    QWidget *_lead;
    TextField *_name;
    std::array<TextField *, 2> _limits;
    QWidget *_band;
    QWidget *_trail;
    QHBoxLayout *_top;
    QHBoxLayout *_bottom;
    bool _twoLines = false;
};

// History chips in a flowing row. A chip wider than the row shows its text
// cut with "…" and the whole text as its tooltip.
class ChipRow : public QWidget
{
public:
    void addChip(Chip *chip, const QString &text)
    {
        _chips.append({ chip, text });
        static_cast<FlowLayout *>(layout())->addWidget(chip);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        for (const auto &[chip, text] : std::as_const(_chips)) {
            const QFontMetrics metrics = chip->fontMetrics();
            const int padding = chip->sizeHint().width() - metrics.horizontalAdvance(chip->text());
            const QString shown = metrics.elidedText(text, Qt::ElideRight, qMax(0, width() - padding));
            // A button reads "&" as a shortcut marker; report texts are shown as they are.
            chip->setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
            chip->setToolTip(shown == text ? QString() : plainToolTip(text));
        }
    }

private:
    QList<std::pair<Chip *, QString>> _chips;
};

QString modeLabel(RefRangeMode mode)
{
    switch (mode) {
    case RefRangeMode::single:
        return QStringLiteral("Single");
    case RefRangeMode::stage:
        return QStringLiteral("Stage");
    case RefRangeMode::condition:
        return QStringLiteral("Condition");
    }
    return {};
}

QString safeLabel(std::optional<bool> safe)
{
    if (!safe)
        return QStringLiteral("\u2014");
    return *safe ? QStringLiteral("Safe") : QStringLiteral("Unsafe");
}

TextLabel *mutedLabel(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::BodySmall);
    label->setTone(LumenaryColors::Token::InkSubtle);
    label->setWordWrap(true);
    return label;
}

// A limit takes digits, a point, thousands commas and a minus sign. A limit
// copied from a report or a message may carry characters that print nothing
// (a tab, a line break, a soft hyphen): the paste is taken without them, as
// a value field takes it; anything else a limit cannot hold keeps it out.
class LimitValidator : public TypedValueValidator
{
public:
    using TypedValueValidator::TypedValueValidator;

    State validate(QString &input, int &position) const override
    {
        static const QRegularExpression limitCharacters(
            QRegularExpression::anchoredPattern(QStringLiteral("[0-9.,\\-]*")));
        TypedValueValidator::validate(input, position);
        return limitCharacters.match(input).hasMatch() ? Acceptable : Invalid;
    }
};

void takeLimits(QLineEdit *edit, const QString &text, const QString &name)
{
    edit->setValidator(new LimitValidator(edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    edit->setObjectName(name);
    edit->setText(text);
}

TextField *limitField(const QString &label, const QString &text, const QString &name)
{
    auto *field = new TextField(label);
    takeLimits(field->lineEdit(), text, name);
    return field;
}

// In a row of plain fields: the limit's name is its placeholder and its
// accessible name.
QLineEdit *compactLimit(const QString &label, const QString &text, const QString &name)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(label);
    edit->setAccessibleName(label);
    takeLimits(edit, text, name);
    return edit;
}

// The mode selector as high as a plain field: the value only, its label
// being its accessible name and the title of its sheet.
class CompactModeField : public LumenarySelectField<RefRangeMode>
{
public:
    CompactModeField(const QString &label, const QString &valueLabel, RefRangeMode value,
                     const QList<LumenarySelectOption<RefRangeMode>> &options,
                     std::function<void(const RefRangeMode &)> onChanged)
        : LumenarySelectField<RefRangeMode>(QString(), valueLabel, value, options, onChanged)
        , _title(label)
        , _onChosen(std::move(onChanged))
    {
        setAccessibleName(label);
    }

    QSize sizeHint() const override { return { kCompactModeWidth, kCompactHeight }; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void _choose() override
    {
        const QPointer<SelectFieldBase> self(this);
        const auto chosen = showLumenarySelectOption<RefRangeMode>(this, options(), value(), _title);
        if (self && chosen && _onChosen)
            _onChosen(chosen->value);
    }

private:
    QString _title;
    std::function<void(const RefRangeMode &)> _onChosen;
};

QString rowName(qsizetype index, const char *part)
{
    return QStringLiteral("row%1.%2").arg(index).arg(QLatin1String(part));
}

} // namespace

RefRangeEditor::RefRangeEditor(RefRangeEditState state, QWidget *parent)
    : QWidget(parent)
    , _state(std::move(state))
    , _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _rebuild();
}

RefRangeEditor::RefRangeEditor(const LocalStore &store, const QString &code, std::optional<double> low,
                               std::optional<double> high, const std::optional<QList<RefBand>> &bands,
                               QWidget *parent)
    : RefRangeEditor(refRangeStateForLine(store, code, low, high, bands), parent)
{ }

RefRangeEditor::~RefRangeEditor() = default;

void RefRangeEditor::setState(RefRangeEditState state)
{
    _state = std::move(state);
    _rebuild();
}

void RefRangeEditor::setCompact(bool compact)
{
    if (_compact == compact)
        return;
    _compact = compact;
    _rebuild();
}

void RefRangeEditor::setRowName(const QString &name)
{
    if (_rowName == name)
        return;
    _rowName = name;
    _rebuild();
}

void RefRangeEditor::_rebuild()
{
    // The control that had the focus gets it back in the new build, so a
    // keyboard user stays where they were after adding or removing a row.
    QString focusName;
    QWidget *focused = QApplication::focusWidget();
    if (_content && focused && _content->isAncestorOf(focused))
        focusName = focused->objectName();

    // The old build may be running the handler that asked for this one.
    _content = swapInLayout(_layout, _content, _buildContent());
    if (focusName.isEmpty())
        return;
    for (const QString &name : { focusName, QStringLiteral("addRow"), QStringLiteral("mode") }) {
        if (auto *target = _content->findChild<QWidget *>(name)) {
            target->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

QWidget *RefRangeEditor::_buildContent()
{
    _conditionHint = nullptr;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    QList<LumenarySelectOption<RefRangeMode>> options;
    for (RefRangeMode mode : { RefRangeMode::single, RefRangeMode::stage, RefRangeMode::condition })
        options.append({ mode, modeLabel(mode) });
    const auto choose = [this](RefRangeMode mode) { _chooseMode(mode); };
    const QString label = QStringLiteral("Range");
    LumenarySelectField<RefRangeMode> *modeField = _compact && _state.mode() == RefRangeMode::single
        ? new CompactModeField(label, modeLabel(_state.mode()), _state.mode(), options, choose)
        : new LumenarySelectField<RefRangeMode>(label, modeLabel(_state.mode()), _state.mode(), options,
                                                choose);
    modeField->setObjectName(QStringLiteral("mode"));
    if (!_rowName.isEmpty())
        nameForRow(modeField, _rowName);
    if (_state.mode() == RefRangeMode::single) {
        column->addWidget(_buildSingle(modeField));
    } else {
        column->addWidget(modeField);
        column->addWidget(_buildBands());
    }
    return content;
}

QWidget *RefRangeEditor::_buildSingle(QWidget *modeField)
{
    auto *single = new QWidget;
    auto *column = new QVBoxLayout(single);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *limits = new QHBoxLayout;
    limits->setSpacing(8);
    QLineEdit *low = nullptr;
    QLineEdit *high = nullptr;
    if (_compact) {
        // One line: "Single  [12] – [15.5]".
        low = compactLimit(QStringLiteral("Low"), _state.low(), QStringLiteral("low"));
        high = compactLimit(QStringLiteral("High"), _state.high(), QStringLiteral("high"));
        limits->setSpacing(4);
        modeField->setFixedSize(modeField->sizeHint());
        limits->addWidget(modeField);
        limits->addSpacing(4);
        limits->addWidget(low, 1);
        limits->addWidget(new TextLabel(QStringLiteral("\u2013"), TextRole::BodyMedium));
        limits->addWidget(high, 1);
    } else {
        TextField *lowField = limitField(QStringLiteral("Low"), _state.low(), QStringLiteral("low"));
        TextField *highField = limitField(QStringLiteral("High"), _state.high(), QStringLiteral("high"));
        low = lowField->lineEdit();
        high = highField->lineEdit();
        column->addWidget(modeField);
        limits->addWidget(lowField);
        limits->addWidget(highField);
    }
    connect(low, &QLineEdit::textEdited, this, [this](const QString &text) {
        _state.setLow(text);
        _commit(false);
    });
    connect(high, &QLineEdit::textEdited, this, [this](const QString &text) {
        _state.setHigh(text);
        _commit(false);
    });
    column->addLayout(limits);

    if (!_state.suggestions().isEmpty()) {
        column->addWidget(_chipRow(QStringLiteral("History"), _state.rangeChipLabels(),
                                   QStringLiteral("rangeChip"), [this](qsizetype index) {
                                       _state.applySuggestion(_state.suggestions().at(index));
                                       _commit(true);
                                   }));
    }
    return single;
}

QWidget *RefRangeEditor::_buildBands()
{
    const bool condition = _state.mode() == RefRangeMode::condition;
    auto *bands = new QWidget;
    auto *column = new QVBoxLayout(bands);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(mutedLabel(
        condition ? QStringLiteral("Add conditions from the report, then select which one applies.")
                  : QStringLiteral("Stage limits as on the report.")));
    if (condition) {
        _conditionHint
            = new TextLabel(QStringLiteral("Select one condition for this reading."), TextRole::BodySmall);
        _conditionHint->setTone(LumenaryColors::Token::Danger);
        column->addWidget(_conditionHint);
        _refreshConditionHint();
    }
    for (qsizetype i = 0; i < _state.rows().size(); ++i)
        column->addWidget(_buildBandRow(i));

    auto *add = new LumenaryButton(ButtonKind::Text,
                                   condition ? QStringLiteral("Add condition") : QStringLiteral("Add stage"),
                                   Glyph::Add);
    add->setObjectName(QStringLiteral("addRow"));
    connect(add, &QPushButton::clicked, this, [this] {
        _state.addRow();
        _commit(true);
    });
    column->addWidget(add, 0, Qt::AlignLeft);

    if (!_state.bandSuggestions().isEmpty()) {
        column->addWidget(_chipRow(_state.bandHistoryCaption(), _state.bandSetChipLabels(),
                                   QStringLiteral("bandChip"), [this](qsizetype index) {
                                       _state.applyBandSet(_state.bandSuggestions().at(index).bands);
                                       _commit(true);
                                   }));
    }
    return bands;
}

QWidget *RefRangeEditor::_buildBandRow(qsizetype index)
{
    const bool condition = _state.mode() == RefRangeMode::condition;
    const RefBandRow &row = _state.rows().at(index);
    const QString kind = condition ? QStringLiteral("Condition") : QStringLiteral("Stage");
    // Every row repeats the same field names: the row's name tells them apart,
    // in the name of what acts on the row and in the description of a field.
    const QString rowDescription
        = QString(_rowName + QLatin1Char(' ') + kind + QLatin1Char(' ') + QString::number(index + 1)).trimmed();

    IconButton *radio = nullptr;
    if (condition) {
        const bool selected = _state.selectedCondition() == index;
        radio = new IconButton(selected ? Glyph::RadioButtonChecked : Glyph::RadioButtonUnchecked,
                               selected ? QStringLiteral("Selected condition")
                                        : QStringLiteral("Use this condition"),
                               20, selected ? LumenaryColors::Token::Teal : LumenaryColors::Token::InkMuted);
        // Checkable, so a screen reader says which row is the chosen one.
        radio->setCheckable(true);
        radio->setChecked(selected);
        nameForRow(radio, rowDescription);
        radio->setObjectName(rowName(index, "radio"));
        connect(radio, &QToolButton::clicked, this, [this, index] {
            _state.selectCondition(index);
            _commit(true);
        });
    }

    auto *label
        = new TextField(kind, condition ? QStringLiteral("e.g. Non-pregnant") : QStringLiteral("e.g. Adult"));
    label->setText(row.label);
    // A long name shows its start, not its end.
    label->lineEdit()->setCursorPosition(0);
    label->lineEdit()->setObjectName(rowName(index, "label"));
    label->lineEdit()->setAccessibleDescription(rowDescription);
    TextField *low = limitField(QStringLiteral("Low"), row.low, rowName(index, "low"));
    TextField *high = limitField(QStringLiteral("High"), row.high, rowName(index, "high"));
    low->lineEdit()->setAccessibleDescription(rowDescription);
    high->lineEdit()->setAccessibleDescription(rowDescription);
    const auto editRow = [this, index](auto change) {
        return [this, index, change](const QString &text) {
            RefBandRow edited = _state.rows().at(index);
            change(edited, text);
            _state.setRow(index, edited);
            _commit(false);
        };
    };
    connect(label->lineEdit(), &QLineEdit::textEdited, this,
            editRow([](RefBandRow &r, const QString &text) { r.label = text; }));
    connect(low->lineEdit(), &QLineEdit::textEdited, this,
            editRow([](RefBandRow &r, const QString &text) { r.low = text; }));
    connect(high->lineEdit(), &QLineEdit::textEdited, this,
            editRow([](RefBandRow &r, const QString &text) { r.high = text; }));

    QList<LumenarySelectOption<std::optional<bool>>> safeOptions;
    for (std::optional<bool> safe : { std::optional<bool>(), std::optional(true), std::optional(false) })
        safeOptions.append({ safe, safeLabel(safe) });
    auto *band
        = new LumenarySelectField<std::optional<bool>>(QStringLiteral("Band"), safeLabel(row.safe), row.safe,
                                                       safeOptions, [this, index](std::optional<bool> safe) {
                                                           RefBandRow edited = _state.rows().at(index);
                                                           edited.safe = safe;
                                                           _state.setRow(index, edited);
                                                           _commit(true);
                                                       });
    band->setObjectName(rowName(index, "band"));
    nameForRow(band, rowDescription);

    IconButton *remove = nullptr;
    if (_state.rows().size() >= 2) {
        remove = new IconButton(Glyph::Close, QStringLiteral("Remove"), 18, LumenaryColors::Token::InkMuted);
        remove->setObjectName(rowName(index, "remove"));
        nameForRow(remove, rowDescription);
        connect(remove, &QToolButton::clicked, this, [this, index] {
            _state.removeRow(index);
            _commit(true);
        });
    }
    return new BandRow(radio, label, low, high, band, remove);
}

QWidget *RefRangeEditor::_chipRow(const QString &caption, const QStringList &labels, const QString &name,
                                  const std::function<void(qsizetype)> &apply)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(mutedLabel(caption));
    auto *chips = new ChipRow;
    new FlowLayout(chips);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto *chip = new Chip(QString(labels.at(i)).replace(QLatin1Char('&'), QStringLiteral("&&")));
        chip->setCheckable(false);
        chip->setAccessibleName(labels.at(i));
        chip->setObjectName(name + QString::number(i));
        connect(chip, &QPushButton::clicked, this, [apply, i] { apply(i); });
        chips->addChip(chip, labels.at(i));
    }
    column->addWidget(chips);
    return box;
}

void RefRangeEditor::_chooseMode(RefRangeMode mode)
{
    if (mode == _state.mode())
        return;
    if (_state.switchNeedsConfirmation(mode)) {
        const QPointer<RefRangeEditor> self(this);
        const bool confirmed = confirmLumenaryDialog(
            this, QStringLiteral("Switch to Single?"),
            QStringLiteral(
                "Band rows stay for this edit if you switch back. Low/High will use the outer min/max "
                "of your bands."),
            QStringLiteral("Use Single"));
        // The reading may have left the screen while the question was open.
        if (!self || !confirmed)
            return;
    }
    _state.switchMode(mode);
    _commit(true);
}

void RefRangeEditor::_refreshConditionHint()
{
    if (_conditionHint)
        _conditionHint->setVisible(_state.parsedBands() && !_state.selectedCondition());
}

void RefRangeEditor::_commit(bool rebuild)
{
    if (rebuild)
        _rebuild();
    else
        _refreshConditionHint();
    Q_EMIT changed();
}

} // namespace corvane
