#pragma once

#include <QString>

#include <array>

namespace corvane {

// Levenshtein distance over UTF-16 code units.
int editDistance(const QString &a, const QString &b);

// Jaro similarity over UTF-16 code units; 0 when either text is empty.
double jaro(const QString &a, const QString &b);

// Jaro-Winkler similarity: Jaro plus 0.1 per common leading character (up
// to four) of what is left to 1; 1 for equal texts.
double jaroWinkler(const QString &a, const QString &b);

// A text with its character counts, to bound jaroWinkler cheaply: pairs that
// cannot reach a threshold are skipped without comparing them in full.
class SimilarityProfile
{
public:
    explicit SimilarityProfile(const QString &text);

    const QString &text() const { return _text; }

    // False only when jaroWinkler(text(), other.text()) is certainly below the
    // threshold: no more characters can match than the texts have in common.
    bool mayReach(const SimilarityProfile &other, double threshold) const;

private:
    // a-z, 0-9, blank, and one bucket for every other character
    static constexpr int kBuckets = 38;

    QString _text;
    std::array<qsizetype, kBuckets> _counts{};
};

} // namespace corvane
