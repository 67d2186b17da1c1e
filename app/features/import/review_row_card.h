#pragma once

#include <QFrame>

class QCheckBox;
class QLineEdit;

namespace corvane {

class ElidedLabel;
class RefRangeEditor;
class TextLabel;
struct EditableMatch;

// One matched row as the user reviews it: the include tick, the test's name
// and report line, the value and unit, and the reference range. Edits go
// straight into the row; an excluded row is faded and cannot be edited.
class ReviewRowCard : public QFrame
{
    Q_OBJECT

public:
    enum class Style {
        // Value and unit in fields, with the page of the line.
        Editable,
        // Value and unit as read, then the report line they came from.
        ReadOnly,
    };

    // The row outlives the card.
    explicit ReviewRowCard(EditableMatch &row, QWidget *parent = nullptr);
    ReviewRowCard(EditableMatch &row, Style style, QWidget *parent = nullptr);

    EditableMatch &row() const { return _row; }
    QCheckBox *includeBox() const { return _include; }
    // Null in the read-only style.
    QLineEdit *valueEdit() const { return _value; }
    QLineEdit *unitEdit() const { return _unit; }
    RefRangeEditor *rangeEditor() const { return _rangeEditor; }
    // The row's warning; null without one.
    TextLabel *warningLabel() const { return _warning; }

    static constexpr int tickWidth = 32;
    static constexpr int valueWidth = 88;
    static constexpr int unitWidth = 72;

Q_SIGNALS:
    // After any change the user made to the row.
    void changed();

private:
    void _applyIncluded();

    EditableMatch &_row;
    QCheckBox *_include;
    QLineEdit *_value = nullptr;
    QLineEdit *_unit = nullptr;
    RefRangeEditor *_rangeEditor;
    TextLabel *_warning = nullptr;
};

} // namespace corvane
