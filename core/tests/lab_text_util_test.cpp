/*
 * Checks that joinDigitGroups removes the separators inside grouped numbers, in thousands or in
 * the Indian style (2,51,000 becomes 251000), and leaves other commas alone.
 */
#include "lab_text_util.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(JoinDigitGroups, GroupedNumbersBecomePlainDigits)
{
    // The hyphen in "1,50,000-4,10,000" ends the first number, so both ends of the range are
    // joined separately.
    const struct
    {
        QString in;
        QString out;
    } cases[] = {
        { "Platelet Count 2,51,000 /cumm", "Platelet Count 251000 /cumm" },
        { "WBC 6,820 cells/cumm 4,000 - 11,000", "WBC 6820 cells/cumm 4000 - 11000" },
        { "1,234,567", "1234567" },
        { "WBC 6\u2009820 /cumm", "WBC 6820 /cumm" },
        { "1,50,000-4,10,000", "150000-410000" },
        // Decimal commas, lists and numbers inside longer runs stay.
        { "Glucose 12,5 mmol/L", "Glucose 12,5 mmol/L" },
        { "values 6,820, 7", "values 6820, 7" },
        { "1,2,3", "1,2,3" },
        { "12345,678", "12345,678" },
        { "0.1,234", "0.1,234" },
        { "Sodium 140", "Sodium 140" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(joinDigitGroups(c.in), c.out) << c.in.toStdString();
}
