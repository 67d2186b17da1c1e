#pragma once

#include <QRegularExpression>
#include <QString>

// Line tests shared by the report-text passes and the lab-text matcher. All
// are pure and accept any text.
namespace corvane {

// Lower case with every run of characters other than a-z and 0-9 removed, so
// one phrase folds to one text whatever its spacing and punctuation.
QString ocrLooseFold(const QString &text);

// True when a folded text holds a fragment of explanatory prose.
bool looseLooksEducational(const QString &folded);

// True when a line explains tests rather than reporting a result.
bool isEducationalProse(const QString &line);

// True for a letterhead's address or contact line ("Plot 7, MG Road, Fort
// Kochi", "Phone: 0484 2345678", "Tel 22 3456 7890, PIN 682001"): a word
// of an address or of a way to call, and a comma or the word first. Its
// numbers are no results.
bool isAddressOrContactLine(const QString &line);

// True when a line holds a test name and nothing else.
bool looksLikeAnalyteLabelLine(const QString &line);

// True for a section or panel heading ("HAEMATOLOGY", "Liver Function Test").
bool isLabSectionOrPanelTitle(const QString &line);

// A number followed by an H or L flag and an asterisk becomes the bare number;
// an H or L without an asterisk stays.
QString detachHlFlags(const QString &text);

// A flag glued to a value, or in brackets after it, set apart as a word of
// its own: "136L 10^3/uL" becomes "136 L 10^3/uL", "6.4(H) mmol/L" "6.4 H
// mmol/L", so the row reads as one with a flag column.
QString withGluedFlagsApart(const QString &text);

// Where a word runs into the closing bracket after a number: between
// "120)" and "Calculated", "145]" and "HM-193" (a column's word set close).
const QRegularExpression &wordRunIntoBracket();

// A word run into a closing bracket after a number set apart from it:
// "(90 - 120)Calculated" becomes "(90 - 120) Calculated".
QString withBracketedRangesApart(const QString &text);

} // namespace corvane
