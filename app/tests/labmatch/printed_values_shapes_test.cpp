// Values stored only as printed. Each shape is a small report, read as pasted
// text and from the words of a PDF written here (cells in table columns),
// against the shipped catalogue: the test, value, unit and range each line
// gives, or the line left out and named among the lines not read as printed.

#include "alias_keys.h"
#include "data/catalog_cache.h"
#include "data/corvane_database.h"
#include "data/lab_catalog_tables.h"
#include "ecma_regex.h"
#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "observation_value.h"
#include "printed_text.h"
#include "support/pdf_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <ostream>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));
// Name, result, unit and range columns, in points, and two more for rows
// that print more cells.
const QList<double> kColumns { 40, 250, 330, 420, 480, 530 };
const QStringList kHeader { "Test Description", "Result", "Unit", "Biological Reference Interval" };
const std::optional<double> none;
// A narrow name's column: a long name wraps onto a second line, as does a
// range in its narrow cell.
const QList<double> kNarrowColumns { 40, 150, 205, 260, 315, 365, 410 };

// One stored line: the unit as printed (the catalogue's spelling of the same
// unit is as good; none printed, the test's own is filled in), and how many
// bands it keeps.
struct Stored
{
    QString code;
    QString value;
    QString unit;
    std::optional<double> low {};
    std::optional<double> high {};
    qsizetype bands = 0;
};

void PrintTo(const Stored &line, std::ostream *os)
{
    const auto number = [](std::optional<double> v) { return v ? QString::number(*v).toStdString() : std::string("-"); };
    *os << "{" << line.code.toStdString() << " | " << line.value.toStdString() << " | " << line.unit.toStdString()
        << " | " << number(line.low) << " .. " << number(line.high) << " | " << line.bands << " bands}";
}

// A report: rows of cells after the column titles. Pasted, a row's cells
// stand on one line, one blank apart.
struct Shape
{
    const char *name;
    QList<QStringList> rows;
    QList<Stored> stored;
    QStringList named {}; // lines left out and named
    // A path that cannot read the shape as printed ("PDF" or "pasted"), for
    // the reason the shape's comment gives: its half of the check is left
    // out, and the invariant below still holds for it.
    const char *openOn = nullptr;
    // In the PDF, a row's cells after the name stand this much lower, as a
    // value centred beside a name of two lines does.
    double cellsLower = 0;
    // Pasted with a tab between cells, an empty cell an empty field.
    bool tabbed = false;
    // The PDF's columns, where not the usual ones.
    QList<double> columns {};
    // The lines named in the PDF, where its rows run together lines the
    // paste keeps apart.
    std::optional<QStringList> namedInPdf {};
    // The lines stored from the PDF, where its words' places tell apart
    // cells the paste leaves in doubt.
    std::optional<QList<Stored>> storedInPdf {};
};

QString pastedRow(const QStringList &cells, bool tabbed = false)
{
    if (tabbed)
        return cells.join(QLatin1Char('\t'));
    QStringList kept;
    for (const QString &cell : cells) {
        if (!cell.isEmpty())
            kept.append(cell);
    }
    return kept.join(QLatin1Char(' '));
}

