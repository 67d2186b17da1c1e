// Numbers read by the report's own convention, numbers that are no result,
// and the flag each line is saved with. Each shape is a small report, read
// pasted, from a PDF with its cells in table columns and from a PDF with its
// cells set lower than the name, against the shipped catalogue: the test,
// value, unit, range and saved flag of each line, or the line named among
// those not read.

#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "support/pdf_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

using namespace corvane;

namespace {

// Both readers get this moment as the current time, so what a report gives doesn't depend on the
// day the test runs. The earlier-result dates printed in the shapes, such as 27/08/2024, all lie
// before it; a new shape with a later date would put a different case to the reader.
const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));
// Where the cells of a PDF row stand, by their index in the row, for a shape that gives no
// positions of its own. The header fills the first four places, while a row may have a fifth cell:
// in "ESR", "38", "mm/hr", "H", "(1 - 20)" the flag takes the place of the range's title and the
// range itself stands at 480, under no title.
const QList<double> kColumns { 40, 250, 330, 420, 480, 530 };
// Printed above the rows of each shape, whatever cells the rows have. It names no flag, code,
// method or date column, so a row with such a cell has to be read without a title to explain it.
const QStringList kHeader { "Test Description", "Result", "Unit", "Biological Reference Interval" };
// A bound the report doesn't give: "< 200" is expected as none and 200.0. The members of an
// expected line are set by position, so a line with a flag but no range writes none twice to reach
// the flag.
const std::optional<double> none;
using Flag = ObservationFlag;
const std::optional<Flag> noFlag;

// Each way of reading has a bit of its own, so that a shape can hold several in one number:
// pdfColumns | pdfBelow is 2 | 4 = 6, and everyPath is 1 | 2 | 4 = 7. A further way would need the
// next free bit, 8, a larger everyPath, a branch in read() and a place in the test's loop.
enum Path { pastedText = 1, pdfColumns = 2, pdfBelow = 4, everyPath = 7 };

// Words for the failure trace. It expects one way and not a mix: a value other than the first two,
// everyPath among them, comes out as the last name.
const char *pathName(Path path)
{
    return path == pastedText ? "pasted" : path == pdfColumns ? "PDF, table columns" : "PDF, cells below the name";
}

// One stored line: the unit as printed (or the catalogue's spelling of it).
struct Stored
{
    // The name of a test alone doesn't settle its code. Two rows named "Neutrophils" are expected
    // as neut_pct for 50 % and as neut_abs for 5.1 10^3/uL, so a wrong choice between share and
    // count shows up here.
    QString code;
    // Compared as text, in the form the reader stores and not as printed: "13,5" becomes "13.5",
    // "6'149" becomes "6149" and "< 1" becomes "<1". Final zeros count, so "1.020" must not come
    // back as "1.02".
    QString value;
    // Written as this report prints it, since one unit has several spellings; expectRead() accepts
    // the line's unit when isPrintedUnit() says the two agree. It is empty where the row prints no
    // unit.
    QString unit;
    // Where the normal range starts, which need not be a number printed as a range. "Low: < 40
    // High: >= 60" gives 40, and "Deficiency: < 20 Insufficiency: 20 - 29", which grades low
    // values alone, gives 29 with no upper bound.
    std::optional<double> low {};
    // Empty for a range open at the top, as in "Immune: >=10". For bands it is the end of the
    // normal one, so "Sufficiency: 30 - 100" gives 100, and where no band is normal it is the
    // limit at which the high band begins.
    std::optional<double> high {};
    // Empty means the line must be saved without a flag, as for a creatinine of 1.015 with neither
    // a range nor a printed flag. A printed flag outweighs the range: 104 within 70 - 110 is
    // expected high when the row prints H. A bare "Critical" takes its side from the range, so 131
    // against 135 - 145 is critically low.
    std::optional<Flag> flag {};
};

// One small report together with everything that must come out of it. Entries are filled by
// position, so one that sets paths or columns has to write the members before them too, which is
// why many entries hold a pair of empty braces.
struct Shape
{
    // Shown in the trace of a failure, and the one thing that tells which entry failed, as all of
    // them run inside a single test.
    const char *name;
    // Printed under the header in this order, which is part of the case: a row may wrongly take
    // the range of the next one, or pass its own on. A row of one cell is a plain line, such as a
    // note, a phone number or a piece of a wrapped name.
    QList<QStringList> rows;
    // The complete result, in ascending order of code and not in the order printed. expectRead()
    // sorts the lines it read but not this list, so a report that prints hb, wbc, plt is listed
    // here as hb, plt, wbc. A line read but not listed fails the shape, and an empty list means
    // that nothing may be stored.
    QList<Stored> stored;
    // Lines named as not read, each by a piece of its text.
    QStringList named {};
    // Lines printed above the column titles, one cell each (a letterhead).
    QStringList above {};
    // The ways this shape is read in, as bits of Path. It is an int because joining two of the
    // enumerators with | gives an int, which C++ doesn't turn back into a Path by itself.
    int paths = everyPath;
    // Places of the cells in the PDF, with kColumns used when empty; pasted text ignores it. A
    // list should have a place for each cell of the longest row. The spacing can be the point of a
    // case: a date at 400 with its range at 455 has 55 to itself, where the default places, 420
    // and 480, leave 60.
    QList<double> columns {};
};

