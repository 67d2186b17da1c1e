#pragma once

#include "data/database.h"
#include "data/local_store.h"
#include "platform/clock.h"
#include "platform/memory_secure_storage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace corvane {

// A store on its own temporary folders, fake secure storage and a fake
// clock, opened before each test. Derive a test fixture from it.
class StoreFixture : public ::testing::Test
{
protected:
    StoreFixture();
    ~StoreFixture() override;

    void SetUp() override;

    // A store on the fixture's folders and storage, not yet opened.
    std::unique_ptr<LocalStore> makeStore();
    // Closes the store and opens a new one on the same files, as a restart does.
    LocalStore &reopen();

    // A second connection to user.db, keyed as the store's, for looking at
    // or planting rows the store's API does not show.
    Database openUserDb();

    // The store failing on demand, as a full disk or a damaged file makes it:
    // every insert, update and delete on the table aborts with "disk full",
    // or every read of the table fails (it is renamed away).
    void failWritesTo(const QString &table);
    void failReadsOf(const QString &table);

    // A profile with a name and relation "self".
    ProfileRecord addProfile(const QString &name);
    // The message of the StateError the call throws; empty when it throws none.
    static QString stateErrorOf(const std::function<void()> &call);
    // One line of a panel with the source "manual".
    static ManualObservationInput line(const QString &code, const QString &value, const QString &unit = {});

    QString documentsDir() const;
    QString appSupportDir() const;
    QString attachmentTempDir() const;
    // The shipped catalogue the store copies out; an empty one of version "1"
    // unless a test writes another before makeStore() or reopen().
    QString shippedCatalogPath() const;

    // Where catalogue updates come from; by default a host that is never
    // contacted.
    UpdateHost updateHost = UpdateHost::fromBaseUrl(QUrl());

    QTemporaryDir root;
    QTemporaryDir assets; // what ships beside the application
    MemorySecureStorage secureStorage;
    FakeClock clock;
    std::unique_ptr<LocalStore> store;
};

} // namespace corvane
