#include "widgets/accessibility_curtain.h"

#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QMultiHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <climits>

namespace corvane {

namespace {

using Kind = AccessibilityCurtain::Kind;

// Qt's accessibility cache numbers its interfaces upwards from here.
constexpr QAccessible::Id kFirstId = QAccessible::Id(INT_MAX) + 1;

// What a withdrawn object has in the cache in place of its interface. Being
// invalid, the bridge answers nothing for it, and an event of its object
// never reaches the bridge.
class CoveredAccessible : public QAccessibleInterface
{
public:
    explicit CoveredAccessible(QObject *object)
        : _object(object)
    { }
    ~CoveredAccessible() override;

    bool isValid() const override { return false; }
    QObject *object() const override { return _object; }
    QWindow *window() const override { return nullptr; }
    QAccessibleInterface *parent() const override { return nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text) const override { return {}; }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State hidden;
        hidden.invisible = true;
        return hidden;
    }

private:
    // Mostly the cache deletes this interface when the object goes; but when
    // another interface of the same object is deleted first (one made while a
    // base class was being built), the cache forgets this one's object and
    // keeps it, so it must not outlive the object as a dangling pointer.
    QPointer<QObject> _object;
};

// What the bridge is given for a widget: the interface the kit or Qt made
// for it, held inside, answers every question, except while an inert
// curtain covers the widget: then it reads as neither showing nor enabled,
// and its actions, edits and values set do nothing. The held interface has
// an id of its own in the cache, which no question of the bridge leads to;
// it goes with this one.
class CurtainedAccessible
    : public QAccessibleInterface
    , public QAccessibleActionInterface
    , public QAccessibleValueInterface
{
public:
    CurtainedAccessible(QObject *object, QAccessibleInterface *held);
    ~CurtainedAccessible() override;

    bool isValid() const override
    {
        QAccessibleInterface *h = held();
        return h && h->isValid();
    }
    QObject *object() const override { return _object; }
    QWindow *window() const override
    {
        QAccessibleInterface *h = held();
        return h ? h->window() : nullptr;
    }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        QAccessibleInterface *h = held();
        return h ? h->relations(match) : QList<QPair<QAccessibleInterface *, QAccessible::Relation>>();
    }
    QAccessibleInterface *focusChild() const override
    {
        // A widget that is its window's focus widget without the focus
        // asks the cache for its own interface's focus child, which is
        // this one again: asked twice at once, it has none.
        QAccessibleInterface *h = held();
        if (!h || covered() || _askingFocusChild)
            return nullptr;
        _askingFocusChild = true;
        QAccessibleInterface *child = h->focusChild();
        _askingFocusChild = false;
        return child;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        QAccessibleInterface *h = held();
        return h ? h->childAt(x, y) : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        QAccessibleInterface *h = held();
        return h ? h->parent() : nullptr;
    }
    QAccessibleInterface *child(int index) const override
    {
        QAccessibleInterface *h = held();
        return h ? h->child(index) : nullptr;
    }
    int childCount() const override
    {
        QAccessibleInterface *h = held();
        return h ? h->childCount() : 0;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        QAccessibleInterface *h = held();
        return h ? h->indexOfChild(child) : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        QAccessibleInterface *h = held();
        return h ? h->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (QAccessibleInterface *h = held(); h && !covered())
            h->setText(t, text);
    }
    QRect rect() const override
    {
        QAccessibleInterface *h = held();
        return h ? h->rect() : QRect();
    }
    QAccessible::Role role() const override
    {
        QAccessibleInterface *h = held();
        return h ? h->role() : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessibleInterface *h = held();
        QAccessible::State s = h ? h->state() : QAccessible::State();
        if (!h || covered()) {
            s.invisible = true;
            s.offscreen = true;
            s.disabled = true;
            s.focused = false;
        }
        return s;
    }
    QColor foregroundColor() const override
    {
        QAccessibleInterface *h = held();
        return h ? h->foregroundColor() : QColor();
    }
    QColor backgroundColor() const override
    {
        QAccessibleInterface *h = held();
        return h ? h->backgroundColor() : QColor();
    }
    void virtual_hook(int id, void *data) override
    {
        if (QAccessibleInterface *h = held())
            h->virtual_hook(id, data);
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        QAccessibleInterface *h = held();
        if (!h)
            return nullptr;
        switch (t) {
        case QAccessible::ActionInterface:
            return h->actionInterface() ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
        case QAccessible::ValueInterface:
            return h->valueInterface() ? static_cast<QAccessibleValueInterface *>(this) : nullptr;
        case QAccessible::EditableTextInterface:
            return covered() ? nullptr : h->interface_cast(t);
        default:
            return h->interface_cast(t);
        }
    }

