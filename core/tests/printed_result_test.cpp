// Whether a value read from a row is that row's result as printed, and
// whether the row is its test's: every word with a part in it, and a result
// the test can have.

#include "printed_result.h"

#include "alias_keys.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace corvane;

namespace {

// Turns a verdict into text so that a failed comparison prints own, another or none instead of a
// bare enum value.
const char *nameOf(PrintedResultCheck check)
{
    // Has no default label, which lets a compiler with switch warnings on point here when the enum
    // gains a value.
    switch (check) {
    case PrintedResultCheck::own: return "own";
    case PrintedResultCheck::another: return "another";
    case PrintedResultCheck::none: return "none";
    }
    // Reached only by a value that matches none of the cases; it also gives the function a return
    // on every path.
    return "?";
}

} // namespace

// Each case asks whether one value, picked from a row, is the result printed there. A row that
// prints some other result, or a second one that cannot be told apart, gives another; a row with
// nothing that counts as a result gives none. Several rows appear more than once with a different
// value picked, so the cases have to be read together.
TEST(PrintedResult, IsAResultCellOfItsOwnAndTheOnlyOne)
{
    constexpr auto own = PrintedResultCheck::own;
    constexpr auto another = PrintedResultCheck::another;
    constexpr auto none = PrintedResultCheck::none;
    // An empty optional stands for a limit that was not read from the row, which differs from a
    // limit of 0.0 as in the C-Reactive Protein case.
    const std::optional<double> no;
    const struct
    {
        // The value decides how the row's digits are understood: 6820 agrees with a printed 6,820,
        // where the comma groups digits, and 1.015 agrees with 1,015, where it is a decimal comma.
        // A comparison sign belongs to the value, as in <5.
        const char *value;
        // Position alone does not settle the result. In "HbA1c 8.2 H 7.6 03/08/2024" the date
        // marks 7.6 as an earlier reading, so 8.2 is the row's own; in "HbA1c 8.2 7.6" nothing
        // marks either number, and even 8.2 is turned down.
        const char *row;
        // The name as it was read from the row, which may hold digits or be cut short. "CA 125"
        // keeps its 125 from being taken for a result, while "Creatinine (Jaffe," ends just before
        // the 2009 that was wrongly picked.
        const char *name;
        // Limits come in beside the row and help to sort its numbers. For "HDL Cholesterol > 50 61
        // mg/dL" a low limit of 50 leaves 61 as the result; when 50 is the value picked, no limit
        // is passed and the answer is another.
        std::optional<double> low;
        std::optional<double> high;
        PrintedResultCheck check;
    } cases[] = {
        // Results of their own.
        { "13.5", "Haemoglobin 13.5 g/dL 13.0 - 17.0", "Haemoglobin", 13.0, 17.0, own },
        { "5.9", "Potassium 3.5 - 5.1 mmol/L 5.9 H", "Potassium", 3.5, 5.1, own },
        { "61", "HDL Cholesterol > 50 61 mg/dL", "HDL Cholesterol", 50.0, no, own },
        { "<5", "C-Reactive Protein < 5 mg/L 0 - 10", "C-Reactive Protein", 0.0, 10.0, own },
        { "23.2", "Vitamin D - 25 Hydroxy ng/mL 23.2 30 - 100", "Vitamin D", 30.0, 100.0, own },
        { "33.3", "Mean Corpuscular Hb Concentration (MCHC)33.3 g/dL 31.5 - 34.5", "(MCHC)", 31.5, 34.5, own },
        { "1.1", "Creatinine (Jaffe, 2009) 1.1 mg/dL 0.7 - 1.3", "Creatinine", 0.7, 1.3, own },
        { "15.2", "CA 125 15.2 U/mL 0 - 35", "CA 125", 0.0, 35.0, own },
        { "8.0", "HbA1c 8.0% 4.0 - 5.6", "HbA1c", 4.0, 5.6, own },
        { "161", "FBS 161mg/dl", "FBS", no, no, own },
        { "13.5", "Haemoglobin 13.5 13.0 17.0", "Haemoglobin", 13.0, 17.0, own },
        { "8.2", "HbA1c 8.2 H 7.6 03/08/2024 4.0 - 5.6", "HbA1c", 4.0, 5.6, own },
        { "-2", "Base Excess -2 mmol/L -2 - 2", "Base Excess", no, no, own },
        { "2.5", "TSH, 3rd Generation (CLIA) 2.5 uIU/mL 0.4 - 4.2", "TSH", 0.4, 4.2, own },
        { "12", "ESR (Westergren) 1st hour 12 mm/hr 0 - 20", "ESR", 0.0, 20.0, own },
        { "168", "Glucose (Hexokinase) 2 hrs after meal 168 mg/dL 70 - 140", "Glucose", 70.0, 140.0, own },
        { "5.4", "HbA1c came back at 5.4 %", "HbA1c", no, no, own },
        { "Reactive", "HBsAg Reactive (3.10) < 1.00 Non Reactive", "HBsAg", no, no, own },
        { "106", "LDL Cholesterol 106 mg/dL Optimal : <100 / Near Optimal : 100 -", "LDL Cholesterol", no, 100.0, own },
        // An ion's charge after its name's number opens no range.
        { "25", "cHCO3- mmol/L 25 22 - 29", "cHCO3-", 22.0, 29.0, own },
        { "<30", "cHCO3- < 30 mmol/L [22 - 29]", "cHCO3-", 22.0, 29.0, own },
        // Digits grouped, a decimal comma.
        { "6820", "Total WBC Count 6,820 cells/cumm", "Total WBC Count", no, no, own },
        { "1.015", "Creatinine 1,015 mg/dL", "Creatinine", no, no, own },
        { "208685", "Platelet Count 2 08 685 /cumm 1 50 000 - 4 10 000", "Platelet Count", 150000.0, 410000.0, own },
        // Numbers that are no result: a limit, a range's end, the name's, a
        // titre's, a date's, a phone number's, a code, glued to letters.
        { "3.5", "Potassium 3.5 - 5.1 mmol/L 5.9 H", "Potassium", no, 5.1, another },
        { "2009", "Creatinine (Jaffe, 2009) 1.1 mg/dL 0.7 - 1.3", "Creatinine (Jaffe,", no, no, another },
        { "50", "HDL Cholesterol > 50 61 mg/dL", "HDL Cholesterol", no, no, another },
        { "<100", "LDL Cholesterol < 100 mg/dL < 82", "LDL Cholesterol", no, 82.0, another },
        { "02", "Troponin I 02 <0.01 ng/mL 0.00-0.04 02", "Troponin I", 0.01, no, another },
        { "<1.00", "HBsAg (CLIA) Reactive (3.10) < 1.00 Non Reactive", "HBsAg (CLIA)", no, no, another },
        { "3.10", "HBsAg (CLIA) Reactive (3.10) < 1.00 Non Reactive", "HBsAg (CLIA)", no, no, another },
        { "1", "ASO Titre Positive 1:200", "ASO Titre", no, no, another },
        { "1", "Widal - S. Paratyphi AH 1:320", "Widal", no, no, another },
        { "1", "Widal - S. Typhi O 1:80", "Widal", no, no, another },
        { "7.6", "HbA1c 8.2 H 7.6 03/08/2024 4.0 - 5.6", "HbA1c", no, no, another },
        { "8.2", "HbA1c 8.2 7.6 4.0 - 5.6", "HbA1c", 4.0, 5.6, another },
        { "1", "Glucose Fasting 1 90 mg/dL 70 - 110", "Glucose Fasting", 70.0, 110.0, another },
        { "484", "Ph: 0484-2345678", "Ph", no, no, none },
        { "0484", "City Diagnostics Ph: 0484-2345678", "Ph", no, no, none },
        { "12", "Form 12B", "Form", no, no, none },
        { "37", "Age: 37 Yrs", "Age", no, no, none },
        { "5.7", "* HbA1c 5.7 - 6.4 % indicates prediabetes", "HbA1c", no, no, none },
        { "2024", "Collected: 03/08/2024 09:15 AM", "Collected", no, no, none },
        { "9", "Collected: 03/08/2024 09:15 AM", "Collected", no, no, none },
        { "1.73", "eGFR mL/min/1.73 m2", "eGFR", no, no, none },
        { "3", "Platelet Count x10^3/uL", "Platelet Count", no, no, none },
        { "13", "Haemoglobin 13.2.1 g/dL", "Haemoglobin", no, no, none },
        { "87", "mg/dL 87 < 100", "mg/dL", no, 100.0, none },
        { ">90", "Estimated GFR mL/min/1.73 < 81 > 90", "Estimated GFR", no, no, another },
        // A range left open, its end wrapped below in its narrow cell.
        { "3000", "Lymphocytes 1000 to cells/uL <948 3000", "Lymphocytes 1000 to", no, 948.0, another },
        { "<948", "Lymphocytes 1000 to cells/uL <948 3000", "Lymphocytes", no, no, another },
        { "83.0", "Total Protein 60.0 to <79.7 83.0", "Total Protein", no, 79.7, another },
        // A dated number after a signed one is the previous result, the signed one the current.
        { "10.1", "Calcium < 9.9 10.1 07/10/2024 8.6-10.3", "Calcium", 8.6, 10.3, another },
        // A band's limit wrapped onto the next line, the rest of its list after it.
        { "38", "Ratio (ACR) 38 ; High: > 38", "Ratio (ACR)", no, no, none },
        { "11000", "Count (TLC) 11000, High: > 11000", "Count (TLC)", no, no, none },
        { "38", "Ratio (ACR) 38 / Very High : >= 190", "Ratio (ACR)", no, no, none },
    };
    // The strings go through fromUtf8 because a plain char array does not say how its bytes are
    // encoded.
    for (const auto &c : cases) {
        const PrintedResult result { QString::fromUtf8(c.value), QString::fromUtf8(c.row), QString::fromUtf8(c.name),
                                     c.low, c.high };
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two const char pointers would compare
        // addresses.
        EXPECT_STREQ(nameOf(checkPrintedResult(result, {})), nameOf(c.check)) << c.value << " in " << c.row;
    }
}

