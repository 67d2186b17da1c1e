#include "evidence.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "lab_alias_keys.h"
#include "match_text.h"
#include "printed_result.h"
#include "report_sections.h"
#include "string_similarity.h"
#include "text_util.h"
#include "unit_twin.h"

#include <QHash>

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
// A name of three letters is one edit from too many others ("Age", "IgE").
constexpr qsizetype kEditMinNameLength = 4;
constexpr qsizetype kEditMaxNameLength = 5;
constexpr qsizetype kEditMaxKeyLength = 6;
constexpr qsizetype kSimilarityMinLength = 6;
constexpr double kSimilarityThreshold = 0.92;
constexpr qsizetype kSimilarityEnough = 6;
constexpr int kKeptCandidates = 3;
constexpr int kAmbiguityMargin = 10;
constexpr int kAmbiguityPenalty = 20;
constexpr int kLipidPenalty = 25;
// The lowest score accepted without review (outcomeForScore).
constexpr int kLowestAutoAccept = 70;

const QString kExactAlias = QStringLiteral("exact_alias");
const QString kSoftAlias = QStringLiteral("soft_alias");
const QString kFuzzyEdit = QStringLiteral("fuzzy_edit1");
const QString kFuzzySimilar = QStringLiteral("fuzzy_jw");
const QString kAmbiguous = QStringLiteral("ambiguous_candidates");
const QString kLipidsFail = QStringLiteral("crosscheck_lipids_fail");
const QString kUnplacedQualifier = QStringLiteral("unplaced_qualifier");
const QString kOtherSpecimen = QStringLiteral("other_specimen");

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
// 1 when the unit fits it (or the test has none), the catalogue's factor for
// another unit of the test, none for a unit that fits neither. Without a
// unit, the factor of the test's unit the value and range fit.
std::optional<double> canonicalFactor(const ParsedExtractionRow &row, const QString &code, const MatchCatalog &catalog)
{
    const QString unit = row.unitCode.value_or(row.unitRaw.value_or(QString()));
    const QString canonical = catalog.canonicalUnits.value(code);
    if (unit.isEmpty() && row.value)
        return unitlessFactor(catalog.physicalLimits, catalog.alternativeUnits, code, *row.value, row.low, row.high);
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
        // Nor does a section's specimen make a test of it ("2009)" under a blood heading).
        if (namesNoTest(row.cleanName) || isFormulaRow(row))
            return {};
        QStringList codes;
        auto [base, reason] = findCodes(row, codes);
        // A name that merely starts or ends with a test's, the rest telling
        // a sibling test apart, is never accepted as the less specific test;
        // a rest of times and meals ("Glucose 3 hrs after 75 g") names a test
        // the catalogue may not have.
        Rest rest = reason == kSoftAlias ? restOfName(row.cleanName, codes) : Rest::plain;
        if (const std::optional<Specimen> specimen = row.specimen) {
            const bool named = !codes.isEmpty();
            inSection(*specimen, row, codes, base, reason);
            // Only another specimen's test has the name: none here, and the row is named.
            if (named && codes.isEmpty())
                return { MatchCandidate { QString(), 0, { kOtherSpecimen } } };
        }
        if (reason != kSoftAlias)
            rest = Rest::plain;
        const QString unit = row.unitCode.value_or(row.unitRaw.value_or(QString()));
        const auto isTest = [this](const QString &twin) { return _catalog.names.contains(twin); };
        for (QString &code : codes)
            code = twinByUnit(code, unit, isTest).value_or(code);
        QList<MatchCandidate> candidates;
        candidates.reserve(codes.size());
        for (const QString &code : std::as_const(codes)) {
            const int score = evidenceScore(row, code, base, _catalog);
            if (rest == Rest::plain)
                candidates.append({code, score, {reason}});
            else if (rest == Rest::telling)
                candidates.append({code, std::min(score, kLowestAutoAccept - 1), {reason}});
            else
                candidates.append({code, std::min(score, kLowestAutoAccept - 1), {reason, kUnplacedQualifier}});
        }
        return dedupeBest(candidates);
    }

