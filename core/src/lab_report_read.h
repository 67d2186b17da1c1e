#pragma once

#include "flag.h"
#include "lab_report_date.h"
#include "lab_text_catalog.h"
#include "parsed_lab_line.h"
#include "word_box.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// What reading one report gives.
struct LabReportReading
{
    QList<ParsedLabLine> lines;
    LabReportDates dates;
    // The lines named as not read: each line printed as a test's row (in
    // any language) that nothing was stored from, once, in the report's
    // order. No line that prints no result is among them.
    QStringList unread;
};

// Reads a report as every import does (the review screen, the text import
// and the command-line harness), so that they cannot differ. `text` is the
// report text before its clean-up (page markers and patient block kept);
// `boxes` are its words where it has a text layer. With 4 or more boxes the
// word-box path reads the lines, else the cleaned text goes through the line
// matcher; the dates come from readReportDates with the same text and boxes.
// Every line that claims a test stays: of several lines of one test, the one
// whose unit and value fit the test comes first and the others are marked
// `secondClaim`. A test printed with a man's and a woman's band takes the
// band of `sex` ("M" or "F", the person's) as its range.
// Throws what reading the catalogue tables throws.
LabReportReading readLabReport(LabCatalogSource &tables, const QString &text,
                               const std::optional<QList<WordBox>> &boxes, const QDateTime &now,
                               const QString &sex = QString());

// Of several lines of one test, the first that fits the test (its unit, a
// spelling or another unit of the test's, and a value it can take; else the
// first line) takes the first place of that test's lines, and the others are
// marked `secondClaim` with the status "review". Lines of a test of their own
// are left alone.
void markSecondClaims(QList<ParsedLabLine> &lines, const LabTextCatalog &catalog);

// The flag a line is saved with when its review leaves it as read: the one
// the report printed beside the value, else by its limits filled from its
// bands as a store write fills them; of bands for a condition (trimesters)
// the review starts on the first, so by that one.
std::optional<ObservationFlag> flagAsSaved(const ParsedLabLine &line);

// What a value in `unit` is multiplied by to be in the test's canonical
// unit: the catalogue's factor of one of the test's other units, or the
// ratio of two counts per volume ("mill/cmm" for 10^6/µL); none for another
// unit.
std::optional<double> otherUnitFactor(const LabTextCatalog &catalog, const QString &code, const QString &unit);

// True for a printed unit that is only the start of the test's own unit
// ("mL/min/1.73" of "mL/min/1.73 m²", the rest wrapped onto the next line).
bool isUnitCutShort(const LabTextCatalog &catalog, const QString &code, const QString &unit);

// The tests a line may be that only a printed unit tells apart: `code`, its
// share or count twin, and those of `named` (the tests its name gives) whose
// canonical unit is not code's; each once, `code` first.
QStringList testsToldByUnit(const LabTextCatalog &catalog, const QString &code, const QStringList &named = {});

// Of tests only the unit tells apart, the one a value printed without a unit
// is: the one whose typical value lies near the middle of the printed range
// (near the value, without one), in its own unit or another scale of it,
// while every other's lies far from it. None when no one test is near and
// the others far ("PCT 0.2", a percentage or a concentration).
// Which way a flag printed beside a value points.
enum class PrintedFlag { none, low, high };

// The flag printed right after a value that ends at `valueEnd` in `line`
// ("12 L", "1 Low", "180 H*"); none when the next word is no flag.
PrintedFlag flagAfterValue(const QString &line, qsizetype valueEnd);

// A flag printed beside the value must point the way the value lies from
// the chosen test's typical one: "1 Low" is no count of 0.2 - 1.0.
std::optional<QString> testOfUnitlessValue(const LabTextCatalog &catalog, const QStringList &codes, double value,
                                           std::optional<double> low, std::optional<double> high,
                                           PrintedFlag flag = PrintedFlag::none);

// The limit a value breaks: the range the test can physically take, when the
// value (in `unit`, converted where it is one of the test's other units) lies
// outside it. None when it lies inside, when the test has no limit, or when
// the unit is of a scale the catalogue cannot convert from.
std::optional<PhysicalLimit> brokenPhysicalLimit(const LabTextCatalog &catalog, const QString &code,
                                                 double value, const QString &unit);

// True when `value` may be a result of the test as printed in `unit`: inside
// its physical limits, or, printed without a unit, inside them in any scale
// labs print counts in.
bool mayBeResultOf(const LabTextCatalog &catalog, const QString &code, double value, const QString &unit);

} // namespace corvane
