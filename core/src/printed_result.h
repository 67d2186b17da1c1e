#pragma once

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

// The letters and digits of a row, lower-cased: a row as the word boxes
// give it and as cleaned text prints it compare alike (the clean-up writes
// the micro sign as "u").
QString printedRowKey(const QString &row);

} // namespace corvane
