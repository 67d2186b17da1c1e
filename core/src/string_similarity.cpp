/*
 * Scores how alike two texts are, by edit count or by Jaro-Winkler, comparing UTF-16 units
 * exactly, so case counts. The costly score is jaroWinkler, which builds on jaro;
 * SimilarityProfile counts a text's characters once, and mayReach turns two such counts into an
 * upper bound on that score. The bound must never fall below the true score, so a change to the
 * prefix rule or the formula has to be made in both places.
 */
#include "string_similarity.h"

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

constexpr int kMaxPrefix = 4;
constexpr double kPrefixScale = 0.1;
// Room for rounding, so that a pair right at a threshold is never rejected.
constexpr double kRoundingSlack = 1e-9;

} // namespace

int editDistance(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return int(b.size());
    if (b.isEmpty())
        return int(a.size());
    std::vector<int> previous(size_t(b.size()) + 1);
    std::vector<int> current(size_t(b.size()) + 1);
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 0; i < a.size(); ++i) {
        current[0] = int(i) + 1;
        for (qsizetype j = 0; j < b.size(); ++j) {
            const int substitution = previous[size_t(j)] + (a.at(i) == b.at(j) ? 0 : 1);
            current[size_t(j) + 1] =
                std::min({previous[size_t(j) + 1] + 1, current[size_t(j)] + 1, substitution});
        }
        // The finished row becomes `previous`, which is why the result is read from there after
        // the loop; the old row is overwritten next.
        std::swap(previous, current);
    }
    return previous.back();
}

double jaro(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    const qsizetype lengthA = a.size();
    const qsizetype lengthB = b.size();
    const QChar *textA = a.constData();
    const QChar *textB = b.constData();
    // Equal characters match only this far apart: 2 places for two texts of 6, and 0, not -1, for
    // two of 1.
    const qsizetype window = std::max<qsizetype>(0, std::max(lengthA, lengthB) / 2 - 1);
    std::vector<char> matched(size_t(lengthA + lengthB), 0); // a's flags, then b's
    char *aMatched = matched.data();
    char *bMatched = aMatched + lengthA;
    qsizetype matches = 0;
    for (qsizetype i = 0; i < lengthA; ++i) {
        const qsizetype from = std::max<qsizetype>(0, i - window);
        const qsizetype to = std::min(lengthB - 1, i + window);
        for (qsizetype j = from; j <= to; ++j) {
            if (!bMatched[j] && textA[i] == textB[j]) {
                aMatched[i] = 1;
                bMatched[j] = 1;
                ++matches;
                break;
            }
        }
    }
    if (matches == 0)
        return 0;
    qsizetype outOfOrder = 0;
    qsizetype j = 0;
    for (qsizetype i = 0; i < lengthA; ++i) {
        if (!aMatched[i])
            continue;
        // Needs no end check: both texts have equally many flags set, so a flagged partner is
        // still ahead.
        while (!bMatched[j])
            ++j;
        if (textA[i] != textB[j])
            ++outOfOrder;
        ++j;
    }
    const double m = double(matches);
    // Each swapped pair counts twice in `outOfOrder`, hence the half: "martha" and "marhta" give
    // (1 + 1 + (6 - 1) / 6) / 3 = 0.944.
    return (m / double(lengthA) + m / double(lengthB) + (m - double(outOfOrder) / 2) / m) / 3;
}

double jaroWinkler(const QString &a, const QString &b)
{
    // Also gives two empty texts 1, where jaro gives 0.
    if (a == b)
        return 1;
    const double j = jaro(a, b);
    int prefix = 0;
    while (prefix < kMaxPrefix && prefix < a.size() && prefix < b.size() && a.at(prefix) == b.at(prefix))
        ++prefix;
    return j + prefix * kPrefixScale * (1 - j);
}

SimilarityProfile::SimilarityProfile(const QString &text)
    : _text(text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int bucket = kBuckets - 1;
        if (u >= u'a' && u <= u'z')
            bucket = u - u'a';
        else if (u >= u'0' && u <= u'9')
            bucket = 26 + (u - u'0');
        else if (u == u' ')
            bucket = 36;
        ++_counts[size_t(bucket)];
    }
}

bool SimilarityProfile::mayReach(const SimilarityProfile &other, double threshold) const
{
    const qsizetype lengthA = _text.size();
    const qsizetype lengthB = other._text.size();
    // An empty text would make the bound divide by zero, so the exact score decides.
    if (lengthA == 0 || lengthB == 0)
        return jaroWinkler(_text, other._text) >= threshold;
    // Jaro-Winkler grows with the matches and the common prefix; bound both.
    auto bound = [&](qsizetype matches, int prefix) {
        const double m = double(matches);
        // The order term is taken as a full 1, as if no match were out of order, which can only
        // raise the bound.
        const double j = (m / double(lengthA) + m / double(lengthB) + 1) / 3;
        return j + prefix * kPrefixScale * (1 - j);
    };
    const double floor = threshold - kRoundingSlack;
    // The lengths alone first: most keys of a catalogue fail already here.
    if (bound(std::min(lengthA, lengthB), kMaxPrefix) < floor)
        return false;
    qsizetype common = 0;
    // Different characters sharing the last bucket can only overcount the matches, which keeps the
    // bound high enough.
    for (size_t i = 0; i < _counts.size(); ++i)
        common += std::min(_counts[i], other._counts[i]);
    int prefix = 0;
    while (prefix < kMaxPrefix && prefix < lengthA && prefix < lengthB && _text.at(prefix) == other._text.at(prefix))
        ++prefix;
    return bound(common, prefix) >= floor;
}

} // namespace corvane
