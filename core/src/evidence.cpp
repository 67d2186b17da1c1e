#include "evidence.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "string_similarity.h"
#include "text_util.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane {

namespace {

constexpr int kExactAliasBase = 40;
constexpr int kSoftAliasBase = 30;
constexpr int kFuzzyBase = 15;
constexpr qsizetype kSoftMinLength = 5;
constexpr qsizetype kFuzzyMinLength = 3;
constexpr qsizetype kEditMaxNameLength = 5;
constexpr qsizetype kEditMaxKeyLength = 6;
constexpr qsizetype kSimilarityMinLength = 6;
constexpr double kSimilarityThreshold = 0.92;
constexpr qsizetype kSimilarityEnough = 6;
constexpr int kKeptCandidates = 3;
constexpr int kAmbiguityMargin = 10;
constexpr int kAmbiguityPenalty = 20;
constexpr int kLipidPenalty = 25;

const QString kExactAlias = QStringLiteral("exact_alias");
const QString kSoftAlias = QStringLiteral("soft_alias");
const QString kFuzzyEdit = QStringLiteral("fuzzy_edit1");
const QString kFuzzySimilar = QStringLiteral("fuzzy_jw");
const QString kAmbiguous = QStringLiteral("ambiguous_candidates");
const QString kLipidsFail = QStringLiteral("crosscheck_lipids_fail");

using AliasEntry = OrderedMap<QString, QStringList>::Entry;

// The alias keys a soft match may use, longest first; keys of equal length
// keep catalogue order. Built once per report.
std::vector<const AliasEntry *> softAliasKeys(const MatchCatalog &catalog)
{
    std::vector<const AliasEntry *> keys;
    for (const AliasEntry &entry : catalog.aliases) {
        if (entry.first.size() >= kSoftMinLength && !entry.second.isEmpty())
            keys.push_back(&entry);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const AliasEntry *a, const AliasEntry *b) {
        return a->first.size() > b->first.size();
    });
    return keys;
}

int clampScore(int score)
{
    return std::clamp(score, -100, 100);
}

bool unitsCompatible(const QString &a, const QString &b)
{
    static const QRegularExpression ignored = ecmaRegex(QStringLiteral(R"([\s/_^])"));
    auto fold = [](const QString &unit) {
        QString folded = unit.toLower();
        folded.replace(QChar(0x00B5), QLatin1Char('u')).replace(QChar(0x03BC), QLatin1Char('u'));
        return replaceAllMatches(folded, ignored, QString());
    };
    const QString x = fold(a);
    const QString y = fold(b);
    return x == y || x.contains(y) || y.contains(x);
}

// What the row's value is multiplied by to be in the code's canonical unit:
// 1 when the unit fits it (or either is missing), the catalogue's factor for
// another unit of the test, none for a unit that fits neither.
std::optional<double> canonicalFactor(const ParsedExtractionRow &row, const QString &code, const MatchCatalog &catalog)
{
    const QString unit = row.unitCode.value_or(row.unitRaw.value_or(QString()));
    const QString canonical = catalog.canonicalUnits.value(code);
    if (unit.isEmpty() || canonical.isEmpty() || unitsCompatible(unit, canonical))
        return 1.0;
    return catalog.alternativeUnits.factor(code, unit, catalog.unitAliases);
}

int evidenceScore(const ParsedExtractionRow &row, const QString &code, int base, const MatchCatalog &catalog)
{
    int score = base;
    const QString unit = row.unitCode.value_or(row.unitRaw.value_or(QString()));
    const QString canonical = catalog.canonicalUnits.value(code);
    // A unit the catalogue lists as another scale of the test's fits too;
    // the value is held against the limits once converted.
    const std::optional<double> factor = canonicalFactor(row, code, catalog);
    if (!unit.isEmpty() && !canonical.isEmpty())
        score += factor ? 20 : -30;
    if (catalog.physicalLimits.contains(code) && row.value)
        score += withinPhysicalLimit(catalog.physicalLimits, code, *row.value * factor.value_or(1)) ? 15 : -40;
    if (row.low && row.high && row.value) {
        const double midpoint = (*row.low + *row.high) / 2;
        if (midpoint > 0) {
            const double ratio = *row.value / midpoint;
            if (ratio >= 0.1 && ratio <= 10)
                score += 10;
        }
    }
    if (row.section && !trim(*row.section).isEmpty())
        score += 5;
    return clampScore(score);
}

// One candidate per code: its best score (the first of equal ones), in the
// order the codes first appeared.
QList<MatchCandidate> dedupeBest(const QList<MatchCandidate> &candidates)
{
    QList<MatchCandidate> best;
    OrderedMap<QString, qsizetype> at;
    for (const MatchCandidate &candidate : candidates) {
        if (const qsizetype *index = at.find(candidate.code)) {
            if (candidate.score > best[*index].score)
                best[*index] = candidate;
        } else {
            at.insert(candidate.code, best.size());
            best.append(candidate);
        }
    }
    return best;
}

class Matcher
{
public:
    explicit Matcher(const MatchCatalog &catalog)
        : _catalog(catalog)
        , _softKeys(softAliasKeys(catalog))
    {
        for (const AliasEntry &entry : catalog.aliases) {
            if (entry.first.size() >= kSimilarityMinLength && !entry.second.isEmpty())
                _similarityKeys.emplace_back(&entry, SimilarityProfile(entry.first));
        }
    }

