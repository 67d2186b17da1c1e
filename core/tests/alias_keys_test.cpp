/*
 * Checks the normalised keys built from printed names and units. Each row compares whole strings,
 * so a change to one folding step shows up as a changed key.
 */
#include "alias_keys.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(AliasKeys, NameKeysInBothForms)
{
    struct Case
    {
        const char *text;
        const char *spaced;
        const char *compact;
    };
    // The compact key is more than the spaced key without its gaps: "T3 & T4" keeps "and" only in
    // the spaced form, "Hemoglobin" turns into "haemoglobin" only in the compact one.
    const Case cases[] = {
        {"HDL-Cholesterol", "hdl cholesterol", "hdlcholesterol"},
        {"  T3 & T4  ", "t3 and t4", "t3t4"},
        {"Hemoglobin A1c", "hemoglobin a1c", "haemoglobina1c"},
        {"Hematocrit (PCV)", "hematocrit pcv", "haematocritpcv"},
        {"\u00b5Albumin", "ualbumin", "albumin"},
        {"\u03bcg", "ug", "g"},
        {"25-OH Vitamin D", "25 oh vitamin d", "25ohvitamind"},
        {"%", "", ""},
        {"\u00c4LT", "lt", "lt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(spacedAliasKey(QString::fromUtf8(c.text)), QString::fromUtf8(c.spaced));
        EXPECT_EQ(compactAliasKey(QString::fromUtf8(c.text)), QString::fromUtf8(c.compact));
    }
}

TEST(AliasKeys, UnitKeys)
{
    // Both micro signs, U+00B5 and U+03BC, must fold to "u".
    EXPECT_EQ(unitAliasKey(QString::fromUtf8("\u00b5g / dL")), QStringLiteral("ug/dl"));
    EXPECT_EQ(unitAliasKey(QString::fromUtf8("\u03bcIU/mL")), QStringLiteral("uiu/ml"));
    EXPECT_EQ(unitAliasKey(QString::fromUtf8("10\u00b3/\u00b5L")), QString::fromUtf8("10\u00b3/ul"));
    EXPECT_EQ(unitAliasKey(QStringLiteral(" mm/1st\thr ")), QStringLiteral("mm/1sthr"));
}
