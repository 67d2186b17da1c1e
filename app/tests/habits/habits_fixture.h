/*
 * Gives habit tests a store with two profiles at a fixed time, plus short ways to add habits to
 * the first profile and read rows back.
 */
#pragma once

#include "support/store_fixture.h"
#include "support/time_zone_override.h"

#include "data/database.h"

namespace corvane {

// A store with two profiles, at Monday 11 March 2024 09:00 UTC.
class HabitsStoreTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, since the clock and store used below come from it.
        StoreFixture::SetUp();
        // This is local time; it means UTC because the utc member is constructed before SetUp
        // runs.
        clock.setNow(QDateTime(QDate(2024, 3, 11), QTime(9, 0)));
        profileId = addProfile(QStringLiteral("Asha")).id;
        otherProfileId = addProfile(QStringLiteral("Ravi")).id;
    }

    QString addHabit(const QString &title, const QString &kind, std::optional<double> goal = std::nullopt,
                     const QStringList &chartCodes = {})
    {
        return store->addHabit(profileId,
                               { .title = title,
                                 .kind = kind,
                                 .goalValue = goal,
                                 .daysMask = QStringLiteral("1111111"),
                                 .chartCodes = chartCodes });
    }

    DbRow rowOf(const QString &table, const QString &id)
    {
        // An unknown id gives an empty row. The table name is inserted as text because SQL cannot
        // bind identifiers.
        return store->db()
            .queryRows(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), { id })
            .value(0);
    }

    static QStringList idsOf(const QList<DbRow> &rows)
    {
        QStringList ids;
        for (const DbRow &row : rows)
            ids.append(row.text(QStringLiteral("id")));
        return ids;
    }

    TimeZoneOverride utc { "UTC" };
    QString profileId;
    QString otherProfileId;
};

} // namespace corvane
