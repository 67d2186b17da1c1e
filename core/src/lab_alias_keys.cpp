#include "lab_alias_keys.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "match_text.h"
#include "text_util.h"

#include <QSet>

#include <algorithm>

namespace corvane {

namespace {

// The label without a trailing parenthesis and the white space around it
// ("Thyroid Stimulating Hormone (TSH)" gives "Thyroid Stimulating Hormone");
// the label itself when it does not end in one. Found by hand: the search
// for a "(" with no ")" after it costs quadratic time in a regex.
QString withoutTrailingParenthesis(const QString &label)
{
    qsizetype end = label.size();
    while (end > 0 && isTrimSpace(label.at(end - 1)))
        --end;
    if (end == 0 || label.at(end - 1) != QLatin1Char(')'))
        return label;
    const qsizetype close = end - 1;
    const qsizetype previousClose = close == 0 ? -1 : label.lastIndexOf(QLatin1Char(')'), close - 1);
    const qsizetype open = label.indexOf(QLatin1Char('('), previousClose + 1);
    if (open < 0 || open > close)
        return label;
    qsizetype start = open;
    while (start > 0 && isTrimSpace(label.at(start - 1)))
        --start;
    return label.left(start);
}

// A word in a trailing parenthesis that tells one test from its sibling
// ("Bilirubin (Direct)"): the label without it names another test.
const QString &qualifierWords()
{
    static const QString words
        = QStringLiteral(R"((?:direct|indirect|total|free|conjugated|unconjugated|fasting|random|pp|post\s*prandial))");
    return words;
}

bool isQualifier(const QString &word)
{
    static const QRegularExpression qualifier
        = ecmaRegex(QStringLiteral("^") + qualifierWords() + QStringLiteral("$"), EcmaFlag::CaseInsensitive);
    return ecmaTest(qualifier, trim(word));
}

// "Glucose, Post Prandial" already names the qualified test before its
// "(PP)"; "Serum Bilirubin" before "(Direct)" does not.
bool holdsQualifier(const QString &text)
{
    static const QRegularExpression qualifier
        = ecmaRegex(QStringLiteral(R"(\b)") + qualifierWords() + QStringLiteral(R"(\b)"), EcmaFlag::CaseInsensitive);
    return ecmaTest(qualifier, text);
}

// "LDL/HDL Cholesterol Ratio": a ratio of two tests is neither of them.
bool namesARatio(const QString &label)
{
    static const QRegularExpression ratio = ecmaRegex(QStringLiteral(R"(\bratio\b)"), EcmaFlag::CaseInsensitive);
    return ecmaTest(ratio, label);
}

// The number of words in a text, parenthesised parts left out.
qsizetype wordsOutsideParentheses(const QString &text)
{
    static const QRegularExpression parenthesis = ecmaRegex(QStringLiteral(R"(\([^)]*\))"));
    return splitWords(replaceAllMatches(text, parenthesis, QStringLiteral(" "))).size();
}

// Labels that name no test: column titles, header words, flags.
const QSet<QString> &stopWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char *word : { "test",     "tests",         "result",
                                  "results",  "unit",          "units",
                                  "range",    "ref",           "reference",
                                  "method",   "page",          "patient",
                                  "doctor",   "sample",        "collected",
                                  "reported", "investigation", "parameter",
                                  "observed", "biological",    "download",
                                  "report",   "lab",           "laboratory",
                                  "specimen", "technology",    "interpretation",
                                  "note",     "notes",         "end",
                                  "of",       "the",           "and",
                                  "for",      "name",          "age",
                                  "sex",      "male",          "female",
                                  "mr",       "mrs",           "ms",
                                  "dr",       "value",         "values",
                                  "normal",   "low",           "high",
                                  "status",   "print",         "veryhigh",
                                  "borderline", "borderlinehigh", "desirable",
                                  "optimal",  "nearoptimal",   "aboveoptimal",
                                  "deficient", "deficiency",   "insufficient",
                                  "sufficient", "toxic",       "prediabetes" })
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

} // namespace

