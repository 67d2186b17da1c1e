#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// How a sync operation ended: its value, or the sentence to show the user
// (the technical detail has gone to the log).
template<typename T> struct SyncOutcome
{
    std::optional<T> value;
    QString failure;

    bool ok() const { return value.has_value(); }
    static SyncOutcome success(T made) { return SyncOutcome { std::move(made), {} }; }
    static SyncOutcome failed(const QString &sentence) { return SyncOutcome { std::nullopt, sentence }; }
};

template<typename T> using SyncReply = std::function<void(SyncOutcome<T>)>;

// The reply handed on only while `receiver` exists; with no receiver given,
// nothing is handed on.
template<typename T> SyncReply<T> guardedReply(QObject *receiver, SyncReply<T> reply)
{
    return [guard = QPointer<QObject>(receiver), reply = std::move(reply)](SyncOutcome<T> outcome) {
        if (guard && reply)
            reply(std::move(outcome));
    };
}

} // namespace corvane