QList<Shape> shapes()
{
    const QString thin = QStringLiteral("\u2009");
    const QString narrow = QStringLiteral("\u202f");
    const QString noBreak = QStringLiteral("\u00a0");
    return {
        // Decimal commas, read by the report's own marks.
        { "decimal commas",
          { { "Calcium", "2,45", "mmol/L", "2,20 - 2,60" },
            { "Urea", "3,5", "mmol/L", "2,5 - 7,8" },
            { "Phosphate", "0,78", "mmol/L", "0,81 - 1,45" } },
          { { "ca", "2.45", "mmol/L", 2.2, 2.6 },
            { "phos", "0.78", "mmol/L", 0.81, 1.45 },
            { "urea", "3.5", "mmol/L", 2.5, 7.8 } } },
        { "a comma of three digits in a report of decimal commas",
          { { "Calcium", "2,45", "mmol/L", "2,20 - 2,60" }, { "Creatinine", "1,015", "mg/dL", "0,700 - 1,300" } },
          { { "ca", "2.45", "mmol/L", 2.2, 2.6 }, { "creat", "1.015", "mg/dL", 0.7, 1.3 } } },
        { "thousands commas in a report of decimal points",
          { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "Total Leucocyte Count", "6,820", "/cumm", "4,000 - 11,000" },
            { "Platelet Count", "2,50,000", "/cumm", "1,50,000 - 4,10,000" } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 },
            { "plt", "250000", "/cumm", 150000.0, 410000.0 },
            { "wbc", "6820", "/cumm", 4000.0, 11000.0 } } },
        { "a comma of three digits that only one reading makes possible",
          { { "Creatinine", "1,015", "mg/dL" } },
          { { "creat", "1.015", "mg/dL" } } },
        // Read as decimals, these ranges would run backwards (4000 to 11.0).
        { "a comma of three digits whose range shows commas group thousands",
          { { "Total WBC Count", "11,551", "High", "(4000 - 11,000)" } },
          { { "wbc", "11551", "", 4000.0, 11000.0 } } },
        { "a comma of three digits, a previous result and its date, the range showing commas group thousands",
          { { "Total Leucocyte Count", "10,945", "4018", "03/10/2024", "4000 to 11,000" } },
          { { "wbc", "10945", "", 4000.0, 11000.0 } } },
        { "a comma of three digits with nothing to tell its meaning",
          { { "Ferritin", "1,015", "ng/mL" } },
          {},
          { "Ferritin 1,015 ng/mL" } },
        // Digit groups apart by blanks, thin or no-break spaces.
        { "digit groups in twos and threes, the range grouped alike",
          { { "Platelet Count", "2 08 685", "/cumm", "1 50 000 - 4 10 000" } },
          { { "plt", "208685", "/cumm", 150000.0, 410000.0 } } },
        { "digit groups in threes, the range grouped alike",
          { { "Total Leucocyte Count (TLC)", "9 777", "/cumm", "4 000 - 10 000" } },
          { { "wbc", "9777", "/cumm", 4000.0, 10000.0 } } },
        { "digit groups apart by thin spaces",
          { { "Platelet Count", "2" + narrow + "08" + narrow + "685", "/cumm" },
            { "Total Leucocyte Count", "9" + thin + "777", "/cumm" } },
          { { "plt", "208685", "/cumm" }, { "wbc", "9777", "/cumm" } } },
        // A PDF's words show a no-break space as wide as a blank: there the
        // groups are read as blank groups are, as in the shape of blanks
        // below.
        { "digit groups apart by a no-break space",
          { { "Absolute Neutrophil Count", "5" + noBreak + "210", "/cumm" } },
          { { "neut_abs", "5210", "/cumm" } },
          {},
          "PDF" },
        { "two numbers where the row has room for one",
          { { "Glucose Fasting", "1 90", "mg/dL", "70 - 110" }, { "Urea", "3 12", "mg/dL" } },
          {},
          { "Glucose Fasting 1 90 mg/dL 70 - 110", "Urea 3 12 mg/dL" } },
        { "blanks in a number with nothing to tell groups from two numbers",
          { { "Total Leucocyte Count", "9 777", "/cumm" } },
          {},
          { "Total Leucocyte Count 9 777 /cumm" } },
        // Units.
        { "one cell a line",
          { { "Platelet Count" }, { "2.85" }, { "lakhs/cumm" }, { "1.50 - 4.10" } },
          { { "plt", "2.85", "lakhs/cumm", 1.5, 4.1 } } },
        { "counts in a scale the catalogue's unit is not in",
          { { "Platelet Count", "2.85", "lakhs/cumm", "1.50 - 4.10" },
            { "Total Leucocyte Count", "9.8", "thou/cumm", "4.0 - 10.0" } },
          { { "plt", "2.85", "lakhs/cumm", 1.5, 4.1 }, { "wbc", "9.8", "thou/cumm", 4.0, 10.0 } } },
        { "a power of ten with a superscript and a Greek mu",
          { { "Platelet Count", "250", "\u00d710\u00b3/\u03bcL", "150 - 410" } },
          { { "plt", "250", "x10^3/uL", 150.0, 410.0 } } },
        { "a unit with a full stop after it",
          { { "LDL Cholesterol", "150", "mg/dl." } },
          { { "ldl", "150", "mg/dl" } } },
        { "a sign apart from its value, a unit of letters after it",
          { { "Systolic BP", "< 99", "mmHg", "(90 - 120)" } },
          { { "bp_sys", "<99", "mmHg", 90.0, 120.0 } } },
        { "a unit word before the value",
          { { "Total Cholesterol / HDL Ratio", "ratio", "0.9", "< 5.0" } },
          { { "tc_hdl_ratio", "0.9", "ratio", none, 5.0 } } },
        { "a unit word before the value, the specimen after the name",
          { { "Total Cholesterol / HDL Ratio, Serum", "ratio", "6.0", "H", "< 5.0" } },
          { { "tc_hdl_ratio", "6.0", "ratio", none, 5.0 } } },
        // A unit alone on a line under a row's name is a line of its own.
        { "a unit alone under the name of a row that prints none",
          { { "CHOL/HDL Ratio", "3.4" }, { "mg/L" }, { "RA Factor", "12", "2", "26/09/2024" }, { "mg/L" } },
          { { "ra_factor", "12", "" }, { "tc_hdl_ratio", "3.4", "" } } },
        // A row of a name and its result in words is no rest of the name
        // above it, though that name may go on.
        { "a result in words below a name that may go on",
          { { "Cholesterol, Total", "182", "mg/dL", "< 200" },
            { "HBsAg", "Non Reactive" },
            { "Total Leukocyte Count (TLC)", "cells/cumm", "7200", "4000-11000" },
            { "Anti HCV", "Reactive" } },
          { { "anti_hcv", "Reactive", "" },
            { "hbsag", "Non Reactive", "" },
            { "tc", "182", "mg/dL", none, 200.0 },
            { "wbc", "7200", "cells/cumm", 4000.0, 11000.0 } } },
        // Where the value stands.
        { "a value glued to the name",
          { { "Mean Corpuscular Hb Concentration (MCHC)33.3", "", "g/dL", "31.5 - 34.5" } },
          { { "mchc", "33.3", "g/dL", 31.5, 34.5 } } },
        { "a number in the name and the unit before the value",
          { { "Vitamin D - 25 Hydroxy", "ng/mL", "23.2", "30 - 100" } },
          { { "vitd", "23.2", "ng/mL", 30.0, 100.0 } } },
        { "the range before the value",
          { { "HDL Cholesterol", "> 50", "61", "mg/dL" }, { "Triglycerides", "< 150", "210", "mg/dL" } },
          { { "hdl", "61", "mg/dL", 50.0, none }, { "tg", "210", "mg/dL", none, 150.0 } } },
        // A share and a count of one name, printed without a unit or range
        // beside an earlier result: a flag that points away from the test the
        // value alone suggests leaves the row unread.
        { "a differential's value without a unit, its flag against the test it seems",
          { { "Monocytes", "1", "Low", "12", "08/03/2024" },
            { "Lymphocytes", "80", "L", "167", "27/01/2024" },
            { "Neutrophils", "30", "L", "58", "19/04/2024" } },
          { { "neut_pct", "30", "" } },
          { "Monocytes 1 Low 12 08/03/2024", "Lymphocytes 80 L 167 27/01/2024" } },
        { "a name wrapped round its value below a whole row, a method's year ending it",
          { { "Magnesium", "1.7", "mg/dL", "1.7 - 2.4" }, { "RDW-CV (ECLIA," }, { "", "13.7", "%" }, { "2019)" } },
          { { "mg", "1.7", "mg/dL", 1.7, 2.4 }, { "rdw_cv", "13.7", "%" } } },
        { "the range, then a unit of a sign and a letter, then the value",
          { { "Temperature", "(36.1 - 37.2)", "°C", "37.2" } },
          { { "temp", "37.2", "°C", 36.1, 37.2 } } },
        { "a value without a unit, its limit after \"Up to\"",
          { { "CRP", "0.36", "", "Up to 0.50" }, { "CA-125", "19", "", "Up to 35" } },
          { { "ca125", "19", "", none, 35.0 }, { "crp", "0.36", "", none, 0.5 } } },
        { "a range in brackets or a limit after \"Up to\" before the value",
          { { "MCH", "(27 - 32)", "", "27" },
            { "Iron", "(50 - 175)", "ug/dl", "215", "High" },
            { "TG", "Up to 150", "mg/dL", "66" } },
          { { "iron", "215", "ug/dl", 50.0, 175.0 }, { "mch", "27", "", 27.0, 32.0 }, { "tg", "66", "mg/dL", none, 150.0 } } },
        { "an ion's charge in the name's brackets",
          { { "Sodium (Na+)", "142", "mmol/L", "135 - 145" }, { "Potassium (K+), Serum", "3.2", "mmol/L", "3.5 - 5.1" } },
          { { "k", "3.2", "mmol/L", 3.5, 5.1 }, { "na", "142", "mmol/L", 135.0, 145.0 } } },
        // A row of a known test that no pattern reads is named, never left
        // out without a word. A PDF's result column tells a value from a limit.
        { "a name's number of the value's digits, a code column between",
          { { "CA 19-9", "01", "19", "U/mL", "Up to 37" } },
          {},
          { "CA 19-9 01 19 U/mL Up to 37" },
          "PDF" },
        // Right after the name, a range after it, a signed number is the
        // value: a limit has no range beside it.
        { "a value whose sign stands apart, nothing but its column telling it from a limit",
          { { "Fibrinogen", "mg/dL", "< 286" },
            { "Potassium", "< 3.7", "4.0", "01/11/2024", "3.5 to 5.1" },
            { "Alk Phos", "< 76", "", "40 - 129" } },
          { { "alp", "<76", "", 40.0, 129.0 } },
          { "Fibrinogen mg/dL < 286", "Potassium < 3.7 4.0 01/11/2024 3.5 to 5.1" },
          nullptr,
          0,
          false,
          {},
          QStringList { "Potassium < 3.7 4.0 01/11/2024 3.5 to 5.1" },
          QList<Stored> { { "alp", "<76", "", 40.0, 129.0 }, { "fibrinogen", "<286", "mg/dL" } } },
        // Results in words.
        { "results in words",
          { { "Colour", "Yellow", "", "Pale Yellow" },
            { "Pus Cells", "3-4", "/hpf", "0 - 5" },
            { "Epithelial Cells", "Occasional", "/hpf", "0 - 5" },
            { "RBC", "Nil", "/hpf", "0 - 2" } },
          { { "u_colour", "Yellow" },
            { "u_epithelial", "Occasional", "/hpf", 0.0, 5.0 },
            { "u_pus_cells", "3-4", "/hpf", 0.0, 5.0 },
            { "u_rbc", "Nil", "/hpf", 0.0, 2.0 } } },
        { "a name with an ampersand, its result in words",
          { { "HIV I & II Antibody", "Non Reactive" }, { "Anti HCV", "Reactive" } },
          { { "anti_hcv", "Reactive" }, { "hiv", "Non Reactive" } } },
        // Ranges from cut-off bands.
        { "a band list with a normal band",
          { { "Triglycerides", "140", "mg/dL",
              "Normal: < 150 / Borderline High: 150 - 199 / High: 200 - 499 / Very High: >= 500" } },
          { { "tg", "140", "mg/dL", none, 150.0, 4 } } },
        { "a band list with a desirable band",
          { { "Total Cholesterol", "182", "mg/dL", "Desirable < 200 / Borderline High 200 - 239 / High >= 240" } },
          { { "tc", "182", "mg/dL", none, 200.0, 3 } } },
        { "a band list whose normal band is called non-diabetic",
          { { "HbA1c", "5.9", "%", "Non-diabetic: < 5.7 / Pre-diabetic: 5.7 - 6.4 / Diabetic: >= 6.5" } },
          { { "hba1c", "5.9", "%", none, 5.7, 3 } } },
        { "a band list under a row without a range",
          { { "Vitamin B12", "450", "pg/mL" },
            { "Triglycerides", "140", "mg/dL",
              "Normal: < 150 / Borderline High: 150 - 199 / High: 200 - 499 / Very High: >= 500" } },
          { { "b12", "450", "pg/mL" }, { "tg", "140", "mg/dL", none, 150.0, 4 } } },
        { "a band list with a desirable band under a row without a range",
          { { "Haemoglobin", "13.5", "g/dL" },
            { "Total Cholesterol", "182", "mg/dL", "Desirable < 200 / Borderline High 200 - 239 / High >= 240" } },
          { { "hb", "13.5", "g/dL" }, { "tc", "182", "mg/dL", none, 200.0, 3 } } },
        { "a band's limit after the test's name, as an interpretation table prints it",
          { { "Total Cholesterol Desirable", "< 200", "mg/dL" }, { "Vitamin D Deficiency", "<20", "ng/mL" } },
          {} },
        { "a lone limit after its label",
          { { "Total Cholesterol", "250", "mg/dL", "Desirable <200" } },
          { { "tc", "250", "mg/dL", none, 200.0 } } },
        // Shapes read well before, beside the ones above.
        { "a plain table",
          { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "Vitamin B12", "450", "pg/mL", "211 - 911" },
            { "Urine Protein", "Negative" } },
          { { "b12", "450", "pg/mL", 211.0, 911.0 },
            { "hb", "13.5", "g/dL", 13.0, 17.0 },
            { "u_protein", "Negative" } } },
        { "a value printed with a sign",
          { { "C-Reactive Protein", "< 5", "mg/L", "0 - 10" } },
          { { "crp", "<5", "mg/L", 0.0, 10.0 } } },
        // Numbers of a row that are no result: the result is read, or the
        // row named, never one of them stored.
        { "the range before the value, a flag after it",
          { { "Potassium", "3.5 - 5.1", "mmol/L", "5.9", "H" } },
          { { "k", "5.9", "mmol/L", 3.5, 5.1 } } },
        { "a number in the name's brackets",
          { { "Creatinine (Jaffe, 2009)", "1.1", "mg/dL", "0.7 - 1.3" } },
          { { "creat", "1.1", "mg/dL", 0.7, 1.3 } } },
        // "02" is a lab's code: no value is printed with a zero before its tens.
        { "a lab's code column before a signed value",
          { { "Troponin I", "02", "<0.01", "ng/mL", "0.00-0.04", "02" } },
          { { "trop_i", "<0.01", "ng/mL", 0.0, 0.04 } },
          {},
          nullptr,
          0,
          false,
          {},
          QStringList {},
          QList<Stored> { { "trop_i", "<0.01", "ng/mL", 0.0, 0.04 } } },
        { "a result in words with its index and the lab's cut-off",
          { { "HBsAg (CLIA)", "Reactive (3.10)", "< 1.00 Non Reactive" },
            { "VDRL", "Reactive (3.10)", "< 1.00 Non Reactive" },
            { "HIV I & II Antibody", "Reactive (3.10)", "< 1.00 Non Reactive" } },
          {},
          { "HBsAg (CLIA) Reactive (3.10) < 1.00 Non Reactive", "VDRL Reactive (3.10) < 1.00 Non Reactive",
            "HIV I & II Antibody Reactive (3.10) < 1.00 Non Reactive" } },
        // As a PDF's text gives a row whose index wrapped in its narrow
        // cell; the PDF's own words read the result's cell.
        { "a result in words and the lab's cut-off, the index on the line below",
          { { "VDRL", "Reactive", "< 1.00 Non Reactive" },
            { "(3.10)" },
            { "HBsAg", "Reactive", "< 1.00 Non Reactive" },
            { "(3.10)" } },
          {},
          { "VDRL Reactive < 1.00 Non Reactive", "HBsAg Reactive < 1.00 Non Reactive" },
          "PDF" },
        { "titres",
          { { "ASO Titre", "Positive 1:200" }, { "Widal - S. Paratyphi AH", "1:320" } },
          {},
          { "ASO Titre Positive 1:200", "Widal - S. Paratyphi AH 1:320" } },
        { "a previous result and its date",
          { { "HbA1c", "8.2 H", "7.6", "03/08/2024", "4.0 - 5.6" } },
          { { "hba1c", "8.2", "", 4.0, 5.6 } } },
        { "a previous result and its date, the range in brackets, after \"to\", \"Up to\" or a sign",
          { { "Potassium", "4.2", "4.8", "20/02/2024", "(3.5 - 5.1)" },
            { "FT4", "1.6", "0.7", "20/01/2024", "0.8 to 1.8" },
            { "LDL Cholesterol", "13", "32", "03/08/2024", "Up to 100" },
            { "HDL-Cholesterol (Direct)", "81", "61", "09/06/2024", "> 40" },
            { "Sodium", "147 H", "146", "11/04/2024", "< 145" } },
          { { "ft4", "1.6", "", 0.8, 1.8 },
            { "hdl", "81", "", 40.0, none },
            { "k", "4.2", "", 3.5, 5.1 },
            { "ldl", "13", "", none, 100.0 },
            { "na", "147", "", none, 145.0 } } },
        // Long enough to be taken for a sentence, but its dated previous
        // result makes it a table's row.
        { "a long name, a previous result and its date, no unit",
          { { "Non-HDL Cholesterol (Calculated)", "160 High", "46", "02/12/2024", "< 130" },
            { "T3 (Triiodothyronine) (ECLIA, 2019)", "1.20", "L", "3.16", "07/04/2024" } },
          { { "non_hdl", "160", "", none, 130.0 }, { "t3", "1.20", "" } } },
        { "a name wrapped round a value, its previous result and date",
          { { "Magnesium", "1.7", "mg/dL", "1.7 - 2.4" }, { "White Blood Cell" }, { "", "5", "11", "10/10/2024", "4 to 11" }, { "Count" } },
          { { "mg", "1.7", "mg/dL", 1.7, 2.4 }, { "wbc", "5", "", 4.0, 11.0 } } },
        // A range in brackets that starts at 2000 is no method's year.
        { "a range in brackets that starts at 2000",
          { { "Neutrophils", "2140", "7216", "07/04/2024", "(2000 - 7000)" },
            { "Absolute Lymphocyte Count", "2100", "cells/µL", "(2000 - 3000)" } },
          { { "lymph_abs", "2100", "cells/µL", 2000.0, 3000.0 }, { "neut_abs", "2140", "", 2000.0, 7000.0 } } },
        // The previous result and its date are no band of the row, nor is a
        // letterhead's phone number below it.
        { "a previous result and its date, a letterhead's phone line below",
          { { "FT4", "1.6", "0.7", "20/01/2024", "0.8 to 1.8" }, { "City Diagnostics Ph: 0484-2345678" } },
          { { "ft4", "1.6", "", 0.8, 1.8 } } },
        { "a previous result and its date in a report of decimal commas, the range in brackets",
          { { "Calcium", "2,45", "mmol/L", "2,20 - 2,60" }, { "Potassium", "4,2", "4,8", "20/02/2024", "(3,5 - 5,1)" } },
          { { "ca", "2.45", "mmol/L", 2.2, 2.6 }, { "k", "4.2", "", 3.5, 5.1 } } },
        // A cumulative report: the current column is read where the header
        // says which it is and the row's cells are told apart (pasted with
        // tabs here; in a PDF by where they stand), never an older one.
        { "a cumulative report's current column, the newest date first",
          { { "Test", "12/01/2025", "03/08/2024", "Unit", "Reference Range" },
            { "HbA1c", "8.2 H", "7.6", "%", "4.0 - 5.6" } },
          { { "hba1c", "8.2", "%", 4.0, 5.6 } },
          {},
          nullptr,
          0,
          true },
        { "a cumulative report's current column, the newest date last, an older result missing",
          { { "Test", "03-Aug-2024", "12-Jan-2025", "Unit", "Reference Range" },
            { "Sodium", "", "139", "mmol/L", "135 - 145" },
            { "Potassium", "4.1", "5.9 H", "mmol/L", "3.5 - 5.1" } },
          { { "k", "5.9", "mmol/L", 3.5, 5.1 }, { "na", "139", "mmol/L", 135.0, 145.0 } },
          {},
          nullptr,
          0,
          true },
        { "a cumulative report's columns titled current and previous, then an ordinary table",
          { { "Test", "Previous", "Current", "Unit", "Reference Range" },
            { "Creatinine", "0.9", "1.4 H", "mg/dL", "0.7 - 1.3" },
            { "Test Description", "Result", "Unit", "Reference Range" },
            { "Urea", "28", "mg/dL", "15 - 40" } },
          { { "creat", "1.4", "mg/dL", 0.7, 1.3 }, { "urea", "28", "mg/dL", 15.0, 40.0 } },
          {},
          nullptr,
          0,
          true },
        // The line below a row whose name ends in brackets is no rest of that
        // name: neither the header repeated on a new page nor a row that
        // prints a name and unit but no result.
        { "a cumulative report's row before its header repeated, the name ending in brackets",
          { { "Test", "Previous", "Current", "Unit", "Reference Range" },
            { "Chloride (Cl-)", "97 L", "102", "mmol/L", "98 to 107" },
            { "Test", "Previous", "Current", "Unit", "Reference Range" },
            { "High Sensitivity CRP", "0.3", "1.0", "mg/L" } },
          { { "cl", "102", "mmol/L", 98.0, 107.0 }, { "hs_crp", "1.0", "mg/L" } },
          {},
          nullptr,
          0,
          true },
        { "a cumulative report's row above one without results, the name ending in brackets",
          { { "Test", "Previous", "Current", "Unit", "Reference Range" },
            { "SGOT (AST)", "51", "22", "U/L", "8 to 48" },
            { "hs-CRP", "", "", "mg/L" } },
          { { "ast", "22", "U/L", 8.0, 48.0 } },
          {},
          nullptr,
          0,
          true },
        { "a cumulative report's lone result column beside a dated one",
          { { "Test", "Result", "03/08/2024", "Unit", "Reference Range" },
            { "Haemoglobin", "11.2 L", "12.9", "g/dL", "13.0 - 17.0" } },
          { { "hb", "11.2", "g/dL", 13.0, 17.0 } },
          {},
          nullptr,
          0,
          true },
        { "a cumulative report without this report's result",
          { { "Test", "This Report", "03/08/2024", "Unit", "Reference Range" },
            { "HbA1c", "", "7.6", "%", "4.0 - 5.6" } },
          {},
          { "HbA1c 7.6 % 4.0 - 5.6" },
          nullptr,
          0,
          true },
        { "a cumulative report whose columns do not say which is current, a row of one value",
          { { "Test", "Result 1", "Result 2", "Unit", "Reference Range" },
            { "Basophils", "", "1.1", "%", "0.0-2.0" },
            { "Test Description", "Result", "Unit", "Reference Range" },
            { "Sodium", "140", "mmol/L", "135 - 145" } },
          { { "na", "140", "mmol/L", 135.0, 145.0 } },
          { "Basophils 1.1 % 0.0-2.0" } },
        { "text that is no result",
          { { "City Diagnostics Ph: 0484-2345678" },
            { "Form 12B" },
            { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "", "mg/L" },
            { "* HbA1c 5.7 - 6.4 % indicates prediabetes" } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 } } },
        { "a patient's age, its cells below the name",
          { { "Age", "37 Yrs" }, { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 } },
          {},
          nullptr,
          5 },
        { "a name with numbers of its own before a code column, its cells below the name",
          { { "CA 19-9", "03", "46", "U/mL", "Up to 37" } },
          {},
          { "CA 19-9 03 46 U/mL Up to 37" },
          nullptr,
          5,
          false,
          {},
          QStringList {},
          QList<Stored> { { "ca19_9", "46", "U/mL", none, 37.0 } } },
        // Pasted, the second row reads whole.
        { "a name with numbers of its own and an earlier result, its cells below the name",
          { { "Glucose 3 hrs after 75 g load", "92", "77", "26/10/2024", "70-140" },
            { "Lipoprotein (a)", "Up to 30", "mg/dL", "28" } },
          { { "lpa", "28", "mg/dL", none, 30.0 } },
          { "Glucose 3 hrs after 75 g load 92 77 26/10/2024 70-140" },
          nullptr,
          5,
          false,
          {},
          QStringList { "Glucose 3 hrs after 75 g load 92 77 26/10/2024 70-140" },
          QList<Stored> { { "lpa", "28", "mg/dL", none, 30.0 } } },
        // In the PDF the next name stands alone on its line below the row's
        // cells: it is no second line of the name above, and the cells below
        // it, its range first, are its own.
        { "a row of two cells, its cells below the name, before a name whose range comes first",
          { { "Uric Acid, Serum", "5.2", "", "2.4 - 7.0" }, { "Beta HCG, Serum", "Up to 5.0", "mIU/mL", "0.6" } },
          { { "beta_hcg", "0.6", "mIU/mL", none, 5.0 }, { "uric", "5.2", "", 2.4, 7.0 } },
          {},
          nullptr,
          5,
          false,
          {},
          QStringList {},
          QList<Stored> { { "beta_hcg", "0.6", "mIU/mL", none, 5.0 }, { "uric", "5.2", "", 2.4, 7.0 } } },
        { "a row of a name with numbers of its own, its cells below the name, before a name whose range comes first",
          { { "Glucose 3 hrs after 75 g load", "143", "High", "mg/dL", "70-140" },
            { "Serum Cholesterol", "Up to 200", "mg/dL", "104" } },
          { { "tc", "104", "mg/dL", none, 200.0 } },
          { "Glucose 3 hrs after 75 g load 143 High mg/dL 70-140" },
          "pasted",
          5 },
        // Cells set below the name, the PDF's words give the value with the
        // name's last word and the unit a line apart: the row is named, never
        // stored without its unit.
        { "a value run into a name that fills its narrow column, a flag and the unit below it",
          { { "Total PSA (Calculated)", "4.1", "High", "ng/ml", "< 4.0" } },
          {},
          { "Total PSA (Calculated) 4.1 High ng/ml < 4.0" },
          "pasted",
          5,
          false,
          kNarrowColumns },
        // Sentences, whatever joins a name to its value.
        { "a sentence",
          { { "Your fasting glucose was 92 mg/dL and your HbA1c came back at 5.4 %" } },
          { { "glu_f", "92", "mg/dL" }, { "hba1c", "5.4", "%" } } },
        { "a sentence of other joining words",
          { { "Haemoglobin is 13.5 g/dL, a creatinine of 1.1 mg/dL and TSH: 2.5 uIU/mL" } },
          { { "creat", "1.1", "mg/dL" }, { "hb", "13.5", "g/dL" }, { "tsh", "2.5", "uIU/mL" } } },
        { "a sentence whose unit is two words",
          { { "On review, your Estimated GFR came back at 158 mL/min/1.73 m² and your AST is 12 U/L." } },
          { { "ast", "12", "U/L" }, { "egfr", "158", "mL/min/1.73 m²" } } },
        { "a sentence none of whose pairs can be stored",
          { { "Your Blood was 5 mg/dL and your Urine Blood was 2 mg/dL" } },
          {},
          { "Your Blood was 5 mg/dL and your Urine Blood was 2 mg/dL" } },
        { "a sentence that repeats the rows above it",
          { { "Glucose Fasting", "92", "mg/dL", "70 - 100" },
            { "HbA1c", "5.4", "%", "4.0 - 5.6" },
            { "Your fasting glucose was 92 mg/dL and your HbA1c came back at 5.4 %" } },
          { { "glu_f", "92", "mg/dL", 70.0, 100.0 }, { "hba1c", "5.4", "%", 4.0, 5.6 } } },
        // Names with numbers and words of their own, and counts in units of many spellings.
        { "names with an ordinal or a method",
          { { "TSH, 3rd Generation (CLIA)", "2.5", "uIU/mL", "0.4 - 4.2" },
            { "ESR (Westergren) 1st hour", "12", "mm/hr", "0 - 20" } },
          { { "esr", "12", "mm/hr", 0.0, 20.0 }, { "tsh", "2.5", "uIU/mL", 0.4, 4.2 } } },
        // Wrapped at the margin of a PDF, a name may start on the line above
        // and a unit, of one word or of several, stand on the line below:
        // such pairs are named, and a line named keeps its other pairs too.
        { "sentences wrapped at the margin",
          { { "On review, your Thyroid Stimulating Hormone (TSH) was 4.0 µIU/mL and your Post Prandial Blood Sugar was 116 mg/dL." },
            { "On review, your Erythrocyte Sedimentation Rate (ESR) : 26 mm/hr and your Alanine Aminotransferase : 26 U/L." },
            { "On review, your 25 Hydroxy Vitamin D (25-OH Vit D) is 97 ng/mL and your Anti TPO Antibodies of 9 IU/mL." },
            { "On review, your Serum Cholesterol came back at 40 mg/dL and your Estimated GFR of 73 mL/min/1.73 m²." } },
          { { "esr", "26", "mm/hr" }, { "tc", "40", "mg/dL" }, { "tsh", "4.0", "µIU/mL" }, { "vitd", "97", "ng/mL" } },
          { "Sugar was 116 mg/dL.",
            "On review, your 25 Hydroxy Vitamin D (25-OH Vit D) is 97 ng/mL and your Anti TPO Antibodies of 9",
            "On review, your Serum Cholesterol came back at 40 mg/dL and your Estimated GFR of 73" },
          "pasted" },
        // The PDF's first line keeps a pair no path stores: it is named too.
        { "a sentence wrapped in a name, its first pair joined by a colon",
          { { "On review, your Mean Corpuscular Haemoglobin Concentration (MCHC) : 31.0 g/dl and your Mean Blood Glucose is 95 mg/dL." } },
          {},
          { "Blood Glucose is 95 mg/dL." },
          "pasted",
          0,
          false,
          {},
          QStringList { "On review, your Mean Corpuscular Haemoglobin Concentration (MCHC) : 31.0 g/dl and your Mean",
                        "Blood Glucose is 95 mg/dL." } },
        // The PDF wraps the sentence inside the last name: its tail below is
        // no row of a test of its own.
        { "a sentence wrapped in a name, its last pair joined by a colon",
          { { "On review, your Mean Corpuscular Haemoglobin Concentration (MCHC) was 31.6 g/dl and your Total Proteins : 5.9 g/dl." } },
          { { "mchc", "31.6", "g/dl" }, { "tp", "5.9", "g/dl" } },
          {},
          nullptr,
          0,
          false,
          {},
          QStringList { "Proteins : 5.9 g/dl." },
          QList<Stored> { { "mchc", "31.6", "g/dl" } } },
        // A name wrapped round its cells is read whole once joined. The PDF
        // still names the row its name's first line makes with the cells.
        { "a name wrapped round its cells that names no test until joined",
          { { "Sodium", "139", "mmol/L", "135 - 145" },
            { "Capillary Blood" },
            { "", "< 76", "mg/dL", "70 - 140" },
            { "Glucose" } },
          { { "glu_cap", "<76", "mg/dL", 70.0, 140.0 }, { "na", "139", "mmol/L", 135.0, 145.0 } },
          {},
          nullptr,
          0,
          false,
          {},
          QStringList { "Capillary Blood < 76 mg/dL 70 - 140" } },
        // Taken for prose by the clean-up, a sentence of results no pass
        // reads is named all the same.
        { "sentences of results the clean-up takes for prose",
          { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "On review, your Monocytes of 9 % and your Haematocrit : 36 %." },
            { "On review, your hs Troponin T was 10 ng/L and your CA-125 was 14 U/mL." } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0 } },
          { "On review, your Monocytes of 9 % and your Haematocrit : 36 %.",
            "On review, your hs Troponin T was 10 ng/L and your CA-125 was 14 U/mL." } },
        { "a sentence with an ordinal in a name",
          { { "Your ESR 1st hour was 12 mm/hr and your haemoglobin is 13.5 g/dL" } },
          { { "esr", "12", "mm/hr" }, { "hb", "13.5", "g/dL" } } },
        // Wrapped as pasted text: the words below make it another test. A
        // PDF sets the name whole, and the method beside the meal leaves it
        // named there.
        { "a method in brackets on the second line of a name",
          { { "Glucose - Post", "127", "mg/dL", "70 to 140" }, { "Prandial (PP) (CLIA)" } },
          { { "glu_pp", "127", "mg/dL", 70.0, 140.0 } },
          {},
          "PDF" },
        { "a name wrapped onto the line below its range or limit printed first",
          { { "Plasma Glucose -", "(70 - 100)", "mg/dL", "63", "Low" },
            { "Fasting" },
            { "Glucose - Post", "Up to 140", "mg/dL", "127" },
            { "Prandial (PP)" } },
          { { "glu_f", "63", "mg/dL", 70.0, 100.0 }, { "glu_pp", "127", "mg/dL", none, 140.0 } },
          {},
          "PDF" },
        // A method's bracket opened on a name's first line closes on its
        // second: the value after it is no number inside the bracket.
        { "a method's bracket wrapped onto the name's second line",
          { { "Gamma Glutamyl Transferase (GGT) (ECLIA,", "20", "U/L", "5 - 61" },
            { "2019)" },
            { "Serum Iron (ECLIA," },
            { "", "126", "µg/dL", "(50 - 175)" },
            { "2019)" } },
          { { "ggt", "20", "U/L", 5.0, 61.0 }, { "iron", "126", "µg/dL", 50.0, 175.0 } },
          {},
          "PDF" },
        { "a method's bracket wrapped in a narrow column",
          { { "Gamma Glutamyl Transferase (GGT) (ECLIA, 2019)", "20", "U/L", "5 - 61" },
            { "Serum Iron (ECLIA, 2019)", "126", "µg/dL", "(50 - 175)" },
            { "Lymphocytes (ECLIA, 2019)", "%", "36", "20 - 40" } },
          { { "ggt", "20", "U/L", 5.0, 61.0 },
            { "iron", "126", "µg/dL", 50.0, 175.0 },
            { "lymph_pct", "36", "%", 20.0, 40.0 } },
          {},
          "pasted",
          0,
          false,
          kNarrowColumns },
        { "a method's bracket wrapped in a narrow column, its cells below the name",
          { { "Gamma Glutamyl Transferase (GGT) (ECLIA, 2019)", "20", "U/L", "5 - 61" },
            { "Serum Iron (ECLIA, 2019)", "126", "µg/dL", "(50 - 175)" } },
          { { "ggt", "20", "U/L", 5.0, 61.0 }, { "iron", "126", "µg/dL", 50.0, 175.0 } },
          {},
          "pasted",
          5,
          false,
          kNarrowColumns },
        { "red cells in millions",
          { { "RBC Count", "4.6", "mill/cmm", "4.5 - 5.5" } },
          { { "rbc", "4.6", "mill/cmm", 4.5, 5.5 } } },
        { "red cells in millions, a decimal comma",
          { { "Erythrocytes", "4,6", "Mio/µL", "4,5 - 5,5" } },
          { { "rbc", "4.6", "Mio/µL", 4.5, 5.5 } } },
        { "the unit first, a power of ten",
          { { "Platelet Count", "×10³/µL", "250", "150 - 410" },
            { "Total Leucocyte Count", "×10³/µL", "7.2", "4.0 - 10.0" } },
          { { "plt", "250", "x10^3/uL", 150.0, 410.0 }, { "wbc", "7.2", "x10^3/uL", 4.0, 10.0 } } },
        { "a zero-width space inside a number",
          { { "Haemoglobin", "13​.8", "g/dL", "13.0 - 17.0" } },
          { { "hb", "13.8", "g/dL", 13.0, 17.0 } } },
        // Cells that ran together in a PDF. Pasted, each row stands whole,
        // so these shapes are the PDF's.
        { "a value with its sign beside a name that wraps in a narrow column",
          { { "LDL/HDL Cholesterol Ratio", "<0.6", "< 3.5" } },
          {},
          { "LDL/HDL Cholesterol <0.6 Ratio < 3.5" },
          "pasted",
          0,
          false,
          kNarrowColumns },
        { "a name that wraps after a number of its own, its cells below the name",
          { { "Glucose tolerance 1 hour", "Up to 9.99", "mmol/L", "11.08", "H" } },
          { { "glu_ogtt_1h", "11.08", "mmol/L", none, 9.99 } },
          {},
          "pasted",
          5,
          false,
          kNarrowColumns },
        // After a whole range and its unit, a sign apart from its number is
        // the value's: no limit follows a range.
        { "a range that wraps in a narrow column, its end below it",
          { { "Lymphocytes", "1000 to 3000", "cells/µL", "<948" }, { "Neutrophils", "2000 to 7000", "/cumm", "< 3306" } },
          { { "lymph_abs", "<948", "cells/µL", 1000.0, 3000.0 }, { "neut_abs", "<3306", "/cumm", 2000.0, 7000.0 } },
          {},
          "pasted",
          0,
          false,
          kNarrowColumns },
        // A name that fills its narrow column has the next cell set close
        // enough to run into its own, or glued to its last word; the name's
        // wrapped rest comes after it. The cells of other rows show where
        // that cell's column starts.
        { "a unit or value run into a name that fills a narrow column",
          { { "Transferrin Saturation (Jaffe, 2009)", "%", "19", "L", "20 to 50" },
            { "Absolute Neutrophil Count", "10^3/µL", "7.4", "High", "2.0-7.0" },
            { "Red Blood Cell Count (CLIA)", "5.5", "M/uL", "3.8 - 5.9" },
            { "Alanine Transaminase", "IU/L", "70", "H", "7 to 55" },
            { "Microalbumin/Creatinine Ratio, Urine", "mg/g", "20", "< 30" },
            { "Mean Platelet Volume", "fL", "11.5", "(7.5 - 11.5)" },
            { "Iron", "72", "ug/dL", "50-175" } },
          { { "alt", "70", "IU/L", 7.0, 55.0 },
            { "iron", "72", "ug/dL", 50.0, 175.0 },
            { "mpv", "11.5", "fL", 7.5, 11.5 },
            { "neut_abs", "7.4", "x10^3/uL", 2.0, 7.0 },
            { "rbc", "5.5", "M/uL", 3.8, 5.9 },
            { "tsat", "19", "%", 20.0, 50.0 },
            { "uacr", "20", "mg/g", none, 30.0 } },
          {},
          nullptr,
          0,
          false,
          kNarrowColumns },
        // Pasted, a unit of two words between the name and the value is
        // not read yet, and the row is left out without being named.
        { "a unit that wraps in its narrow cell, the value after it",
          { { "Estimated GFR", "mL/min/1.73 m²", "133", "> 90" }, { "Iron", "72", "ug/dL", "50-175" } },
          { { "egfr", "133", "mL/min/1.73 m²", 90.0, none }, { "iron", "72", "ug/dL", 50.0, 175.0 } },
          {},
          "pasted",
          0,
          false,
          kNarrowColumns },
        { "a unit that wraps in its narrow cell, the value before it",
          { { "eGFR", "118", "mL/min/1.73 m²", "> 90" }, { "Iron", "72", "ug/dL", "50-175" } },
          { { "egfr", "118", "mL/min/1.73 m²", 90.0, none }, { "iron", "72", "ug/dL", 50.0, 175.0 } },
          {},
          nullptr,
          0,
          false,
          kNarrowColumns },
    };
}