    // The actions stay listed, so that a reader that counted them asks for
    // the one it meant; done while covered, they do nothing.
    QStringList actionNames() const override
    {
        QAccessibleActionInterface *a = heldActions();
        return a ? a->actionNames() : QStringList();
    }
    QString localizedActionName(const QString &name) const override
    {
        QAccessibleActionInterface *a = heldActions();
        return a ? a->localizedActionName(name) : QString();
    }
    QString localizedActionDescription(const QString &name) const override
    {
        QAccessibleActionInterface *a = heldActions();
        return a ? a->localizedActionDescription(name) : QString();
    }
    void doAction(const QString &name) override
    {
        if (QAccessibleActionInterface *a = heldActions(); a && !covered())
            a->doAction(name);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        QAccessibleActionInterface *a = heldActions();
        return a ? a->keyBindingsForAction(name) : QStringList();
    }

    QVariant currentValue() const override
    {
        QAccessibleValueInterface *v = heldValue();
        return v ? v->currentValue() : QVariant();
    }
    void setCurrentValue(const QVariant &value) override
    {
        if (QAccessibleValueInterface *v = heldValue(); v && !covered())
            v->setCurrentValue(value);
    }
    QVariant maximumValue() const override
    {
        QAccessibleValueInterface *v = heldValue();
        return v ? v->maximumValue() : QVariant();
    }
    QVariant minimumValue() const override
    {
        QAccessibleValueInterface *v = heldValue();
        return v ? v->minimumValue() : QVariant();
    }
    QVariant minimumStepSize() const override
    {
        QAccessibleValueInterface *v = heldValue();
        return v ? v->minimumStepSize() : QVariant();
    }

private:
    // Looked up by its id: whatever deletes it first, nothing here dangles.
    QAccessibleInterface *held() const { return QAccessible::accessibleInterface(_heldId); }
    QAccessibleActionInterface *heldActions() const
    {
        QAccessibleInterface *h = held();
        return h ? h->actionInterface() : nullptr;
    }
    QAccessibleValueInterface *heldValue() const
    {
        QAccessibleInterface *h = held();
        return h ? h->valueInterface() : nullptr;
    }
    bool covered() const { return AccessibilityCurtain::hides(_object); }

    // Kept apart from the held interface's, so that the cache forgets this
    // one by its object however it goes.
    QPointer<QObject> _object;
    QAccessible::Id _heldId;
    mutable bool _askingFocusChild = false;
};

// The process-wide side of the curtains: the hooks into Qt's accessibility
// and what they keep track of. Made at the first curtain drawn, or before;
// it lives as long as the hooks, to the end of the process.
class CurtainHooks : public QObject
{
public:
    static CurtainHooks *existing() { return s_hooks; }
    static CurtainHooks &instance()
    {
        if (!s_hooks)
            s_hooks = new CurtainHooks;
        return *s_hooks;
    }

    void cover(QWidget *content, Kind kind)
    {
        if (_covered.isEmpty())
            qApp->installEventFilter(this);
        _covered.append({ content, kind });
        _prune();
        _withdraw(content, kind);
    }

    void uncover(const QWidget *content, Kind kind)
    {
        bool found = false;
        _covered.removeIf([&](const Covered &covered) {
            if (!covered.content)
                return true;
            if (found || covered.content != content || covered.kind != kind)
                return false;
            found = true;
            return true;
        });
        if (_covered.isEmpty())
            qApp->removeEventFilter(this);
        // What stood in for objects no longer withdrawn goes; their
        // interfaces are made again when next asked for.
        const QList<const QAccessibleInterface *> standIns(_standIns.cbegin(), _standIns.cend());
        for (const QAccessibleInterface *standIn : standIns) {
            if (!_standIns.contains(standIn) || withdraws(standIn->object()))
                continue;
            QAccessible::deleteAccessibleInterface(
                QAccessible::uniqueId(const_cast<QAccessibleInterface *>(standIn)));
        }
    }