    QList<MatchCandidate> cascade(const ParsedExtractionRow &row) const
    {
        QStringList codes;
        const auto [base, reason] = findCodes(row, codes);
        QList<MatchCandidate> candidates;
        candidates.reserve(codes.size());
        for (const QString &code : std::as_const(codes))
            candidates.append({code, evidenceScore(row, code, base, _catalog), {reason}});
        return dedupeBest(candidates);
    }

private:
    // The codes of the first tier that finds any, with its base and reason.
    std::pair<int, QString> findCodes(const ParsedExtractionRow &row, QStringList &codes) const
    {
        static const QRegularExpression trailingParenthesis = ecmaRegex(QStringLiteral(R"(^(.*?)\(([^)]+)\)\s*$)"));

        QStringList keys{row.cleanName};
        if (const QRegularExpressionMatch match = trailingParenthesis.match(row.rawName); match.hasMatch()) {
            for (const QString &key : {spacedAliasKey(match.captured(1)), spacedAliasKey(match.captured(2))}) {
                if (!keys.contains(key))
                    keys.append(key);
            }
        }
        for (const QString &key : std::as_const(keys)) {
            if (const QStringList *found = key.isEmpty() ? nullptr : _catalog.aliases.find(key))
                codes += *found;
        }
        if (!codes.isEmpty())
            return {kExactAliasBase, kExactAlias};

        const QString &name = row.cleanName;
        if (name.size() >= kSoftMinLength) {
            for (const AliasEntry *entry : _softKeys) {
                const QString &key = entry->first;
                if (name.startsWith(key) || name.endsWith(key) || key.startsWith(name)) {
                    codes += entry->second;
                    return {kSoftAliasBase, kSoftAlias};
                }
            }
        }

        if (name.size() >= kFuzzyMinLength && name.size() <= kEditMaxNameLength) {
            for (const AliasEntry &entry : _catalog.aliases) {
                const qsizetype length = entry.first.size();
                if (length >= kFuzzyMinLength && length <= kEditMaxKeyLength && editDistance(name, entry.first) <= 1)
                    codes += entry.second;
            }
            return {kFuzzyBase, kFuzzyEdit};
        }

        if (name.size() >= kSimilarityMinLength) {
            const SimilarityProfile profile(name);
            for (const auto &[entry, keyProfile] : _similarityKeys) {
                if (!profile.mayReach(keyProfile, kSimilarityThreshold)
                    || jaroWinkler(name, entry->first) < kSimilarityThreshold)
                    continue;
                codes += entry->second;
                if (codes.size() >= kSimilarityEnough)
                    break;
            }
            return {kFuzzyBase, kFuzzySimilar};
        }
        return {0, QString()};
    }

    const MatchCatalog &_catalog;
    std::vector<const AliasEntry *> _softKeys;                                // longest first
    std::vector<std::pair<const AliasEntry *, SimilarityProfile>> _similarityKeys; // catalogue order
};

void sortBestFirst(QList<MatchCandidate> &candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const MatchCandidate &a, const MatchCandidate &b) { return a.score > b.score; });
}

ScoredExtractionRow scoreRow(const ParsedExtractionRow &row, const Matcher &matcher)
{
    QList<MatchCandidate> candidates = matcher.cascade(row);
    sortBestFirst(candidates);
    if (candidates.size() > kKeptCandidates)
        candidates.resize(kKeptCandidates);
    if (candidates.size() >= 2 && candidates.at(0).score - candidates.at(1).score <= kAmbiguityMargin) {
        for (MatchCandidate &candidate : candidates) {
            candidate.score -= kAmbiguityPenalty;
            candidate.reasons.append(kAmbiguous);
        }
        sortBestFirst(candidates);
    }
    const ExtractionOutcome outcome =
        candidates.isEmpty() ? ExtractionOutcome::unrecognised : outcomeForScore(candidates.first().score);
    return {row, candidates, outcome};
}

bool topCodeIs(const ScoredExtractionRow &scored, const QString &code)
{
    return !scored.candidates.isEmpty() && scored.candidates.first().code == code;
}

// Total cholesterol should be about HDL + LDL + VLDL; when the four disagree
// by more than a tenth, none of them is trusted without review.
void applyCrossChecks(QList<ScoredExtractionRow> &rows, const MatchCatalog &catalog)
{
    static const QStringList lipidCodes = {QStringLiteral("tc"), QStringLiteral("hdl"), QStringLiteral("ldl"),
                                           QStringLiteral("vldl")};
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const auto first = std::find_if(rows.cbegin(), rows.cend(), [&](const ScoredExtractionRow &scored) {
            return topCodeIs(scored, lipidCodes.at(i));
        });
        if (first == rows.cend() || !first->row.value)
            return;
        // Compared in one unit: a panel may print lipids in mmol/L.
        values[i] = *first->row.value * canonicalFactor(first->row, lipidCodes.at(i), catalog).value_or(1);
    }
    const double tc = values[0];
    if (std::abs(values[1] + values[2] + values[3] - tc) <= 0.1 * tc)
        return;
    for (ScoredExtractionRow &scored : rows) {
        if (scored.candidates.isEmpty() || !lipidCodes.contains(scored.candidates.first().code))
            continue;
        for (MatchCandidate &candidate : scored.candidates) {
            candidate.score = clampScore(candidate.score - kLipidPenalty);
            candidate.reasons.append(kLipidsFail);
        }
        if (scored.outcome == ExtractionOutcome::autoAccept)
            scored.outcome = ExtractionOutcome::review;
    }
}

} // namespace

QList<ScoredExtractionRow> matchAndScore(const QList<ParsedExtractionRow> &rows, const MatchCatalog &catalog)
{
    const Matcher matcher(catalog);
    QList<ScoredExtractionRow> scored;
    scored.reserve(rows.size());
    for (const ParsedExtractionRow &row : rows)
        scored.append(scoreRow(row, matcher));
    applyCrossChecks(scored, catalog);
    return scored;
}

} // namespace corvane
