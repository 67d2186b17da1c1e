#pragma once

#include "data/local_store.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"

#include <QTemporaryDir>

#include <memory>

namespace corvane {

// A second device: a store on its own folders, storage and clock.
class PeerStore
{
public:
    PeerStore();

    LocalStore &operator*() { return *_store; }
    LocalStore *operator->() { return _store.get(); }

    FakeClock clock;

private:
    QTemporaryDir _root;
    MemorySecureStorage _storage;
    std::unique_ptr<LocalStore> _store;
};

} // namespace corvane
