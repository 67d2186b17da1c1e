/*
 * Checks how the record types are read from database rows and, for profiles, written back. Each
 * test starts from a good row or record, changes single columns, and expects a converted value, a
 * default, an empty optional or a RowError naming the column. Which of these applies differs from
 * column to column, and the tables here hold those differences. The last test fixes the stored
 * texts of the observation flags.
 */
#include "data/models.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// The instant is 08:00:00.123 UTC. The odd milliseconds would reveal a conversion that rounds to
// whole seconds.
const qint64 kMs = 1710230400123; // 12 Mar 2024

ProfileRecord sampleProfile()
{
    return { .id = QStringLiteral("p1"),
             .name = QStringLiteral("Asha"),
             .relation = QStringLiteral("self"),
             .sex = QStringLiteral("F"),
             .dob = QStringLiteral("1990-04-01"),
             .bloodGroup = QStringLiteral("O+"),
             .heightCm = 162.5 };
}

// A complete, readable row that tests break one column at a time. value_num is deliberately an
// integer, as SQLite may return a whole number that way, and must still be read as the double 5.0.
// The columns set to QVariant() are those that may be null.
DbRow observationRow()
{
    return {
        { QStringLiteral("id"), QStringLiteral("o1") },
        { QStringLiteral("profile_id"), QStringLiteral("p1") },
        { QStringLiteral("report_id"), QVariant() },
        { QStringLiteral("parameter_code"), QStringLiteral("tc") },
        { QStringLiteral("observed_at"), kMs },
        { QStringLiteral("value_reported"), QStringLiteral("<5") },
        { QStringLiteral("unit_reported"), QVariant() },
        { QStringLiteral("comparator"), QStringLiteral("<") },
        { QStringLiteral("value_num"), qint64(5) },
        { QStringLiteral("ref_low"), QVariant() },
        { QStringLiteral("ref_high"), 200.0 },
        { QStringLiteral("ref_bands_json"), QStringLiteral(R"([{"label":"Desirable","high":200.0}])") },
        { QStringLiteral("flag"), QStringLiteral("critical_high") },
        { QStringLiteral("source"), QStringLiteral("manual") },
    };
}

// Runs the reader and passes only if it throws a RowError for the given column. The returned
// record is dropped, and an exception of another type goes on to the test framework as a failure.
template<typename Read>
void expectRowError(const char *name, const DbRow &row, const QString &column, Read read)
{
    try {
        read(row);
        ADD_FAILURE() << name << ": no RowError";
    } catch (const RowError &e) {
        EXPECT_EQ(e.column(), column) << name;
    }
}

} // namespace

TEST(ProfileRecord, RowRoundTripWritesAllColumnsInTableOrder)
{
    const ProfileRecord profile = sampleProfile();
    // A new row gets the one time passed in as both its creation and its update time. The flags
    // is_primary and deleted are written as the integer 0, not left null.
    const DbRow row = profile.toRow(QStringLiteral("1710230400123-0-local"), kMs);
    EXPECT_EQ(row.columns(),
              QStringList({ "id", "name", "relation", "sex", "dob", "blood_group", "height_cm", "color",
                            "is_primary", "notes", "created_at", "updated_at", "hlc", "deleted" }));
    EXPECT_EQ(row.value("is_primary"), QVariant(qint64(0)));
    EXPECT_EQ(row.value("deleted"), QVariant(qint64(0)));
    EXPECT_EQ(row.value("created_at"), QVariant(kMs));
    EXPECT_EQ(row.value("updated_at"), QVariant(kMs));
    EXPECT_EQ(row.value("hlc"), QVariant(QStringLiteral("1710230400123-0-local")));
    EXPECT_EQ(row.kind("color"), DbRow::Kind::Null);
    // The bookkeeping columns added by toRow do not disturb reading: the record that comes back
    // equals the one written.
    EXPECT_EQ(ProfileRecord::fromRow(row), profile);

    // Fields that were never set have to be stored as SQL nulls and come back unset. An empty text
    // in the sex column would have kind Text and fail the check below.
    const ProfileRecord bare { .id = "p2", .name = "B", .relation = "child" };
    const DbRow bareRow = bare.toRow(QStringLiteral("h"), kMs);
    EXPECT_EQ(bareRow.kind("sex"), DbRow::Kind::Null);
    EXPECT_EQ(bareRow.kind("height_cm"), DbRow::Kind::Null);
    EXPECT_EQ(ProfileRecord::fromRow(bareRow), bare);
}

