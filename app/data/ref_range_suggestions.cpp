/*
 * Turns the ranges and band sets of earlier reports into ranked suggestions and formats them as
 * display texts. Both builders work alike: rows without a limit drop out, the rest fall into
 * buckets by range or by normalised band key, and a bucket counts its rows and tallies their
 * units. A bucket then becomes a suggestion with its most frequent unit, and sorting puts higher
 * counts first with fixed tie-breaks. Range labels and band chips both format limits through
 * limitsText, so they read the same.
 */
#include "data/ref_range_suggestions.h"

#include "data/range_text.h"
#include "number_text.h"
#include "ordered_map.h"
#include "text_util.h"

#include <algorithm>

namespace corvane {

namespace {

const QString kMissingBound = QStringLiteral("\u2014");
constexpr int kChipBands = 3;

QString limitsText(std::optional<double> low, std::optional<double> high)
{
    const QString text = rangeText(low, high, &formatRefNum);
    return text.isEmpty() ? kMissingBound : text;
}

// How often each unit came with one suggestion.
class UnitTally
{
public:
    void add(const QString &unit)
    {
        // Trimming makes "mg/dL" and "mg/dL " one unit. Blank units are not counted, so top()
        // gives none when no row named a unit.
        const QString trimmed = trim(unit);
        if (!trimmed.isEmpty())
            ++_counts[trimmed];
    }

