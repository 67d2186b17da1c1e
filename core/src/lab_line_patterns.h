#pragma once

#include <QRegularExpression>

// The line shapes that every report-text pass and line matcher judges lines
// by. Each pattern is compiled on first use and kept for the process.
namespace corvane::labpat {

// A value alone, with an optional H/L flag.
const QRegularExpression &valueLineRe();
// A value with a unit and an optional range or limit.
const QRegularExpression &valueUnitLineRe();
// A short unit-like word.
const QRegularExpression &unitLineRe();
// A dash alone: a unit or range printed as a placeholder.
const QRegularExpression &loneDashLine();
// A range alone. Groups: 1 low, 2 high, 3 limit after "up to", 4 limit after "<".
const QRegularExpression &rangeLineRe();
// A known unit standing alone on its line.
const QRegularExpression &labUnitOnlyLine();
// A known unit word anywhere in a line (forms with a capital I stand for a misread slash).
const QRegularExpression &labUnitToken();
// A line naming an assay method.
const QRegularExpression &methodNoiseLine();
// A reference-band label alone on its line (population, age span, sex, cut-off name).
const QRegularExpression &refBandLabelLine();
// Header words and column titles at the start of a line.
const QRegularExpression &headerNoise();
// The heading of a block of explanation.
const QRegularExpression &interpretationHeader();
// Phrases of explanatory prose.
const QRegularExpression &prosePhrases();
// A numbered explanation line.
const QRegularExpression &glossaryNumbered();
// A line after which no results follow.
const QRegularExpression &tableWindowEndLine();
// A number glued to an H or L flag and an asterisk.
const QRegularExpression &hlFlagGlued();
// Two whole numbers joined by a dash or "to" anywhere in a line; the first
// respects letter case, the second does not.
const QRegularExpression &rangeInLine();
const QRegularExpression &rangeInLineAnyCase();
// A result printed in words: a grade (Nil, Trace, Occasional, Few, "++",
// "2+"), a finding (Positive, Not detected) or a colour or look (Pale
// Yellow, Clear). The pattern source without groups, to anchor or embed
// (case-insensitive), and the pattern of a whole text.
QString textResultSource();
const QRegularExpression &textResult();
// A result in words as a cell of its own prints it whole: the words of a
// result with up to three words of a group or grade before them ("B Rh
// Negative", "Weakly Reactive").
const QRegularExpression &wordResultCell();
// A row whose result in words has the lab's index in brackets after it
// ("HIV I & II Antibody Reactive (3.10) < 1.00 Non Reactive"). Group 1 is
// the name.
const QRegularExpression &wordResultWithIndexRow();
// Words whose only numbers count hours or an order ("2 hrs after meal",
// "3rd Generation", "1st hour"): a part of a test's name, never a value.
const QRegularExpression &qualifierNumberWords();
// A page separator of extracted PDF text ("--- page 2 of 3 ---"). Group 1 is
// the page number.
const QRegularExpression &pageSeparatorLine();

// Footer shapes: "Page 1 of 2" anywhere; a closing line ("End of Report");
// a telephone, fax or e-mail label; an e-mail address; a postal code.
const QRegularExpression &pageOfCount();
const QRegularExpression &reportClosingLine();
const QRegularExpression &contactLabel();
const QRegularExpression &emailAddress();
const QRegularExpression &postalCode();

} // namespace corvane::labpat