TEST(ProfileRecord, FromRowReadsHeightLenientlyAndRejectsBadRequiredColumns)
{
    DbRow row = sampleProfile().toRow(QStringLiteral("h"), kMs);
    // Height accepts an integer (170 becomes 170.0). Text in the same column gives no height at
    // all: it is neither parsed nor reported as an error.
    row.insert("height_cm", 170);
    EXPECT_EQ(ProfileRecord::fromRow(row).heightCm, 170.0);
    row.insert("height_cm", QStringLiteral("170"));
    EXPECT_EQ(ProfileRecord::fromRow(row).heightCm, std::nullopt);

    const auto read = [](const DbRow &r) { return ProfileRecord::fromRow(r); };
    const struct
    {
        const char *column;
        // Required columns fail on null or on a wrong kind. The optional sex and dob may be null
        // but still fail on a wrong kind, so the leniency shown for height does not extend to
        // them.
        QVariant value;
    } bad[] = {
        { "id", QVariant() }, { "name", QVariant() },     { "relation", qint64(1) },
        { "sex", qint64(1) }, { "dob", QByteArray("x") },
    };
    for (const auto &c : bad) {
        // Built afresh for each case, so just one column is wrong and the reported name can be
        // traced to it.
        DbRow broken = sampleProfile().toRow(QStringLiteral("h"), kMs);
        broken.insert(c.column, c.value);
        expectRowError(c.column, broken, c.column, read);
    }
}

