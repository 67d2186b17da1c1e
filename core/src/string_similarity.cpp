#include "string_similarity.h"

#include <algorithm>
#include <vector>

namespace corvane {

namespace {

constexpr int kMaxPrefix = 4;
constexpr double kPrefixScale = 0.1;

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
        std::swap(previous, current);
    }
    return previous.back();
}

double jaro(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    const qsizetype window = std::max<qsizetype>(0, std::max(a.size(), b.size()) / 2 - 1);
    std::vector<bool> aMatched(size_t(a.size()), false);
    std::vector<bool> bMatched(size_t(b.size()), false);
    qsizetype matches = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const qsizetype from = std::max<qsizetype>(0, i - window);
        const qsizetype to = std::min(b.size() - 1, i + window);
        for (qsizetype j = from; j <= to; ++j) {
            if (!bMatched[size_t(j)] && a.at(i) == b.at(j)) {
                aMatched[size_t(i)] = true;
                bMatched[size_t(j)] = true;
                ++matches;
                break;
            }
        }
    }
    if (matches == 0)
        return 0;
    qsizetype outOfOrder = 0;
    qsizetype j = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!aMatched[size_t(i)])
            continue;
        while (!bMatched[size_t(j)])
            ++j;
        if (a.at(i) != b.at(j))
            ++outOfOrder;
        ++j;
    }
    const double m = double(matches);
    return (m / double(a.size()) + m / double(b.size()) + (m - double(outOfOrder) / 2) / m) / 3;
}

double jaroWinkler(const QString &a, const QString &b)
{
    if (a == b)
        return 1;
    const double j = jaro(a, b);
    int prefix = 0;
    while (prefix < kMaxPrefix && prefix < a.size() && prefix < b.size() && a.at(prefix) == b.at(prefix))
        ++prefix;
    return j + prefix * kPrefixScale * (1 - j);
}

double jaroWinklerBound(qsizetype lengthA, qsizetype lengthB)
{
    if (lengthA == 0 || lengthB == 0)
        return lengthA == lengthB ? 1 : 0;
    // At most min(|a|, |b|) characters can match, none out of order.
    const double m = double(std::min(lengthA, lengthB));
    const double j = (m / double(lengthA) + m / double(lengthB) + 1) / 3;
    return j + kMaxPrefix * kPrefixScale * (1 - j);
}

} // namespace corvane