private:
    // The code a name is known by exactly, or none.
    std::optional<QString> exactCode(const QString &label) const
    {
        const QStringList *codes = _catalog.aliases.find(spacedAliasKey(label));
        return codes && !codes->isEmpty() ? std::optional(codes->first()) : std::nullopt;
    }

    // Under a specimen's heading the name with the specimen's word decides
    // ("Glucose" under a urine heading is urine glucose), and another
    // specimen's test is no candidate.
    void inSection(Specimen specimen, const ParsedExtractionRow &row, QStringList &codes, int &base,
                   QString &reason) const
    {
        const ExactCode exact = [this](const QString &label) { return exactCode(label); };
        // A method beside the name names no specimen's test: "Pus Cells (IFCC 2002)" is the name's.
        std::optional<QString> own = codeInSection(specimen, row.cleanName, std::nullopt, exact);
        if (const QString named = withoutMethods(row.rawName); !own && named != splitWords(row.rawName).join(u' '))
            own = codeInSection(specimen, named, std::nullopt, exact);
        if (own) {
            codes = {*own};
            base = kExactAliasBase;
            reason = kExactAlias;
            return;
        }
        // A row that prints urine or stool in a cell of its own is that
        // specimen's test or none ("MPV | Urine").
        if (row.specimenCell && specimen != Specimen::blood)
            codes.clear();
        codes.removeIf(
            [&](const QString &code) { return isOtherSpecimensTest(specimen, row.cleanName, code, exact); });
    }

    // What a name holds besides the key of its codes.
    enum class Rest { plain, telling, timed };
    Rest restOfName(const QString &name, const QStringList &codes) const
    {
        static const QRegularExpression timed = ecmaRegex(QStringLiteral(
            R"(\d|\b(?:fasting|random|pp|post|prandial|after|before|meals?|hours?|hrs?|min(?:utes?)?)\b)"));
        static const QRegularExpression telling = ecmaRegex(QStringLiteral(
            R"(\b(?:absolute|abs|count|percent|urine|stool|ratio|index|free|total|direct|indirect)\b)"));
        QString rest = name;
        for (const AliasEntry *entry : _softKeys) {
            const auto ofCodes = [&](const QString &code) { return entry->second.contains(code); };
            if (!std::any_of(codes.cbegin(), codes.cend(), ofCodes))
                continue;
            const QString &key = entry->first;
            if (name.startsWith(key) || name.endsWith(key)) {
                rest = name.startsWith(key) ? name.mid(key.size()) : name.left(name.size() - key.size());
                break;
            }
        }
        if (ecmaTest(timed, rest))
            return Rest::timed;
        return ecmaTest(telling, rest) ? Rest::telling : Rest::plain;
    }

    // True for a row read from a formula ("k = 0.7 (females)", "eGFR = 141 x min(Scr/k, 1)").
    static bool isFormulaRow(const ParsedExtractionRow &row)
    {
        const qsizetype at = row.sourceLine.indexOf(row.valueText);
        return at >= 0
            && isFormulaTerm(row.cleanName, row.sourceLine.left(at), row.sourceLine.mid(at + row.valueText.size()));
    }

    // The codes of the first tier that finds any, with its base and reason.
    std::pair<int, QString> findCodes(const ParsedExtractionRow &row, QStringList &codes) const
    {
        static const QRegularExpression trailingParenthesis = ecmaRegex(QStringLiteral(R"(^(.*?)\(([^)]+)\)\s*$)"));

        // A word of the patient block or a column title, or a formula's
        // term ("k = 0.7 (females)"), names no test; nor does a name of a
        // few letters one edit from a test's ("Age" is no "IgE").
        if (namesNoTest(row.cleanName) || isFormulaRow(row))
            return {0, QString()};
        QStringList keys{row.cleanName};
        if (const QRegularExpressionMatch match = trailingParenthesis.match(row.rawName); match.hasMatch()) {
            for (const QString &key : {spacedAliasKey(match.captured(1)), spacedAliasKey(match.captured(2))}) {
                if (!keys.contains(key))
                    keys.append(key);
            }
        }
        // "Glucose (Hexokinase) 2 hrs after meal" is spelled "Glucose Post Prandial".
        for (const QString &spelled : catalogueSpellings(row.rawName)) {
            if (!keys.contains(spacedAliasKey(spelled)))
                keys.append(spacedAliasKey(spelled));
        }
        for (const QString &key : std::as_const(keys)) {
            if (const QStringList *found = key.isEmpty() ? nullptr : _catalog.aliases.find(key))
                codes += *found;
        }
        if (!codes.isEmpty())
            return {kExactAliasBase, kExactAlias};
        // "P-CRP", "U-Glucose": the name behind a specimen's letters, with the
        // specimen's words where the catalogue spells it so, else the
        // specimen's own test of the name, else the name's.
        if (const std::optional<SpecimenPrefix> prefix = specimenPrefix(row.rawName)) {
            const QString name = withoutMethods(prefix->name);
            std::optional<QString> code = exactCode(prefix->words + QLatin1Char(' ') + name);
            if (!code) {
                // "U-TSH": the name's test all the same, which the letters then name.
                code = codeInSection(prefix->specimen, name, exactCode(name),
                                     [this](const QString &label) { return exactCode(label); })
                           .value_or(exactCode(name).value_or(QString()));
            }
            if (code && code->isEmpty())
                code.reset();
            if (code) {
                codes = {*code};
                return {kExactAliasBase, kExactAlias};
            }
        }

        const QString &name = row.cleanName;
        // A name that is the first word or words of a test's name is no more
        // that test than another's ("Vitamin", "Direct").
        const bool firstWords = std::any_of(_softKeys.cbegin(), _softKeys.cend(), [&](const AliasEntry *entry) {
            return entry->first.startsWith(name + QLatin1Char(' '));
        });
        if (name.size() >= kSoftMinLength) {
            for (const AliasEntry *entry : _softKeys) {
                const QString &key = entry->first;
                const bool truncated = !firstWords && key.startsWith(name);
                if (name.startsWith(key) || name.endsWith(key) || truncated) {
                    codes += entry->second;
                    return {kSoftAliasBase, kSoftAlias};
                }
            }
        }

        // A short name with a digit is a formula or a code ("pCO2", "TCO2"):
        // one letter more or other makes it another test, no misprint.
        const bool formula = std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isDigit(); });
        if (name.size() >= kEditMinNameLength && name.size() <= kEditMaxNameLength && !formula) {
            for (const AliasEntry &entry : _catalog.aliases) {
                const qsizetype length = entry.first.size();
                // A short name's first letter tells its test: "pCO2" is neither "TCO2" nor "CO2".
                if (length >= kFuzzyMinLength && length <= kEditMaxKeyLength && entry.first.front() == name.front()
                    && editDistance(name, entry.first) <= 1)
                    codes += entry.second;
            }
            return {kFuzzyBase, kFuzzyEdit};
        }

        if (name.size() >= kSimilarityMinLength && !firstWords) {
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

bool hasUnplacedQualifier(const MatchCandidate &candidate)
{
    return candidate.reasons.contains(kUnplacedQualifier);
}

bool namesOtherSpecimensTest(const MatchCandidate &candidate)
{
    return candidate.code.isEmpty() && candidate.reasons.contains(kOtherSpecimen);
}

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
