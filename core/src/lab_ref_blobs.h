#pragma once

#include <QString>

// Reference-band blocks printed under a result, and footnote marks, cleared
// out of report text so each result keeps its value, unit and range on one
// line. Every pass is pure and returns text.
namespace corvane {

// Trailing asterisks, carets and bullets removed from every line; blank
// lines stay.
QString stripOcrLabelArtifacts(const QString &text);

// Band labels between a value and its unit removed, "Non" + "Pregnant" split
// over two lines rejoined, lines that are only a band label removed.
QString stripInlineBiologicalRefLabels(const QString &text);

// A test line and the band block below it collapsed into one line with name,
// value, first range and unit; section and panel titles removed.
QString collapseBiologicalRefBlobs(const QString &text);

} // namespace corvane