// Makes one pasted line, its cells a single blank apart, so the text keeps no sign of where one
// cell ends and the next begins: "13.5" and "g/dL" become "13.5 g/dL". Blanks inside a cell are
// kept, so a row can still bring wide gaps of its own by printing them within one cell.
QString pastedRow(const QStringList &cells)
{
    QStringList kept;
    for (const QString &cell : cells) {
        // An empty cell would add a second blank and so hint at a column; left out, it leaves no
        // trace in the line.
        if (!cell.isEmpty())
            kept.append(cell);
    }
    return kept.join(QLatin1Char(' '));
}

// A missing flag gets a word of its own, so that in the compared text it can't be confused with a
// flag that was read as normal.
QString flagName(std::optional<Flag> flag)
{
    return flag ? observationFlagText(*flag) : QStringLiteral("none");
}

// Each entry is a report of its own, so entries can be added or moved freely. The rows within one
// are read together and can decide each other: "13,5" in one row shows that commas mark decimals,
// which makes "6.400" in the next row 6400. Taking a row out of an entry can therefore change what
// the others should give.
QList<Shape> shapes()
{
    // For bands, the expected range is the one labelled normal in whatever words, so "Deficiency:
    // < 9, Insufficiency: 9 - 12, Reference: 13 - 60" gives 13 to 60 and 17 is normal. With no
    // such band it is what the others leave over: "Low: < 2.0, High: > 7.0" gives 2.0 to 7.0,
    // which makes 5.1 normal.
    return {
        // Numbers by the report's own convention.
        { "dots group thousands in a report of decimal commas",
          { { "Hemoglobin", "13,5", "g/dL", "12,0 - 16,0" },
            { "Leucocitos / WBC", "6.400", "/mm3", "4.000 - 10.000" },
            { "Plaquetas / Platelets", "385.000", "/mm3", "150.000 - 450.000" } },
          { { "hb", "13.5", "g/dL", 12.0, 16.0, Flag::normal },
            { "plt", "385000", "/mm3", 150000.0, 450000.0, Flag::normal },
            { "wbc", "6400", "/mm3", 4000.0, 10000.0, Flag::normal } } },
        { "dots group thousands, told by the counts per mm3 alone",
          { { "Plaquetas / Platelets", "385.000", "/mm3", "150.000 - 450.000" },
            { "Leucocitos / WBC", "6.400", "/mm3" } },
          { { "plt", "385000", "/mm3", 150000.0, 450000.0, Flag::normal }, { "wbc", "6400", "/mm3" } } },
        { "dots group thousands of a count in a report of decimal points",
          { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "Platelet Count", "136.000", "/cumm", "150.000 - 410.000" },
            { "Total Leucocyte Count", "12.300", "cells/cumm", "4.000 - 11.000" } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0, Flag::normal },
            { "plt", "136000", "/cumm", 150000.0, 410000.0, Flag::low },
            { "wbc", "12300", "cells/cumm", 4000.0, 11000.0, Flag::high } } },
        { "dots in groups of three, more than one",
          { { "RBC Count", "4.520.000", "/mm3", "4.000.000 - 5.500.000" }, { "Hemoglobin", "13,9", "g/dL" } },
          { { "hb", "13.9", "g/dL" }, { "rbc", "4520000", "/mm3", 4000000.0, 5500000.0, Flag::normal } } },
        { "an apostrophe groups thousands",
          { { "Total Leucocyte Count", "6'149", "/cumm", "4'000 - 11'000" },
            { "Testosterone, Total", "1'095", "ng/dL", "264 - 916" } },
          { { "testosterone", "1095", "ng/dL", 264.0, 916.0, Flag::high },
            { "wbc", "6149", "/cumm", 4000.0, 11000.0, Flag::normal } } },
        { "a dot groups thousands of a signed count, its range grouped alike",
          { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" },
            { "Total Leukocyte Count (TLC)", "<3.283", "cells/cumm", "4.000-11.000" } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0, Flag::normal }, { "wbc", "<3283", "cells/cumm", 4000.0, 11000.0, Flag::low } } },
        // Held as main reads it: a decimal only the physical limits tell.
        { "a dot of three digits that one reading allows, nothing else to tell",
          { { "Creatinine", "1.015", "mg/dL" }, { "Specific Gravity", "1.020" } },
          { { "creat", "1.015", "mg/dL" }, { "u_sg", "1.020", "" } } },
        { "a dot of three digits that both readings allow, nothing else to tell",
          { { "Ferritin", "1.200", "ng/mL" } },
          {},
          { "Ferritin 1.200" } },
        // Numbers that are no result.
        { "a year and a method in brackets after the name, the value signed",
          { { "eGFR (MDRD 2016, IDMS)", ">60" },
            { "Creatinine (Jaffe, IDMS 2009)", "1.1", "mg/dL", "0.7 - 1.3" },
            { "Cystatin C (PENIA, 2010)", "0.92", "mg/L", "0.61 - 0.95" } },
          { { "creat", "1.1", "mg/dL", 0.7, 1.3, Flag::normal },
            { "cystatin_c", "0.92", "mg/L", 0.61, 0.95, Flag::normal },
            { "egfr", ">60", "" } } },
        { "a year and a method apart by a comma in the name's brackets",
          { { "Creatinine (Jaffe 2009, IDMS)", "1.1", "mg/dL", "0.7 - 1.3" },
            { "HbA1c (NGSP 2010, HPLC)", "5.4", "%", "4.0 - 5.6" },
            { "Cholesterol, total (CHOD-PAP 2012, enzymatic)", "182", "mg/dL", "< 200" } },
          { { "creat", "1.1", "mg/dL", 0.7, 1.3, Flag::normal },
            { "hba1c", "5.4", "%", 4.0, 5.6, Flag::normal },
            { "tc", "182", "mg/dL", none, 200.0, Flag::normal } } },
        { "a letterhead's address, phone and PIN code above the table",
          { { "Haemoglobin", "13.5", "g/dL", "13.0 - 17.0" } },
          { { "hb", "13.5", "g/dL", 13.0, 17.0, Flag::normal } },
          {},
          { "Plot 7, MG Road, Fort Kochi", "Plot No. 12, Sector 5, Noida - 201301", "Phone: 0484 2345678",
            "Tel 22 3456 7890, PIN 682001", "Shop 4, Hb Complex, Ward 9" } },
        // Bands by their labels.
        { "bands labelled low and high, none normal",
          { { "HDL Cholesterol", "36", "mg/dL", "Low: < 40 High: >= 60" } },
          { { "hdl", "36", "mg/dL", 40.0, 60.0, Flag::low } } },
        { "a band labelled immune is the normal one",
          { { "Rubella IgG", "6.1", "IU/mL", "Non-immune: <10 ; Immune: >=10" } },
          { { "rubella_igg", "6.1", "IU/mL", 10.0, none, Flag::low } } },
        { "deficiency, insufficiency and sufficiency, each with its unit",
          { { "Vitamin D (25-OH)", "12.2", "ng/mL",
              "Deficiency: < 20 ng/mL Insufficiency: 20 - 29 ng/mL Sufficiency: 30 - 100 ng/mL" } },
          { { "vitd", "12.2", "ng/mL", 30.0, 100.0, Flag::low } } },
        { "deficiency, insufficiency and sufficiency apart by commas",
          { { "25-Hydroxy Vitamin D", "12.2", "ng/mL", "Deficiency : <20, Insufficiency : 20-29, Sufficiency : 30-100" } },
          { { "vitd", "12.2", "ng/mL", 30.0, 100.0, Flag::low } } },
        { "a share and a count of one name, bands printed on the count's row",
          { { "Neutrophils", "50", "%", "40 - 80" }, { "Neutrophils", "5.1", "10^3/uL", "Low: < 2.0, High: > 7.0" } },
          { { "neut_abs", "5.1", "10^3/uL", 2.0, 7.0, Flag::normal },
            { "neut_pct", "50", "%", 40.0, 80.0, Flag::normal } } },
        { "bands after a method with its year in brackets",
          { { "Calcium (ECLIA, 2019)", "9.5", "mg/dL", "Low: < 8.6, High: > 10.3" },
            { "Potassium (ISE, 2012)", "3.3", "mmol/L", "Low: < 3.5  High: > 5.1" } },
          { { "ca", "9.5", "mg/dL", 8.6, 10.3, Flag::normal }, { "k", "3.3", "mmol/L", 3.5, 5.1, Flag::low } } },
        { "bands after a unit the bands are not told",
          { { "Pulse Rate", "80", "bpm", "Low: < 60 ; High: > 100" } },
          { { "pulse", "80", "bpm", 60.0, 100.0, Flag::normal } } },
        { "bands after a name with an ordinal in it",
          { { "TSH (Ultrasensitive), 3rd Generation", "1.9", "uIU/mL", "Low: < 0.4, High: > 4.5" },
            { "Glucose 2nd hr PP", "134", "mg/dL", "Low: < 70 ; Reference: 70 - 140 ; High: > 140" } },
          { { "glu_pp", "134", "mg/dL", 70.0, 140.0, Flag::normal }, { "tsh", "1.9", "uIU/mL", 0.4, 4.5, Flag::normal } } },
        { "bands after a lab's code column",
          { { "Potassium", "01", "3.3", "Low: < 3.5  High: > 5.1" },
            { "MPV (Calculated)", "04", "12.9", "fL", "Low: < 7.5  High: > 11.5" } },
          { { "k", "3.3", "", 3.5, 5.1, Flag::low }, { "mpv", "12.9", "fL", 7.5, 11.5, Flag::high } },
          {},
          {},
          pdfColumns | pdfBelow },
        { "a list of bands wrapped in its column after a code or an earlier result",
          { { "Lipase (CLIA)", "02", "17", "U/L", "Deficiency: < 9, Insufficiency: 9 - 12, Reference: 13 - 60" },
            { "Haemoglobin (Photometry)", "01", "13", "g/dL", "Deficiency: < 8, Insufficiency: 8 - 11, Optimal: 12 - 17" },
            { "HCO3", "28", "30", "05/04/2024", "Deficiency: < 15, Insufficiency: 15 - 21, Desirable: 22 - 29" } },
          { { "bicarb", "28", "", 22.0, 29.0, Flag::normal },
            { "hb", "13", "g/dL", 12.0, 17.0, Flag::normal },
            { "lipase", "17", "U/L", 13.0, 60.0, Flag::normal } },
          {},
          {},
          pdfColumns | pdfBelow,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "a list of bands wrapped in a narrow report's column, its last band on a line of its own",
          { { "Haemoglobin (Photometry)", "09", "11", "g/dL", "Deficiency: < 8, Insufficiency: 8 - 11, Sufficiency: 12 - 17" },
            { "Glucose Fasting (Plasma)", "4.63", "4.49", "27/08/2024",
              "Deficiency: < 2.57 ; Insufficiency: 2.57 - 3.88 ; Optimal: 3.89 - 5.55" } },
          { { "glu_f", "4.63", "", 3.89, 5.55, Flag::normal }, { "hb", "11", "g/dL", 12.0, 17.0, Flag::low } },
          {},
          {},
          pdfColumns | pdfBelow,
          { 40, 150, 205, 260, 315, 365, 410 } },
        // Neither band the row prints is normal: a range read from one of
        // them is that band, and a value above every low grade is no high.
        { "bands that grade only low values, another row after them",
          { { "25 Hydroxy Vitamin D", "75", "Deficiency: < 20  Insufficiency: 20 - 29" },
            { "Vitamin B12", "450", "pg/mL", "211 - 911" },
            { "Ferritin", "12", "ng/mL", "Deficient: < 15, Low: 15 - 30" },
            { "Folate", "2.1", "ng/mL", "Deficiency: < 3  Insufficiency: 3 - 5.9" } },
          { { "b12", "450", "pg/mL", 211.0, 911.0, Flag::normal },
            { "ferritin", "12", "ng/mL", 30.0, none, Flag::low },
            { "folate", "2.1", "ng/mL", 5.9, none, Flag::low },
            { "vitd", "75", "", 29.0, none, Flag::normal } } },
        { "bands on a count's row whose unit stands before its value are no share's",
          { { "Eosinophils", "02", "2.8", "%", "1.0-6.0" },
            { "Note: Eosinophils 6.1-7.2 % suggests prediabetes" },
            { "Eosinophils", "10^3/µL", "0.17", "Low: < 0.02, Desirable: 0.02 - 0.50, High: > 0.50" } },
          { { "eos_pct", "2.8", "%", 1.0, 6.0, Flag::normal } },
          {},
          {},
          pdfColumns | pdfBelow,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "bands on a count's row whose unit stands before its value are that row's",
          { { "Absolute Neutrophil Count", "10^3/µL", "4.9",
              "Deficiency: < 1.3, Insufficiency: 1.3 - 1.9, Optimal: 2.0 - 7.0" },
            { "Eosinophils", "x10^9/L", "0.27", "Low: < 0.02 ; High: > 0.50" },
            { "Eosinophils", "5.9", "%", "(1.0 - 6.0)" } },
          { { "eos_abs", "0.27", "x10^9/L", 0.02, 0.5, Flag::normal },
            { "eos_pct", "5.9", "%", 1.0, 6.0, Flag::normal },
            { "neut_abs", "4.9", "10^3/µL", 2.0, 7.0, Flag::normal } },
          {},
          {},
          pdfColumns | pdfBelow,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "a list of bands wrapped beside a name wrapped in its column",
          { { "Mean Corpuscular Haemoglobin Concentration (MCHC)", "33.5", "g/dl",
              "Low: < 31.5  Normal: 31.5 - 34.5  High: > 34.5" } },
          { { "mchc", "33.5", "g/dl", 31.5, 34.5, Flag::normal } },
          {},
          {},
          pdfColumns,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "bands and a range after an earlier result and its date",
          { { "Neutrophils", "5.1", "7.8", "15/04/2024", "Low: < 2.0, High: > 7.0" },
            { "LDL/HDL Cholesterol Ratio", "3.4", "3.7", "20/10/2024", "Up to 3.5" },
            { "Monocytes %", "< 1", "(2 - 10)" } },
          { { "ldl_hdl_ratio", "3.4", "", none, 3.5, Flag::normal },
            { "mono_pct", "<1", "", 2.0, 10.0, Flag::low },
            { "neut_abs", "5.1", "", 2.0, 7.0, Flag::normal } },
          {},
          {},
          pdfColumns | pdfBelow },
        { "an earlier result's date set so close that its year runs into the range",
          { { "White Blood Cell Count", "8", "11", "01/05/2024", "4 - 11" },
            { "Neutrophils", "5.1", "7.8", "15/04/2024", "Low: < 2.0, High: > 7.0" } },
          { { "neut_abs", "5.1", "", 2.0, 7.0, Flag::normal }, { "wbc", "8", "", 4.0, 11.0, Flag::normal } },
          {},
          {},
          pdfColumns | pdfBelow,
          { 40, 290, 345, 400, 455, 505 } },
        { "an extra column after the range that follows an earlier result and its date",
          { { "Systolic BP", "97", "117", "25/02/2024", "(90 - 120)", "Calculated" },
            { "Na", "142", "139", "19/10/2024", "135 to 145", "HM-193" } },
          { { "bp_sys", "97", "", 90.0, 120.0, Flag::normal }, { "na", "142", "", 135.0, 145.0, Flag::normal } },
          {},
          {},
          pdfColumns | pdfBelow,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "an extra column after a range of decimal commas that follows an earlier result",
          { { "Fasting Plasma Glucose", "4,28", "3,72", "27/10/2024", "3,89 to 5,55", "Haematology" } },
          { { "glu_f", "4.28", "", 3.89, 5.55, Flag::normal } },
          {},
          {},
          pdfColumns | pdfBelow,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "a column's word run into the end of a range in brackets",
          { { "Systolic BP", "97", "117", "25/02/2024(90 - 120)Calculated" },
            { "Sodium", "142", "mmol/L", "[135 - 145]HM-193" } },
          { { "bp_sys", "97", "", 90.0, 120.0, Flag::normal }, { "na", "142", "mmol/L", 135.0, 145.0, Flag::normal } },
          {},
          {},
          everyPath,
          { 40, 250, 300, 350, 400 } },
        { "a lab's code between the unit and the range",
          { { "ESR 1st hour", "9", "mm/1st hr", "CH179", "(0 - 20)" } },
          { { "esr", "9", "mm/1st hr", 0.0, 20.0, Flag::normal } } },
        { "a name with a number of its own, an earlier result and its date before the bands",
          { { "Glucose Fasting (Plasma)", "4.63", "4.49", "27/08/2024",
              "Deficiency: < 2.57 ; Insufficiency: 2.57 - 3.88 ; Optimal: 3.89 - 5.55" },
            { "Glucose (Hexokinase) 2 hrs after meal", "122", "67", "22/09/2024", "Low: < 70  High: > 140" } },
          { { "glu_f", "4.63", "", 3.89, 5.55, Flag::normal }, { "glu_pp", "122", "", 70.0, 140.0, Flag::normal } },
          {},
          {},
          pdfColumns | pdfBelow,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "bands of decimal commas apart by semicolons",
          { { "Mean Corpuscular Haemoglobin Concentration (MCHC)", "31,8", "g/dl",
              "Low: < 31,5 ; Normal: 31,5 - 34,5 ; High: > 34,5" } },
          { { "mchc", "31.8", "g/dl", 31.5, 34.5, Flag::normal } },
          {},
          {},
          pdfColumns | pdfBelow,
          { 40, 290, 345, 400, 455, 505, 550 } },
        { "ranges in square brackets, an ion with its charge on the next row",
          { { "cNa", "137", "mmol/L", "[135 - 145]" }, { "cHCO3-", "22", "mmol/L", "[22 - 29]" } },
          { { "bicarb", "22", "mmol/L", 22.0, 29.0, Flag::normal }, { "na", "137", "mmol/L", 135.0, 145.0, Flag::normal } } },
        { "bands of a test whose name starts as another's, that row named",
          { { "Glucose tolerance 2 hour", "mmol/L", "6.71", "Reference: < 7.77  Borderline: 7.77 - 9.71  High: > 9.71" },
            { "Glucose", "81", "mg/dL", "70 to 140" } },
          { { "glu_r", "81", "mg/dL", 70.0, 140.0, Flag::normal } },
          { "Glucose tolerance 2 hour" } },
        { "a unit the bands are not told, a phone line below the row",
          { { "Diastolic BP", "63", "mmHg", "60 - 80" }, { "City Diagnostics Ph: 0484-2345678" } },
          { { "bp_dia", "63", "mmHg", 60.0, 80.0, Flag::normal } } },
        { "a name that starts with a number, a phone line below its row",
          { { "25 Hydroxy Vitamin D (25-OH Vit D)", "42", "ng/mL", "30 to 100" },
            { "City Diagnostics Ph: 0484-2345678" } },
          { { "vitd", "42", "ng/mL", 30.0, 100.0, Flag::normal } } },
        // Printed flags.
        { "a flag in a column of its own, the range after it",
          { { "ESR", "38", "mm/hr", "H", "(1 - 20)" },
            { "Sodium", "128", "mmol/L", "L", "135 - 145" },
            { "Potassium", "5.9", "mmol/L", "High", "3.5 - 5.1" } },
          { { "esr", "38", "mm/hr", 1.0, 20.0, Flag::high },
            { "k", "5.9", "mmol/L", 3.5, 5.1, Flag::high },
            { "na", "128", "mmol/L", 135.0, 145.0, Flag::low } } },
        { "a flag after a specimen's column",
          { { "Chloride", "96", "EDTA Blood", "Low", "mmol/L" }, { "Sodium", "149", "Serum", "H", "mmol/L" } },
          { { "cl", "96", "mmol/L", none, none, Flag::low }, { "na", "149", "mmol/L", none, none, Flag::high } } },
        { "a flag glued to the value",
          { { "Cholesterol, total", "6.4(H)", "mmol/L", "(<5.2)" },
            { "Platelets", "136L", "10^3/uL", "150 - 400" },
            { "Glucose Fasting", "126H", "mg/dL", "70 - 99" } },
          { { "glu_f", "126", "mg/dL", 70.0, 99.0, Flag::high },
            { "plt", "136", "10^3/uL", 150.0, 400.0, Flag::low },
            { "tc", "6.4", "mmol/L", none, 5.2, Flag::high } } },
        // A printed flag is the flag: where the row prints no range, and
        // where the lab's own judgement differs from its range.
        { "a flag in a column of its own, no range",
          { { "Total Protein", "5.5", "Low", "g/dL" },
            { "TSH", "7.9", "H", "uIU/mL" },
            { "Ferritin", "8", "ng/mL", "L" },
            { "Vitamin B12", "1450", "pg/mL", "High" } },
          { { "b12", "1450", "pg/mL", none, none, Flag::high },
            { "ferritin", "8", "ng/mL", none, none, Flag::low },
            { "tp", "5.5", "g/dL", none, none, Flag::low },
            { "tsh", "7.9", "uIU/mL", none, none, Flag::high } } },
        { "a flag in the value's cell or glued to it, no range",
          { { "C-Reactive Protein", "48 H", "mg/L" }, { "Calcium", "7.1(L)", "mg/dL" }, { "Albumin", "2.9L", "g/dL" } },
          { { "alb", "2.9", "g/dL", none, none, Flag::low },
            { "ca", "7.1", "mg/dL", none, none, Flag::low },
            { "crp", "48", "mg/L", none, none, Flag::high } } },
        { "critical flags, no range",
          { { "Sodium", "118", "LL", "mmol/L" },
            { "Potassium", "6.9", "HH", "mmol/L" },
            { "Glucose Fasting", "38", "mg/dL", "Critical Low" } },
          { { "glu_f", "38", "mg/dL", none, none, Flag::criticalLow },
            { "k", "6.9", "mmol/L", none, none, Flag::criticalHigh },
            { "na", "118", "mmol/L", none, none, Flag::criticalLow } } },
        { "a printed flag that differs from the range",
          { { "Haemoglobin", "12.6", "g/dL", "L", "12.0 - 16.0" },
            { "Potassium", "6.8", "mmol/L", "HH", "3.5 - 5.1" },
            { "Glucose Fasting", "104", "mg/dL", "70 - 110", "H" },
            { "Sodium", "131", "mmol/L", "Critical", "135 - 145" } },
          { { "glu_f", "104", "mg/dL", 70.0, 110.0, Flag::high },
            { "hb", "12.6", "g/dL", 12.0, 16.0, Flag::low },
            { "k", "6.8", "mmol/L", 3.5, 5.1, Flag::criticalHigh },
            { "na", "131", "mmol/L", 135.0, 145.0, Flag::criticalLow } } },
        { "a printed flag after a value printed after its range",
          { { "Specific Gravity", "1.00 - 1.03", "1.00", "L" }, { "Potassium", "3.5 - 5.1", "mmol/L", "5.1", "H" } },
          { { "k", "5.1", "mmol/L", 3.5, 5.1, Flag::high }, { "u_sg", "1.00", "", 1.0, 1.03, Flag::low } } },
        // A flag between a value and its unit on a line of their own.
        { "a flag between the value and its unit, the name on the line above",
          { { "Blood Glucose" }, { "142 H mg/dL" }, { "Total Protein" }, { "5.5 Low g/dL" }, { "Vitamin D (25-OH)" },
            { "25 Low ng/mL" } },
          { { "glu_r", "142", "mg/dL", none, none, Flag::high },
            { "tp", "5.5", "g/dL", none, none, Flag::low },
            { "vitd", "25", "ng/mL", none, none, Flag::low } },
          {},
          {},
          pastedText },
        { "a flag between the value and its unit, the name wrapped round them",
          { { "Gamma Glutamyl" }, { "78 H U/L" }, { "Transferase (GGT)" } },
          { { "ggt", "78", "U/L", none, none, Flag::high } },
          {},
          {},
          pastedText },
        // The next row's cells are no bands of the row above, where the
        // catalogue does not know its name whole.
        { "a next row whose value is a limit, its range after it",
          { { "SGPT/ALT", "44", "U/L", "7 to 55" },
            { "Total Leucocyte", "/cumm", "< 6501", "4000 to 11,000" },
            { "Count" },
            { "Chloride", "98", "mmol/L", "98 - 107" },
            { "Whole Blood HDL Cholesterol (ECLIA, 2019)", "<65", "mg/dL", "> 40" },
            { "HbA1c", "09", "21", "mmol/mol", "Low: < 20 ; High: > 38" },
            { "HIV I & II Antibody Reactive (3.10) < 1.00 Non Reactive Special" } },
          { { "alt", "44", "U/L", 7.0, 55.0, Flag::normal },
            { "cl", "98", "mmol/L", 98.0, 107.0, Flag::normal },
            { "hba1c_ifcc", "21", "mmol/mol", 20.0, 38.0, Flag::normal } },
          {},
          {},
          pastedText },
        { "a next row whose name wraps round its value and bands",
          { { "HbA1c", "20", "mmol/mol", "(20 - 38)" },
            { "Glycated" },
            { "4.1 % Low: < 4.0 ; High: > 5.6" },
            { "Haemoglobin" },
            { "Na", "< 134", "mmol/L", "135 to 145" },
            { "Estimated Average" },
            { "60 Low mg/dL Low: < 68 ; High: > 117" },
            { "Glucose" } },
          { { "hba1c_ifcc", "20", "mmol/mol", 20.0, 38.0, Flag::normal },
            { "na", "<134", "mmol/L", 135.0, 145.0, Flag::low } },
          {},
          {},
          pastedText },
        { "a name wrapped round its value and bands",
          { { "Serum Bilirubin" },
            { "0.8   mg/dL   Low: < 0.2  High: > 1.2" },
            { "(Total)" },
            { "Random Blood Sugar" },
            { "02   158   mg/dL   Low: < 70 ; High: > 140" },
            { "(RBS)" } },
          { { "bil_t", "0.8", "mg/dL", 0.2, 1.2, Flag::normal }, { "glu_r", "158", "mg/dL", 70.0, 140.0, Flag::high } },
          {},
          {},
          pastedText },
        { "a name alone above a value that is a limit and its range",
          { { "NT-proBNP" }, { "< 81 pg/mL Up to 125" }, { "(Calculated)" } },
          { { "nt_probnp", "<81", "pg/mL", none, 125.0, Flag::normal } },
          {},
          {},
          pastedText },
        // An interpretation line under a row gives no range.
        { "an interpretation line after the row",
          { { "HbA1c", "53", "mmol/mol", "H", "(<42)" }, { "HbA1c 42-47 mmol/mol suggests prediabetes" } },
          { { "hba1c_ifcc", "53", "mmol/mol", none, 42.0, Flag::high } } },
        { "interpretation lines after the rows, other words",
          { { "Glucose Fasting", "118", "mg/dL", "H", "(70 - 99)" },
            { "Fasting glucose 100-125 mg/dL indicates impaired fasting glucose" },
            { "Vitamin D (25-OH)", "24", "ng/mL", "L", "30 - 100" },
            { "Vitamin D 20-29 ng/mL is considered insufficiency" } },
          { { "glu_f", "118", "mg/dL", 70.0, 99.0, Flag::high }, { "vitd", "24", "ng/mL", 30.0, 100.0, Flag::low } } },
    };
}

