/*
 * Tells assistive technology what the program's widgets are and lets it operate them. The
 * functions at the end mark a widget with a dynamic property and drop its cached interface; when
 * Qt next asks, kitFactory reads the marks and the class and picks an interface. List interfaces
 * create children on demand, register them with QAccessible and delete them in their destructors,
 * while a child looks its row up again at each question, since the list may have changed. Actions
 * are checked at once but carried out from the event loop through runSoon.
 */
#include "widgets/kit_accessibility.h"

#include "widgets/accessibility_curtain.h"
#include "widgets/card_list.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/menu_pill.h"
#include "widgets/navigator.h"
#include "widgets/tab_chip.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {

// Names of the dynamic properties that link the marking functions at the end to the factory and
// the interfaces. For a choice row and a one-of button the presence of the property sets the role
// and its value the state, so a value of false is still a mark. For the two list marks the value
// itself must be true.
constexpr char kChoiceRowProperty[] = "corvaneChoiceRow";
constexpr char kOneOfProperty[] = "corvaneOneOf";
constexpr char kRoleProperty[] = "corvaneAccessibleRole";
constexpr char kClickableListProperty[] = "corvaneClickableList";
constexpr char kReadOnlyListProperty[] = "corvaneReadOnlyList";
constexpr char kRowActionProperty[] = "corvaneRowAction";

// An action returns at once: what it starts (a dialog waits in a local event
// loop) runs from the event loop, as a click would.
void runSoon(QObject *target, const std::function<void()> &step)
{
    // The target is also the timer's context object: if it is destroyed before the event loop gets
    // here, the step does not run.
    QTimer::singleShot(0, target, step);
}

int rowOfKey(const CardListView *view, const QString &key)
{
    // Headings are passed over, so a heading cannot be taken for a card. The result is -1 when no
    // card has the key, and callers must test for that before using it as an index. It holds until
    // the items next change.
    const QList<CardListItem> &items = view->items();
    for (int row = 0; row < items.size(); ++row) {
        if (items.at(row).kind == CardListItem::Kind::Card && items.at(row).key == key)
            return row;
    }
    return -1;
}

QString withoutMnemonic(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Drops the marker and copies the character after it, so "&Save" gives "Save" and "Salt &&
        // Brand" gives "Salt & Brand". An ampersand at the very end has nothing to mark and is
        // kept.
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain.append(text.at(i));
    }
    return plain;
}

