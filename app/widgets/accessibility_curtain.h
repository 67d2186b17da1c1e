#pragma once

#include <QPointer>

class QObject;
class QWidget;

namespace corvane {

// Keeps what an overlay covers (the lock, a dialog or sheet over its page)
// out of reach of every accessibility client.
// While drawn, the content and everything in it stand in Qt's accessibility
// cache as invalid objects: an AT-SPI client that asks for one (found by
// counting up object ids, or kept from before the curtain was drawn) gets no
// answer, and Qt sends no event of it, whatever changes underneath. Opened
// again, the content is read as before.
//
// This takes three process-wide accessibility hooks, which chain to whatever
// was installed before: an interface factory (asked first while a curtain is
// drawn), an update handler that drops events of covered objects that still
// have a real interface, and an application event filter, while drawn, that
// catches objects moved in from outside.
class AccessibilityCurtain
{
public:
    explicit AccessibilityCurtain(QWidget *content);
    ~AccessibilityCurtain();
    Q_DISABLE_COPY_MOVE(AccessibilityCurtain)

    void draw();
    void open();
    bool isDrawn() const { return _drawn; }
    QWidget *content() const;

    // Whether the object lies behind a drawn curtain.
    static bool hides(const QObject *object);

private:
    QPointer<QWidget> _content;
    bool _drawn = false;
};

} // namespace corvane
