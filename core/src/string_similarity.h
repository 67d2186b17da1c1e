#pragma once

#include <QString>

namespace corvane {

// Levenshtein distance over UTF-16 code units.
int editDistance(const QString &a, const QString &b);

// Jaro similarity over UTF-16 code units; 0 when either text is empty.
double jaro(const QString &a, const QString &b);

// Jaro-Winkler similarity: Jaro plus 0.1 per common leading character (up
// to four) of what is left to 1; 1 for equal texts.
double jaroWinkler(const QString &a, const QString &b);

// An upper bound of jaroWinkler(a, b) from the lengths alone, to skip pairs
// that cannot reach a threshold without comparing them.
double jaroWinklerBound(qsizetype lengthA, qsizetype lengthB);

} // namespace corvane
