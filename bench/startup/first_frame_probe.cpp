/*
 * Times a program's start up to its first painted window. A filter on the application sees events
 * ahead of their receivers, waits for the first exposed window, lets that expose be handled, then
 * prints the elapsed time and ends the event loop.
 */
#include "first_frame_probe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace corvane::bench {

namespace {

// Wall-clock time, since a start time handed over by another process can only be compared on a
// clock both share.
qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

class FirstFrameProbe : public QObject
{
public:
    explicit FirstFrameProbe(QObject *parent)
        : QObject(parent)
        , _startNs(qEnvironmentVariableIsSet("BENCH_START_NS") ? qgetenv("BENCH_START_NS").toLongLong()
                                                               : nowNs())
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWindow *>(watched);
        if (!_seen && event->type() == QEvent::Expose && window && window->isExposed()) {
            _seen = true;
            // The expose is painted while it is handled; the timer runs after.
            QTimer::singleShot(0, this, [this] {
                std::printf("first frame: %.1f ms\n", double(nowNs() - _startNs) / 1e6);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        // Passing the event on lets the window paint; returning true would swallow it.
        return false;
    }

private:
    qint64 _startNs;
    bool _seen = false;
};

} // namespace

void installFirstFrameProbe(QApplication &app)
{
    app.installEventFilter(new FirstFrameProbe(&app));
}

} // namespace corvane::bench