// Has the two halves of a check: read() puts a shape through the reader in one way, and
// expectRead() holds the result against the same shape. The catalogue tables and the directory for
// the PDF come from the base fixture.
class NumbersFlagsTest : public ShippedCatalogFixture
{
protected:
    // Prints the shape as text or as a PDF and returns what the reader makes of it. It takes one
    // way at a time and doesn't look at shape.paths; the test's loop does that. A mix of bits
    // would be printed as a PDF with its cells in columns.
    LabReportReading read(const Shape &shape, Path path)
    {
        if (path == pastedText) {
            // A copy that starts with the letterhead, so those lines come before the column
            // titles, as on a printed report. The shape itself must stay as it is, because the
            // same one is read again in the other ways.
            QStringList text = shape.above;
            text.append(pastedRow(kHeader));
            for (const QStringList &cells : shape.rows)
                text.append(pastedRow(cells));
            // Each row is a line of its own, so a name wrapped over several rows reaches the
            // reader as separate lines.
            return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
        }
        // The two PDF ways differ in this alone: the same cells go to the same columns, and the
        // results are set lower than the name or level with it.
        const bool below = path == pdfBelow;
        QList<TableLine> lines;
        for (const QString &line : shape.above)
            lines.append({ { line } });
        // The titles stay level with each other in both PDF ways; just the rows below them are
        // changed.
        lines.append({ kHeader });
        // A row of several cells gets 20 and 5 in place of 16 and 0 when its results are to stand
        // lower than the name. A row of one cell keeps 16 and 0, since it has no other cell to set
        // apart from the first.
        for (const QStringList &cells : shape.rows)
            lines.append({ cells, below && cells.size() > 1 ? 20.0 : 16.0, below && cells.size() > 1 ? 5.0 : 0.0 });
        // The same file name serves for each shape and way, so a PDF has to be read before the
        // next one is written, as the last two steps here do.
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(file, lines, shape.columns.isEmpty() ? kColumns : shape.columns);
        return readReportPdf(*tables, file, kNow);
    }

