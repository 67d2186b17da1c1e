#pragma once

// What the seeded report generator composes: the tests it prints, the lines
// of a report, and each result as it must be stored if it is stored.

#include "flag.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane::generated {

// The name's column is wide enough for every name.
inline const QList<double> kColumns { 40, 290, 345, 400, 455, 505, 550 };
// A narrow name's column: a long name wraps onto a second line.
inline const QList<double> kNarrowColumns { 40, 150, 205, 260, 315, 365, 410 };
// Test, two or three earlier results and the current one, unit, range: a
// column wide enough for its title, as labs print them.
inline const QList<double> kCumulativeColumns { 40, 200, 280, 360, 440, 495 };

// A numeric test under one printed name, in its printed unit. A test of no
// code is one the catalogue does not have.
struct NumericTest
{
    QString code;
    QString name;
    QString unit;
    std::optional<double> low; // the adult range, in the printed unit
    std::optional<double> high;
    double least = 0; // the values it can take, in the printed unit
    double most = 0;
    int decimals = 0;
};

// A test whose result is printed in words (or as a titre).
struct WordTest
{
    QString code;
    QString name;
    QStringList words;
    bool titre = false;
    QString unit {};
    QString range {};
};

inline bool isSpecimensOwn(const QString &code)
{
    return code.startsWith(QLatin1String("u_")) || code.startsWith(QLatin1String("stool_"));
}

enum class Kind { number, words, titre };

// A result a line prints, as it must be stored if it is stored.
struct Result
{
    QString code; // none: no test of the catalogue, so nothing may be stored from the line
    Kind kind = Kind::number;
    double number = 0;
    QString comparison; // "<" or ">" printed before the number
    QString words; // what a result in words starts with; a titre as printed
    QString unit; // as printed; none when none is printed
    QString name; // as printed
    // Left out, the line must be named among those not read: it prints a
    // result, whether or not the catalogue knows its test. None for a row of
    // a cumulative report that prints no result this time.
    bool mustBeNamed = true;
    // Other tests the line may be stored as, with the value and unit it
    // prints ("Glucose" under a "Urine" specimen word: urine glucose).
    QStringList alsoAs {};
    // The flag its printed band, range or flag gives, where that can be told;
    // `flagKnown` false where it cannot (a "<" value against a low limit).
    bool flagKnown = false;
    std::optional<ObservationFlag> flag {};
    bool flagPrintedOnly = false; // the flag is a printed H or L: no range is printed
    bool flagPrinted = false; // an H or L is printed beside the value: it is the flag, whatever the range
    // Copied without tabs, a cumulative row that leaves a result column empty
    // loses which column each of its results stands under: pasted, its
    // current result cannot be told, and the line must be named.
    bool columnLostWhenPasted = false;

    // The range its row prints, where the line must be stored with it (a
    // row no other row's range or bands may be taken for).
    bool rangeKnown = false;
    std::optional<double> low {};
    std::optional<double> high {};

    // The way the mutation pass broke its row; none for a row as composed.
    QString mutation {};
    // The shape whose recall the row counts towards; none for the others.
    QString family {};
};

struct Line
{
    QStringList cells; // left to right
    QList<Result> results; // none for a line that prints no result
    bool row = false; // a result row (its cells may be set below its name in a PDF)
    bool newPage = false; // in a PDF, the line starts a new page
    // Of a numeric row: the cells of its value and its range; -1 for none.
    qsizetype valueCell = -1;
    qsizetype rangeCell = -1;
    // The mutation that broke the row or put the line in; none for a line as composed.
    QString mutation {};

    QString pasted(const QString &gap) const { return cells.join(gap); }
};

struct Report
{
    unsigned seed = 0;
    QList<Line> lines;
    QList<double> columns = kColumns;
    // Pasted, a wrapped name's value stands between its two lines (as a
    // value centred beside them is copied), else after its first.
    bool valueBetweenNameLines = false;
    // Pasted, the cells stand a tab apart, an empty cell an empty field.
    bool tabbed = false;
    // Decimals follow a comma ("13,8").
    bool comma = false;
    // Pasted, what stands between cells; none for the seed's choice.
    QString gap {};
    // The family whose shape the report prints; none for a seed's report.
    QString family {};
};

} // namespace corvane::generated
