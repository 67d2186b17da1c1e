// Whether a value read from a row is that row's result as printed.

#include "printed_result.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const char *nameOf(PrintedResultCheck check)
{
    switch (check) {
    case PrintedResultCheck::own: return "own";
    case PrintedResultCheck::another: return "another";
    case PrintedResultCheck::none: return "none";
    }
    return "?";
}

} // namespace

TEST(PrintedResult, IsAResultCellOfItsOwnAndTheOnlyOne)
{
    constexpr auto own = PrintedResultCheck::own;
    constexpr auto another = PrintedResultCheck::another;
    constexpr auto none = PrintedResultCheck::none;
    const std::optional<double> no;
    const struct
    {
        const char *value;
        const char *row;
        const char *name;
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
    };
    for (const auto &c : cases) {
        const PrintedResult result { QString::fromUtf8(c.value), QString::fromUtf8(c.row), QString::fromUtf8(c.name),
                                     c.low, c.high };
        EXPECT_STREQ(nameOf(checkPrintedResult(result, {})), nameOf(c.check)) << c.value << " in " << c.row;
    }
}