class PrintedValuesTest : public ShippedCatalogFixture
{
protected:
    LabReportReading pasted(const Shape &shape)
    {
        QStringList text { pastedRow(kHeader) };
        for (const QStringList &cells : shape.rows)
            text.append(pastedRow(cells, shape.tabbed));
        return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
    }

    LabReportReading fromPdf(const Shape &shape)
    {
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        QList<TableLine> lines { { kHeader } };
        for (const QStringList &cells : shape.rows)
            lines.append({ cells, shape.cellsLower > 0 ? 20.0 : 16.0, shape.cellsLower });
        writeTableLinesPdf(path, lines, shape.columns.isEmpty() ? kColumns : shape.columns);
        return readReportPdf(*tables, path, kNow);
    }

    void expectStored(const LabReportReading &reading, const Shape &shape, bool pdf = false)
    {
        const QList<Stored> &stored = pdf && shape.storedInPdf ? *shape.storedInPdf : shape.stored;
        QList<ParsedLabLine> lines = reading.lines;
        std::stable_sort(lines.begin(), lines.end(),
                         [](const ParsedLabLine &a, const ParsedLabLine &b) { return a.code < b.code; });
        QStringList codes;
        for (const ParsedLabLine &line : lines)
            codes.append(line.code + QLatin1Char('=') + line.value);
        ASSERT_EQ(lines.size(), stored.size())
            << codes.join(QLatin1String(", ")).toStdString() << "; named: " << reading.unread.join(" | ").toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const ParsedLabLine &line = lines.at(i);
            const Stored &want = stored.at(i);
            SCOPED_TRACE(line.sourceLine.toStdString());
            EXPECT_EQ(line.code, want.code);
            EXPECT_EQ(line.value, want.value);
            EXPECT_TRUE(isPrintedUnit(want.unit, line)) << line.unit.toStdString();
            EXPECT_EQ(line.low, want.low);
            EXPECT_EQ(line.high, want.high);
            EXPECT_EQ(line.bands ? line.bands->size() : 0, want.bands);
        }
        EXPECT_EQ(reading.unread, pdf && shape.namedInPdf ? *shape.namedInPdf : shape.named);
    }
};

