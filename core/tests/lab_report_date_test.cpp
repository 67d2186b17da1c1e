#include "lab_report_date.h"

#include "dart_date.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2024, 6, 1), QTime(12, 0));

std::optional<QDateTime> day(int y, int m, int d)
{
    return localMidnight(QDate(y, m, d));
}

} // namespace

TEST(LabReportDates, FindsLabelledAndHeaderDates)
{
    const std::optional<QDateTime> none;
    const struct
    {
        QString text;
        std::optional<QDateTime> primary;
        std::optional<QDateTime> reported;
        std::optional<QString> label;
    } cases[] = {
        { "Sample Collected: 12/03/2024", day(2024, 3, 12), none, "Collected" },
        // Two columns on one line: each label takes its own leading date.
        { "Sample Collected: 12/03/2024    Reported On: 14/03/2024", day(2024, 3, 12), day(2024, 3, 14),
          "Collected" },
        { "Registered On: 2024-03-11", day(2024, 3, 11), none, "Registered" },
        { "Name: A\nReport Date: 05 Apr 2024", none, day(2024, 4, 5), "Reported" },
        { "Collection Date : 12-Mar-2024 | 09:15", day(2024, 3, 12), none, "Collected" },
        { "Collection Date : 12-Mar-2024 09:15", day(2024, 3, 12), none, "Collected" },
        { "Collected on: 12/03/2024, 09:15 AM", day(2024, 3, 12), none, "Collected" },
        { "Collected on: Mar 12, 2024", day(2024, 3, 12), none, "Collected" },
        { "Collected on: Mar 12, 2024, 10:15", day(2024, 3, 12), none, "Collected" },
        { "Specimen Date: Sept 5, 24", day(2024, 9, 5), none, "Collected" },
        { "Collected on: 12 MAR 2024 at 9:15", day(2024, 3, 12), none, "Collected" },
        { "Sample date - 7 march 2024", day(2024, 3, 7), none, "Collected" },
        { "Collected on: 01/01/99", day(2099, 1, 1), none, "Collected" },
        // Labelled dates have no plausibility window.
        { "Collected on: 01/01/1950", day(1950, 1, 1), none, "Collected" },
        // No 31 April; the unlabelled search finds nothing valid either.
        { "Collected on: 31/04/2024", none, none, std::nullopt },
        { "Collected on: 12 Foo 2024", none, none, std::nullopt },
        // The collected pattern runs first; the first parsable match wins.
        { "Registered On: 10/03/2024\nSample Collected: 12/03/2024\nSample Collected: 13/03/2024",
          day(2024, 3, 12), none, "Collected" },
        { "Received on: bad date here\r\nRegistered On: 2024/3/9", day(2024, 3, 9), none, "Registered" },
        // Unlabelled: 10 June is more than 48 hours ahead, 1993 is too old.
        { "Lab XYZ 10/06/2024\nPatient 01/01/1993\nVisit 20/05/2024", day(2024, 5, 20), none,
          "Detected in header" },
        { "Header 03/06/2024", day(2024, 6, 3), none, "Detected in header" },
        { QString(2500, QLatin1Char('x')) + " 12/03/2024", none, none, std::nullopt },
        { "Glucose 95 mg/dL 70 - 110", none, none, std::nullopt },
        // A time of day after the date, with or without a separator.
        { "Collected: 12/03/2024 09:15 AM", day(2024, 3, 12), none, "Collected" },
        { "Sample Collected: 11/05/2024 / 08:00 EST", day(2024, 5, 11), none, "Collected" },
        { "Sample Collected on : 14/05/2024", day(2024, 5, 14), none, "Collected" },
        { "Date of Collection : 02/05/2024", day(2024, 5, 2), none, "Collected" },
        { "Received: 03/05/2024", day(2024, 5, 3), none, "Registered" },
        // The unlabelled search passes over birth dates and reference ranges.
        { "Name: A   DOB: 12/01/2001\nCalcium 9.1 mg/dL 8.6-10.3\nVisit 20/05/2024", day(2024, 5, 20), none,
          "Detected in header" },
        { "Date of Birth 04.03.2000", none, none, std::nullopt },
        { "Calcium 9.1 8.6-10.3 mg/dL", none, none, std::nullopt },
        { QString(), none, none, std::nullopt },
        // Month first where day first is impossible; either way it could be, day first.
        { "Collected: 09/23/2025 / 07:40 CDT", day(2025, 9, 23), none, "Collected" },
        { "Collection Date: 09/23/2025 07:40", day(2025, 9, 23), none, "Collected" },
        { "Collected: 03/04/2024", day(2024, 4, 3), none, "Collected" },
        { "Collected: 02/30/2024", none, none, std::nullopt },
        { "Visit 05/25/2024", day(2024, 5, 25), none, "Detected in header" },
        // The unlabelled guards hold for month-first dates too.
        { "DOB: 05/25/2024\nRange 8.6-10.3", none, none, std::nullopt },
    };
    for (const auto &c : cases) {
        const LabReportDates dates = parseLabReportDates(c.text, kNow);
        EXPECT_EQ(dates.primary, c.primary) << c.text.toStdString();
        EXPECT_EQ(dates.reported, c.reported) << c.text.toStdString();
        EXPECT_EQ(dates.label, c.label) << c.text.toStdString();
    }
}

TEST(LabReportDates, IsoTokenKeepsTimeAndZone)
{
    const LabReportDates dates = parseLabReportDates("Reported On: 2024-03-11T10:15:00Z", kNow);
    ASSERT_TRUE(dates.reported.has_value());
    EXPECT_EQ(dates.reported->toUTC(), QDateTime(QDate(2024, 3, 11), QTime(10, 15), Qt::UTC));
    EXPECT_EQ(dates.label, QString("Reported"));
}