// Every button of the kit: a role from what it does, and actions that click it.
class KitButtonAccessible : public QAccessibleWidget
{
public:
    explicit KitButtonAccessible(QAbstractButton *button)
        : QAccessibleWidget(button)
    { }

    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }

    QAccessible::Role role() const override
    {
        // The order of the tests decides. The explicit row mark comes first, so a checkable button
        // marked as a row is still a list item; buttons that open a menu come next; whether a
        // button is checkable counts after the one-of mark. state and actionNames both build on
        // this role, so a change here changes them too.
        QAbstractButton *b = button();
        if (b->property(kChoiceRowProperty).isValid())
            return QAccessible::ListItem;
        if (qobject_cast<MenuPill *>(b))
            return QAccessible::ButtonMenu;
        if (auto *push = qobject_cast<QPushButton *>(b); push && push->menu())
            return QAccessible::ButtonMenu;
        // One of several choices, of which one is on: a radio button, whose
        // state a screen reader says (it says none for a page tab).
        if (qobject_cast<TabChip *>(b) || b->property(kOneOfProperty).isValid())
            return QAccessible::RadioButton;
        if (b->isCheckable()) {
            // A checkable button is exclusive either by itself or through its group. In both cases
            // pressing one switches another off, which is what a radio button promises; otherwise
            // it is a check box that stands alone.
            const bool oneOf = b->autoExclusive() || (b->group() && b->group()->exclusive());
            return oneOf ? QAccessible::RadioButton : QAccessible::CheckBox;
        }
        return QAccessible::Button;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            // The first text that is not empty wins: the name set on the widget, then the caption
            // without its mnemonic mark, then the tooltip. A button with just an icon is therefore
            // named by its tooltip unless it was given a name.
            QString name = widget()->accessibleName();
            if (name.isEmpty())
                name = withoutMnemonic(button()->text());
            if (name.isEmpty())
                name = widget()->toolTip();
            return name;
        }
        case QAccessible::Value:
            if (auto *pill = qobject_cast<MenuPill *>(button()))
                return pill->label();
            return {};
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        QAbstractButton *b = button();
        s.pressed = b->isDown();
        switch (role()) {
        case QAccessible::ListItem:
            s.selectable = true;
            s.selected = b->property(kChoiceRowProperty).toBool();
            break;
        case QAccessible::ButtonMenu:
            s.hasPopup = true;
            break;
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
            s.checkable = true;
            // A button that is not checkable has no checked state of its own, so the value stored
            // by markOneOf stands in. For a checkable button the stored value is ignored and the
            // real state is reported.
            s.checked = b->isCheckable() ? b->isChecked() : b->property(kOneOfProperty).toBool();
            break;
        default:
            break;
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A disabled button lists no action of the kit. The names of the base class are added in
        // either case, and the first name here is the one that fits the role best.
        if (widget()->isEnabled()) {
            switch (role()) {
            case QAccessible::ButtonMenu:
                names << showMenuAction() << pressAction();
                break;
            case QAccessible::CheckBox:
            case QAccessible::RadioButton:
                names << toggleAction() << pressAction();
                break;
            default:
                names << pressAction();
                break;
            }
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (!widget()->isEnabled())
            return;
        // Press, show menu and toggle all end in the same click, so the button's own handlers
        // decide what happens. The enabled state is tested again when the click runs, since the
        // button may have been disabled or deleted while the step waited.
        if (action == pressAction() || action == showMenuAction() || action == toggleAction()) {
            const QPointer<QAbstractButton> b(button());
            runSoon(b, [b] {
                if (b && b->isEnabled())
                    b->click();
            });
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// A select field: a combo box whose value is the choice it shows and whose
// action opens its options. The choice is its text as well: Qt's Linux
// bridge carries no value for a combo box without children, and a screen
// reader reads such a combo box's text as its value. The name stays the
// field's label.
class SelectFieldAccessible
    : public QAccessibleWidget
    , public QAccessibleTextInterface
{
public:
    explicit SelectFieldAccessible(SelectFieldBase *field)
        : QAccessibleWidget(field, QAccessible::ComboBox)
    { }

    SelectFieldBase *field() const { return static_cast<SelectFieldBase *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // The class has two bases, so the pointer has to be cast to the text interface before it
        // turns into void*. Returning this directly would give the address of the other base, and
        // the caller would use it as the wrong type.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return widget()->accessibleName().isEmpty() ? field()->label() : widget()->accessibleName();
        case QAccessible::Value:
            return field()->valueLabel();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The field is reported as collapsed at all times: the opened options are not children of
        // this interface, and the popup flag tells that there are some.
        s.hasPopup = true;
        s.expandable = true;
        s.collapsed = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << showMenuAction() << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (!widget()->isEnabled())
            return;
        if (action == showMenuAction() || action == pressAction()) {
            const QPointer<SelectFieldBase> f(field());
            // Enter opens the choices, as a click does.
            runSoon(f, [f] {
                if (!f)
                    return;
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(f, &enter);
            });
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    // The text: the whole choice, read-only, with no caret or selection.
    QString text(int startOffset, int endOffset) const override
    {
        // Offsets are clamped instead of refused, and a negative end means up to the end of the
        // text. For "Daily", 1 to 3 gives "ai", 2 to -1 gives "ily", and 7 to 9 becomes 5 to 5, an
        // empty string.
        const QString shown = field()->valueLabel();
        const int start = std::clamp(startOffset, 0, int(shown.size()));
        const int end = endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, start, int(shown.size()));
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return int(field()->valueLabel().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override { }
    int selectionCount() const override { return 0; }
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    void addSelection(int, int) override { }
    void removeSelection(int) override { }
    void setSelection(int, int, int) override { }
    void scrollToSubstring(int, int) override { }
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }
    QRect characterRect(int offset) const override
    {
        // Valid offsets run from 0 to the length minus 1; others give an empty rectangle. The left
        // edge is the width of the text before the character. The + 1 puts the glyph's bottom on
        // that of the value's box, because QRect::bottom() is the last row inside. The result is
        // moved to screen coordinates at the end.
        const QString shown = field()->valueLabel();
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetrics metrics(field()->valueFont());
        const QRect box = field()->valueRect();
        const int left = box.left() + metrics.horizontalAdvance(shown.left(offset));
        const QRect glyph(left, box.bottom() - metrics.height() + 1, metrics.horizontalAdvance(shown.at(offset)),
                          metrics.height());
        return QRect(field()->mapToGlobal(glyph.topLeft()), glyph.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        // Finds the first character whose right edge lies beyond the point; the height of the
        // point is not looked at. If the first letter is 10 wide and the first two are 18, an x of
        // 12 fails 12 < 10 and passes 12 < 18, which gives offset 1. A point left of the text or
        // past its end gives -1, as does an empty value.
        const QString shown = field()->valueLabel();
        const QFontMetrics metrics(field()->valueFont());
        const int x = field()->mapFromGlobal(point).x() - field()->valueRect().left();
        for (int i = 0; i < shown.size(); ++i) {
            if (x < metrics.horizontalAdvance(shown.left(i + 1)))
                return x < 0 ? -1 : i;
        }
        return -1;
    }
};

class CardListAccessible;

// Shared ground of a card list's children: they belong to a view that may go.
class CardPartAccessible
    : public QAccessibleInterface
    , public QAccessibleActionInterface
{
public:
    explicit CardPartAccessible(CardListView *view)
        : _view(view)
    { }

    // No QObject stands behind a card or its button, so Qt cannot find the interface through one.
    // This is why the parents register their children and keep the ids.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _view ? _view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override { }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

protected:
    QRect globalRect(const QRect &inViewport) const
    {
        // An empty box stays an empty rectangle instead of becoming a place on the screen, so a
        // part that is gone or has no area contains no point in childAt.
        if (!_view || inViewport.isEmpty())
            return {};
        return { _view->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size() };
    }

    // Shown only while the view shows, the box lies in its viewport and no
    // sheet or dialog covers the view; covered, it is not enabled either.
    void markShowing(QAccessible::State &s, const QRect &inViewport) const
    {
        // A card that is partly scrolled out still counts as showing, since its box just has to
        // touch the viewport. An empty box intersects nothing, so a part that is no longer in the
        // list is reported as invisible.
        const bool covered = isCovered();
        const bool showing
            = _view && !covered && _view->isVisible() && _view->viewport()->rect().intersects(inViewport);
        s.invisible = !showing;
        s.offscreen = !showing;
        s.disabled = covered;
    }
    // Covered, its actions do nothing.
    bool isCovered() const { return _view && AccessibilityCurtain::hides(_view); }

    QPointer<CardListView> _view;
};

class CardAccessible;

// The actions button of a card.
class CardMenuAccessible : public CardPartAccessible
{
public:
    CardMenuAccessible(CardListView *view, QString key, CardAccessible *card)
        : CardPartAccessible(view)
        , _key(std::move(key))
        , _card(card)
    { }

    bool isValid() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        // The validity test has to come before the lookup. It goes through the card, which
        // searches for the same key, and so ensures that rowOfKey does not return -1, which would
        // be out of range for at().
        if (t != QAccessible::Name || !isValid())
            return {};
        // Every card has one: it says whose actions it opens, as nameForRow names a row's control.
        const CardListItem &item = _view->items().at(rowOfKey(_view, _key));
        return item.menuLabel + QLatin1Char(' ') + item.title;
    }
    QRect rect() const override { return _view ? globalRect(_view->menuRect(_key)) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ButtonMenu; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.hasPopup = true;
        if (_view)
            markShowing(s, _view->menuRect(_key));
        return s;
    }
    QStringList actionNames() const override { return { showMenuAction(), pressAction() }; }
    void doAction(const QString &action) override
    {
        if (!isValid() || isCovered() || (action != showMenuAction() && action != pressAction()))
            return;
        // The step takes copies of the view and the key and leaves out this object, which may be
        // deleted before the step runs. The key is looked up again there, so a card removed in the
        // meantime sends no signal.
        const QPointer<CardListView> view = _view;
        const QString key = _key;
        runSoon(view, [view, key] {
            if (view && rowOfKey(view, key) >= 0)
                Q_EMIT view->menuRequested(key);
        });
    }

private:
    QString _key;
    // A plain pointer is enough: the card registered this object and deletes it in its own
    // destructor, so the card lives longer.
    CardAccessible *_card;
};

// One entry of a card list: a card (a list item that opens on its action) or
// a heading. A card is found again by its key after the list changes.
class CardAccessible : public CardPartAccessible
{
public:
    // For a heading, _key holds the title and _headingRow its place; both are needed to recognise
    // it again. For a card the row is stored but not used, because the key finds it.
    CardAccessible(CardListView *view, int row, const CardListItem &item)
        : CardPartAccessible(view)
        , _heading(item.kind == CardListItem::Kind::Heading)
        , _key(_heading ? item.title : item.key)
        , _headingRow(row)
    { }

    ~CardAccessible() override
    {
        if (_menuId)
            QAccessible::deleteAccessibleInterface(_menuId);
    }

    int row() const
    {
        if (!_view)
            return -1;
        // A card is found by key wherever it has moved. A heading has no key and must still be at
        // its old row with its old title. If a heading "Morning" moves from row 3 to row 4, this
        // object gives -1 and turns invalid, and CardListAccessible::child makes a new one for row
        // 4.
        if (!_heading)
            return rowOfKey(_view, _key);
        const QList<CardListItem> &items = _view->items();
        const bool same = _headingRow < items.size()
            && items.at(_headingRow).kind == CardListItem::Kind::Heading
            && items.at(_headingRow).title == _key;
        return same ? _headingRow : -1;
    }
    const CardListItem *item() const
    {
        // The pointer leads into the view's list and is good until the items change. The callers
        // here read from it at once and do not store it.
        const int r = row();
        return r < 0 ? nullptr : &_view->items().at(r);
    }
    QRect viewportRect() const
    {
        const int r = row();
        return r < 0 ? QRect() : _view->visualRect(_view->model()->index(r, 0));
    }
    bool hasMenu() const
    {
        const CardListItem *i = item();
        return i && !_heading && !i->menuLabel.isEmpty();
    }

    bool isValid() const override { return row() >= 0; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(_view); }
    int childCount() const override { return hasMenu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index != 0 || !hasMenu())
            return nullptr;
        // The button's interface is made when first asked for. The const_cast is needed because Qt
        // declares child() const while the id has to be remembered. If the card loses its menu
        // label, the test above hides the button but the id stays, so the same object serves again
        // when the label returns.
        if (!_menuId) {
            auto *self = const_cast<CardAccessible *>(this);
            self->_menuId
                = QAccessible::registerAccessibleInterface(new CardMenuAccessible(_view, _key, self));
        }
        return QAccessible::accessibleInterface(_menuId);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compares with an interface already made and creates none: without an id there can be no
        // child that the caller got from here.
        return hasMenu() && _menuId && child == QAccessible::accessibleInterface(_menuId) ? 0 : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        const CardListItem *i = item();
        if (!i)
            return {};
        if (t == QAccessible::Name)
            return i->title;
        if (t != QAccessible::Description)
            return {};
        // The details are read in the order lines, note, pill, and missing ones leave no stray
        // comma. Lines "1 tablet" and "with food" with the pill "Due" and no note give "1 tablet,
        // with food, Due".
        QStringList parts = i->lines;
        if (!i->note.isEmpty())
            parts.append(i->note);
        if (i->pill)
            parts.append(*i->pill);
        return parts.join(QStringLiteral(", "));
    }
    QRect rect() const override { return globalRect(viewportRect()); }
    QAccessible::Role role() const override
    {
        return _heading ? QAccessible::Heading : QAccessible::ListItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        markShowing(s, viewportRect());
        // A heading can be neither selected nor focused, so it keeps just the showing flags. For a
        // card the two differ: selected follows the view's selected key, while focused needs the
        // view to have the keyboard focus and this row to be current.
        if (_heading || !_view)
            return s;
        s.selectable = true;
        s.focusable = true;
        s.selected = _view->selectedKey() == _key;
        s.focused = _view->hasFocus() && _view->currentIndex().row() == row();
        return s;
    }
    QStringList actionNames() const override
    {
        if (_heading)
            return {};
        QStringList names { pressAction() };
        if (hasMenu())
            names << showMenuAction();
        return names;
    }
    void doAction(const QString &action) override
    {
        // The validity test also shows that the view still exists, which lets the code below use
        // it without asking again.
        if (_heading || !isValid() || isCovered())
            return;
        const QPointer<CardListView> view = _view;
        const QString key = _key;
        if (action == pressAction()) {
            // The row becomes current at once, while the activation waits for the event loop. The
            // step checks the key again, because the list may change between the two.
            view->setCurrentIndex(view->model()->index(row(), 0));
            runSoon(view, [view, key] {
                if (view && rowOfKey(view, key) >= 0)
                    Q_EMIT view->cardActivated(key);
            });
        } else if (action == showMenuAction() && hasMenu()) {
            runSoon(view, [view, key] {
                if (view && rowOfKey(view, key) >= 0)
                    Q_EMIT view->menuRequested(key);
            });
        }
    }

private:
    bool _heading;
    QString _key; // the card's key, or a heading's title
    int _headingRow;
    QAccessible::Id _menuId = 0;
};

// Defined after CardAccessible because it calls that class's methods. The button is valid as long
// as its card is in the list and has a menu label.
bool CardMenuAccessible::isValid() const
{
    return _card && _card->isValid() && _card->hasMenu();
}

QAccessibleInterface *CardMenuAccessible::parent() const
{
    return _card;
}

// A card list: its children are its cards, whether or not a widget shows them.
class CardListAccessible : public QAccessibleWidget
{
public:
    explicit CardListAccessible(CardListView *view)
        : QAccessibleWidget(view, QAccessible::List)
    { }

    ~CardListAccessible() override
    {
        // The children were registered by hand, so they have to be deleted by id here. Each card
        // in turn deletes the interface of its actions button.
        for (const QAccessible::Id id : std::as_const(_cards))
            QAccessible::deleteAccessibleInterface(id);
    }

    CardListView *view() const { return static_cast<CardListView *>(widget()); }

    int childCount() const override { return static_cast<int>(view()->items().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QList<CardListItem> &items = view()->items();
        if (index < 0 || index >= items.size())
            return nullptr;
        const CardListItem &item = items.at(index);
        // The cache key of a card leaves out the row, so a card that moves from row 2 to row 5
        // keeps its interface and its id. This needs card keys that are unique in the list, since
        // two equal ones would share one object. A heading's cache key holds both row and title.
        // Entries of removed cards stay until the list's interface is destroyed and report
        // themselves as invalid.
        const QString id = item.kind == CardListItem::Kind::Heading
            ? QStringLiteral("heading %1 %2").arg(index).arg(item.title)
            : QStringLiteral("card ") + item.key;
        auto &cards = const_cast<CardListAccessible *>(this)->_cards;
        if (!cards.contains(id))
            cards.insert(id,
                         QAccessible::registerAccessibleInterface(new CardAccessible(view(), index, item)));
        return QAccessible::accessibleInterface(cards.value(id));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Goes through child(), so the answer is the row where the card stands now. The search may
        // create interfaces for the rows it passes.
        for (int i = 0; i < childCount(); ++i) {
            if (this->child(i) == child)
                return i;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point is in screen coordinates, as are the rectangles of the cards, so no conversion
        // is needed. A card scrolled out of the list may still have a rectangle.
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface *card = child(i);
            if (card && card->rect().contains(x, y))
                return card;
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    QHash<QString, QAccessible::Id> _cards;
};

// One row of a clickable or read-only list, by its row number.
class ItemRowAccessible
    : public QAccessibleInterface
    , public QAccessibleActionInterface
{
public:
    ItemRowAccessible(QAbstractItemView *view, int row)
        : _view(view)
        , _row(row)
    { }

    QModelIndex index() const
    {
        // The row number is checked against the model at each call, so a row past the new end of a
        // shortened model gives an invalid index. Unlike a card, the object stays with its number
        // and speaks for whatever row now stands there.
        return _view && _view->model() && _row < _view->model()->rowCount() ? _view->model()->index(_row, 0)
                                                                            : QModelIndex();
    }
    // A row without any item flags counts as a heading. An invalid index has no flags either,
    // which is why actionNames and doAction ask isValid as well.
    bool isHeading() const { return index().flags() == Qt::NoItemFlags; }
    // Behind a sheet or dialog: neither showing nor enabled, and its action does nothing.
    bool isCovered() const { return _view && AccessibilityCurtain::hides(_view); }
    bool clickable() const { return _view && _view->property(kClickableListProperty).toBool(); }

    bool isValid() const override { return index().isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _view ? _view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override { }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        if (!clickable()) {
            // A row only read is read whole, its cells in order.
            QStringList cells;
            for (int column = 0; column < _view->model()->columnCount(); ++column)
                cells << _view->model()->index(_row, column).data(Qt::DisplayRole).toString();
            return cells.join(QStringLiteral(", "));
        }
        // For a clickable row the model can supply a spoken name through AccessibleTextRole; the
        // displayed text of the first column is used when it gives none.
        const QString name = index().data(Qt::AccessibleTextRole).toString();
        return name.isEmpty() ? index().data(Qt::DisplayRole).toString() : name;
    }
    QRect viewportRect() const
    {
        if (!isValid())
            return {};
        // The box runs from the first column to the last, so that the whole width of the row is
        // reported and not just its first cell.
        const QModelIndex last = _view->model()->index(_row, _view->model()->columnCount() - 1);
        return _view->visualRect(index()).united(_view->visualRect(last));
    }
    QRect rect() const override
    {
        const QRect box = viewportRect();
        return box.isEmpty() ? QRect() : QRect(_view->viewport()->mapToGlobal(box.topLeft()), box.size());
    }
    QAccessible::Role role() const override
    {
        return isHeading() ? QAccessible::Heading : QAccessible::ListItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const bool covered = isCovered();
        const bool showing
            = _view && !covered && _view->isVisible() && _view->viewport()->rect().intersects(viewportRect());
        s.invisible = !showing;
        s.offscreen = !showing;
        s.disabled = covered;
        // Focus is reported for clickable rows that are not headings; a row that is just read gets
        // the showing flags alone.
        if (!isHeading() && clickable()) {
            s.focusable = true;
            s.focused = _view->hasFocus() && _view->currentIndex() == index();
        }
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        return isValid() && !isHeading() && clickable() ? QStringList { pressAction() } : QStringList();
    }
    void doAction(const QString &action) override
    {
        if (action != pressAction() || !isValid() || isHeading() || !clickable() || isCovered())
            return;
        const QPointer<QAbstractItemView> view = _view;
        // A persistent index follows its row when others are inserted or removed above it and
        // turns invalid when the row itself goes. The delayed signal therefore reaches the row
        // that was meant, or is not sent.
        const QPersistentModelIndex row = index();
        view->setCurrentIndex(row);
        runSoon(view, [view, row] {
            if (view && row.isValid())
                Q_EMIT view->clicked(row);
        });
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QAbstractItemView> _view;
    int _row;
};

class ItemListAccessible : public QAccessibleWidget
{
public:
    explicit ItemListAccessible(QAbstractItemView *view)
        : QAccessibleWidget(view, QAccessible::List)
    { }

    ~ItemListAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    QAbstractItemView *view() const { return static_cast<QAbstractItemView *>(widget()); }

    int childCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Interfaces are kept by row number and made on first use. The range test above runs each
        // time, so an entry left from a longer model is not handed out.
        auto &rows = const_cast<ItemListAccessible *>(this)->_rows;
        if (!rows.contains(index))
            rows.insert(index,
                        QAccessible::registerAccessibleInterface(new ItemRowAccessible(view(), index)));
        return QAccessible::accessibleInterface(rows.value(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Searches the interfaces already made, without creating more. An object whose row lies
        // past the current end gives -1, although its entry is still in the table.
        for (auto it = _rows.cbegin(); it != _rows.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < childCount() ? it.key() : -1;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates, while indexAt expects those of the viewport, so
        // it has to be converted first.
        const QModelIndex at = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return at.isValid() ? child(at.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }

private:
    QHash<int, QAccessible::Id> _rows;
};

// A scroll area's parts as Qt presents them: its view, the bars that show
// and its corner widget. A bar hides as the content gets shorter.
QWidgetList scrollAreaParts(const QWidget *widget)
{
    QWidgetList shown;
    const auto *scroll = static_cast<const QAbstractScrollArea *>(widget);
    if (QWidget *viewport = scroll->viewport())
        shown.append(viewport);
    // A visible bar is listed by its parent widget, the container in which Qt places it beside the
    // viewport. The list is built anew for every question, which keeps a bar that has just been
    // hidden out of it.
    for (const QScrollBar *bar : { scroll->horizontalScrollBar(), scroll->verticalScrollBar() }) {
        if (bar && bar->isVisible())
            shown.append(bar->parentWidget());
    }
    if (QWidget *corner = scroll->cornerWidget(); corner && corner->isVisible())
        shown.append(corner);
    return shown;
}

// The navigator: only what is not covered, so that a reader's walk stays in
// the top route.
QWidgetList navigatorChildren(const QWidget *widget)
{
    return static_cast<const Navigator *>(widget)->accessibleChildren();
}

QAccessibleInterface *kitFactory(const QString &className, QObject *object)
{
    // A null result lets Qt go on to its other factories. Qt asks with the class name of the
    // object and then with those of its base classes, so one object may pass through here several
    // times. The list marks are tested before any class name and so work for plain Qt views too.
    if (!object || !object->isWidgetType())
        return nullptr;
    if (object->property(kClickableListProperty).toBool()
        || object->property(kReadOnlyListProperty).toBool()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(object))
            return new ItemListAccessible(view);
    }
    // Asked before Qt's own factory for the same class: Qt's interface for
    // these answers a child from a list of parts it does not check.
    if (className == QLatin1String("QScrollArea") || className == QLatin1String("QAbstractScrollArea")) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(object))
            return new ShownChildrenAccessible(area, QAccessible::Client, scrollAreaParts);
    }
    // From here on just this namespace's classes are served; plain Qt widgets are left to Qt. The
    // specific types come first and the role mark last, so a role set on a select field, card
    // list, navigator or button has no effect here.
    if (!className.startsWith(QLatin1String("corvane::")))
        return nullptr;
    if (auto *field = qobject_cast<SelectFieldBase *>(object))
        return new SelectFieldAccessible(field);
    if (auto *list = qobject_cast<CardListView *>(object))
        return new CardListAccessible(list);
    if (auto *navigator = qobject_cast<Navigator *>(object))
        return new ShownChildrenAccessible(navigator, QAccessible::Client, navigatorChildren);
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        return new KitButtonAccessible(button);
    const QVariant role = object->property(kRoleProperty);
    if (role.isValid())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
    return nullptr;
}

} // namespace

ShownChildrenAccessible::ShownChildrenAccessible(QWidget *widget, QAccessible::Role role, Shown shown)
    : QAccessibleWidget(widget, role)
    , _shown(std::move(shown))
{ }

QWidgetList ShownChildrenAccessible::_children() const
{
    // Deleted: a question kept from before finds nothing.
    return isValid() ? _shown(widget()) : QWidgetList();
}

int ShownChildrenAccessible::childCount() const
{
    return static_cast<int>(_children().size());
}

QAccessibleInterface *ShownChildrenAccessible::child(int index) const
{
    // The list is fetched again at each call and the index is checked against it, so an index from
    // an earlier, longer list gives null instead of reading past the end.
    const QWidgetList shown = _children();
    return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
}

int ShownChildrenAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // A child is recognised by its widget. One that has no widget behind it, or whose widget is
    // not shown at the moment, gives -1.
    return child ? static_cast<int>(_children().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
}

QAccessibleInterface *ShownChildrenAccessible::childAt(int x, int y) const
{
    const QWidgetList shown = _children();
    // The walk starts at the end of the list, so where two parts overlap the later one answers.
    for (auto it = shown.crbegin(); it != shown.crend(); ++it) {
        if ((*it)->isVisible() && QRect((*it)->mapToGlobal(QPoint(0, 0)), (*it)->size()).contains(x, y))
            return QAccessible::queryAccessibleInterface(*it);
    }
    return nullptr;
}

void installKitAccessibility(QObject *made)
{
    // The factory is installed once, however often this is called. An interface that Qt already
    // holds for the widget was chosen before the latest mark, so it is deleted, and the next query
    // goes through kitFactory again. Passing null installs the factory and leaves the interfaces
    // alone.
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(kitFactory);
    }
    if (made) {
        if (QAccessibleInterface *cached = QAccessible::queryAccessibleInterface(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
    }
}

void markChoiceRow(QAbstractButton *row, bool current)
{
    // The property has to be set before the cached interface is dropped, or a new one could still
    // be chosen without the mark. The same order holds in the other marking functions.
    row->setProperty(kChoiceRowProperty, current);
    installKitAccessibility(row);
}

void markOneOf(QAbstractButton *button, bool chosen)
{
    const QVariant before = button->property(kOneOfProperty);
    button->setProperty(kOneOfProperty, chosen);
    // The first mark changes the role, so the cached interface must go. Later calls change just
    // the state, and the interface is kept so that a screen reader does not lose its place.
    installKitAccessibility(before.isValid() ? nullptr : button);
    // A change is announced when the button was marked before, the value really differs and some
    // accessibility client is active. Marking it true twice therefore speaks once at most. The
    // flag in changed names which state altered, not its new value.
    if (before.isValid() && before.toBool() != chosen && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(button, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void nameForRow(QWidget *control, const QString &rowName)
{
    // The action alone is kept, so that a row renamed (renumbered) names its control anew.
    QString action = control->property(kRowActionProperty).toString();
    if (action.isEmpty()) {
        action = control->accessibleName();
        if (action.isEmpty()) {
            if (const auto *button = qobject_cast<const QAbstractButton *>(control))
                action = withoutMnemonic(button->text());
        }
        if (action.isEmpty())
            action = control->toolTip();
        control->setProperty(kRowActionProperty, action);
    }
    // The name is built from the stored action, not from the current name. A control "Remove" for
    // "Row 2" becomes "Remove Row 2"; after renumbering it becomes "Remove Row 1" and not "Remove
    // Row 2 Row 1".
    control->setAccessibleName(action + QLatin1Char(' ') + rowName);
}

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    // The role is stored as a plain int, which a dynamic property can hold, and kitFactory turns
    // it back into a role.
    widget->setProperty(kRoleProperty, int(role));
    installKitAccessibility(widget);
}

void presentAsClickableList(QAbstractItemView *view)
{
    // This mark makes the rows answer with a press action and report focus; ItemRowAccessible
    // reads it from the view at each question.
    view->setProperty(kClickableListProperty, true);
    installKitAccessibility(view);
}

void presentAsReadOnlyList(QAbstractItemView *view)
{
    // The rows get the same interface as those of a clickable list, but without the clickable mark
    // they offer no action and read out all their columns.
    view->setProperty(kReadOnlyListProperty, true);
    installKitAccessibility(view);
}

} // namespace corvane
