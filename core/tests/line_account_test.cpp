#include "alias_keys.h"
#include "extraction_fixtures.h"
#include "line_account.h"

#include <gtest/gtest.h>

using namespace corvane;
using corvane::fixtures::s;

namespace {

LabTextCatalog accountCatalog()
{
    LabTextCatalog catalog;
    for (const auto &[code, name, shortName, unit] :
         { std::tuple { "hb", "Haemoglobin", "HB", "g/dL" }, std::tuple { "ca", "Calcium", "", "mg/dL" },
           std::tuple { "urea", "Urea", "", "mg/dL" }, std::tuple { "hbsag", "HBsAg", "", "" },
           std::tuple { "glu_r", "Glucose Random", "", "mg/dL" } })
        catalog.addParameter(s(code), s(name), s(shortName), s(unit));
    catalog.addAlias(QStringLiteral("glucose"), QStringLiteral("glu_r"));
    catalog.finish();
    for (const char *unit : { "mg/dL", "g/dL", "mmol/L", "g/L", "U/L", "%" })
        catalog.unitAliases.insert(unitAliasKey(s(unit)), s(unit));
    return catalog;
}

} // namespace

TEST(LineAccount, ARowOfAnyNameIsToldFromTheReportsOtherLines)
{
    const LabTextCatalog catalog = accountCatalog();
    const struct
    {
        const char *line;
        bool row;
    } cases[] = {
        // A name in any language or script, then a result a unit, a range
        // or a flag shows to be one.
        { "Harnstoff 29 mg/dl 17 - 43", true },
        { "Leukozyten 6,1 /nl 3,9 - 10,2", true },
        { "Cholesterin gesamt 231 + mg/dl < 200", true },
        { "Глюкоза (GLU) 5,4 ммоль/л", true },
        { "Креатинин (CREA) 88 мкмоль/л 62 - 106", true },
        { "血红蛋白 135 g/L 120 - 160", true },
        { "Κρεατινίνη   0,9   mg/dL   0,7 - 1,3", true },
        { "Natrium 136 - 145 mmol/l 139", true },
        { "P-Natrium 138 mmol/L", true },
        { "Troponin T hs < 3 ng/l", true },
        { "Cholesterin HDL   mg/dl   < 35   < 100", true },
        { "HBs-Antigen nicht reaktiv", true },
        { "nicht reaktiv", false },
        { "Nitrit negativ", true },
        { "Hepatitis C Antikörper Negative", true },
        // A name the catalogue knows needs no more than its value.
        { "Calcium 2,41", true },
        // The report's details, notes, legends and letterhead.
        { "Alter: 52 Jahre", false },
        { "Age: 37 Yrs", false },
        { "Seite 1 von 2", false },
        { "Page 1 of 2", false },
        { "Sample ID: 240312-0087", false },
        { "Collected: 03/08/2024 09:15 AM", false },
        { "NABL Accredited Laboratory Reg. No. MC-2345", false },
        { "Form 12B", false },
        { "Zimmer 12", false },
        { "Wünschenswert: < 200 mg/dl", false },
        { "Desirable < 200 mg/dL", false },
        { "Werte über 126 mg/dl sprechen deutlich für einen Diabetes", false },
        { "Hinweis: Werte unter 5 mg/l gelten als normal", false },
        { "Labor Dr. Weber, Hauptstrasse 12, 80331 Muenchen", false },
        { "Tel: 089 1234 5678", false },
        { "Untersuchung Ergebnis Einheit Referenzbereich", false },
        { "Test Result Unit Reference Range", false },
        { "S/O Ramesh Kumar 42 Yrs", false },
    };
    for (const auto &c : cases) {
        // Alone in a report that no path read.
        LineAccount account(catalog);
        account.setLines({ s(c.line) });
        account.close();
        EXPECT_EQ(account.namedRows().size(), c.row ? 1 : 0) << c.line;
    }
}

TEST(LineAccount, NamesEachLineLeftWithoutAFateOnceInTheReportsOrder)
{
    const LabTextCatalog catalog = accountCatalog();
    LineAccount account(catalog);
    account.setLines({ s("Labor Dr. Weber, Hauptstrasse 12, 80331 Muenchen"), s("Untersuchung Ergebnis Einheit"),
                       s("Haemoglobin   13,5   g/dl   13,5 - 17,5"), s("Harnstoff   29   mg/dl   17 - 43"),
                       s("--- page 2 of 2 ---"), s("Urea   5,1   mmol/l"), s("Leukozyten"), s("6,1   /nl   3,9 - 10,2"),
                       s("Calcium   2,41"), s("Tel: 089 1234 5678") });
    // What the paths did: one row stored as cleaned up, one named twice
    // (whole and in part), an address, a form's number and a legend
    // named by mistake.
    account.stored(s("Haemoglobin 13.5 g/dl 13.5 - 17.5"));
    account.named(s("Calcium 2.41"));
    account.named(s("Urea 5.1 mmol/l"));
    account.named(s("Urea 5.1"));
    account.named(s("Tel: 089 1234 5678"));
    account.named(s("Form 12B"));
    account.named(s("* Urea 5.7 - 6.4 mg/dL indicates prediabetes"));
    account.close();
    EXPECT_EQ(account.namedRows(), QStringList({ s("Harnstoff   29   mg/dl   17 - 43"), s("Urea 5.1 mmol/l"),
                                                 s("Leukozyten 6,1   /nl   3,9 - 10,2"), s("Calcium 2.41") }));
}

TEST(LineAccount, ALineHoldsARowOnlyWordForWord)
{
    const LabTextCatalog catalog = accountCatalog();
    LineAccount account(catalog);
    // "Urea 13" is no part of "Urea 135": the line is still owed a name.
    account.setLines({ s("Urea 135 mg/dL 15 - 45") });
    account.stored(s("Urea 13"));
    account.close();
    EXPECT_EQ(account.namedRows(), QStringList { s("Urea 135 mg/dL 15 - 45") });
}

TEST(LineAccount, AStoredRowHoldsItsLineHoweverThePathRebuiltIt)
{
    const LabTextCatalog catalog = accountCatalog();
    const struct
    {
        const char *line;
        const char *stored;
        const char *value;
    } cases[] = {
        // A previous result and its date left out of the row as stored.
        { "Urea   41   38   10/10/2024   15 - 45", "Urea 41 15 - 45", "41" },
        // The newest result last.
        { "Urea   38   41 H   mg/dL   15 - 45", "Urea 41 H mg/dL 15 - 45", "41" },
        // A name's second line taken into the row.
        { "Glucose Random 2   < 140   98", "Glucose Random 2 hour < 140 98", "98" },
    };
    for (const auto &c : cases) {
        LineAccount account(catalog);
        account.setLines({ s(c.line) });
        account.stored(s(c.stored), s(c.value));
        account.close();
        EXPECT_EQ(account.namedRows(), QStringList()) << c.line;
    }
}
