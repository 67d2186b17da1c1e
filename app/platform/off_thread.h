#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>

namespace corvane {

// Runs work on the thread pool and hands its result to done on owner's
// thread, unless owner is gone by then. Work must catch what it throws: the
// result is read inside done, on the event loop.
template<typename T, typename Work, typename Done> void runOffThread(QObject *owner, Work work, Done done)
{
    auto *watcher = new QFutureWatcher<T>(owner);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, owner, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace corvane
