#pragma once

#include <QLayout>
#include <QList>

namespace corvane {

// The one form of a row of text and the buttons that act on it (a dose with
// Skip and Taken, a habit with Mark done, a doctor with Edit). The text takes
// the width the buttons leave; where that is narrower than the text's widest
// word (a name), the buttons go under the text, so that a word breaks inside
// itself only when it is wider than the whole row. Something may lead the row
// (a time, an icon): it stays beside the text, in either form. The text's
// height follows the width it gets.
class ActionRow : public QLayout
{
    Q_OBJECT

public:
    explicit ActionRow(QWidget *parent = nullptr);
    ~ActionRow() override;

    void setLead(QWidget *lead);
    // The text: a label, or a column of lines.
    void setText(QWidget *text);
    void setText(QLayout *text);
    // Buttons at the end of the row, in order; addWidget adds one too. A
    // layout is a group of buttons that stays together.
    void addAction(QWidget *action);
    void addAction(QLayout *actions);
    // Beside the text, the buttons and the lead stand at its top (a heading
    // whose second line runs on below them) rather than on its middle.
    void setActionsAtTop(bool atTop);

    // Whether the buttons stand under the text at the row's present width.
    bool actionsUnderText() const { return _under; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    // The width the text needs to keep each of its words whole.
    int _wordWidth() const;
    QList<QLayoutItem *> _shownActions() const;
    // Places the items in the rectangle (when apply) and returns the height
    // they take; tells whether the buttons went under the text.
    int _arrange(const QRect &rect, bool apply, bool *under = nullptr) const;

    QLayoutItem *_lead = nullptr;
    QLayoutItem *_text = nullptr;
    QList<QLayoutItem *> _actions;
    bool _under = false;
    bool _atTop = false;
    mutable int _wordWidthCache = -1;
};

} // namespace corvane