// Where a number stands in a printed row: its text and position.
struct PrintedNumber
{
    QString text;
    qsizetype start;
    qsizetype end;
};

// The numbers printed in a row. Pieces apart by a comma, point, thin or
// no-break space are one number; pieces apart by a blank are one number only
// when they group as digits do (1 50 000, 9 777), no plain number follows
// after a dash (182 200 - 239 is a value and a range), and no comparison sign
// stands before them (< 150 210 is a limit and a value).
QList<PrintedNumber> printedNumbers(const QString &row)
{
    static const QRegularExpression number = ecmaRegex(
        QStringLiteral(R"((?<![\d.,A-Za-z])\d+(?:[.,\u2009\u202f\u00a0]\d+)*(?: \d{2,3}(?![\d.,]))*)"));
    static const QRegularExpression grouped = ecmaRegex(QStringLiteral(R"(^(?:\d{1,3}(?: \d{3})+|\d{1,2}(?: \d{2})* \d{3})$)"));
    static const QRegularExpression plainAfterDash = ecmaRegex(QStringLiteral(R"(^\s*(?:-|–|to)\s*\d+(?:\.\d+)?(?! \d))"));
    static const QRegularExpression signBefore = ecmaRegex(QStringLiteral(R"([<>≤≥]=?\s*$)"));
    QList<PrintedNumber> numbers;
    for (auto it = number.globalMatch(row); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString text = m.captured(0);
        if (!text.contains(QLatin1Char(' '))
            || (ecmaTest(grouped, text) && !ecmaTest(plainAfterDash, row.mid(m.capturedEnd()))
                && !ecmaTest(signBefore, row.left(m.capturedStart())))) {
            numbers.append({ text, m.capturedStart(), m.capturedEnd() });
            continue;
        }
        qsizetype at = m.capturedStart();
        for (const QString &piece : text.split(QLatin1Char(' '))) {
            numbers.append({ piece, at, at + piece.size() });
            at += piece.size() + 1;
        }
    }
    return numbers;
}

