#pragma once

#include <QString>

// The text around a report's results table (letterhead, patient block,
// explanations, footers) taken out before lines are matched. Every pass is
// pure and returns text.
namespace corvane {

// Interpretation and comment blocks, long explanatory sentences and method
// lines removed.
QString stripInterpretationBlocks(const QString &text);

// Page-number, address, contact, accreditation and signature lines removed,
// but only from text that holds results; blank lines always go.
QString stripOcrFooterNoise(const QString &text);

// The text cut down to the results table: from after its column titles (or
// its first test line) to before the first line that ends the table.
QString extractLabResultsTableWindow(const QString &text);

// The text from which reference bands are read by label: the raw text with
// its line breaks unified and broken ranges joined, nothing cut away.
QString prepTextForBiologicalBandExtract(const QString &text);

// True when a line reads like a result row (a name, then a number, and a
// unit, a range or a short line).
bool looksLikeResultRow(const QString &line);

} // namespace corvane
