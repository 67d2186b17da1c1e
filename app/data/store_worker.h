#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <utility>

namespace corvane {

// What work away from the UI thread came to: its value, or what it threw.
template<typename T> struct WorkOutcome
{
    std::optional<T> value;
    std::exception_ptr failure;
};

// Runs work on the thread pool (a store's work opens its own connection
// there, LocalStore::connectionMaker) and hands the outcome to done on the
// owner's thread, unless the owner is gone by then. Nothing the work throws
// leaves the pool's thread: it reaches done as the failure. The work must
// own what it uses; the owner may go while it runs.
template<typename T, typename Work, typename Done> void runAwayFromUi(QObject *owner, Work work, Done done)
{
    using Outcome = WorkOutcome<T>;
    auto *watcher = new QFutureWatcher<Outcome>(owner);
    QObject::connect(watcher, &QFutureWatcher<Outcome>::finished, owner, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([work = std::move(work)]() mutable -> Outcome {
        try {
            return { work(), nullptr };
        } catch (...) {
            return { std::nullopt, std::current_exception() };
        }
    }));
}

} // namespace corvane