QString digitsOf(const QString &text)
{
    QString digits = text;
    digits.removeIf([](QChar c) { return !c.isDigit(); });
    return digits;
}

// True when `value` is a result printed in `row`: a whole number there whose
// digits are the value's, neither part of the test's name (a word of the name
// follows it, or letters touch it) nor a limit (a dash joins it to another
// number, or a comparison sign stands before it while the value has none).
bool printedAsResult(const QString &value, const QString &row)
{
    static const QRegularExpression nameWordAfter = ecmaRegex(QStringLiteral(R"(^\s+(?!(?:High|Low|mmHg)\b)[A-Za-z]{3,}\b(?![/%]))"));
    static const QRegularExpression rangeAfter = ecmaRegex(QStringLiteral(R"(^\s*(?:-|–|to)\s*\d)"));
    static const QRegularExpression rangeBefore = ecmaRegex(QStringLiteral(R"(\d\s*(?:-|–|to)\s*$)"));
    static const QRegularExpression signBefore = ecmaRegex(QStringLiteral(R"([<>≤≥]=?\s*$)"));
    const QString digits = digitsOf(value);
    const bool signedValue = value.startsWith(QLatin1Char('<')) || value.startsWith(QLatin1Char('>'));
    for (const PrintedNumber &number : printedNumbers(row)) {
        if (digitsOf(number.text) != digits)
            continue;
        const QString before = row.left(number.start);
        const QString after = row.mid(number.end);
        const bool touchesLetters = (!before.isEmpty() && before.back().isLetter())
            || (!after.isEmpty() && (after.front().isLetter() || after.startsWith(QLatin1String("-"))));
        if (touchesLetters && !ecmaTest(rangeAfter, after))
            continue;
        if (ecmaTest(nameWordAfter, after) || ecmaTest(rangeAfter, after) || ecmaTest(rangeBefore, before))
            continue;
        if (!signedValue && ecmaTest(signBefore, before))
            continue;
        return true;
    }
    return false;
}

} // namespace

