// A row is stored as a test only when every word of it has a part in that
// test's row (a word of the test's names, the result, its unit, range or
// flag, a neutral word), and only with a result the test can have; any other
// row is named among the lines not read. Each case is a small report read
// as pasted text and from a PDF in both of its layouts (cells beside the
// name, cells set a little below it), against the shipped catalogue.

#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "printed_result.h"
#include "support/pdf_file.h"
#include "text_util.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));
const QList<double> kColumns { 40, 250, 330, 420, 480, 530 };
// A narrow name's column: a long name wraps onto lines of its own below.
const QList<double> kNarrowColumns { 40, 150, 205, 260, 315, 365 };

// A line as stored: the unit as printed, or the catalogue's spelling of it.
struct Stored
{
    QString code;
    QString value;
    QString unit;
};

struct Row
{
    QStringList cells;
    // The line the row gives where it is read as printed; without one the
    // row is never stored, and named.
    std::optional<Stored> right {};
    // The row prints nothing but its test's parts: it is read on every path.
    bool mustRead = false;
    bool heading = false; // column titles or a section's heading: no result
    bool mustBeNamed = true; // when not stored: the catalogue knows its name
    bool neverNamed = false; // a line that prints no result: not among the lines not read
};

struct Case
{
    const char *name;
    QList<Row> rows;
    bool pasted = true; // read as pasted text too
    // Read from a PDF whose cells stand below the name too. A column of
    // words between the name and the result moves the cells below the name
    // to the next row there: which row they are is the layout's to tell.
    bool below = true;
    // Pasted also with one blank between cells, as text copied from a
    // page prints them: no gap then tells a cell from a word of the name.
    bool oneBlank = false;
    QList<double> columns = kColumns; // of the PDF's table
    // The names stand in a narrow column, a long one wrapped onto a second
    // line. Pasted, its rest is copied on a line of its own: after the row,
    // or after the row's cells where those stand between the name's lines.
    bool narrow = false;
};

Row read(const QStringList &cells, const Stored &stored)
{
    return { cells, stored, true };
}

Row readOrNamed(const QStringList &cells, const Stored &stored)
{
    return { cells, stored, false };
}

Row named(const QStringList &cells)
{
    return { cells };
}

// A row that names no test of the catalogue: never stored, nor named.
Row neverStored(const QStringList &cells)
{
    return { cells, std::nullopt, false, false, false };
}

Row heading(const QStringList &cells)
{
    return { cells, std::nullopt, false, true };
}

// A letterhead's, a note's or a formula's line: a test's name or a number
// in it makes no result, and the review is not asked about it.
Row noResult(const char *line)
{
    return { { QString::fromUtf8(line) }, std::nullopt, false, true, false, true };
}

const Row kHeader = heading({ "Test Description", "Result", "Unit", "Reference Range" });