QString ionName(const QString &label)
{
    static const QRegularExpression ion
        = ecmaRegex(QStringLiteral(R"(^(ct?(?=[A-Z]))?([A-Z][A-Za-z0-9]{0,4}?)(2[+\-−]|[+\-−]{1,2})?$)"));
    // A blood gas prints its electrolytes' concentrations with or without their charge ("cNa", "cK+").
    static const QRegularExpression electrolyte = ecmaRegex(QStringLiteral(R"(^(?:Na|K|Cl|Ca|Mg|HCO3)$)"));
    const QRegularExpressionMatch m = ion.match(trim(label));
    if (!m.hasMatch())
        return label;
    const QString symbol = m.captured(2);
    QString charge = m.captured(3).replace(QChar(0x2212), QLatin1Char('-'));
    if (charge.isEmpty()) {
        if (m.captured(1).isEmpty() || !ecmaTest(electrolyte, symbol))
            return label;
        // Only the ion of calcium or magnesium is a blood gas's.
        if (symbol == QLatin1String("Ca") || symbol == QLatin1String("Mg"))
            charge = QStringLiteral("2+");
    }
    if (charge.size() == 2 && charge.front() == charge.back())
        charge = QStringLiteral("2") + charge.back();
    return symbol + charge;
}

bool namesNoTest(const QString &label)
{
    // "2009)", a method's year wrapped onto a line of its own, is no name.
    if (std::none_of(label.cbegin(), label.cend(), [](QChar c) { return c.isLetter(); }))
        return true;
    return stopWords().contains(compactAliasKey(label));
}

bool isFormulaTerm(const QString &name, const QString &before, const QString &after)
{
    static const QRegularExpression equals = ecmaRegex(QStringLiteral(R"(=\s*$)"));
    static const QRegularExpression operation = ecmaRegex(QStringLiteral(R"(^\s*[x×*^+]\s*[A-Za-z(])"));
    if (!before.contains(QLatin1Char('=')))
        return false;
    return (compactAliasKey(name).size() == 1 && ecmaTest(equals, before)) || ecmaTest(operation, after);
}

QStringList catalogueSpellings(const QString &label)
{
    constexpr auto Ci = EcmaFlag::CaseInsensitive;
    static const QRegularExpression afterMeal = ecmaRegex(
        QStringLiteral(R"((?:\b\d+(?:\.\d+)?\s*(?:st|nd|rd|th)?\s*(?:hrs?|hours?)\.?\s*)?)"
                       R"(\b(?:(?:after|post)\s+(?:meals?|food|breakfast|lunch|dinner)|post[\s\-]*prandial|pp)\b)"),
        Ci);
    static const QRegularExpression generation
        = ecmaRegex(QStringLiteral(R"(\b(?:\d(?:st|nd|rd|th)|third|fourth)\s+gen(?:eration)?\b)"), Ci);
    static const QRegularExpression parenthesis = ecmaRegex(QStringLiteral(R"(\(([^()]*)\))"));
    // A part that tells a test from its sibling stays: "(Direct)", "(Absolute)", "(%)".
    static const QRegularExpression telling = ecmaRegex(
        QStringLiteral(
            R"(\b(?:absolute|abs|count|percent|ratio|index|urine|stool|serum|spot|\d+\s*h(?:rs?|ours?)?)\b|%)"),
        Ci);
    // A name that spells "post prandial" keeps its "(PP)"; only the hours go.
    static const QRegularExpression postPrandial = ecmaRegex(QStringLiteral(R"(\bpost\s*prandial\b)"), Ci);
    static const QRegularExpression hoursBefore = ecmaRegex(
        QStringLiteral(R"(\b\d+(?:\.\d+)?\s*(?:st|nd|rd|th)?\s*(?:hrs?|hours?)\.?\s*(?=post\s*prandial\b))"), Ci);
    QString spelled = ecmaTest(postPrandial, label)
        ? replaceAllMatches(label, hoursBefore, QString())
        : replaceAllMatches(label, afterMeal, QStringLiteral(" Post Prandial "));
    spelled = replaceAllMatches(spelled, generation, QStringLiteral(" "));
    // "(PP)" after "Post Prandial" only repeats the name's words.
    const auto initialsBefore = [&spelled](const QRegularExpressionMatch &m) {
        const QString inner = m.captured(1);
        const QStringList before = splitWords(spelled.left(m.capturedStart()));
        if (inner.size() < 2 || inner.size() > before.size()
            || !std::all_of(inner.cbegin(), inner.cend(), [](QChar c) { return c.isLetter(); }))
            return false;
        QString initials;
        for (const QString &word : before.mid(before.size() - inner.size()))
            initials.append(word.front());
        return initials.compare(inner, Qt::CaseInsensitive) == 0;
    };
    const QString withoutMethods = replaceAllMatches(spelled, parenthesis, [&](const QRegularExpressionMatch &m) {
        const QString inner = m.captured(1);
        if (initialsBefore(m))
            return QStringLiteral(" ");
        return holdsQualifier(inner) || ecmaTest(telling, inner) ? m.captured(0) : QStringLiteral(" ");
    });
    QStringList variants;
    for (const QString &variant : { spelled, withoutMethods }) {
        const QString words = splitWords(variant).join(QLatin1Char(' '));
        if (!compactAliasKey(words).isEmpty() && words != splitWords(label).join(QLatin1Char(' '))
            && !variants.contains(words))
            variants.append(words);
    }
    return variants;
}