namespace {

// A few tests, keyed as the catalogue builder keys them.
LabTextCatalog rowCatalog()
{
    // Just enough tests to make names collide: calcium beside ionised calcium, and glucose and
    // protein in both blood and urine. Cases further down rely on these overlaps, so an alias
    // added or moved here can change their outcome.
    const struct
    {
        const char *code;
        const char *name;
        // Empty where the test has no short name, as for calcium or sodium.
        const char *shortName;
        // The unit results are held in, and the one the physical limits are given in. HBsAg, the
        // blood group and urine blood have none, since their results are words.
        const char *unit;
        QStringList aliases;
    } parameters[] = {
        { "hb", "Haemoglobin", "HB", "g/dL", { "Hemoglobin" } },
        { "ca", "Calcium", "", "mg/dL", { "Serum Calcium", "Total Calcium", "Ca" } },
        { "ca_ion", "Ionised calcium", "", "mmol/L", { "Ionized Calcium" } },
        { "cd4", "CD4 count", "CD4", "/\u00b5L", { "CD4 Absolute" } },
        { "tp", "Total Protein", "TP", "g/dL", { "Serum Protein" } },
        { "ck", "Creatine kinase", "CK", "U/L", { "CPK" } },
        { "k", "Potassium", "", "mmol/L", { "Serum Potassium", "Potassium K+" } },
        { "na", "Sodium", "", "mmol/L", { "Serum Sodium" } },
        { "urea", "Urea", "", "mg/dL", { "Blood Urea" } },
        { "tc", "Total Cholesterol", "", "mg/dL", { "Cholesterol Total" } },
        { "wbc", "Total leucocyte count", "WBC", "10^3/\u00b5L", { "TLC", "Total WBC Count" } },
        { "tsh", "Thyroid stimulating hormone", "TSH", "\u00b5IU/mL", { "TSH 3rd Generation" } },
        { "glu_r", "Glucose Random", "", "mg/dL", { "Glucose", "Blood Sugar" } },
        { "glu_pp", "Glucose Post Prandial", "PPBS", "mg/dL", { "Post Prandial Blood Sugar" } },
        { "u_glucose", "Urine glucose", "", "mg/dL", { "Glucose Urine", "Sugar" } },
        { "u_protein", "Urine protein", "", "mg/dL", { "Protein Urine" } },
        { "u_blood", "Urine blood", "", "", { "Blood Urine", "Blood" } },
        { "hbsag", "HBsAg", "", "", { "Hepatitis B Surface Antigen" } },
        { "blood_group", "Blood Group", "", "", { "ABO Group", "Blood Group Rh" } },
    };
    LabTextCatalog catalog;
    // All aliases of all tests go in before the first parameter is added; the second loop walks
    // the same table again for the names and units.
    for (const auto &p : parameters) {
        for (const QString &alias : p.aliases) {
            // Each alias is entered under two keys, spaced and compact, so that a lookup by either
            // form leads to the same code.
            catalog.addAlias(spacedAliasKey(alias), QString::fromUtf8(p.code));
            catalog.addAlias(compactAliasKey(alias), QString::fromUtf8(p.code));
        }
    }
    for (const auto &p : parameters) {
        catalog.addParameter(QString::fromUtf8(p.code), QString::fromUtf8(p.name), QString::fromUtf8(p.shortName),
                             QString::fromUtf8(p.unit));
    }
    // Comes after the last alias and parameter. What follows fills public members directly and
    // does not go through the add methods.
    catalog.finish();
    // Maps printed spellings to the catalogue's own. The key is passed through unitAliasKey, so a
    // lookup has to build its key the same way. "/cumm" becomes "/µL" because a cubic millimetre
    // is a microlitre.
    for (const auto &[printed, unit] : { std::pair { "mg/dl", "mg/dL" }, std::pair { "g/dl", "g/dL" },
                                         std::pair { "mmol/l", "mmol/L" }, std::pair { "%", "%" },
                                         std::pair { "/cumm", "/\u00b5L" }, std::pair { "u/l", "U/L" },
                                         std::pair { "uiu/ml", "\u00b5IU/mL" } })
        catalog.unitAliases.insert(unitAliasKey(QString::fromUtf8(printed)), QString::fromUtf8(unit));
    // The factor turns the alternative unit into the test's own by multiplication: 2.41 mmol/L of
    // calcium is 2.41 x 4.008, about 9.66 mg/dL.
    catalog.alternativeUnits.add(QStringLiteral("ca"), QStringLiteral("mmol/L"), 4.008);
    catalog.alternativeUnits.add(QStringLiteral("urea"), QStringLiteral("mmol/L"), 6.006);
    // Lowest and highest figures a test can have at all, far wider than a reference range. The
    // three tests without a unit get no entry here, as there is no number to check.
    for (const auto &[code, low, high] :
         { std::tuple { "hb", 1.0, 25.0 }, std::tuple { "ca", 2.0, 20.0 }, std::tuple { "ca_ion", 0.2, 5.0 },
           std::tuple { "cd4", 0.0, 5000.0 }, std::tuple { "tp", 1.0, 15.0 }, std::tuple { "ck", 1.0, 200000.0 },
           std::tuple { "k", 1.0, 12.0 }, std::tuple { "na", 90.0, 200.0 }, std::tuple { "urea", 1.0, 500.0 },
           std::tuple { "tc", 20.0, 1500.0 }, std::tuple { "wbc", 0.1, 500.0 }, std::tuple { "tsh", 0.0, 150.0 },
           std::tuple { "glu_r", 10.0, 1500.0 }, std::tuple { "glu_pp", 10.0, 1500.0 },
           std::tuple { "u_glucose", 0.0, 5000.0 }, std::tuple { "u_protein", 0.0, 2000.0 } }) {
        // Reads the unit back from canonicalUnits, which nothing in this function sets directly,
        // so this loop has to run after the parameters are added and the catalogue is finished.
        catalog.physicalLimits.insert(QString::fromUtf8(code),
                                      { low, high, catalog.canonicalUnits.value(QString::fromUtf8(code)) });
    }
    return catalog;
}

} // namespace

