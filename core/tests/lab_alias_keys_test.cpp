#include "lab_alias_keys.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(LabAliasKeys, KeysFromLabel)
{
    const struct
    {
        QString label;
        QStringList keys;
    } cases[] = {
        { QStringLiteral("Thyroid Stimulating Hormone (TSH)"),
          { QStringLiteral("thyroidstimulatinghormonetsh"), QStringLiteral("tsh"),
            QStringLiteral("thyroidstimulatinghormone"), QStringLiteral("thyroidstimulatinghormonetsh"),
            QStringLiteral("thyroidstimulatinghormone") } },
        { QStringLiteral("SGPT/ALT"),
          { QStringLiteral("sgptalt"), QStringLiteral("sgpt"), QStringLiteral("alt") } },
        { QStringLiteral("Vitamin B12 (Cyano-cobalamin) "),
          { QStringLiteral("vitaminb12cyanocobalamin"), QStringLiteral("cyanocobalamin"),
            QStringLiteral("vitaminb12"), QStringLiteral("vitaminb12cyanocobalamin"), QStringLiteral("vitaminb12") } },
        // Only a one-token parenthesis is a key of its own.
        { QStringLiteral("Glucose (Fasting, Plasma)"),
          { QStringLiteral("glucosefastingplasma"), QStringLiteral("glucose"),
            QStringLiteral("glucosefasting"), QStringLiteral("plasma") } },
        { QStringLiteral("A (x) B (y)"),
          { QStringLiteral("axby"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("axb"),
            QStringLiteral("axby"), QStringLiteral("ab") } },
        // A ratio of two tests is neither; a piece before a slash counts only
        // when one more name for it follows.
        { QStringLiteral("LDL/HDL Cholesterol Ratio"), { QStringLiteral("ldlhdlcholesterolratio") } },
        { QStringLiteral("SGPT/Alanine Aminotransferase"),
          { QStringLiteral("sgptalanineaminotransferase"), QStringLiteral("alanineaminotransferase") } },
        // A qualifier in the parenthesis stays with the name.
        { QStringLiteral("Serum Bilirubin (Direct)"),
          { QStringLiteral("serumbilirubindirect"), QStringLiteral("direct"),
            QStringLiteral("directserumbilirubin"), QStringLiteral("serumbilirubindirect") } },
        // A name that already holds its qualifier is a key with and without
        // the abbreviation of it.
        { QStringLiteral("Glucose, Post Prandial (PP)"),
          { QStringLiteral("glucosepostprandialpp"), QStringLiteral("pp"), QStringLiteral("ppglucosepostprandial"),
            QStringLiteral("glucosepostprandial"), QStringLiteral("glucose"), QStringLiteral("postprandialpp"),
            QStringLiteral("glucosepostprandial") } },
        { QStringLiteral("(((TSH)"),
          { QStringLiteral("tsh"), QStringLiteral("tsh"), QStringLiteral("tsh") } },
    };
    for (const auto &c : cases)
        EXPECT_EQ(aliasKeysFromLabel(c.label), c.keys) << c.label.toStdString();
}

TEST(LabAliasKeys, CatalogueSpellingsOfAName)
{
    const struct
    {
        const char *label;
        QStringList spellings;
    } cases[] = {
        { "Glucose (Hexokinase) 2 hrs after meal",
          { "Glucose (Hexokinase) Post Prandial", "Glucose Post Prandial" } },
        { "Glucose 2nd hr PP", { "Glucose Post Prandial" } },
        { "Blood Sugar 2 hours post prandial", { "Blood Sugar post prandial" } },
        // Initials that repeat the words before them go, and a method after them.
        { "Glucose, Post Prandial (PP)", { "Glucose, Post Prandial" } },
        { "Glucose, Post Prandial (PP) (Photometry)", { "Glucose, Post Prandial" } },
        { "Absolute Eosinophil Count (AEC)", { "Absolute Eosinophil Count" } },
        { "TSH, 3rd Generation (CLIA)", { "TSH, (CLIA)", "TSH," } },
        { "ESR (Westergren) 1st hour", { "ESR 1st hour" } },
        // A part that tells a test from its sibling stays.
        { "Bilirubin (Direct)", {} },
        { "Lymphocytes (Absolute)", {} },
        { "Neutrophils (%)", {} },
        { "Haemoglobin", {} },
    };
    for (const auto &c : cases)
        EXPECT_EQ(catalogueSpellings(QString::fromUtf8(c.label)), c.spellings) << c.label;
}

TEST(LabAliasKeys, AnIonsNameWithoutItsConcentrationPrefix)
{
    const struct
    {
        const char *label;
        const char *ion;
    } cases[] = {
        { "cK+", "K+" },
        { "cNa+", "Na+" },
        { "cCl-", "Cl-" },
        { "cCa2+", "Ca2+" },
        { "cCa++", "Ca2+" },
        { "Ca++", "Ca2+" },
        { "cHCO3-", "HCO3-" },
        { "ctCa2+", "Ca2+" },
        // An electrolyte's concentration without its charge.
        { "cK", "K" },
        { "cNa", "Na" },
        { "cHCO3", "HCO3" },
        { "cCa", "Ca2+" },
        // No charge, or no ion: the label as printed.
        { "CK", "CK" },
        { "cPSA", "cPSA" },
        { "cGlu", "cGlu" },
        { "ctHb", "ctHb" },
        { "cTnI", "cTnI" },
        { "HCO3-", "HCO3-" },
        { "CD4+ T cells", "CD4+ T cells" },
        { "Blood Group B+", "Blood Group B+" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ionName(QString::fromUtf8(c.label)).toStdString(), c.ion) << c.label;
}
