#pragma once

#include <QString>

#include <optional>

namespace corvane {

// A double as text: the shortest digits that read back to the same value,
// a fraction on whole numbers ("5.0", "150.0", "-0.25", "0.0"), plain notation
// for 1e-6 <= |x| < 1e21 and exponent form otherwise ("1e-7", "1e+21",
// "1.5e-7"); "NaN", "Infinity", "-Infinity".
QString doubleText(double value);

// A number as a label shows it: whole numbers without a fraction ("150", "4"),
// others as their shortest digits ("4.25", "0.5"); "0" for -0.0; exponent
// forms as in doubleText ("1e-7"); "NaN", "Infinity".
QString wholeOrShortestText(double value);

// Parses a number the way a tolerant double parser reads it: surrounding
// white space ignored, optional sign, digits with an optional point
// (".5" and "5." both read), optional exponent ("1e3", "2.5E-4"),
// "Infinity" and "NaN". Anything else (empty, "1,5", "0x10", "5 mg") is none.
std::optional<double> parseDouble(const QString &text);

// The integer part of a double, saturated to the 64-bit range (NaN gives 0):
// a plain cast of a huge or infinite value is undefined behaviour, and such
// values can arrive in rows written by other devices.
qint64 integerPart(double value);

// Parses an integer (optional sign, decimal digits, surrounding white space).
std::optional<qint64> parseInt(const QString &text);

// An integer's value as JSON decoded it: the text form of a JSON number,
// "2" for 2 and "2.5" for 2.5 (whole doubles print without a fraction,
// since the JSON reader does not keep the int/double distinction).
QString jsonNumberText(double value);

} // namespace corvane