// Checks wordsLeftOver, which returns the words of a row that have no part in it for the given
// test. An empty list means the row is fully explained; a single leftover, such as "Corrected"
// before Calcium, is enough to show that it may belong to a different test.
TEST(PrintedRow, EveryWordHasAPartInARowOfItsTest)
{
    const LabTextCatalog catalog = rowCatalog();
    const struct
    {
        // The test the row is measured against, not one worked out from the name. The code
        // c_peptide is not in rowCatalog, so no name there can explain its row and the printed
        // name is left over.
        const char *code;
        const char *value;
        const char *unit;
        const char *row;
        const char *name;
        // Compared as a whole list, so order and repeats count. "CD4 % 27 %" leaves the percent
        // sign twice, and the cK+ row lists its name both before and after the unit.
        QStringList left;
        // Captions of the report's columns, which may turn up inside a row. "Calcium Biochemistry
        // 9.2 mg/dL" is listed twice: with Biochemistry given as a caption nothing is left,
        // without it that word is. The default lets the other rows leave the field out.
        QStringList columns = {};
    } cases[] = {
        // Nothing but the test's parts: its names, a method, a specimen that
        // agrees, flags, the range and its words, a lab's code, a caption.
        { "hb", "13.5", "g/dL", "Haemoglobin (Photometry) 13.5 H g/dL 13.0 - 17.0", "Haemoglobin (Photometry)", {} },
        { "hb", "13.5", "g/dL", "Haemoglobn 13.5 g/dL", "Haemoglobn", {} },
        { "ca", "9.2", "mg/dL", "Calcium, Total 9.2 mg/dL 8.6 - 10.3", "Calcium, Total", {} },
        { "k", "4.2", "mmol/L", "Serum Potassium (ISE) 4.2 mmol/L (3.5 - 5.1)", "Serum Potassium (ISE)", {} },
        { "tsh", "2.5", "\u00b5IU/mL", "TSH, 3rd Generation (CLIA) 2.5 \u00b5IU/mL 0.4 - 4.2", "TSH", {} },
        { "glu_pp", "168", "mg/dL", "Glucose (Hexokinase) 2 hrs after meal 168 mg/dL 70 - 140",
          "Glucose (Hexokinase) 2 hrs after meal", {} },
        { "tc", "182", "mg/dL", "Total Cholesterol 182 mg/dL Desirable : <200 / Borderline", "Total Cholesterol", {} },
        { "tc", "182", "mg/dL", "Total Cholesterol 182 mg/dL Up to 200", "Total Cholesterol", {} },
        { "wbc", "7200", "/cumm", "TLC 7200 /cumm 4000-11000 LC", "TLC", {} },
        { "na", "137", "mmol/L", "Sodium 135 to 145mmol/L 137", "Sodium", {} },
        { "na", "139", "mmol/L", "Sodium Value 139 mmol/L", "Sodium", {} },
        { "urea", "6.1", "mmol/L", "Urea (mmol/L) 6.1 2.5 - 7.8", "Urea", {} },
        { "hb", "13.5", "g/dL", "On review, your Haemoglobin was 13.5 g/dL and your TSH",
          "On review, your Haemoglobin was", {} },
        { "ca", "9.2", "mg/dL", "Calcium Biochemistry 9.2 mg/dL", "Calcium", {}, { "Biochemistry" } },
        { "hbsag", "Reactive", "", "HBsAg Reactive (3.10) < 1.00 Non Reactive", "HBsAg", {} },
        // A word no name of the test has, a unit not the test's, a specimen
        // against it, "total" beside a part of a total.
        { "ca", "2.41", "mmol/L", "Corrected Calcium 2.41 mmol/L 2.15 - 2.55", "Corrected Calcium", { "Corrected" } },
        { "cd4", "27", "%", "CD4 % 27 % 30 - 61", "CD4", { "%", "%" } },
        { "ck", "4.1", "mmol/L", "cK+ 4.1 mmol/L [3.5 - 4.5]", "cK+", { "cK+", "mmol/L", "cK+" } }, // a blood gas's potassium, no word of creatine kinase
        { "tp", "85", "%", "TP 85 % 70 - 100", "TP", { "%" } },
        { "c_peptide", "1.1", "", "C-Peptide% 1.1 0.8 - 3.1", "C-Peptide%", { "C-Peptide%", "C-Peptide%" } },
        { "wbc", "10768", "/cumm", "Total Leucocyte Count (TLC) % 10768 /cumm 4000-11000", "Total Leucocyte Count (TLC) %",
          { "%" } },
        { "glu_r", "Nil", "", "Glucose Urine Nil", "Glucose", { "Urine" } },
        { "k", "42", "mmol/L", "Urine Potassium 42 mmol/L", "Urine Potassium", { "Urine" } },
        { "ca_ion", "1.2", "mmol/L", "Total Ionised Calcium 1.2 mmol/L", "Total Ionised Calcium", { "Total" } },
        { "ca", "9.2", "mg/dL", "Calcium Biochemistry 9.2 mg/dL", "Calcium", { "Biochemistry" } },
        // A word result is the whole cell.
        { "hbsag", "Reactive", "", "HBsAg Non Reactive", "HBsAg", { "Non" } },
        { "blood_group", "Negative", "", "Blood Group B Rh Negative", "Blood Group B Rh", { "B" } },
        { "blood_group", "Positive", "", "ABO Group A Positive", "ABO Group", { "A" } },
        // Neutral words alone name no test.
        { "u_blood", "Trace", "", "Urine Trace", "Urine", { "Urine" } },
    };
    for (const auto &c : cases) {
        // Values are given by position, so their order has to follow the members of PrintedRow:
        // code, value, unit, row, name, columns.
        const PrintedRow row { QString::fromUtf8(c.code), QString::fromUtf8(c.value), QString::fromUtf8(c.unit),
                               QString::fromUtf8(c.row), QString::fromUtf8(c.name), c.columns };
        // The second call to wordsLeftOver serves the message alone and runs only when the
        // comparison fails, because gtest evaluates the streamed part on failure.
        EXPECT_EQ(wordsLeftOver(row, catalog), c.left) << c.code << " in " << c.row << ": left " << wordsLeftOver(row, catalog).join(u'|').toStdString();
    }
}