    // A line as "code value [unit] low..high flag", the unit written as the
    // shape prints it where it is that unit.
    static QString described(const Stored &line)
    {
        // Ten digits keep large counts readable and exact: with the default six, 5500000 would be
        // written as 5.5e+06, and close bounds could look alike. A dash marks a missing bound,
        // which a real bound of 0 must not be mistaken for.
        const auto number = [](std::optional<double> v) { return v ? QString::number(*v, 'g', 10) : QStringLiteral("-"); };
        // Filling all the places in one call means a percent sign in a value or unit is not
        // searched again for a place to fill. A line with no range and no flag comes out as "creat
        // 1.015 [mg/dL] -..- none".
        return QStringLiteral("%1 %2 [%3] %4..%5 %6")
            .arg(line.code, line.value, line.unit, number(line.low), number(line.high), flagName(line.flag));
    }

    // Writes both sides as text in the same form and compares them whole, so that a missing line,
    // an extra one or one wrong member fails, and the message shows the entire report.
    void expectRead(const LabReportReading &reading, const Shape &shape)
    {
        QList<ParsedLabLine> lines = reading.lines;
        // Puts the lines in the order the shape lists them in, so the order of reading doesn't
        // matter. Lines with the same code keep the order they were read in, which makes a test
        // stored twice show up the same way on each run.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const ParsedLabLine &a, const ParsedLabLine &b) { return a.code < b.code; });
        QStringList got;
        QStringList want;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const ParsedLabLine &line = lines.at(i);
            // Pairs lines by their place after sorting, which fits when the same codes were read
            // as expected. If one is missing, those after it are held against a neighbour's unit:
            // without hb, the plt line meets "g/dL". The comparison fails in that case anyway, but
            // the units in its message may then be spelled differently. Lines beyond the list get
            // an empty unit.
            const QString printedUnit = i < shape.stored.size() ? shape.stored.at(i).unit : QString();
            // Where the printed spelling stands for the unit that was read, it is used on this
            // side too, so a different spelling in the catalogue is no failure; otherwise the unit
            // read is shown. The flag comes from flagAsSaved(), so it is the saved one that is
            // checked.
            got.append(described({ line.code, line.value, isPrintedUnit(printedUnit, line) ? printedUnit : line.unit,
                                   line.low, line.high, flagAsSaved(line) }));
        }
        for (const Stored &line : shape.stored)
            want.append(described(line));
        // A failure here doesn't end the function, so the named lines are still checked. The lines
        // not read go into the message, as they often show where a missing result went.
        EXPECT_EQ(got.join(QLatin1String(" | ")).toStdString(), want.join(QLatin1String(" | ")).toStdString())
            << "named: " << reading.unread.join(QLatin1String(" | ")).toStdString();
        // Checks just the lines the shape lists. Others may be left unread without a failure, such
        // as notes and phone numbers, so a shape that must have a line named has to say so here.
        for (const QString &piece : shape.named) {
            // The piece may stand anywhere in an unread line, because the reader may name a row
            // with its other cells around it: "Ferritin 1.200" is enough for a line that also has
            // the unit.
            const bool found = std::any_of(reading.unread.cbegin(), reading.unread.cend(),
                                           [&](const QString &line) { return line.contains(piece); });
            EXPECT_TRUE(found) << "not named: " << piece.toStdString()
                               << "; named: " << reading.unread.join(QLatin1String(" | ")).toStdString();
        }
    }
};

} // namespace

// One test goes through all the shapes. The checks are of the kind that carry on after a failure,
// so a single run reports each shape and way that went wrong.
TEST_F(NumbersFlagsTest, EachShapeIsReadAsPrintedWithItsFlagOrNamed)
{
    // The list is made once and lives until the loop ends, so the references to its shapes stay
    // valid throughout.
    for (const Shape &shape : shapes()) {
        SCOPED_TRACE(shape.name);
        // Lists the single ways by hand; everyPath is a mix of them and has no place here. A new
        // way has to be added to this list, or no shape is read in it.
        for (const Path path : { pastedText, pdfColumns, pdfBelow }) {
            // Skips a way whose bit the shape lacks: with paths at 6, pastedText gives 6 & 1 = 0
            // and is passed over, while pdfBelow gives 6 & 4 = 4 and is read.
            if (!(shape.paths & path))
                continue;
            // Adds the way to the shape's name in the trace, since the expected lines are the same
            // for all ways and wouldn't tell which one failed.
            SCOPED_TRACE(pathName(path));
            expectRead(read(shape, path), shape);
        }
    }
}