// The name is a separate argument and always replaces the old one. For the other fields an unset
// change means "keep", so emptying a field needs a clear flag of its own, and that flag beats a
// value given in the same call.
TEST(ProfileRecord, CopyWithKeepsIdAndLetsClearFlagsWin)
{
    const ProfileRecord old = sampleProfile();
    const struct
    {
        const char *name;
        ProfileChanges changes;
        ProfileRecord expected;
    } cases[] = {
        { "nothing changed", {}, old },
        { "new values",
          { .relation = QStringLiteral("mother"),
            .sex = QStringLiteral("M"),
            .dob = QStringLiteral("1950-01-01"),
            .bloodGroup = QStringLiteral("A-"),
            .heightCm = 150.0 },
          { .id = "p1",
            .name = "Asha",
            .relation = "mother",
            .sex = "M",
            .dob = "1950-01-01",
            .bloodGroup = "A-",
            .heightCm = 150.0 } },
        { "clear flags win over values",
          { .sex = QStringLiteral("M"),
            .dob = QStringLiteral("2000-01-01"),
            .bloodGroup = QStringLiteral("B+"),
            .heightCm = 180.0,
            .clearSex = true,
            .clearDob = true,
            .clearBloodGroup = true,
            .clearHeightCm = true },
          { .id = "p1", .name = "Asha", .relation = "self" } },
        { "one field cleared",
          { .clearDob = true },
          { .id = "p1",
            .name = "Asha",
            .relation = "self",
            .sex = "F",
            .bloodGroup = "O+",
            .heightCm = 162.5 } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(old.copyWith(QStringLiteral("Asha"), c.changes), c.expected) << c.name;

    // With the changes left out, the rest of the record is carried over and the id stays the same.
    const ProfileRecord renamed = old.copyWith(QStringLiteral("Asha K"));
    EXPECT_EQ(renamed.id, old.id);
    EXPECT_EQ(renamed.name, QStringLiteral("Asha K"));
}

TEST(ReportRecord, FromRowDefaultsTitleAndChecksKinds)
{
    DbRow row {
        { QStringLiteral("id"), QStringLiteral("r1") },
        { QStringLiteral("profile_id"), QStringLiteral("p1") },
        { QStringLiteral("title"), QVariant() },
        { QStringLiteral("collected_at"), kMs },
    };
    const ReportRecord report = ReportRecord::fromRow(row);
    // A null title is replaced by a fixed text, so a report without a title can still be read.
    EXPECT_EQ(report.title, QStringLiteral("Report"));
    EXPECT_EQ(report.collectedAt.toMSecsSinceEpoch(), kMs);
    // The stored number is an instant counted from the epoch. The record presents it in local
    // time, which leaves the milliseconds checked above unchanged.
    EXPECT_EQ(report.collectedAt.timeSpec(), Qt::LocalTime);

    // Even text made up of the right digits is refused, since the time column must hold an
    // integer.
    row.insert("collected_at", QStringLiteral("1710230400123"));
    expectRowError("text time", row, "collected_at", [](const DbRow &r) { return ReportRecord::fromRow(r); });
}

TEST(ObservationRecord, FromRowReadsOptionalColumnsAndRejectsBrokenRows)
{
    const ObservationRecord o = ObservationRecord::fromRow(observationRow(), std::nullopt);
    // A null text column becomes an empty string here, while the null ref_low below becomes an
    // empty optional.
    EXPECT_EQ(o.reportId, QString());
    EXPECT_EQ(o.unitReported, QString());
    // No display name was passed, so the parameter code stands in for it. The second call further
    // down shows that a given name wins.
    EXPECT_EQ(o.parameterName, QStringLiteral("tc"));
    EXPECT_EQ(o.observedAt.toMSecsSinceEpoch(), kMs);
    EXPECT_EQ(o.valueNum, 5.0);
    EXPECT_EQ(o.refLow, std::nullopt);
    EXPECT_EQ(o.refHigh, 200.0);
    EXPECT_EQ(o.refBands, QList<RefBand>({ RefBand(QStringLiteral("Desirable"), std::nullopt, 200.0) }));
    EXPECT_EQ(o.flag, ObservationFlag::criticalHigh);
    EXPECT_EQ(o.source, QStringLiteral("manual"));
    EXPECT_EQ(ObservationRecord::fromRow(observationRow(), QStringLiteral("Total Cholesterol")).parameterName,
              QStringLiteral("Total Cholesterol"));

    // Damaged band JSON and an unknown flag cost only those two fields, so the measured value can
    // still be shown. Flag texts are matched exactly, and "HIGH" is therefore not "high".
    DbRow unreadable = observationRow();
    unreadable.insert("ref_bands_json", QStringLiteral("{oops"));
    unreadable.insert("flag", QStringLiteral("HIGH"));
    const ObservationRecord lenient = ObservationRecord::fromRow(unreadable, std::nullopt);
    EXPECT_EQ(lenient.refBands, std::nullopt);
    EXPECT_EQ(lenient.flag, std::nullopt);

    const auto read = [](const DbRow &r) { return ObservationRecord::fromRow(r, std::nullopt); };
    const struct
    {
        const char *column;
        // observed_at appears twice because null and a date written as text must both fail. Text
        // in value_num is an error too, unlike text in a profile's height_cm.
        QVariant value;
    } bad[] = {
        { "id", QVariant() },
        { "profile_id", QVariant() },
        { "parameter_code", QVariant() },
        { "observed_at", QVariant() },
        { "observed_at", QStringLiteral("2024-03-12") },
        { "value_reported", QVariant() },
        { "value_num", QStringLiteral("5") },
    };
    for (const auto &c : bad) {
        DbRow broken = observationRow();
        broken.insert(c.column, c.value);
        expectRowError(c.column, broken, c.column, read);
    }
}

// The owner id is required in the row although the record has no place for it. Reading succeeds
// without a page count or file name, but a null owner_id is a RowError.
TEST(AttachmentRecord, FromRowNeedsOwnerIdButDoesNotCarryIt)
{
    DbRow row {
        { QStringLiteral("id"), QStringLiteral("a1") },
        { QStringLiteral("owner_type"), QStringLiteral("report") },
        { QStringLiteral("owner_id"), QStringLiteral("r1") },
        { QStringLiteral("sha256"), QString(64, QLatin1Char('a')) },
        { QStringLiteral("mime"), QStringLiteral("application/pdf") },
        { QStringLiteral("byte_size"), qint64(1234) },
        { QStringLiteral("page_count"), QVariant() },
        { QStringLiteral("file_name"), QVariant() },
    };
    const AttachmentRecord expected { .id = "a1",
                                      .ownerType = "report",
                                      .sha256 = QString(64, QLatin1Char('a')),
                                      .mime = "application/pdf",
                                      .byteSize = 1234 };
    EXPECT_EQ(AttachmentRecord::fromRow(row), expected);

    row.insert("owner_id", QVariant());
    expectRowError("owner", row, "owner_id", [](const DbRow &r) { return AttachmentRecord::fromRow(r); });
}

TEST(FlagText, StoredTextsFollowDeclaredOrderAndReadBackExactly)
{
    // The position in this list is the numeric value of the enumerator, so index 4 must give
    // "critical_low" in both directions. A flag inserted in the middle of the enum would shift the
    // later ones and fail here.
    const QStringList stored { "normal", "low", "high", "abnormal", "critical_low", "critical_high" };
    for (int i = 0; i < stored.size(); ++i) {
        const auto flag = static_cast<ObservationFlag>(i);
        EXPECT_EQ(flagToDb(flag), stored.at(i));
        EXPECT_EQ(flagFromDb(stored.at(i)), flag);
    }
    // Near misses in case, separator, spelling and white space are turned down, as is the empty
    // text. Nothing is trimmed or folded before the lookup.
    for (const QString &other : { QStringLiteral("Normal"), QStringLiteral("critical low"),
                                  QStringLiteral("criticalLow"), QStringLiteral(" low"), QString() })
        EXPECT_EQ(flagFromDb(other), std::nullopt) << other.toStdString();
    EXPECT_EQ(flagFromDb(std::nullopt), std::nullopt);
}