// Checks the decision that joins the others: the words must fit the test, the value must be the
// row's own, and its kind and size must be possible for that test. "Protein Trace" shows that the
// test matters as much as the row, being refused for total protein and accepted for urine protein.
TEST(PrintedRow, IsStoredOnlyWithAResultItsTestCanHave)
{
    const LabTextCatalog catalog = rowCatalog();
    constexpr auto own = PrintedResultCheck::own;
    constexpr auto another = PrintedResultCheck::another;
    const struct
    {
        const char *code;
        // Size is judged in the unit that was read. Urea 6.1 mmol/L is about 36.6 mg/dL and lies
        // within 1 to 500, while 600 mmol/L is about 3604 and does not. Haemoglobin 135 g/dL is
        // over its limit of 25.
        const char *value;
        // May be empty when the row prints no unit. A white cell count of 8155 is then taken as
        // cells per microlitre, 8.155 in thousands and within 0.1 to 500; 99999999 would be about
        // 100000 thousand and is refused.
        const char *unit;
        const char *row;
        const char *name;
        PrintedResultCheck check;
        // The code the row ends up under, which need not be the code it came in with: "Glucose
        // Urine Nil" arrives as glu_r and is stored as u_glucose, because the row itself prints
        // the specimen. Left empty for rows that are refused.
        const char *storedAs;
    } cases[] = {
        { "hb", "13.5", "g/dL", "Haemoglobin 13.5 g/dL", "Haemoglobin", own, "hb" },
        // A word for a test of numbers; one of urine may print its grades in words.
        { "tp", "Trace", "", "Protein Trace", "Protein", another, "" },
        { "u_protein", "Trace", "", "Protein Trace", "Protein", own, "u_protein" },
        { "glu_r", "Nil", "", "Sugar Nil", "Sugar", another, "" },
        // A number for a test of words.
        { "hbsag", "0.32", "", "HBsAg 0.32", "HBsAg", another, "" },
        // Inside the limits, read in the printed unit.
        { "hb", "135", "g/dL", "Haemoglobin 135 g/dL", "Haemoglobin", another, "" },
        { "urea", "6.1", "mmol/L", "Urea 6.1 mmol/L", "Urea", own, "urea" },
        { "urea", "600", "mmol/L", "Urea 600 mmol/L", "Urea", another, "" },
        // A count printed without its unit, in a scale counts are printed in.
        { "wbc", "8155", "", "Total WBC Count 8155 4000 - 11000", "Total WBC Count", own, "wbc" },
        { "wbc", "99999999", "", "Total WBC Count 99999999", "Total WBC Count", another, "" },
        // The specimen a row prints tells the name's test of it.
        { "glu_r", "Nil", "", "Glucose Urine Nil", "Glucose", own, "u_glucose" },
        { "ca", "2.41", "mmol/L", "Corrected Calcium 2.41 mmol/L", "Corrected Calcium", another, "" },
        // A unit the row prints is its unit: read without it, or with
        // another part of the row for it, the row is named.
        { "hb", "13.5", "", "Haemoglobin 13.5 H Plasma g/dL 13.0 - 17.0", "Haemoglobin", another, "" },
        { "hb", "13.5", "Plasma", "Haemoglobin 13.5 Plasma g/dL", "Haemoglobin", another, "" },
        { "hb", "13.5", "Low", "Haemoglobin 13.5 Low: < 13.0", "Haemoglobin", another, "" },
        { "wbc", "7.4", "x10^3/µL 2.0-7.0", "Total WBC Count 7.4 x10^3/µL 2.0-7.0", "Total WBC Count", another, "" },
    };
    for (const auto &c : cases) {
        // Passes no column captions, so a caption inside a row would count as a leftover word
        // here.
        const RowOfTest checked = checkRowOfTest({ QString::fromUtf8(c.code), QString::fromUtf8(c.value),
                                                   QString::fromUtf8(c.unit), QString::fromUtf8(c.row),
                                                   QString::fromUtf8(c.name) },
                                                 catalog);
        EXPECT_STREQ(nameOf(checked.check), nameOf(c.check)) << c.code << " in " << c.row;
        // The code is compared only for accepted rows, since a refused row is not stored under a
        // test.
        if (c.check == own)
            EXPECT_EQ(checked.code, QString::fromUtf8(c.storedAs)) << c.row;
    }
}