TEST_F(PrintedValuesTest, EachShapeIsStoredAsPrintedOrLeftOutAndNamed)
{
    for (const Shape &shape : shapes()) {
        SCOPED_TRACE(shape.name);
        if (!shape.openOn || qstrcmp(shape.openOn, "pasted") != 0) {
            SCOPED_TRACE("pasted");
            expectStored(pasted(shape), shape);
        }
        if (!shape.openOn || qstrcmp(shape.openOn, "PDF") != 0) {
            SCOPED_TRACE("PDF");
            expectStored(fromPdf(shape), shape, true);
        }
    }
}

TEST_F(PrintedValuesTest, EveryStoredNumberIsPrintedAsItsRowsResult)
{
    // The reports above and the faults they held, each read both ways.
    QList<Shape> reports = shapes();
    reports.append(Shape { "a wide table of many shapes", {}, {} });
    for (const Shape &shape : shapes())
        reports.last().rows += shape.rows;
    for (const Shape &shape : std::as_const(reports)) {
        SCOPED_TRACE(shape.name);
        QStringList printed;
        for (const QStringList &cells : shape.rows)
            printed.append(printedText(pastedRow(cells)));
        for (const LabReportReading &reading : { pasted(shape), fromPdf(shape) }) {
            for (const ParsedLabLine &line : reading.lines) {
                if (!parseReportedValue(line.value).numeric)
                    continue;
                const bool found = std::any_of(printed.cbegin(), printed.cend(), [&](const QString &row) {
                    return printedAsResult(line.value, row);
                });
                EXPECT_TRUE(found) << line.code.toStdString() << " = " << line.value.toStdString() << " from "
                                   << line.sourceLine.toStdString();
            }
        }
    }
}

