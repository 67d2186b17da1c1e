/*
 * Prepares the ground for the care tests: a store with two profiles, a clock set to a known
 * instant, and helpers that read rows straight from the database, past the store's own filters.
 */
#pragma once

#include "support/store_fixture.h"
#include "support/time_zone_override.h"

#include "data/database.h"

#include <QDateTime>

namespace corvane {

inline QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

template<typename Records> QStringList idsOf(const Records &records)
{
    QStringList ids;
    for (const auto &record : records)
        ids.append(record.id);
    return ids;
}

// A store with two profiles, at Monday 11 March 2024 09:00 UTC.
class CareStoreTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        clock.setNow(local(2024, 3, 11, 9, 0));
        profileId = addProfile(QStringLiteral("Asha")).id;
        otherProfileId = addProfile(QStringLiteral("Ravi")).id;
    }

    // The stored row, whatever its state; empty when there is none.
    DbRow rowOf(const QString &table, const QString &id)
    {
        return store->db()
            .queryRows(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), { id })
            .value(0);
    }

    // The condition is pasted into the SQL, and the default one counts soft-deleted rows too.
    qint64 countOf(const QString &table, const QString &where = QStringLiteral("1"))
    {
        return store->db()
            .queryRows(QStringLiteral("SELECT count(*) AS n FROM %1 WHERE %2").arg(table, where))
            .first()
            .integer(QStringLiteral("n"));
    }

    // Set when the fixture is constructed, so it already holds when SetUp turns local times into
    // instants.
    TimeZoneOverride utc { "UTC" };
    QString profileId;
    QString otherProfileId;
};

} // namespace corvane