// Covers two functions that split a name such as "Urea (mmol/L)" into its unit and the rest. They
// have to agree: where the first finds no unit, the second must hand the name back whole, or part
// of the name would be lost.
TEST(PrintedRow, AUnitInBracketsAfterTheNameIsTheRows)
{
    // Only the unit aliases of the catalogue are used, which is why names it does not hold, such
    // as Neutrophils, can appear below.
    const LabTextCatalog catalog = rowCatalog();
    const struct
    {
        const char *name;
        // Empty when the brackets hold something other than a known unit. The slash in
        // "(AST/SGOT)" does not make it one, and a bracketed unit with no name before it is left
        // alone as well.
        const char *unit;
        const char *withoutUnit;
    } cases[] = {
        { "Urea (mmol/L)", "mmol/L", "Urea" },
        { "Neutrophils (%)", "%", "Neutrophils" },
        { "Haemoglobin (Photometry)", "", "Haemoglobin (Photometry)" },
        { "Aspartate Aminotransferase (AST/SGOT)", "", "Aspartate Aminotransferase (AST/SGOT)" },
        { "(mg/dL)", "", "(mg/dL)" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(unitInNameBrackets(QString::fromUtf8(c.name), catalog.unitAliases), QString::fromUtf8(c.unit))
            << c.name;
        EXPECT_EQ(withoutUnitInBrackets(QString::fromUtf8(c.name), catalog.unitAliases), QString::fromUtf8(c.withoutUnit))
            << c.name;
    }
}
