/*
 * Checks how the store creates, updates, deletes and switches profiles, and how height readings
 * set a profile's height. Changes go through the store's calls and are compared with the list it
 * holds in memory, then often with what `reopen()` reads back or with a count taken by SQL. The
 * active profile is state that creating, deleting and switching share, so several tests follow it
 * from call to call.
 */
#include "support/store_fixture.h"

#include "data/database.h"

#include <QSignalSpy>

namespace corvane {
namespace {

class ProfilesTest : public StoreFixture
{
protected:
    // Uses its own connection, so it sees what was written to the file and not what the store
    // holds in memory. The query must return at least one row, as `count(*)` does.
    qint64 count(const QString &sql)
    {
        return openUserDb().queryRows(sql).first().values().first().toLongLong();
    }
};

TEST_F(ProfilesTest, FirstProfileBecomesActiveAndStampsTheDevice)
{
    QSignalSpy changed(store.get(), &LocalStore::changed);
    const ProfileRecord first = store->createProfile({ .name = QStringLiteral(" Asha "),
                                                       .relation = QStringLiteral("self"),
                                                       .dob = QStringLiteral("1990-04-01"),
                                                       .heightCm = 160.5 });
    EXPECT_EQ(first.name, QStringLiteral(" Asha ")); // stored as given
    EXPECT_EQ(store->activeProfileId(), first.id);
    // Taken before the clock moves on. The device row must still carry this stamp after the second
    // profile is created a second later, so creating another profile leaves it as it is.
    const QString firstStamp = QString::number(clock.nowMs()) + QStringLiteral("-0-local");

    clock.advanceMs(1000);
    const ProfileRecord second = store->createProfile({ .name = QStringLiteral("Ravi"),
                                                        .relation = QStringLiteral("child"),
                                                        .id = QStringLiteral("given-id") });
    EXPECT_EQ(second.id, QStringLiteral("given-id"));
    // Only the first profile becomes active by being created; a later one does not take over.
    EXPECT_EQ(store->activeProfileId(), first.id);
    EXPECT_EQ(store->profiles(), QList<ProfileRecord>({ first, second }));
    // Creating a profile updates the list without sending `changed`, so a caller cannot count on
    // the signal here.
    EXPECT_EQ(changed.count(), 0);

    const auto device
        = openUserDb().queryRows(QStringLiteral("SELECT device_id, hlc_last FROM local_device"));
    ASSERT_EQ(device.size(), 1);
    EXPECT_EQ(device.first().value("device_id"), QStringLiteral("device-local"));
    EXPECT_EQ(device.first().value("hlc_last"), firstStamp);

    // Reading back gives the same records.
    reopen();
    EXPECT_EQ(store->profiles(), QList<ProfileRecord>({ first, second }));
}

TEST_F(ProfilesTest, CreatingAnExistingIdFailsAndChangesNothing)
{
    const ProfileRecord kept = addProfile(QStringLiteral("A"));
    const ProfileRecord gone = addProfile(QStringLiteral("B"));
    // A soft delete keeps the row, so the id stays taken. Creating it again must fail and must not
    // bring the deleted profile back, which the final count of one confirms.
    store->softDeleteProfile(gone.id);
    for (const QString &id : { kept.id, gone.id }) {
        EXPECT_THROW(store->createProfile(
                         { .name = QStringLiteral("C"), .relation = QStringLiteral("self"), .id = id }),
                     DatabaseError);
    }
    EXPECT_EQ(store->profiles().size(), 1);
}

TEST_F(ProfilesTest, UpdateKeepsOrClearsFields)
{
    const ProfileRecord profile = store->createProfile({ .name = QStringLiteral("Asha"),
                                                         .relation = QStringLiteral("self"),
                                                         .sex = QStringLiteral("F"),
                                                         .heightCm = 160.0 });
    addProfile(QStringLiteral("Other"));

    // A blank name means keep the old one, and a clear flag wins over a value given with it: 170
    // is passed, yet the height ends up empty. Fields not mentioned, like the sex, stay.
    ProfileRecord updated = store->updateProfile(
        profile.id, QStringLiteral("  "),
        { .bloodGroup = QStringLiteral("O+"), .heightCm = 170.0, .clearHeightCm = true });
    EXPECT_EQ(updated.name, QStringLiteral("Asha"));
    EXPECT_EQ(updated.sex, QStringLiteral("F"));
    EXPECT_EQ(updated.bloodGroup, QStringLiteral("O+"));
    EXPECT_FALSE(updated.heightCm);

    updated = store->updateProfile(profile.id, QStringLiteral(" Asha K "), { .clearSex = true });
    // An update trims the name, unlike creating, which stores it as given.
    EXPECT_EQ(updated.name, QStringLiteral("Asha K"));
    EXPECT_FALSE(updated.sex);
    EXPECT_EQ(store->profiles().first(), updated);
    reopen();
    EXPECT_EQ(store->profiles().first(), updated);

    EXPECT_EQ(stateErrorOf([&] { store->updateProfile(QStringLiteral("nobody"), QStringLiteral("X")); }),
              QStringLiteral("Profile not found"));
}

TEST_F(ProfilesTest, SoftDeleteMovesTheActiveProfileAndKeepsTheLast)
{
    const ProfileRecord a = addProfile(QStringLiteral("A"));
    const ProfileRecord b = addProfile(QStringLiteral("B"));
    const ProfileRecord c = addProfile(QStringLiteral("C"));

    store->softDeleteProfile(b.id); // not the active one
    EXPECT_EQ(store->activeProfileId(), a.id);
    // Two profiles are still live here, so an id that is already deleted is reported as not found.
    EXPECT_EQ(stateErrorOf([&] { store->softDeleteProfile(b.id); }), QStringLiteral("Profile not found"));

    store->softDeleteProfile(a.id); // the active one
    // A was active and B is already deleted, so C is the next live profile.
    EXPECT_EQ(store->activeProfileId(), c.id);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM profile WHERE deleted = 1")), 2);

    // With one live profile left, the refusal comes before the id is looked up: an unknown id gets
    // the same message as the real one.
    for (const QString &id : { c.id, QStringLiteral("nobody") }) {
        EXPECT_EQ(stateErrorOf([&] { store->softDeleteProfile(id); }),
                  QStringLiteral("Cannot delete the only profile"));
    }
    EXPECT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM profile WHERE deleted = 0")), 1);
}

TEST_F(ProfilesTest, SwitchingToAnUnknownIdChangesNothing)
{
    addProfile(QStringLiteral("A"));
    const ProfileRecord b = addProfile(QStringLiteral("B"));
    store->switchProfile(b.id);
    EXPECT_EQ(store->activeProfileId(), b.id);
    store->switchProfile(QStringLiteral("nobody"));
    EXPECT_EQ(store->activeProfileId(), b.id);
}

TEST_F(ProfilesTest, HeightFromAReading)
{
    struct Case
    {
        // Empty when the reading has only its text, which must then be parsed.
        std::optional<double> valueNum;
        const char *valueReported;
        const char *unit;
        std::optional<double> expected;
    };
    // Without a unit a small number is taken as metres, so 1.75 gives 175, but 3 stays 3. Inches
    // are multiplied by 2.54: 69 gives 175.26. Units are matched without regard to case or outer
    // spaces, and feet are not converted. Zero, negative and unparsable values give no height.
    const Case cases[] = {
        { 1.75, "1.75", "", 175.0 },
        { 69, "69", "in", 175.26 },
        { 69, "69", " Inches ", 175.26 },
        { 5.7, "5.7", "\"", 5.7 * 2.54 },
        { 1.8, "1.8", "Metres", 180.0 },
        { 175, "175", "cm", 175.0 },
        { 5.9, "5.9", "ft", 5.9 },
        { 3, "3", "", 3.0 },
        { std::nullopt, " 1.6 ", "", 160.0 },
        { std::nullopt, "tall", "", std::nullopt },
        { 0, "0", "cm", std::nullopt },
        { -170, "-170", "cm", std::nullopt },
    };
    for (const Case &c : cases) {
        ObservationRecord reading;
        reading.valueNum = c.valueNum;
        reading.valueReported = QString::fromUtf8(c.valueReported);
        reading.unitReported = QString::fromUtf8(c.unit);
        const std::optional<double> height = LocalStore::heightCmFromObservation(reading);
        SCOPED_TRACE(std::string(c.valueReported) + " " + c.unit);
        // Stops before the comparison when only one side has a value, so an empty optional is not
        // dereferenced.
        ASSERT_EQ(height.has_value(), c.expected.has_value());
        if (height)
            EXPECT_DOUBLE_EQ(*height, *c.expected);
    }
}

TEST_F(ProfilesTest, HeightFollowsTheNewestReadingWithinLimits)
{
    const ProfileRecord profile = addProfile(QStringLiteral("A"));
    struct Step
    {
        const char *value;
        const char *unit;
        std::optional<double> expected;
    };
    // Each step starts from the height the last one left. A change of 0.04 cm is ignored but one
    // of 0.1 is written; 5.9 is far too low, 281 is over the upper limit and 280 is still
    // accepted.
    const Step steps[] = {
        { "1.75", "", 175.0 },    { "175.04", "cm", 175.0 }, // too small a change to write
        { "175.1", "cm", 175.1 }, { "5.9", "ft", 175.1 }, // 5.9 cm is no height
        { "69", "in", 175.26 },   { "281", "cm", 175.26 },   { "280", "cm", 280.0 },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.value);
        // `recordVital` is given no time here, so moving the clock makes each reading newer than
        // the one before.
        clock.advanceMs(60'000);
        store->recordVital(QStringLiteral("height"), profile.id, QStringLiteral("Height"),
                           QString::fromUtf8(step.unit), QString::fromUtf8(step.value));
        ASSERT_TRUE(store->profiles().first().heightCm);
        EXPECT_DOUBLE_EQ(*store->profiles().first().heightCm, *step.expected);
    }
    reopen();
    // The height must also have reached the file, or be found again from the readings, and not
    // just live in memory.
    EXPECT_DOUBLE_EQ(*store->profiles().first().heightCm, 280.0);
}

} // namespace
} // namespace corvane
