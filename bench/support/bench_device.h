#pragma once

#include "bench_store_environment.h"
#include "data/local_store.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"

#include <QTemporaryDir>

namespace corvane::bench {

// One device: an open store on a temporary folder, with its own secure
// storage and the system clock.
struct BenchDevice
{
    // Inline: the catalogue's path is known to each benchmark, not to this library.
    BenchDevice()
        : store(benchStoreEnvironment(storage, clock, dir))
    {
        store.open();
    }

    QTemporaryDir dir;
    MemorySecureStorage storage;
    SystemClock clock;
    LocalStore store;
};

} // namespace corvane::bench