TEST(PrintedAsResult, TellsAResultFromANumberOfTheNameOrTheRange)
{
    const struct
    {
        const char *value;
        const char *row;
        bool result;
    } cases[] = {
        { "2.45", "Calcium 2,45 mmol/L 2,20 - 2,60", true },
        { "2", "Calcium 2,45 mmol/L 2,20 - 2,60", false },
        { "2.2", "Calcium 2,45 mmol/L 2,20 - 2,60", false },
        { "208685", "Platelet Count 2 08 685 /cumm 1 50 000 - 4 10 000", true },
        { "2", "Platelet Count 2 08 685 /cumm 1 50 000 - 4 10 000", false },
        { "25", "Vitamin D - 25 Hydroxy ng/mL 23.2 30 - 100", false },
        { "23.2", "Vitamin D - 25 Hydroxy ng/mL 23.2 30 - 100", true },
        { "31.5", "Mean Corpuscular Hb Concentration (MCHC)33.3 g/dL 31.5 - 34.5", false },
        { "33.3", "Mean Corpuscular Hb Concentration (MCHC)33.3 g/dL 31.5 - 34.5", true },
        { "50", "HDL Cholesterol > 50 61 mg/dL", false },
        { "61", "HDL Cholesterol > 50 61 mg/dL", true },
        { "182", "Total Cholesterol 182 200 - 239", true },
        { "3", "Pus Cells 3-4 /hpf 0 - 5", false },
        { "0", "Epithelial Cells Occasional /hpf 0 - 5", false },
        { "12", "Vitamin B12 450 pg/mL", false },
        { "<5", "C-Reactive Protein < 5 mg/L", true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(printedAsResult(QString::fromUtf8(c.value), QString::fromUtf8(c.row)), c.result)
            << c.value << " in " << c.row;
}

// A row's unit is the one printed beside its value's own cell, whatever else
// of the row repeats the value's digits (the name, a code column, the range)
// or prints a unit (a range before the value, a previous result's column).
TEST_F(PrintedValuesTest, TheUnitIsTheOneBesideTheValue)
{
    struct Test
    {
        const char *code;
        const char *name;
        const char *unit;
        const char *value;
        const char *range; // holds the value's digits as a limit
    };
    const Test tests[] = {
        { "b12", "Vitamin B12", "pg/mL", "12", "12 - 911" },
        { "vitd", "25-OH Vitamin D", "ng/mL", "25", "25 - 100" },
        { "ferritin", "Ferritin", "ng/mL", "30", "30 - 400" },
        { "hba1c", "HbA1c", "%", "5.6", "4.0 - 5.6" },
        { "glu_f", "Glucose Fasting", "mg/dL", "100", "70 - 100" },
        { "alt", "SGPT", "U/L", "45", "0 - 45" },
        { "mcv", "MCV", "fL", "88", "83 - 88" },
        { "apob_apoa1_ratio", "Apo B/Apo A1 Ratio", "ratio", "1", "0.5 - 1" }, // a unit's word in the name
    };
    std::mt19937 random(2718);
    int read = 0;
    const auto chance = [&random] { return std::uniform_int_distribution<int>(0, 1)(random) == 1; };
    for (int round = 0; round < 160; ++round) {
        const Test &test = tests[std::uniform_int_distribution<std::size_t>(0, std::size(tests) - 1)(random)];
        const QString value = QString::fromUtf8(test.value);
        const QString unit = QString::fromUtf8(test.unit);
        // A unit of another row's test, printed where it is not the value's.
        const QString other = QString::fromUtf8(QByteArrayLiteral("mmol/L"));
        QStringList cells;
        if (chance())
            cells << value; // a lab's code column of the same digits
        cells << QString::fromUtf8(test.name);
        QString besideValue;
        switch (std::uniform_int_distribution<int>(0, 6)(random)) {
        case 0: // the unit after the value, the range after it
            cells << value << unit << QString::fromUtf8(test.range);
            besideValue = unit;
            break;
        case 1: // the unit first
            cells << unit << value << QString::fromUtf8(test.range);
            besideValue = unit;
            break;
        case 2: // the range first, its unit beside the value
            cells << QString::fromUtf8(test.range) << unit << value;
            besideValue = unit;
            break;
        case 3: // no unit; a previous result in another unit after the value
            cells << value << QStringLiteral("H") << QStringLiteral("7.1") << other;
            break;
        case 4: // the unit after the range, in a column of its own
            cells << value << QString::fromUtf8(test.range) << unit;
            besideValue = unit;
            break;
        case 5: // in a sentence, without a unit; the next result's after it
            cells = QStringList { QStringLiteral("On review, your %1 was %2 and your Sodium came back at 139 mmol/L.")
                                      .arg(QString::fromUtf8(test.name), value) };
            break;
        default: // no unit at all
            cells << value << QString::fromUtf8(test.range);
            break;
        }
        const Shape shape { "", { cells }, {} };
        SCOPED_TRACE(pastedRow(cells).toStdString());
        for (const LabReportReading &reading : { pasted(shape), fromPdf(shape) }) {
            for (const ParsedLabLine &line : reading.lines) {
                if (line.code != QLatin1String(test.code))
                    continue;
                ++read;
                EXPECT_EQ(line.value, value);
                EXPECT_TRUE(besideValue.isEmpty() ? line.unit.isEmpty() : isPrintedUnit(besideValue, line))
                    << line.unit.toStdString();
            }
        }
    }
    EXPECT_GT(read, 100);
}
