#pragma once

#include "data/local_store.h"

#include <QDebug>

#include <exception>
#include <optional>
#include <type_traits>

namespace corvane {

// Runs a multi-step store write in one transaction, then reads the lists
// once if its steps asked for it. When it fails, the rows are rolled back and
// the store's lists, which the steps may have changed in memory, are read
// again before the failure passes on.
template<typename Fn> auto inStoreTransaction(LocalStore &store, Fn &&fn)
{
    const auto rolledBack = [&store] {
        try {
            store.reload();
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane: reload after a rolled-back write failed:")
                               << error.what();
        }
    };
    if constexpr (std::is_void_v<std::invoke_result_t<Fn>>) {
        try {
            store.db().transaction(std::forward<Fn>(fn));
        } catch (...) {
            rolledBack();
            throw;
        }
        store.reloadIfWritesAsked();
    } else {
        std::optional<std::invoke_result_t<Fn>> result;
        try {
            result.emplace(store.db().transaction(std::forward<Fn>(fn)));
        } catch (...) {
            rolledBack();
            throw;
        }
        store.reloadIfWritesAsked();
        return std::move(*result);
    }
}

} // namespace corvane
