#pragma once

#include <QFrame>

class QCheckBox;
class QHBoxLayout;
class QLineEdit;

namespace corvane {

class ElidedLabel;
class RefRangeEditor;
class TextLabel;
struct EditableMatch;

// One matched row as the user reviews it: the include tick, the test's name
// and report line, the value and unit, and the reference range. Edits go
// straight into the row, which checks the value again at each; an excluded
// row is faded and cannot be edited.
// In the editable style a card wide enough shows a single range beside the
// unit, so the row is one line; a narrower card, or a range of stages or
// conditions, puts the range on a line of its own.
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
    // The row's warning, hidden while it has none.
    TextLabel *warningLabel() const { return _warning; }
    // What the row says of the other rows of its test, hidden without them.
    TextLabel *noteLabel() const { return _note; }

    // Shows the row as it stands now: its tick, warning and note (ticking
    // another row of its test unticks it).
    void showRow();

    // The unit fields of a list share one width, that of its longest unit.
    static int unitWidthFor(const QString &unit);
    void setUnitWidth(int width);
    bool rangeInLine() const { return _rangeInLine; }
    // Whether a card of that width shows a single range beside the unit.
    static bool fitsOneLine(int cardWidth, int unitFieldWidth);

    static constexpr int tickWidth = 32;
    static constexpr int valueWidth = 88;
    static constexpr int unitWidth = 72;
    // A single range beside the unit: the selector, Low and High.
    static constexpr int inLineRangeWidth = 300;

Q_SIGNALS:
    // After any change the user made to the row.
    void changed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _applyIncluded();
    void _showNotes();
    void _placeRange();

    EditableMatch &_row;
    QCheckBox *_include;
    QLineEdit *_value = nullptr;
    QLineEdit *_unit = nullptr;
    RefRangeEditor *_rangeEditor;
    QHBoxLayout *_line;
    QHBoxLayout *_rangeRow;
    bool _rangeInLine = false;
    TextLabel *_warning;
    TextLabel *_note;
};

} // namespace corvane
