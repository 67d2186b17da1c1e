#pragma once

#include "lab_text_catalog.h"
#include "match_catalog.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// A value as a reading path is about to store it, with the printed text it
// was read from.
struct PrintedResult
{
    QString value; // as stored: "5.9", "<0.01", "Reactive"
    QString row; // the printed row, or the span of a sentence, the value came from
    QString name; // the test's name as printed in `row`; empty when unknown
    std::optional<double> low {};
    std::optional<double> high {};
};

// Stands in for each character of a date or time in a masked row.
inline constexpr QChar kDateMask { 0x00a7 };

// The row with the characters of its dates and times ("03/08/2024",
// "12-Jan-2025", "09:15 AM") masked: no number is read inside one, and the
// number before one can be seen to be dated.
QString withDatesMasked(const QString &row);

// What a row makes of a value read from it.
enum class PrintedResultCheck {
    own, // the value is the row's result
    another, // the row prints a result, but not (or not only) this value
    none, // the row prints no number that could be a result
};

// Whether a number stored as a result is a result cell of its own in its
// row: not inside the name's brackets, not an end of a printed range, not
// part of a titre, ratio, date, time, phone number or code column, not glued
// to letters (a unit or a flag after it aside), and, after the name, the only number
// the row prints as a result (its own range and a dated previous result do
// not count). A number printed after a result in words ("Reactive (3.10)
// < 1.00") is the lab's cut-off, not the result. Values in words are not
// judged here (they are `own`).
PrintedResultCheck checkPrintedResult(const PrintedResult &result, const UnitAliasMap &unitAliases);

// A row as a reading path is about to store it under a test: the parts of
// the printed row as the path found them.
struct PrintedRow
{
    QString code; // the test it would be stored as
    QString value; // as stored: "5.9", "Non Reactive"
    QString unit; // as the path read it; empty when none
    QString row; // the printed row, or the span of a sentence
    QString name; // the test's name as printed in `row`; empty when unknown
    // Cells of the columns the layout names (code, specimen, category,
    // previous result, date).
    QStringList columns {};
};

// The words of a row that have no part in a row of its test, in the order
// printed. A word has a part as:
// - a word of one of the test's names or aliases (a misprint of one letter
//   in a long word too), or the name as the catalogue spells it ("2 hrs
//   after meal" is "Post Prandial");
// - a neutral word: a method ("CLIA", "Jaffe"), a specimen the test is done
//   on ("Serum" for a blood test, "Urine" for a urine test), "total" where
//   the test is no part of a total, a word joining a sentence's name to its
//   value;
// - the result cell, whole; the unit, where it is one of the test's (its
//   own, a spelling of it, another scale of it); the range and its words
//   ("to", "up to", a band's label before its limit), a word result after the
//   value (the reference of a test in words); a flag;
// - a cell of a column the layout names.
// Numbers are left to checkPrintedResult.
QStringList wordsLeftOver(const PrintedRow &row, const LabTextCatalog &catalog);

// True when the unit is one of the test's: its own, a spelling of it the
// catalogue knows, or another unit or scale of the test's.
bool isUnitOfTest(const LabTextCatalog &catalog, const QString &code, const QString &unit);

// True when the value is a result the test can have: a number only for a
// test that reports numbers (one with physical limits or a unit), inside the
// limits once read in its unit; a word for a test that reports words, or for
// a test of urine or stool, whose grades a report may print in words
// ("Trace", "2-3").
bool isResultOfTest(const LabTextCatalog &catalog, const QString &code, const QString &value, const QString &unit);

// What a row makes of a result a path is about to store: `own` with the
// test it is, when every word has a part and the result is one the test can
// have. A row whose only word left over is a specimen's is that specimen's
// test of the name where the catalogue has one ("Glucose | Urine | Nil").
// Else `another`: the row is named, never stored.
struct RowOfTest
{
    PrintedResultCheck check = PrintedResultCheck::another;
    QString code;
};
RowOfTest checkRowOfTest(const PrintedRow &row, const LabTextCatalog &catalog);

// True for a table header's title of a column that holds no part of a
// result: the lab's code, the specimen, a category.
bool isNamedColumnTitle(const QString &title);

// The unit a name prints in brackets at its end ("Urea (mmol/L)"), or empty.
QString unitInNameBrackets(const QString &name, const UnitAliasMap &unitAliases);

// The name without the unit it prints in brackets at its end.
QString withoutUnitInBrackets(const QString &name, const UnitAliasMap &unitAliases);

// True for a line that prints no result, whatever test's name or number it
// holds: an address, a way to call, a formula.
bool printsNoResult(const QString &line);

// Where a line comes from: the lines a reading path matched, or the text
// as printed, before its clean-up dropped lines of prose.
enum class RowText { matched, printed };

// True for a line printed as a test's row: a name the catalogue knows a
// test by, among words of its own ("Corrected Calcium", "Urine INR"), and
// after it a cell that may be a result. No line that printsNoResult, nor an
// interpretation, is one; nor is a line of prose, unless printed, where a
// number with its unit must follow the name ("On review, your Haematocrit :
// 36 %."). A line a path neither stored nor named is named when it is one.
bool looksLikeResultRow(const QString &line, const LabTextCatalog &catalog, RowText text = RowText::matched);

// True for a line printed as the row of a test the catalogue may not know:
// a name of letters in any script ("Harnstoff", "Глюкоза (GLU)", "P-Natrium")
// and after it a result cell that a unit, a range or a flag beside it shows
// to be one ("29 mg/dl 17 - 43", "5,4 ммоль/л", "12 * mg/L < 5"), or a
// result in words, English or another language's ("nicht reaktiv"). The
// report's own details ("Age: 37 Yrs", "Page 1 of 2", "Sample ID:
// 240312-0087"), a band's limit after its label, notes, addresses and
// sentences are none.
bool looksLikeRowOfAnyName(const QString &line, const LabTextCatalog &catalog);

// True for a line that prints a detail of the report, its captions alone
// before the first figure ("Form 12B", "Page 1 of 2", "Age: 37 Yrs").
bool printsAReportDetail(const QString &line);

// True for a line of a row's cells printed apart from its name: it starts
// with the value, in figures or in words (English or another language's:
// "nicht reaktiv"), or with the unit before it ("mg/dL < 35 < 100").
bool printsCellsWithoutName(const QString &line, const UnitAliasMap &unitAliases);

// The name without the methods printed beside it: brackets that hold only
// a method and its year, or a method's word after the name ("Pus Cells (IFCC
// 2002)", "Pus Cells CLIA" are "Pus Cells"); an abbreviation's brackets
// ("Reaction (pH)") stay.
QString withoutMethods(const QString &name);

// The letters and digits of a row, lower-cased: a row as the word boxes
// give it and as cleaned text prints it compare alike (the clean-up writes
// the micro sign as "u").
QString printedRowKey(const QString &row);

} // namespace corvane
