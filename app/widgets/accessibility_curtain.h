#pragma once

#include <QPointer>

class QObject;
class QWidget;

namespace corvane {

// Keeps what an overlay covers (the lock, a dialog or sheet over its page)
// out of reach of every accessibility client, in one of two ways:
//
// Withdrawn (the lock): the content and everything in it stand in Qt's
// accessibility cache as invalid objects: an AT-SPI client that asks for one
// (found by counting up object ids, or kept from before the curtain was
// drawn) gets no answer, and Qt sends no event of it, whatever changes
// underneath. Opened again, the content is read as before, by new objects.
//
// Inert (a sheet or dialog over what it covers): every object of the content
// stays the object a client knows, reads as neither showing nor enabled, and
// its actions, edits and values set do nothing; Qt sends no event of it.
// Opened again, the same objects read and work as before, so that what a
// screen reader kept from before the sheet still answers after it.
//
// This takes three process-wide accessibility hooks, which chain to whatever
// was installed before: an interface factory (asked first), an update
// handler that drops events of covered objects, and an application event
// filter, while drawn, that catches objects moved in from outside. The
// factory hands the bridge every widget's interface inside one of its own
// that stays the same object while an inert curtain covers it; a widget
// whose interface was made before the hooks gets a new one when an inert
// curtain is drawn over it.
class AccessibilityCurtain
{
public:
    enum class Kind { Withdrawn, Inert };

    explicit AccessibilityCurtain(QWidget *content, Kind kind = Kind::Withdrawn);
    ~AccessibilityCurtain();
    Q_DISABLE_COPY_MOVE(AccessibilityCurtain)

    void draw();
    void open();
    bool isDrawn() const { return _drawn; }
    QWidget *content() const;

    // Takes the hooks now, before the objects an inert curtain may cover get
    // their interfaces (a navigator does as it is made); drawing a curtain
    // takes them too.
    static void prepare();

    // Whether the object lies behind a drawn curtain, of either kind.
    static bool hides(const QObject *object);

private:
    QPointer<QWidget> _content;
    Kind _kind;
    bool _drawn = false;
};

} // namespace corvane