    void forget(const QAccessibleInterface *standIn) { _standIns.remove(standIn); }
    void hold(QAccessible::Id held) { _held.insert(held); }
    void release(QAccessible::Id held) { _held.remove(held); }

    // Behind a curtain of either kind.
    bool hides(const QObject *object) const { return _behind(object, false); }
    // Behind a withdrawing curtain.
    bool withdraws(const QObject *object) const { return _behind(object, true); }

    // The last factory installed is asked first.
    static void askFirst()
    {
        QAccessible::removeFactory(&CurtainHooks::_factory);
        QAccessible::installFactory(&CurtainHooks::_factory);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Moved in from outside: what the cache made for it before goes, or
        // under an inert curtain what does not follow it.
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (withdraws(child))
                _withdraw(child, Kind::Withdrawn);
            else if (hides(child))
                _withdraw(child, Kind::Inert);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Covered
    {
        QPointer<QWidget> content;
        Kind kind;
    };

    CurtainHooks()
    {
        _previousHandler = QAccessible::installUpdateHandler(&CurtainHooks::_update);
        askFirst();
    }

    bool _behind(const QObject *object, bool withdrawnOnly) const
    {
        for (const QObject *up = object; up; up = up->parent()) {
            for (const Covered &covered : _covered) {
                if (covered.content == up && (!withdrawnOnly || covered.kind == Kind::Withdrawn))
                    return true;
            }
        }
        return false;
    }

    static QAccessibleInterface *_factory(const QString &, QObject *object)
    {
        CurtainHooks &hooks = instance();
        if (!object || hooks._making.contains(object))
            return nullptr;
        if (!hooks._covered.isEmpty() && hooks.withdraws(object)) {
            auto *standIn = new CoveredAccessible(object);
            hooks._standIns.insert(standIn);
            return standIn;
        }
        return object->isWidgetType() ? hooks._wrap(object) : nullptr;
    }

    // The interface the factories after this one make for the object, held
    // in one of ours. Qt's cache is the only way to them: it keeps the held
    // interface under an id of its own.
    QAccessibleInterface *_wrap(QObject *object)
    {
        _making.insert(object);
        QAccessibleInterface *held = QAccessible::queryAccessibleInterface(object);
        _making.remove(object);
        return held ? new CurtainedAccessible(object, held) : nullptr;
    }

    static void _update(QAccessibleEvent *event)
    {
        CurtainHooks &hooks = instance();
        if (!hooks._covered.isEmpty()) {
            if (QObject *object = event->object()) {
                if (hooks.withdraws(object)) {
                    // Only an object with a real interface gets this far: one
                    // made before it moved in, or by a factory installed since.
                    hooks._withdraw(object, Kind::Withdrawn);
                    return;
                }
                if (hooks.hides(object))
                    return;
            } else if (hooks._hidesInterface(QAccessible::accessibleInterface(event->uniqueId()))) {
                return;
            }
        }
        hooks._passOn(event);
    }

    void _passOn(QAccessibleEvent *event) const
    {
        if (_previousHandler) {
            _previousHandler(event);
            return;
        }
        // Qt hands an event to the platform's bridge only while no handler is
        // installed, so step aside for this one. A table change is left out:
        // Qt has applied it to the table's interface already and would do so
        // again, and the bridge makes nothing of it.
        if (event->type() == QAccessible::TableModelChanged)
            return;
        const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(nullptr);
        QAccessible::updateAccessibility(event);
        QAccessible::installUpdateHandler(current);
    }

    // An interface without an object (a row of a list) is covered with the
    // object of the nearest interface above it.
    bool _hidesInterface(QAccessibleInterface *iface) const
    {
        for (int depth = 0; iface && depth < 64; ++depth, iface = iface->parent()) {
            if (QObject *object = iface->object())
                return hides(object);
        }
        return false;
    }

    // Notes the interfaces made since the last look, by object; any of a
    // withdrawn object goes at once.
    void _index()
    {
        // A factory installed while the curtain is drawn comes before ours.
        askFirst();
        // Ids are handed out in rising order: one taken now lies past every
        // id in use.
        const QAccessible::Id end = QAccessible::registerAccessibleInterface(new CoveredAccessible(nullptr));
        QAccessible::deleteAccessibleInterface(end);
        if (end < _indexedTo)
            _indexedTo = kFirstId; // the numbering started over
        for (QAccessible::Id id = _indexedTo; id < end; ++id) {
            QAccessibleInterface *iface = QAccessible::accessibleInterface(id);
            QObject *object = iface ? iface->object() : nullptr;
            if (!object || _standIns.contains(iface))
                continue;
            if (withdraws(object))
                QAccessible::deleteAccessibleInterface(id);
            else
                _real.insert(object, id);
        }
        _indexedTo = end + 1;
    }

    // Forgets what the cache has deleted since.
    void _prune()
    {
        for (auto it = _real.begin(); it != _real.end();) {
            QAccessibleInterface *iface = QAccessible::accessibleInterface(it.value());
            if (iface && iface->object() == it.key())
                ++it;
            else
                it = _real.erase(it);
        }
    }

    // Whether the interface stays with its object under an inert curtain:
    // one of ours, or the one it holds.
    bool _staysInert(QAccessible::Id id, QAccessibleInterface *iface) const
    {
        return _held.contains(id) || dynamic_cast<CurtainedAccessible *>(iface);
    }

    // Deletes the interfaces of the object and of everything in it, every
    // one, as an object can have several (one made while a base class was
    // being built), each reachable by its id. Under an inert curtain only
    // those that would not read as covered go (made before the hooks were
    // taken): the object gets one of ours when next asked for.
    void _withdraw(QObject *root, Kind kind)
    {
        _index();
        QObjectList objects = root->findChildren<QObject *>();
        objects.prepend(root);
        for (const QObject *object : std::as_const(objects)) {
            const QList<QAccessible::Id> ids = _real.values(object);
            for (const QAccessible::Id id : ids) {
                QAccessibleInterface *iface = QAccessible::accessibleInterface(id);
                if (iface && iface->object() == object && kind == Kind::Inert && _staysInert(id, iface))
                    continue;
                _real.remove(object, id);
                if (iface && iface->object() == object)
                    QAccessible::deleteAccessibleInterface(id);
            }
        }
    }

    static inline CurtainHooks *s_hooks = nullptr;

    QList<Covered> _covered;
    QSet<const QAccessibleInterface *> _standIns;
    QSet<QAccessible::Id> _held;
    QSet<const QObject *> _making;
    QMultiHash<const QObject *, QAccessible::Id> _real;
    QAccessible::Id _indexedTo = kFirstId;
    QAccessible::UpdateHandler _previousHandler = nullptr;
};

CoveredAccessible::~CoveredAccessible()
{
    if (CurtainHooks *hooks = CurtainHooks::existing())
        hooks->forget(this);
}

CurtainedAccessible::CurtainedAccessible(QObject *object, QAccessibleInterface *held)
    : _object(object)
    , _heldId(QAccessible::uniqueId(held))
{
    CurtainHooks::instance().hold(_heldId);
}

CurtainedAccessible::~CurtainedAccessible()
{
    if (CurtainHooks *hooks = CurtainHooks::existing())
        hooks->release(_heldId);
    QAccessible::deleteAccessibleInterface(_heldId);
}

} // namespace

AccessibilityCurtain::AccessibilityCurtain(QWidget *content, Kind kind)
    : _content(content)
    , _kind(kind)
{ }

AccessibilityCurtain::~AccessibilityCurtain()
{
    open();
}

QWidget *AccessibilityCurtain::content() const
{
    return _content;
}

void AccessibilityCurtain::draw()
{
    if (_drawn || !_content)
        return;
    _drawn = true;
    CurtainHooks::instance().cover(_content, _kind);
}

void AccessibilityCurtain::open()
{
    if (!_drawn)
        return;
    _drawn = false;
    CurtainHooks::instance().uncover(_content, _kind);
}

void AccessibilityCurtain::prepare()
{
    CurtainHooks::instance();
    // A factory installed since (the kit's, with its first widget) would
    // make interfaces that no curtain keeps inert.
    CurtainHooks::askFirst();
}

bool AccessibilityCurtain::hides(const QObject *object)
{
    const CurtainHooks *hooks = CurtainHooks::existing();
    return hooks && hooks->hides(object);
}

} // namespace corvane
