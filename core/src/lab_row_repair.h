#pragma once

#include <QString>

// Result rows that reached us spread over several lines, rebuilt into one
// line each. Every pass is pure and returns text.
namespace corvane {

// Joins a low line, a dash line and a high line into one range line and, in
// text that is mostly one token per line, label fragments into one label.
QString reflowBrokenPdfLabText(const QString &text);

// Zips a run of test-name lines with as many value lines after it.
QString stitchStackedLabRows(const QString &text);

// Appends a value-and-unit line without a name to the nearest fitting test
// name at most six lines above it.
QString attachOrphanLabValueLines(const QString &text);

} // namespace corvane