    // The most frequent unit; of equally frequent ones the first in code-unit order.
    std::optional<QString> top() const
    {
        std::optional<QString> best;
        int bestCount = 0;
        for (const auto &[unit, count] : _counts) {
            // The tie-break on the text makes the result independent of the order in which the map
            // is walked.
            if (!best || count > bestCount || (count == bestCount && unit < *best)) {
                best = unit;
                bestCount = count;
            }
        }
        return best;
    }

private:
    OrderedMap<QString, int> _counts;
};

// Ascending with a missing value last.
int compareMissingLast(std::optional<double> a, std::optional<double> b)
{
    // Exactly one value is missing here, and the present one sorts first: 5 against none gives -1.
    if (a.has_value() != b.has_value())
        return a ? -1 : 1;
    // Both are present or both missing at this point, so testing a alone makes it safe to read b
    // as well.
    if (!a || *a == *b)
        return 0;
    return *a < *b ? -1 : 1;
}

} // namespace

QString formatRefNum(double value)
{
    return wholeOrShortestText(value);
}

QString RefRangeSuggestion::rangeLabel() const
{
    return limitsText(low, high);
}

QString RefBandSetSuggestion::chipLabel() const
{
    if (bands.isEmpty())
        return kMissingBound;
    QStringList parts;
    // first() must not be asked for more bands than the list holds, hence the min.
    for (const RefBand &band : bands.first(std::min<qsizetype>(bands.size(), kChipBands))) {
        const QString label = band.label() ? trim(*band.label()) : QString();
        const QString range = limitsText(band.low(), band.high());
        // A band with a blank label shows its range alone, without a leading space.
        parts.append(label.isEmpty() ? range : label + QLatin1Char(' ') + range);
    }
    QString text = parts.join(QStringLiteral(" \u00b7 "));
    const QString unitText = unit ? trim(*unit) : QString();
    if (!unitText.isEmpty())
        text += QLatin1Char(' ') + unitText;
    // With 5 bands, three are written out and the text ends in "+2 more".
    if (bands.size() > kChipBands)
        text += QStringLiteral(" \u00b7 +") + QString::number(bands.size() - kChipBands)
            + QStringLiteral(" more");
    return text;
}

QList<RefRangeSuggestion> buildRefRangeSuggestions(const QList<RefRangeHistoryRow> &rows)
{
    struct Bucket
    {
        std::optional<double> low;
        std::optional<double> high;
        int count = 0;
        UnitTally units;
    };
    // Histories are short; a linear search keeps -0.0 and 0.0 one range.
    std::vector<Bucket> buckets;
    for (const RefRangeHistoryRow &row : rows) {
        // A row with neither limit suggests nothing, so it opens no bucket and its unit is not
        // tallied.
        if (!row.low && !row.high)
            continue;
        // Two missing limits compare equal, but a missing one never equals a number: "4 to 10" and
        // "4 with no upper limit" are two buckets.
        auto bucket = std::find_if(buckets.begin(), buckets.end(),
                                   [&](const Bucket &b) { return b.low == row.low && b.high == row.high; });
        if (bucket == buckets.end()) {
            buckets.push_back({ .low = row.low, .high = row.high });
            // push_back may move the vector's storage, which invalidates the old iterator, so it
            // is taken again from the end.
            bucket = buckets.end() - 1;
        }
        ++bucket->count;
        bucket->units.add(row.unit);
    }

    QList<RefRangeSuggestion> suggestions;
    for (const Bucket &bucket : buckets)
        suggestions.append({ bucket.low, bucket.high, bucket.units.top(), bucket.count });
    // At equal counts, 4–10 comes before a range from 4 with no upper limit, because a missing
    // limit sorts last.
    std::stable_sort(suggestions.begin(), suggestions.end(),
                     [](const RefRangeSuggestion &a, const RefRangeSuggestion &b) {
                         if (a.count != b.count)
                             return a.count > b.count;
                         if (const int byLow = compareMissingLast(a.low, b.low))
                             return byLow < 0;
                         if (const int byHigh = compareMissingLast(a.high, b.high))
                             return byHigh < 0;
                         return a.unit.value_or(QString()) < b.unit.value_or(QString());
                     });
    return suggestions;
}

QList<RefBandSetSuggestion> buildRefBandSetSuggestions(const QList<RefBandSetHistoryRow> &rows)
{
    struct Bucket
    {
        QList<RefBand> bands;
        int count = 0;
        UnitTally units;
    };
    OrderedMap<QString, Bucket> buckets;
    for (const RefBandSetHistoryRow &row : rows) {
        if (!row.bands)
            continue;
        QList<RefBand> bounded;
        // Bands without a limit are left out before the key is made, so they neither separate two
        // sets nor show up in the suggestion.
        std::copy_if(row.bands->cbegin(), row.bands->cend(), std::back_inserter(bounded),
                     [](const RefBand &band) { return band.isBounded(); });
        if (bounded.isEmpty())
            continue;
        const QString key = normalizeRefBandsKey(bounded);
        if (key.isEmpty())
            continue;
        // Must be asked before the subscript below, which inserts the key.
        const bool opened = !buckets.contains(key);
        Bucket &bucket = buckets[key];
        // The first row with a key supplies the bands shown; later rows add to the count and the
        // unit tally.
        if (opened)
            bucket.bands = bounded;
        ++bucket.count;
        bucket.units.add(row.unit);
    }

    // The key travels with its suggestion because the sort needs it to break ties, and it is
    // dropped afterwards.
    std::vector<std::pair<QString, RefBandSetSuggestion>> keyed;
    for (const auto &[key, bucket] : buckets)
        keyed.emplace_back(key, RefBandSetSuggestion { bucket.bands, bucket.units.top(), bucket.count });
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.second.count != b.second.count)
            return a.second.count > b.second.count;
        return a.first < b.first;
    });
    QList<RefBandSetSuggestion> suggestions;
    for (const auto &[key, suggestion] : keyed)
        suggestions.append(suggestion);
    return suggestions;
}

bool refsBothEmpty(const QString &low, const QString &high)
{
    return trim(low).isEmpty() && trim(high).isEmpty();
}

bool refsAndBandsEmpty(const std::optional<QList<RefBand>> &bands, const QString &low, const QString &high)
{
    if (bands
        && std::any_of(bands->cbegin(), bands->cend(), [](const RefBand &band) { return band.isBounded(); }))
        return false;
    return refsBothEmpty(low, high);
}

} // namespace corvane
