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

// Qt's accessibility cache numbers its interfaces upwards from here.
constexpr QAccessible::Id kFirstId = QAccessible::Id(INT_MAX) + 1;

// What a covered object has in the cache in place of its interface. Being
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

// The process-wide side of the curtains: the hooks into Qt's accessibility
// and what they keep track of. Made at the first curtain drawn; it lives as
// long as the hooks, to the end of the process.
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

    void cover(QWidget *content)
    {
        if (_covered.isEmpty())
            qApp->installEventFilter(this);
        _covered.append(content);
        _prune();
        _withdraw(content);
    }

    void uncover(const QWidget *content)
    {
        _covered.removeIf(
            [content](const QPointer<QWidget> &covered) { return !covered || covered == content; });
        if (_covered.isEmpty())
            qApp->removeEventFilter(this);
        // What stood in for objects no longer covered goes; their interfaces
        // are made again when next asked for.
        const QList<const QAccessibleInterface *> standIns(_standIns.cbegin(), _standIns.cend());
        for (const QAccessibleInterface *standIn : standIns) {
            if (!_standIns.contains(standIn) || hides(standIn->object()))
                continue;
            QAccessible::deleteAccessibleInterface(
                QAccessible::uniqueId(const_cast<QAccessibleInterface *>(standIn)));
        }
    }

    void forget(const QAccessibleInterface *standIn) { _standIns.remove(standIn); }

    bool hides(const QObject *object) const
    {
        for (const QObject *up = object; up; up = up->parent()) {
            for (const QPointer<QWidget> &covered : _covered) {
                if (covered == up)
                    return true;
            }
        }
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Moved in from outside: what the cache made for it before goes.
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (hides(child))
                _withdraw(child);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    CurtainHooks()
    {
        _previousHandler = QAccessible::installUpdateHandler(&CurtainHooks::_update);
        _askFirst();
    }

    static QAccessibleInterface *_factory(const QString &, QObject *object)
    {
        CurtainHooks &hooks = instance();
        if (hooks._covered.isEmpty() || !object || !hooks.hides(object))
            return nullptr;
        auto *standIn = new CoveredAccessible(object);
        hooks._standIns.insert(standIn);
        return standIn;
    }

    static void _update(QAccessibleEvent *event)
    {
        CurtainHooks &hooks = instance();
        if (!hooks._covered.isEmpty()) {
            // Only an object with a real interface gets this far: one made
            // before it moved in, or by a factory installed since.
            if (QObject *object = event->object()) {
                if (hooks.hides(object)) {
                    hooks._withdraw(object);
                    return;
                }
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

    // The last factory installed is asked first.
    static void _askFirst()
    {
        QAccessible::removeFactory(&CurtainHooks::_factory);
        QAccessible::installFactory(&CurtainHooks::_factory);
    }

    // Notes the real interfaces made since the last look, by object; any of a
    // covered object goes at once.
    void _index()
    {
        // A factory installed while the curtain is drawn comes before ours.
        _askFirst();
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
            if (hides(object))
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

    // Deletes every real interface of the object and of everything in it:
    // every one, as an object can have several (one made while a base class
    // was being built), each reachable by its id.
    void _withdraw(QObject *root)
    {
        _index();
        QObjectList objects = root->findChildren<QObject *>();
        objects.prepend(root);
        for (const QObject *object : std::as_const(objects)) {
            const QList<QAccessible::Id> ids = _real.values(object);
            _real.remove(object);
            for (const QAccessible::Id id : ids) {
                QAccessibleInterface *iface = QAccessible::accessibleInterface(id);
                if (iface && iface->object() == object)
                    QAccessible::deleteAccessibleInterface(id);
            }
        }
    }

    static inline CurtainHooks *s_hooks = nullptr;

    QList<QPointer<QWidget>> _covered;
    QSet<const QAccessibleInterface *> _standIns;
    QMultiHash<const QObject *, QAccessible::Id> _real;
    QAccessible::Id _indexedTo = kFirstId;
    QAccessible::UpdateHandler _previousHandler = nullptr;
};

CoveredAccessible::~CoveredAccessible()
{
    if (CurtainHooks *hooks = CurtainHooks::existing())
        hooks->forget(this);
}

} // namespace

AccessibilityCurtain::AccessibilityCurtain(QWidget *content)
    : _content(content)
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
    CurtainHooks::instance().cover(_content);
}

void AccessibilityCurtain::open()
{
    if (!_drawn)
        return;
    _drawn = false;
    CurtainHooks::instance().uncover(_content);
}

bool AccessibilityCurtain::hides(const QObject *object)
{
    const CurtainHooks *hooks = CurtainHooks::existing();
    return hooks && hooks->hides(object);
}

} // namespace corvane
