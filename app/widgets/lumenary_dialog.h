#pragma once

#include "widgets/buttons.h"
#include "widgets/navigator.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QAbstractButton;
class QPainter;
class QVBoxLayout;

namespace corvane {

class TextLabel;

// The grey bar at the top of a sheet.
class DragHandle : public QWidget
{
    Q_OBJECT

public:
    explicit DragHandle(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The app's own dialog: the brand lock-up, a title, an optional subtitle,
// the content and a row of actions at the end. A click outside or Escape
// dismisses it with no result.
// The hover wash and the focus ring of a row on a sheet.
void paintSheetRowFrame(QPainter &painter, const QAbstractButton &row);

class LumenaryDialog : public Route
{
    Q_OBJECT

public:
    // Builds the action views; they usually finish the dialog with a result.
    using ActionsBuilder = std::function<QList<QWidget *>(LumenaryDialog &dialog)>;

    static constexpr int defaultMaxWidth = 440;

    LumenaryDialog(const QString &title, const std::optional<QString> &subtitle, QWidget *content,
                   const ActionsBuilder &actions, int maxWidth = defaultMaxWidth, bool showLockup = true);

    TextLabel *titleLabel() const { return _title; }
    // Null when the builder gave no actions.
    QWidget *actionRow() const { return _actionRow; }

protected:
    QRect panelGeometry() const override;

private:
    TextLabel *_title;
    QWidget *_actionRow = nullptr;
    int _maxWidth;
};

// Opens the dialog over the context's navigator and waits for its result
// (invalid when dismissed).
QVariant showLumenaryDialog(QWidget *context, const QString &title, const std::optional<QString> &subtitle,
                            QWidget *content, const LumenaryDialog::ActionsBuilder &actions,
                            int maxWidth = LumenaryDialog::defaultMaxWidth, bool showLockup = true);

// Asks a question with the message, "Cancel" and the confirming action (no
// brand lock-up). True only when the action was chosen.
bool confirmLumenaryDialog(QWidget *context, const QString &title, const QString &message,
                           const QString &confirmLabel, ButtonKind confirmKind = ButtonKind::Filled);

template<typename T> struct LumenarySelectOption
{
    T value;
    QString label;

    friend bool operator==(const LumenarySelectOption &, const LumenarySelectOption &) = default;
};

// The bottom sheet for choosing one of several options. Every option whose
// value equals the current value carries the check. Its result is the index
// of the chosen option.
class OptionSheet : public Route
{
    Q_OBJECT

public:
    OptionSheet(const QString &title, const QStringList &labels, const QList<bool> &current);

    QList<QAbstractButton *> rows() const { return _rows; }

private:
    QList<QAbstractButton *> _rows;
};

template<typename T>
std::optional<LumenarySelectOption<T>> showLumenarySelectOption(QWidget *context,
                                                                const QList<LumenarySelectOption<T>> &options,
                                                                const T &current, const QString &title)
{
    QStringList labels;
    QList<bool> isCurrent;
    for (const auto &option : options) {
        labels.append(option.label);
        isCurrent.append(option.value == current);
    }
    const QVariant chosen = (new OptionSheet(title, labels, isCurrent))->exec(context);
    if (!chosen.isValid())
        return std::nullopt;
    const int index = chosen.toInt();
    if (index < 0 || index >= options.size())
        return std::nullopt;
    return options.at(index);
}

// A read-only field showing the current choice; a click or Enter opens the
// option sheet titled with the field's label.
class SelectFieldBase : public QWidget
{
    Q_OBJECT

public:
    SelectFieldBase(const QString &label, const QString &valueLabel, QWidget *parent = nullptr);

    QString label() const { return _label; }
    QString valueLabel() const { return _valueLabel; }
    void setValueLabel(const QString &valueLabel);
    // Shown in a quieter colour while the value label is empty.
    void setPlaceholder(const QString &placeholder);
    QString placeholder() const { return _placeholder; }
    // Where the value is drawn, and in which font.
    QRect valueRect() const;
    QFont valueFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Opens the sheet and reports the choice.
    virtual void _choose() = 0;

    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString _label;
    QString _valueLabel;
    QString _placeholder;
};

// The field never changes itself: its owner sets the new value and label
// from onChanged.
template<typename T> class LumenarySelectField : public SelectFieldBase
{
public:
    LumenarySelectField(const QString &label, const QString &valueLabel, const T &value,
                        const QList<LumenarySelectOption<T>> &options,
                        std::function<void(const T &)> onChanged, QWidget *parent = nullptr)
        : SelectFieldBase(label, valueLabel, parent)
        , _value(value)
        , _options(options)
        , _onChanged(std::move(onChanged))
    { }

    const T &value() const { return _value; }
    void setValue(const T &value, const QString &valueLabel)
    {
        _value = value;
        setValueLabel(valueLabel);
    }
    const QList<LumenarySelectOption<T>> &options() const { return _options; }
    void setOptions(const QList<LumenarySelectOption<T>> &options) { _options = options; }

protected:
    void _choose() override
    {
        const QPointer<SelectFieldBase> self(this);
        const auto chosen = showLumenarySelectOption<T>(this, _options, _value, label());
        if (self && chosen && _onChanged)
            _onChanged(chosen->value);
    }

private:
    T _value;
    QList<LumenarySelectOption<T>> _options;
    std::function<void(const T &)> _onChanged;
};

} // namespace corvane
