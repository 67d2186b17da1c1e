#pragma once

#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// "\r\n", then every remaining "\r", next line (U+0085) and line or
// paragraph separator (U+2028, U+2029), become "\n".
QString unifyLineBreaks(const QString &text);

// The lines of a text after unifying its line breaks, each trimmed, blank
// lines left out.
QStringList nonBlankLines(const QString &text);

// Every run of spaces and tabs made one space.
QString collapseSpacesAndTabs(const QString &text);

// How many pieces a text splits into at runs of white space (leading or
// trailing white space gives an empty piece).
int whitespacePieceCount(const QString &text);

// Numbers printed in digit groups written as plain digits: "6,820" and
// "1,234,567" (groups of three), "2,51,000" (Indian lakh groups) and
// "251 000" with thin spaces all lose their separators. A decimal comma
// ("12,5") and numbers within longer digit runs stay as they are.
QString joinDigitGroups(const QString &text);

// A summary line of several results ("Hb 13.2, WBC 7.1; Plt 250 and FBS
// 96", "Summary: Hb: 13.2, K - 4.2.") as one piece per result, a dash
// between name and value made a blank; any other line alone. Each piece
// must be a name and a number, with an optional flag, unit and range in
// brackets.
QStringList resultListPieces(const QString &line);

// A value's line without the caption it starts with ("Result: 101 mg/dL",
// "Value 139 mmol/L", "Your Result: 0.4") nor the caption of a range after
// the value ("Result : 1.1 mg/dL Reference Range: 0.7 - 1.3" reads "1.1
// mg/dL 0.7 - 1.3"); any other line as it is.
QString withoutValueCaption(const QString &line);

// The number a capture group holds; none when the group took no part in the
// match or does not read as a number.
std::optional<double> capturedNumber(const QRegularExpressionMatch &match, int group);

// True when a capture group took part in the match.
bool hasCaptured(const QRegularExpressionMatch &match, int group);

} // namespace corvane
