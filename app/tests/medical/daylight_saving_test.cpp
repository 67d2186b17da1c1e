#include "medical_fixture.h"

#include "dart_date.h"

#include <ctime>

namespace corvane {
namespace {

// The adherence and dose windows in a zone that changes its clocks: in
// Berlin the night of 31 March 2024 has 23 hours and that of 27 October 2024
// has 25.
class DaylightSavingTest : public MedicalFixture
{
protected:
    void SetUp() override
    {
        _hadZone = qEnvironmentVariableIsSet("TZ");
        _oldZone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
        MedicalFixture::SetUp();
    }

    void TearDown() override
    {
        MedicalFixture::TearDown();
        if (_hadZone)
            qputenv("TZ", _oldZone);
        else
            qunsetenv("TZ");
        tzset();
    }

    // A medicine created on the given day with doses at 00:30 and 23:30, both
    // taken on every day from first to last.
    QString takenEveryDay(const QDate &createdOn, const QDate &first, const QDate &last,
                          const std::optional<QString> &profile = std::nullopt,
                          const MedicationScheduleOptions &options = {})
    {
        clock.setNow(at(createdOn.year(), createdOn.month(), createdOn.day(), 0, 5));
        const QString id = addMedicine(QStringLiteral("Med"), std::nullopt, profile);
        store->addMedicationSchedule(id, { "00:30", "23:30" }, options);
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            for (const int hour : { 0, 23 })
                store->logMedicationTaken(profileId, id, at(day.year(), day.month(), day.day(), hour, 30));
        }
        return id;
    }

private:
    bool _hadZone = false;
    QByteArray _oldZone;
};

TEST_F(DaylightSavingTest, ZoneIsInForce)
{
    EXPECT_EQ(at(2024, 3, 30, 12).offsetFromUtc(), 3600);
    EXPECT_EQ(at(2024, 4, 1, 12).offsetFromUtc(), 7200);
}

TEST_F(DaylightSavingTest, WindowsKeepOneEntryPerCalendarDay)
{
    struct Case
    {
        const char *name;
        QDate first; // the medicine is created and taken from here
        QDate today; // and up to here, including the 23:30 dose
        const char *firstOfWeek;
        QDate month;
        int monthDays;
    };
    const Case cases[] = {
        { "spring forward", QDate(2024, 3, 20), QDate(2024, 4, 2), "2024-03-27", QDate(2024, 3, 1), 12 },
        { "fall back", QDate(2024, 10, 1), QDate(2024, 10, 31), "2024-10-25", QDate(2024, 10, 1), 31 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString profile = addProfile(QString::fromUtf8(c.name)).id;
        const QString id = takenEveryDay(c.first, c.first, c.today, profile);
        clock.setNow(at(c.today.year(), c.today.month(), c.today.day(), 23, 45));

        QStringList week;
        for (QDate day = QDate::fromString(QString::fromUtf8(c.firstOfWeek), Qt::ISODate); day <= c.today;
             day = day.addDays(1))
            week.append(dayKey(day) + QStringLiteral(" done"));
        EXPECT_EQ(stateLines(store->medicationDayStatesLastDays(profile).value(id)), week);

        // Every day of the month is there once; the days taken, its last day included, are done.
        const DoseDayStates month = store->medicationMonthDayStates(id, c.month);
        ASSERT_EQ(month.size(), 31);
        EXPECT_EQ(stateWords(month).count(QStringLiteral("done")), c.monthDays);
        EXPECT_EQ(month.entries().back().first, dayKey(c.month.addDays(30)));
        EXPECT_EQ(month.entries().back().second, DoseDayState::Done);
    }
}

TEST_F(DaylightSavingTest, TodaysDosesOnTheLongAndTheShortDay)
{
    const QString id = takenEveryDay(QDate(2024, 3, 1), QDate(2024, 3, 31), QDate(2024, 3, 31));
    store->logMedicationTaken(profileId, id, at(2024, 10, 27, 23, 30));
    for (const QDate &day : { QDate(2024, 3, 31), QDate(2024, 10, 27) }) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        clock.setNow(at(day.year(), day.month(), day.day(), 12));
        const QList<MedicationDoseSlot> doses = store->listTodaysDoses(profileId);
        ASSERT_EQ(doses.size(), 2);
        EXPECT_EQ(doses.at(1).hm, QStringLiteral("23:30"));
        EXPECT_EQ(doses.at(1).scheduledAt, at(day.year(), day.month(), day.day(), 23, 30));
        EXPECT_EQ(doses.at(1).status, QStringLiteral("taken"));
    }
}

TEST_F(DaylightSavingTest, EveryOtherDayKeepsAlternatingAcrossTheChange)
{
    // Created Friday 29 March: due on the 29th and 31st of March, 2nd and 4th of April.
    const QString id = takenEveryDay(QDate(2024, 3, 29), QDate(2024, 3, 29), QDate(2024, 4, 3), std::nullopt,
                                     { .intervalDays = 2 });
    clock.setNow(at(2024, 4, 3, 12));
    EXPECT_EQ(stateLines(store->medicationMonthDayStates(id, QDate(2024, 3, 1))).mid(27),
              QStringList({ "2024-03-28 off", "2024-03-29 done", "2024-03-30 off", "2024-03-31 done" }));
    EXPECT_EQ(stateLines(store->medicationMonthDayStates(id, QDate(2024, 4, 1))).mid(0, 5),
              QStringList({ "2024-04-01 off", "2024-04-02 done", "2024-04-03 off", "2024-04-04 future",
                            "2024-04-05 off" }));
}

} // namespace
} // namespace corvane
