/*
 * Checks how a raw medication row turns into display text and how an end date decides whether a
 * course is still running. Neither a store nor a clock takes part: the inputs are literal rows,
 * strings and a fixed day, so a failure points at the conversion functions. The larger case tables
 * carry a trace that names the failing case.
 */
#include "data/medical_models.h"

#include "medical_fixture.h"

namespace corvane {
namespace {

// Unknown text falls back in two different ways: the stored value becomes "other", but the label
// becomes "Medicine" and not "Other". So a capitalised "Allopathic" gives "other" and "Medicine",
// while a real "other" is labelled "Other".
TEST(MedicationKindTest, StoredKindAndLabel)
{
    struct Case
    {
        std::optional<QString> kind;
        const char *stored;
        const char *label;
    };
    const Case cases[] = {
        { QStringLiteral("allopathic"), "allopathic", "Allopathic" },
        { QStringLiteral("ayurvedic"), "ayurvedic", "Ayurvedic / AYUSH" },
        { QStringLiteral("homeopathic"), "homeopathic", "Homeopathic" },
        { QStringLiteral("supplement"), "supplement", "Supplement" },
        { QStringLiteral("other"), "other", "Other" },
        // A label in place of a kind, or any other text, is no kind.
        { QStringLiteral("Allopathic"), "other", "Medicine" },
        { QStringLiteral(" supplement"), "other", "Medicine" },
        { QStringLiteral(""), "other", "Medicine" },
        { std::nullopt, "other", "Medicine" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(medicationKindOrOther(c.kind.value_or(QString())), QString::fromUtf8(c.stored));
        EXPECT_EQ(medicationKindLabel(c.kind), QString::fromUtf8(c.label));
    }
}

TEST(MedicationSummaryTest, PartsInOrderJoinedByADot)
{
    struct Case
    {
        DbRow row;
        const char *summary;
    };
    // A count of 0 still yields "0 left", while an absent count yields no part at all, so zero
    // must not be treated as unset.
    const Case cases[] = {
        { { { "kind", "supplement" }, { "strength", "500 mg" }, { "pill_count", 0 } },
          "Supplement · 500 mg · 0 left" },
        { { { "kind", "allopathic" },
            { "strength", "5 mg" },
            { "prescribed_as", "Brand X" },
            { "pill_count", 30 },
            { "restock_on", "2024-04-01" } },
          "Allopathic · 5 mg · prescribed as Brand X · 30 left · restock 2024-04-01" },
        // Empty texts are left out, blanks are not.
        { { { "kind", "ayurvedic" }, { "strength", "" }, { "prescribed_as", "" }, { "restock_on", " " } },
          "Ayurvedic / AYUSH · restock  " },
        { { { "kind", QVariant() } }, "Medicine" },
        { { { "kind", "Other" }, { "strength", "1 tab" } }, "Medicine · 1 tab" },
    };
    for (const Case &c : cases) {
        // The case is const, so a copy takes the id and name, without which the row would be
        // refused.
        DbRow row = c.row;
        row.insert("id", "m1");
        row.insert("name", "Metformin");
        SCOPED_TRACE(c.summary);
        const MedicalItem item = MedicalItem::fromMedicationRow(row);
        EXPECT_EQ(item.id, QStringLiteral("m1"));
        EXPECT_EQ(item.title, QStringLiteral("Metformin"));
        EXPECT_EQ(item.subtitle, QString::fromUtf8(c.summary));
    }
}

TEST(MedicationSummaryTest, RowWithoutANameOrWithAWrongKindIsRefused)
{
    // Each row breaks a single rule: the first has a null name, the second a count that is not a
    // number, the third a null id.
    const DbRow rows[] = {
        { { "id", "m1" }, { "name", QVariant() } },
        { { "id", "m1" }, { "name", "A" }, { "pill_count", "ten" } },
        { { "id", QVariant() }, { "name", "A" } },
    };
    for (const DbRow &row : rows)
        EXPECT_THROW(MedicalItem::fromMedicationRow(row), RowError);
}

TEST(MedicationCourseTest, CurrentUntilTheEndDayHasPassed)
{
    const QDate today(2024, 3, 11);
    struct Case
    {
        std::optional<QString> endDate;
        bool current;
    };
    // The end day itself still belongs to the course: with today at 11 March, an end of 11 March
    // is current and one of 10 March is not. A time after the date does not extend it.
    const Case cases[] = {
        { std::nullopt, true },
        { QStringLiteral(""), true },
        { QStringLiteral("  "), true },
        { QStringLiteral("2024-03-21"), true }, // ten days ahead
        { QStringLiteral("2024-03-11"), true }, // the last day of the course
        { QStringLiteral(" 2024-03-11 "), true },
        { QStringLiteral("2024-03-10"), false },
        { QStringLiteral("2024-03-10T23:59:00"), false },
        { QStringLiteral("20240312"), true },
        { QStringLiteral("soon"), true }, // unreadable: no end day is known
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.endDate.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(medicationIsCurrent(c.endDate, today), c.current);
        // The same end date goes through the free function and the item, so the two ways of asking
        // cannot drift apart.
        const MedicalItem item { .id = QStringLiteral("m1"), .endDate = c.endDate };
        EXPECT_EQ(item.isActiveCourse(today), c.current);
        EXPECT_EQ(item.courseStatus(today),
                  c.current ? QStringLiteral("active") : QStringLiteral("completed"));
    }
    EXPECT_EQ(medicationEndDay(QStringLiteral("2024-03-10T23:59:00")), QDate(2024, 3, 10));
    EXPECT_EQ(medicationEndDay(QStringLiteral("soon")), std::nullopt);
}

} // namespace
} // namespace corvane
