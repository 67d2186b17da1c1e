#pragma once

#include "data/local_store.h"

#include <QDebug>

#include <exception>

namespace corvane {

// Runs a multi-step store write in one transaction. When it fails, the rows
// are rolled back and the store's lists, which the steps may have changed in
// memory, are read again before the failure passes on.
template<typename Fn> decltype(auto) inStoreTransaction(LocalStore &store, Fn &&fn)
{
    try {
        return store.db().transaction(std::forward<Fn>(fn));
    } catch (...) {
        try {
            store.reload();
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane: reload after a rolled-back write failed:")
                               << error.what();
        }
        throw;
    }
}

} // namespace corvane