QStringList aliasKeysFromLabel(const QString &label)
{
    static const QRegularExpression parenthesised = ecmaRegex(QStringLiteral(R"(\(([A-Za-z0-9\-]+)\))"));
    static const QRegularExpression pieceBreak = ecmaRegex(QStringLiteral(R"([/|,])"));

    QStringList keys { compactAliasKey(label) };
    QString qualifier;
    auto it = parenthesised.globalMatch(label);
    while (it.hasNext()) {
        const QString inner = it.next().captured(1);
        keys.append(compactAliasKey(inner));
        if (isQualifier(inner))
            qualifier = inner;
    }
    const QString head = trim(withoutTrailingParenthesis(label));
    if (!head.isEmpty() && head != label) {
        // "Serum Bilirubin (Direct)" keeps its qualifier: "Direct Serum Bilirubin".
        const QString trailing = trim(label.mid(head.size()));
        const bool qualifiedByParenthesis = !qualifier.isEmpty() && trailing.contains(qualifier);
        if (qualifiedByParenthesis)
            keys.append(compactAliasKey(qualifier + QLatin1Char(' ') + head));
        if (!qualifiedByParenthesis || holdsQualifier(head))
            keys.append(compactAliasKey(head));
    }
    // A piece before a "/" names the test only when what follows the slash
    // is one more name for it ("SGPT/ALT"), not the rest of a longer label.
    const bool ratio = namesARatio(label);
    qsizetype at = 0;
    const QStringList pieces = label.split(pieceBreak);
    for (const QString &piece : pieces) {
        at += piece.size();
        const bool beforeSlash = at < label.size() && label.at(at) == QLatin1Char('/');
        const bool afterSlash = at - piece.size() > 0 && label.at(at - piece.size() - 1) == QLatin1Char('/');
        at += 1;
        if ((beforeSlash || afterSlash) && ratio)
            continue;
        if (beforeSlash && wordsOutsideParentheses(label.mid(at)) > 1)
            continue;
        const QString p = trim(piece);
        if (p.size() >= 2)
            keys.append(compactAliasKey(p));
    }
    for (const QString &spelled : catalogueSpellings(label))
        keys.append(compactAliasKey(spelled));
    return keys;
}

} // namespace corvane
