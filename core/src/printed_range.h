#pragma once

#include "match_catalog.h"

#include <QString>

#include <optional>

// Reference ranges as laboratories print them in a range column or after a
// value: "4.20-5.80", "< 200", "<= 130", "> OR = 5.4", "Up to 40", "less
// than 5", each possibly followed by its unit and a lab's own code.
namespace corvane {

// Worded and doubled comparisons written with the signs the row patterns
// read: "> OR = 5.4" and "greater than or equal to 5.4" become ">= 5.4",
// "< or = 8.0" "<= 8.0", "=< 8" "<= 8", "less than 5" "< 5", "more than 60"
// "> 60". Only a comparison a number follows is rewritten; other text stays.
QString withSignComparisons(const QString &text);

// A number as printed in a result or range: "12,5" has a decimal comma,
// "1,234" a thousands separator; none when it reads as no number.
std::optional<double> printedNumber(const QString &text);

// The text the range readers read: digit groups joined ("1,50,000"),
// comparisons written as signs. Reading it again changes nothing.
QString plainRangeText(const QString &text);

// What a range cell holds: its limits and the unit printed after them.
struct PrintedRange
{
    std::optional<double> low;
    std::optional<double> high;
    QString unit; // empty when none is printed after the range
    qsizetype end = 0; // in the plain text: where the range, and its unit, end
};

// A range or a one-sided limit at the start of plainRangeText(text) (blanks
// before it passed over), then the unit printed after it: the longest run of
// up to three words the unit aliases know, else one word that reads as a unit
// ("Million/uL", "x10E3/uL", "mcg/dL", "mIU/L", "IU/L", "cells/uL", "%").
// What follows the unit (a lab's code column, a method) is not part of it.
// None when the text does not start with a range or limit.
std::optional<PrintedRange> readPrintedRange(const QString &text, const UnitAliasMap &unitAliases);

// The unit at the start of `text` by the rule of readPrintedRange; empty
// when the first words are no unit.
QString unitAtStart(const QString &text, const UnitAliasMap &unitAliases);

} // namespace corvane
