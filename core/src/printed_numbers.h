#pragma once

#include <QString>

#include <functional>
#include <optional>

// Numbers as reports print them: a decimal comma or point, digits grouped by
// commas, thin or no-break spaces or blanks. A number is written plainly
// (digits, at most one decimal point) only where its reading is certain.
namespace corvane {

// How a report marks its decimals, by its own numbers.
enum class DecimalMark {
    unknown, // no number tells, or some say a point and some a comma
    point, // "13.5", or commas that can only group digits ("2,51,000", "1,234,567")
    comma, // commas that can only be decimal marks ("2,45", "0,781", "1234,5"), or points
           // that can only group digits ("4.520.000"): a point of three digits groups them
};

// The decimal mark of a report's text. Dates ("12.03.2024") and numbers of a
// comma or point and three digits ("1,015", "385.000": a decimal or a
// thousand) tell nothing.
DecimalMark decimalMarkOf(const QString &text);

// The text with the numbers whose reading is certain written plainly; line
// breaks and everything else stay. Digit groups apart by thin or no-break
// spaces, or by apostrophes in threes ("11'000"), are joined, and so are groups apart by blanks on a line whose range
// is grouped alike ("2 08 685 /cumm 1 50 000 - 4 10 000"); commas that can
// only be decimal marks become points, and commas or points that can only
// group digits ("4.520.000") go. A comma or point and three digits ("1,015",
// "385.000") groups digits on a line that prints a count per microlitre
// without a scale ("/mm3", "/cumm": a count is whole) or a range that read
// as decimals would run backwards ("4000 to 11,000"); else it follows
// `mark`; with an unknown mark, the other numbers of its line, and otherwise
// it stays. A value printed against the closing bracket of a name
// ("(MCHC)33.3") is set apart. Reading the result again, by the mark it
// shows (decimalMarkOf), changes nothing.
QString plainPrintedNumbers(const QString &text, DecimalMark mark);

// One word of `line` read as plainPrintedNumbers reads it in that line.
QString plainPrintedWord(const QString &word, const QString &line, DecimalMark mark);

// plainPrintedNumbers without the comma rules: only the groups apart by
// spaces joined and glued values set apart.
QString plainSpacedNumbers(const QString &text);

// True when a line prints a range of numbers grouped by blanks ("1 50 000 -
// 4 10 000", "4 000 - 10 000"): the line groups its digits so.
bool printsBlankGroupedRange(const QString &line);

// The text with every number grouped by blanks joined ("2 08 685",
// "9 777"), except one a plain number follows after a dash ("182 200 - 239").
QString withBlankGroupsJoined(const QString &text);

// The two readings of a number of one comma or point and three digits
// ("1,015": 1.015 or 1015); none for any other text.
struct CommaReadings
{
    double asDecimal = 0;
    double asThousands = 0;
};
std::optional<CommaReadings> commaReadings(const QString &number);

// True when a line, its numbers read by plainPrintedNumbers with the
// report's `mark`, still holds a number neither the report nor the line
// decides: a comma and three digits, or with an unknown mark a point and
// three digits.
bool hasUndecidedNumber(const QString &line, DecimalMark mark);

// True when `value`, as read from `line`, is only a piece of a number the
// line prints: the part before a comma or point and more digits ("1" of
// "1,015"), or one group of digits apart by blanks ("9" of "9 777"), at every
// place it stands in the line as digits of their own. With `mayBe`, only
// groups that join into a number it allows count.
bool isPartOfPrintedNumber(const QString &line, const QString &value,
                           const std::function<bool(double)> &mayBe = {});

// True when, where `value` stands in `line` as a number of its own, one more
// plain number follows it alone ("Glucose 1 90 mg/dL"): the row prints two
// numbers where it has room for one, and neither is certain to be the result.
// A range after the value ("182 200 - 239"), a row of columns ("13.5 12.0
// 17.0") and a date ("12 12 04/02/2024") are no such thing.
bool isFollowedByALoneNumber(const QString &line, const QString &value);

} // namespace corvane
