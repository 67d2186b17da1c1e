/*
 * Feeds raw titles to displayReportTitle and compares the results: underscores and runs of blanks
 * become single spaces, one dashed identifier is dropped from the end, and a blank title gets a
 * fallback.
 */
#include "widgets/report_title.h"

#include <gtest/gtest.h>

using corvane::displayReportTitle;

TEST(DisplayReportTitle, CleansTheTailAndGapsButNeverEmptiesTheTitle)
{
    const struct
    {
        const char *raw;
        const char *shown;
    } cases[] = {
        { "", "Untitled report" },
        { " \t ", "Untitled report" },
        { "Lipid_Panel__2024", "Lipid Panel 2024" },
        { "Liver-function  test", "Liver-function test" },
        { "CBC_3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f", "CBC" },
        { "CBC - 3F2B1C9E-1A2B-4C3D-8E9F-0A1B2C3D4E5F  ", "CBC" },
        { "A 3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f B", "A 3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f B" },
        { "X_3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f_3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f",
          "X 3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f" },
        { " 3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f ", "3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f" },
        { "__", "__" },
        { "Scan_3f2b1c9e1a2b4c3d8e9f0a1b2c3d4e5f", "Scan 3f2b1c9e1a2b4c3d8e9f0a1b2c3d4e5f" },
        { "ab3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f", "ab" },
    };
    // A title that cleaning would leave empty keeps its text, as "__" does; an identifier in the
    // middle or without dashes stays, and of two at the end only the last goes.
    for (const auto &c : cases)
        EXPECT_EQ(displayReportTitle(QString::fromUtf8(c.raw)), QString::fromUtf8(c.shown)) << c.raw;
}