QList<Case> cases()
{
    return {
        // A word in the name that no name of the test has.
        { "a qualifier before the name",
          { kHeader, read({ "Calcium", "2.31", "mmol/L", "2.15 - 2.55" }, { "ca", "2.31", "mmol/L" }),
            named({ "Corrected Calcium", "2.41", "mmol/L", "2.15 - 2.55" }),
            read({ "Sodium", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }),
            named({ "Adjusted Sodium", "141", "mmol/L", "135 - 145" }) } },
        { "a qualifier after the name",
          { kHeader, read({ "Calcium", "2.31", "mmol/L", "2.15 - 2.55" }, { "ca", "2.31", "mmol/L" }),
            named({ "Calcium, Corrected", "2.41", "mmol/L", "2.15 - 2.55" }) } },
        // A letter before a name is no misprint of it: an analyser's "c"
        // names a blood gas's own quantities only.
        { "an analyser's letter before a name that is no blood gas's",
          { kHeader, named({ "cHbA1c", "5.2", "%", "4.0 - 5.6" }), named({ "cHbA1c", "33", "mmol/mol", "20 - 38" }),
            read({ "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, { "hb", "13.5", "g/dL" }),
            readOrNamed({ "cNa+", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }) } },
        { "a share printed under a count's name",
          { kHeader, named({ "CD4 %", "27", "%", "30 - 61" }), named({ "Lipoprotein (a)%", "18", "mg/dL" }),
            read({ "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, { "hb", "13.5", "g/dL" }) } },
        { "a ratio under a protein's initials",
          { kHeader, named({ "TP", "85", "%", "70 - 100" }),
            read({ "Albumin", "4.2", "g/dL", "3.5 - 5.2" }, { "alb", "4.2", "g/dL" }) } },
        // Pasted, the text path names no test by "cK+".
        { "a blood gas's ion under an enzyme's initials",
          { kHeader, readOrNamed({ "cK+", "4.1", "mmol/L", "[3.5 - 4.5]" }, { "k", "4.1", "mmol/L" }),
            read({ "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, { "hb", "13.5", "g/dL" }) },
          false },
        { "a crystal's kind under a blood test's name",
          { kHeader, read({ "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, { "hb", "13.5", "g/dL" }),
            readOrNamed({ "Crystals", "Uric acid ++" }, { "u_crystals", "Uric acid ++", "" }) } },
        // A specimen column: a specimen word agrees with its test, or tells
        // another test of the name.
        { "a specimen column",
          { heading({ "Test", "Specimen", "Result", "Unit", "Reference Range" }),
            readOrNamed({ "Glucose", "Urine", "Nil" }, { "u_glucose", "Nil", "" }),
            readOrNamed({ "Occult blood", "Urine", "Trace" }, { "u_blood", "Trace", "" }),
            read({ "Sodium", "Serum", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }) },
          true,
          false },
        { "a specimen word against its test",
          { kHeader, named({ "Microalbumin/Creatinine Ratio, Serum", "20", "mg/g", "< 30" }),
            read({ "Creatinine, Serum", "1.1", "mg/dL", "0.7 - 1.3" }, { "creat", "1.1", "mg/dL" }),
            neverStored({ "Urine", "Trace" }) } },
        // A word result is stored whole, never a part of its cell.
        { "a word result's first word apart from the rest",
          { kHeader, read({ "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, { "hb", "13.5", "g/dL" }),
            readOrNamed({ "Hepatitis C Antibody (Anti-HCV)", "Non", "Reactive" }, { "anti_hcv", "Non Reactive", "" }),
            read({ "Platelet Count", "250", "10^3/µL", "150 - 410" }, { "plt", "250", "10^3/µL" }) } },
        { "a blood group with its Rh",
          { kHeader, readOrNamed({ "Blood Group", "B Rh Negative" }, { "blood_group", "B Rh Negative", "" }),
            read({ "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, { "hb", "13.5", "g/dL" }) },
          true,
          false },
        { "a method's column beside a short name, in narrow columns",
          { kHeader, read({ "CPK", "Photometry", "225", "U/L", "26 - 308" }, { "ck", "225", "U/L" }),
            read({ "Bilirubin Direct", "Photometry", "0.3", "mg/dL", "0.0 - 0.3" }, { "bil_d", "0.3", "mg/dL" }),
            readOrNamed({ "Calcium", "< 9.9", "10.1", "CLIA", "07/10/2024", "8.6-10.3" }, { "ca", "<9.9", "" }) },
          true,
          true,
          false,
          { 40, 290, 345, 400, 455, 505, 550 } },
        // Cells of words below the name: which row they are is the layout's to tell.
        { "a method's or department's column beside a result in words, in narrow columns",
          { kHeader, read({ "HBsAg", "Photometry", "Non Reactive" }, { "hbsag", "Non Reactive", "" }),
            read({ "Colour", "Pale Yellow", "Biochemistry" }, { "u_colour", "Pale Yellow", "" }) },
          true,
          false,
          false,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "a blood group and its Rh in words",
          { kHeader, read({ "ABO Group", "A Positive" }, { "blood_group", "A Positive", "" }) },
          true,
          false,
          true },
        { "a blood group, the word Rh and its sign in words",
          { kHeader, read({ "Blood Group", "O Rh Positive" }, { "blood_group", "O Rh Positive", "" }) },
          true,
          false,
          true },
        // A section's heading, or the first line of the next test's name,
        // is no rest of the name above it.
        { "a heading and the next name's first line below a row",
          { kHeader, read({ "Calcium, Total", "9.2", "mg/dL", "8.6 - 10.3" }, { "ca", "9.2", "mg/dL" }),
            heading({ "URINE ROUTINE EXAMINATION" }), readOrNamed({ "Colour", "Pale Yellow" }, { "u_colour", "Pale Yellow", "" }),
            heading({ "BIOCHEMISTRY" }), read({ "SGPT (ALT)", "48", "U/L", "7 - 55" }, { "alt", "48", "U/L" }),
            heading({ "Total Leucocyte" }), readOrNamed({ "", "7200", "/cumm", "4000 - 11000" }, { "wbc", "7200", "/cumm" }),
            heading({ "Count" }), heading({ "Random Blood Sugar," }),
            read({ "", "98", "mg/dL", "70 - 140" }, { "glu_r", "98", "mg/dL" }), heading({ "Serum" }) } },
        // A column the header names holds no part of a result. Pasted text
        // keeps no column's place: there the category is a word of the row.
        { "columns the header names",
          { heading({ "Test", "Category", "Result", "Unit", "Reference Range" }),
            read({ "Sodium", "Biochemistry", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }),
            read({ "Haemoglobin", "Haematology", "13.5", "g/dL", "13.0 - 17.0" }, { "hb", "13.5", "g/dL" }) },
          false,
          false },
        // A result the test cannot have: a word for a number, a number for a
        // word, a number outside what the test can physically be.
        { "a urine block after a haemogram, without a heading that names urine",
          { kHeader, heading({ "HAEMOGRAM" }), read({ "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, { "hb", "13.5", "g/dL" }),
            heading({ "CHEMICAL EXAMINATION" }), readOrNamed({ "Protein", "Trace" }, { "u_protein", "Trace", "" }),
            readOrNamed({ "Sugar", "Nil" }, { "u_glucose", "Nil", "" }),
            readOrNamed({ "Ketones", "Absent" }, { "u_ketones", "Absent", "" }) } },
        { "results their tests cannot have",
          { kHeader, named({ "C-Reactive Protein", "Negative" }), named({ "HBsAg", "0.32" }),
            named({ "Haemoglobin", "135", "g/dL", "13.0 - 17.0" }), named({ "Creatinine", "88", "mg/dL", "0.7 - 1.3" }),
            read({ "Sodium", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }) } },
        // Words of its own around a test's name: whichever pass gives up on
        // the row, it is named, and lines that print no result are not.
        { "words of its own around a test's name",
          { kHeader, readOrNamed({ "Plasma Bicarbonate (Hexokinase)", "21", "L", "mmol/L", "22 - 29" }, { "bicarb", "21", "mmol/L" }),
            named({ "Corrected CA 19-9", "< 46", "U/mL", "Up to 37" }),
            named({ "TG (Hexokinase) CA 19-9", "136", "mg/dL" }),
            readOrNamed({ "Whole Blood BUN (Photometry)", "20", "mg/dL" }, { "bun", "20", "mg/dL" }),
            // "...Blood Bilirubin" ends with the letters of "D Bilirubin".
            readOrNamed({ "Whole Blood Bilirubin", "05", "1.0", "mg/dL", "(0.2 - 1.2)" }, { "bil_t", "1.0", "mg/dL" }),
            named({ "Urine INR", "1.3", "High" }),
            read({ "Sodium", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }) } },
        // Set below its name, a cell of words is a row of its own to the
        // layout: which name's it is, is the layout's to tell.
        { "a result in words the reader has no reading of",
          { kHeader, read({ "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" }, { "hb", "13.5", "g/dL" }),
            heading({ "STOOL EXAMINATION" }),
            readOrNamed({ "Consistency", "None Seen" }, { "stool_consistency", "None Seen", "" }),
            readOrNamed({ "Occult Blood", "None Seen" }, { "stool_occult_blood", "None Seen", "" }) },
          true,
          false },
        { "lines that print no result among the rows",
          { kHeader, read({ "Sodium", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }),
            noResult("Plot 7, MG Road, Fort Kochi"), noResult("12, HB Colony, 2nd Cross, Mysuru 570017"),
            noResult("No. 4, Iron Bridge Road, Chennai 600028"), noResult("B-12, Sector 62, Noida 201301"),
            noResult("Ph: 0484 2345 678"), noResult("HbA1c 42-47 mmol/mol suggests prediabetes"),
            noResult("Anion Gap = Na - (Cl + HCO3) = 12"), noResult("* HbA1c 5.7 - 6.4 % indicates prediabetes"),
            noResult("Note: Fasting glucose 100 - 125 mg/dL is impaired"), noResult("Age: 37 Yrs"),
            noResult("Collected: 03/08/2024 09:15 AM"), noResult("Sample ID: 240312-0087"),
            noResult("Ref. By: Dr. R. Kumar MBBS, MD"), noResult("LIPID PROFILE"),
            read({ "Potassium", "4.2", "mmol/L", "3.5 - 5.1" }, { "k", "4.2", "mmol/L" }) } },
        // A unit in brackets after the name is the row's unit.
        { "a unit in brackets after the name",
          { kHeader, read({ "Urea (mmol/L)", "6.1", "", "2.5 - 7.8" }, { "urea", "6.1", "mmol/L" }),
            read({ "Creatinine (µmol/L)", "88", "", "62 - 106" }, { "creat", "88", "µmol/L" }),
            read({ "Glucose Fasting (mg/dL)", "92", "", "70 - 100" }, { "glu_f", "92", "mg/dL" }) } },
        // A name in the lab's own language beside the test's is the test's;
        // a qualifier or another test's name beside it is not.
        { "a name in two languages",
          { kHeader, read({ "Hemoglobina / Hemoglobin", "13.5", "g/dL", "12.0 - 16.0" }, { "hb", "13.5", "g/dL" }),
            read({ "Kalium / Potassium", "4.2", "mmol/L", "3.5 - 5.1" }, { "k", "4.2", "mmol/L" }),
            named({ "Calcium / Corrected", "2.41", "mmol/L", "2.15 - 2.55" }),
            named({ "Calcium / Magnesium", "2.31", "mmol/L", "2.15 - 2.55" }) } },
        // In a narrow column, the name's second line is the row's as much as
        // its first: another test's name there leaves a word over.
        { "another test's name on a wrapped name's second line",
          { kHeader, named({ "Ionised Calcium Platelets", "1.29", "mmol/L", "(1.12 - 1.32)" }),
            read({ "Sodium", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }),
            named({ "Lipase Serum Calcium", "67", "H", "U/L", "13 - 60" }),
            read({ "Potassium", "4.2", "mmol/L", "3.5 - 5.1" }, { "k", "4.2", "mmol/L" }),
            named({ "Alkaline Phosphatase Total Protein", "U/L", "98", "40 - 129" }),
            named({ "Gamma Glutamyl Transferase (GGT) Total Protein", "51", "U/L", "5 - 61" }),
            named({ "Random Blood Sugar Beta HCG", "104", "98", "04/12/2024", "70 - 140" }),
            read({ "Mean Corpuscular Hb Concentration (MCHC)", "33.3", "g/dL", "31.5 - 34.5" }, { "mchc", "33.3", "g/dL" }),
            read({ "Creatinine (Jaffe, 2009)", "1.1", "mg/dL", "0.7 - 1.3" }, { "creat", "1.1", "mg/dL" }) },
          true,
          true,
          false,
          kNarrowColumns,
          true },
        // Set at its type's own spacing below the name, a name's last line is
        // its rest whatever it prints: capitals, a number, a method's year
        // closing its bracket, or a result in words beside its first line.
        { "another test's name in capitals or with a number on a wrapped name's last line",
          { kHeader, named({ "Gamma Glutamyl Transferase (GGT) SpO2", "51", "U/L", "5 - 61" }),
            read({ "Sodium", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }),
            named({ "C-Reactive Protein (CRP) (Hexokinase) MCV", "2.5", "mg/L", "< 5.0" }),
            named({ "Beta HCG (Jaffe, 2009) FT3", "4.2", "mIU/mL", "< 5.0" }),
            read({ "Potassium", "4.2", "mmol/L", "3.5 - 5.1" }, { "k", "4.2", "mmol/L" }),
            named({ "Dengue NS1 Antigen LH", "Negative" }),
            named({ "HIV I & II Antibody eGFR", "Reactive (3.10)", "< 1.00 Non Reactive" }),
            read({ "Chloride", "101", "mmol/L", "98 - 107" }, { "cl", "101", "mmol/L" }) },
          true,
          true,
          false,
          kNarrowColumns,
          true },
        // A specimen in brackets is no method the name may leave out.
        { "a specimen in brackets that is not the test's",
          { kHeader, named({ "Urine Glucose, Fasting (Plasma)", "mg/dL", "72", "70 - 100" }),
            read({ "Glucose, Fasting (Plasma)", "92", "mg/dL", "70 - 100" }, { "glu_f", "92", "mg/dL" }) } },
        // The last line of a wrapped name may hold the word that makes it
        // another test's, or no test's: a share's mark, a specimen the test
        // is not done on, the rest of a name a bracket left open. Methods and
        // a specimen that agrees leave the row its test's.
        { "a word that makes the name no test's on a wrapped name's last line",
          { kHeader, named({ "Random Blood Sugar %", "130", "mg/dL", "(70 - 140)" }),
            read({ "Sodium", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }),
            named({ "Random Blood Sugar (RBS), Urine", "57", "Low", "mg/dL", "70 - 140" }),
            named({ "Dengue NS1 Antigen, Urine", "Negative" }),
            named({ "25 Hydroxy Vitamin D (25-OH Vit D)%", "115", "High", "ng/mL", "30 - 100" }),
            named({ "Pulse Rate (Jaffe, 2009) (%)", "77", "93", "11/02/2024", "60 to 100" }),
            named({ "Serum Potassium (Photometry), Urine", "5.5", "High", "mmol/L", "3.5 - 5.1" }),
            named({ "Conjugated Bilirubin %", "0.4", "H", "0.2", "03/04/2024", "0.0 - 0.3" }),
            named({ "Vitamin D, 25-Hydroxy (%)", "ng/mL", "< 71", "30 - 100" }),
            named({ "Mean Corpuscular Haemoglobin Concentration (MCHC) (%)", "33.9", "g/dL" }),
            read({ "Potassium", "4.2", "mmol/L", "3.5 - 5.1" }, { "k", "4.2", "mmol/L" }),
            read({ "Serum Calcium (Jaffe, 2009) (IFCC 2002)", "8.2", "Low", "mg/dL", "8.6 - 10.3" }, { "ca", "8.2", "mg/dL" }),
            readOrNamed({ "Dengue NS1 Antigen, Serum", "Positive" }, { "dengue_ns1", "Positive", "" }),
            read({ "Total Leucocyte Count", "6149", "/cumm", "4000 - 11000" }, { "wbc", "6149", "/cumm" }),
            read({ "Mean Corpuscular Haemoglobin Concentration (MCHC)", "33.3", "g/dL", "31.5 - 34.5" }, { "mchc", "33.3", "g/dL" }) },
          true,
          true,
          false,
          kNarrowColumns,
          true },
        // Two tests' names side by side, every word one of the test's names:
        // neither test's row. A name the catalogue knows whole is one name.
        { "two tests' names side by side",
          { kHeader, named({ "CRP hs-CRP", "2.3", "mg/L", "< 5.0" }),
            read({ "Sodium", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }),
            named({ "Hb HbA1c", "3.7", "%", "4.0 - 5.6" }),
            // The number another test's name starts with is no result.
            named({ "T4 (Thyroxine) 25 Hydroxy Vitamin D", "20", "L", "ng/mL" }),
            read({ "Hemoglobin A1c", "5.4", "%", "4.0 - 5.6" }, { "hba1c", "5.4", "%" }),
            read({ "HDL Cholesterol", "52", "mg/dL", "> 40" }, { "hdl", "52", "mg/dL" }) } },
        // A name alone on its line whose cells follow on the next is the
        // next row's, no rest of the row above.
        { "a name above its cells below a whole row, in a narrow column",
          { kHeader, read({ "Sodium", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }),
            heading({ "Platelets" }), readOrNamed({ "", "250", "10^3/µL", "150 - 410" }, { "plt", "250", "10^3/µL" }),
            read({ "Potassium", "4.2", "mmol/L", "3.5 - 5.1" }, { "k", "4.2", "mmol/L" }),
            heading({ "Estimated Average Glucose (eAG)" }), read({ "", "68-117", "mg/dL", "87" }, { "eag", "87", "mg/dL" }),
            // Pasted, no pass reads these cells yet: left out, not named.
            heading({ "D-Dimer" }), { { "", "0.3", "µg/mL FEU", "Up to 0.5" }, Stored { "d_dimer", "0.3", "µg/mL FEU" }, false, false, false } },
          true,
          true,
          false,
          kNarrowColumns,
          true },
        // Under a stool heading, a method beside the name leaves it the
        // stool's test, never the urine's of that name.
        { "a stool examination's rows with methods beside their names",
          { kHeader, heading({ "STOOL ROUTINE EXAMINATION" }),
            readOrNamed({ "Colour (Kinetic, IFCC)", "Brown" }, { "stool_colour", "Brown", "" }),
            readOrNamed({ "Pus Cells (Spectrophotometry)", "1-2", "/hpf", "0 - 5" }, { "stool_pus_cells", "1-2", "/hpf" }),
            readOrNamed({ "Occult Blood (Enzymatic)", "Not Detected" }, { "stool_occult_blood", "Not Detected", "" }) } },
        { "a stool examination's row with a method's column",
          { kHeader, heading({ "STOOL ROUTINE EXAMINATION" }),
            readOrNamed({ "Pus Cells", "CLIA", "Nil", "/hpf", "0 - 5" }, { "stool_pus_cells", "Nil", "/hpf" }),
            readOrNamed({ "Colour", "Photometry", "Brown" }, { "stool_colour", "Brown", "" }) },
          true,
          false },
        // Rows that print nothing but their test's parts stay read.
        { "methods, specimens, qualifiers and flags beside a name",
          { kHeader, read({ "Haemoglobin (Photometry)", "13.5", "g/dL", "13.0 - 17.0" }, { "hb", "13.5", "g/dL" }),
            read({ "Creatinine (Jaffe, 2009)", "1.1", "mg/dL", "0.7 - 1.3" }, { "creat", "1.1", "mg/dL" }),
            read({ "TSH, 3rd Generation (CLIA)", "2.5", "µIU/mL", "0.4 - 4.2" }, { "tsh", "2.5", "µIU/mL" }),
            read({ "ESR 1st hour", "32", "H", "mm/hr", "0 - 20" }, { "esr", "32", "mm/hr" }),
            read({ "Sodium, Serum", "139", "mmol/L", "135 - 145" }, { "na", "139", "mmol/L" }),
            read({ "Glucose (Hexokinase) 2 hrs after meal", "128", "mg/dL", "70 - 140" }, { "glu_pp", "128", "mg/dL" }),
            read({ "Mean Corpuscular Hb Concentration (MCHC)", "33.3", "g/dL", "31.5 - 34.5" },
                 { "mchc", "33.3", "g/dL" }),
            read({ "VLDL Cholesterol", "0.01", "mmol/L", "0.13 - 1.03" }, { "vldl", "0.01", "mmol/L" }),
            read({ "HBsAg", "Non Reactive" }, { "hbsag", "Non Reactive", "" }),
            read({ "Cholesterol, Total", "182", "mg/dL", "< 200" }, { "tc", "182", "mg/dL" }) } },
        // A column of its own (a method, a specimen, a lab's code, a
        // department) among the result's cells, the header naming none of
        // them: the row keeps its unit, or it is named.
        { "a column between a result's cells",
          { kHeader, read({ "Lymphocytes", "45", "H", "Plasma", "%", "20 - 40" }, { "lymph_pct", "45", "%" }),
            read({ "hs Troponin T", "16", "High", "Whole Blood", "ng/L", "< 14" }, { "hs_trop_t", "16", "ng/L" }),
            read({ "Potassium", "mmol/L", "Enzymatic", "3.1", "L", "3.5 - 5.1" }, { "k", "3.1", "mmol/L" }),
            read({ "Bilirubin, Total", "0.4", "Haematology", "mg/dL", "0.2 - 1.2" }, { "bil_t", "0.4", "mg/dL" }),
            read({ "HbA1c (IFCC)", "41", "HM-71", "H", "mmol/mol", "20 - 38" }, { "hba1c_ifcc", "41", "mmol/mol" }),
            read({ "Haemoglobin", "g/dL", "CLIA", "18", "High", "(12 - 17)" }, { "hb", "18", "g/dL" }),
            read({ "Total T3", "ng/dL", "Calculated", "125", "80 - 200" }, { "t3", "125", "ng/dL" }),
            read({ "Iron", "Biochemistry", "66", "µg/dL", "50 - 175" }, { "iron", "66", "µg/dL" }),
            read({ "CA-125", "15", "Enzymatic", "U/mL", "< 35" }, { "ca125", "15", "U/mL" }),
            read({ "Cholesterol, Total", "182", "mg/dL", "< 200", "CH148" }, { "tc", "182", "mg/dL" }),
            read({ "Vitamin B12", "450", "pg/mL", "211 - 911" }, { "b12", "450", "pg/mL" }),
            readOrNamed({ "VDRL", "HM-450", "Non Reactive" }, { "vdrl", "Non Reactive", "" }),
            named({ "FSH", "Urine", "7.9", "mIU/mL", "1.5 - 12.5" }),
            read({ "Uric Acid", "6.4", "Plasma", "mg/dL", "2.4 - 7.0" }, { "uric", "6.4", "mg/dL" }),
            read({ "SGOT", "U/L", "42", "Serum", "8 - 48" }, { "ast", "42", "U/L" }),
            named({ "Direct Bilirubin", "0.4", "Urine", "High", "mg/dL", "(0.0 - 0.3)" }),
            readOrNamed({ "Temperature", "°C", "Haematology", "36.8", "36.1 - 37.2" }, { "temp", "36.8", "°C" }),
            readOrNamed({ "25 Hydroxy Vitamin D (25-OH Vit D), Serum", "< 108", "ng/mL", "30 - 100" }, { "vitd", "<108", "ng/mL" }),
            readOrNamed({ "Glucose tolerance 1 hour, Serum", "12.37", "High", "12.09", "18/07/2024", "Up to 9.99" },
                        { "glu_ogtt_1h", "12.37", "" }) },
          true,
          false,
          true },
    };
}

class PrintedRowsTest : public ShippedCatalogFixture
{
protected:
    LabReportReading pasted(const Case &shape, const QString &gap = QStringLiteral("   "),
                            bool valueBetweenNameLines = false)
    {
        const double nameWidth = shape.columns.at(1) - shape.columns.at(0);
        QStringList text;
        for (const Row &row : shape.rows) {
            QStringList cells = row.cells;
            cells.removeAll(QString());
            const QStringList name = shape.narrow && !row.heading && !cells.isEmpty()
                ? tableCellLines(cells.takeFirst(), nameWidth)
                : QStringList { cells.isEmpty() ? QString() : cells.takeFirst() };
            const QString rest = cells.join(gap);
            if (name.size() > 1 && valueBetweenNameLines)
                text << name.first() << rest << name.mid(1);
            else
                text << trim(name.first() + gap + rest) << name.mid(1);
        }
        return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
    }

    LabReportReading fromPdf(const Case &shape, bool cellsBelow)
    {
        QList<TableLine> lines;
        for (const Row &row : shape.rows) {
            const bool result = !row.heading;
            lines.append({ row.cells, cellsBelow && result ? 20.0 : 16.0, cellsBelow && result ? 5.0 : 0.0 });
        }
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(path, lines, shape.columns);
        return readReportPdf(*tables, path, kNow);
    }

    // Every stored line is a row's as printed; a row that prints only its
    // test's parts is stored; any row not stored is named.
    void expectNamedOrRight(const Case &shape, const LabReportReading &reading)
    {
        QList<bool> stored(shape.rows.size(), false);
        for (const ParsedLabLine &line : reading.lines) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < shape.rows.size() && at < 0; ++i) {
                const std::optional<Stored> &right = shape.rows.at(i).right;
                if (right && right->code == line.code && right->value == line.value && isUnitAsPrinted(right->unit, line))
                    at = i;
            }
            EXPECT_GE(at, 0) << "stored " << line.code.toStdString() << " = " << line.value.toStdString() << " ["
                             << line.unit.toStdString() << "] from \"" << line.sourceLine.toStdString() << "\"";
            if (at >= 0)
                stored[at] = true;
        }
        for (qsizetype i = 0; i < shape.rows.size(); ++i) {
            const Row &row = shape.rows.at(i);
            if (row.neverNamed) {
                const QString key = printedRowKey(row.cells.first());
                for (const QString &line : reading.unread)
                    EXPECT_FALSE(printedRowKey(line).contains(key)) << "named: \"" << line.toStdString() << "\"";
            }
            if (row.heading || stored.at(i))
                continue;
            const QString row0 = row.cells.join(QLatin1Char(' '));
            EXPECT_FALSE(row.mustRead) << "not read: \"" << row0.toStdString() << "\"";
            if (!row.mustBeNamed)
                continue;
            // The line named holds the row's name, or the cells below it.
            const QString name = printedRowKey(row.cells.first()).left(12);
            const QString cells = printedRowKey(row.cells.mid(1).join(QString()));
            const bool isNamed = std::any_of(reading.unread.cbegin(), reading.unread.cend(), [&](const QString &line) {
                const QString key = printedRowKey(line);
                return key.contains(name) || (!cells.isEmpty() && key.contains(cells));
            });
            EXPECT_TRUE(isNamed) << "left out unnamed: \"" << row0.toStdString() << "\"; named: "
                                 << reading.unread.join(QStringLiteral(" | ")).toStdString();
        }
    }
};

} // namespace

TEST_F(PrintedRowsTest, EachRowIsStoredAsItsOwnTestOrNamed)
{
    for (const Case &shape : cases()) {
        SCOPED_TRACE(shape.name);
        if (shape.pasted) {
            SCOPED_TRACE("pasted");
            expectNamedOrRight(shape, pasted(shape));
        }
        if (shape.pasted && shape.oneBlank) {
            SCOPED_TRACE("pasted, one blank between cells");
            expectNamedOrRight(shape, pasted(shape, QStringLiteral(" ")));
        }
        if (shape.pasted && shape.narrow) {
            SCOPED_TRACE("pasted, the cells between the name's lines");
            expectNamedOrRight(shape, pasted(shape, QStringLiteral("   "), true));
        }
        {
            SCOPED_TRACE("PDF, cells beside the name");
            expectNamedOrRight(shape, fromPdf(shape, false));
        }
        if (shape.below) {
            SCOPED_TRACE("PDF, cells below the name");
            expectNamedOrRight(shape, fromPdf(shape, true));
        }
    }
}
