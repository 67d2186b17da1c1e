#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QObject;
class QWidget;

namespace corvane {

// Makes the kit's custom controls say what they are to assistive technology:
// a select field is a combo box with its value, a card list's cards are list
// items with their actions button as a child, an option row is a list item
// that picks itself, and every kit button's action does what a click does
// without waiting for a dialog it opens. Idempotent; the kit's widgets call
// it at the end of their constructors with themselves, which drops what was
// cached for them while their base classes were being built (Qt asks for a
// widget's interface as soon as its text or name is set).
void installKitAccessibility(QObject *made = nullptr);

// Marks a button as one choice of a list that it picks when pressed (and
// that closes the list): a list item, selected when `current`.
void markChoiceRow(QAbstractButton *row, bool current);

// Marks a painted button as one of several of which one is chosen (a page
// of the sidebar, a card of a list): a radio button to assistive technology,
// checked while `chosen`, where the eye sees only its colours.
void markOneOf(QAbstractButton *button, bool chosen);

// Names a control repeated on every row of a list after its row, so that a
// screen reader tells them apart: "Forget" on the row "Hana desktop" becomes
// "Forget Hana desktop". Its tooltip, which the eye reads beside the row, stays.
// Called again, it names the control after the row's new name.
void nameForRow(QWidget *control, const QString &rowName);

// Gives a painted control that is neither a button nor a field the role it
// has for assistive technology (a chart, a slider).
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Presents a list view whose rows are painted as rows of a list: each row
// is a list item whose action does what a click on it does (the view's
// clicked signal); rows without flags are headings. Every item view whose
// rows come and go is presented so (or as below): Qt's own interface of a
// list or table view offers a table, and Qt's Linux bridge reads a cell
// that is not there when a reader asks about a row by a count it had
// before the rows changed.
void presentAsClickableList(QAbstractItemView *view);

// Presents a view whose rows are only read (a table of laps) as a list
// whose items are named by their cells in order, and have no action.
void presentAsReadOnlyList(QAbstractItemView *view);

// The accessible interface of a widget whose children, as a reader finds
// them, are only some of its child widgets (what an overlay leaves
// uncovered, the parts of a scroll area that show), listed afresh for every
// question: a reader asks by the count it had before they changed.
class ShownChildrenAccessible : public QAccessibleWidget
{
public:
    // shown lists the children of the widget it is given; it is not called
    // once the widget is gone.
    using Shown = std::function<QWidgetList(const QWidget *widget)>;
    ShownChildrenAccessible(QWidget *widget, QAccessible::Role role, Shown shown);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    // The last child lies on top.
    QAccessibleInterface *childAt(int x, int y) const override;

private:
    QWidgetList _children() const;

    Shown _shown;
};

} // namespace corvane
