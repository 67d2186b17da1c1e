/*
 * Puts right character-recognition misreadings of lab units and enzyme names, and judges whether a
 * text with no usable result is a bare list of test names or a report footer. The two repairs
 * share one mechanism: a fixed list of pattern and replacement pairs, run in order over the whole
 * text. The two diagnoses count lines by kind and compare the counts; the footer one builds on the
 * test for a single footer line. Nothing is kept between calls except patterns and tables, each
 * built on first use and constant afterwards.
 */
#include "ocr_layout.h"

#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_text_util.h"
#include "text_util.h"

#include <array>
#include <utility>
#include <vector>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

struct Repair
{
    QRegularExpression pattern;
    QString replacement;
};

// Each repair works on the output of the one before it, so the order of the list is part of its
// meaning.
QString applyRepairs(QString text, const std::vector<Repair> &repairs)
{
    for (const Repair &repair : repairs)
        text = replaceAllMatches(text, repair.pattern, repair.replacement);
    return text;
}

std::vector<Repair> unitRepairs()
{
    // Misreadings, each a whole word in any letter case, then the spaced and
    // micro-sign forms.
    static const std::array<std::pair<const char16_t *, const char16_t *>, 37> misreadings = { {
        { u"uIUImL", u"uIU/mL" }, { u"uIUlmL", u"uIU/mL" }, { u"µIUImL", u"µIU/mL" },
        { u"mIUImL", u"mIU/mL" }, { u"mIUlmL", u"mIU/mL" }, { u"mmolIL", u"mmol/L" },
        { u"mmol1L", u"mmol/L" }, { u"umolIL", u"umol/L" }, { u"µmolIL", u"µmol/L" },
        { u"mEqIL", u"mEq/L" },   { u"ngImL", u"ng/mL" },   { u"nglmL", u"ng/mL" },
        { u"ngIdL", u"ng/dL" },   { u"ngldL", u"ng/dL" },   { u"pgImL", u"pg/mL" },
        { u"pglmL", u"pg/mL" },   { u"ugIdL", u"ug/dL" },   { u"ugldL", u"ug/dL" },
        { u"ug1dL", u"ug/dL" },   { u"mcgIdL", u"ug/dL" },  { u"mcgldL", u"ug/dL" },
        { u"mgIdL", u"mg/dL" },   { u"mgldL", u"mg/dL" },   { u"mg1dL", u"mg/dL" },
        { u"gIdL", u"g/dL" },     { u"gldL", u"g/dL" },     { u"g1dL", u"g/dL" },
        { u"UIDL", u"U/dL" },     { u"UldL", u"U/dL" },     { u"U1dL", u"U/dL" },
        { u"IUIL", u"IU/L" },     { u"IUlL", u"IU/L" },     { u"mUIL", u"mU/L" },
        { u"mUlL", u"mU/L" },     { u"UIL", u"U/L" },       { u"UlL", u"U/L" },
        { u"U1L", u"U/L" },
    } };
    std::vector<Repair> repairs;
    // The word boundaries keep a short misreading from firing inside a longer one: "UIL" does not
    // match within "mUIL", which has its own entry.
    for (const auto &[misread, unit] : misreadings) {
        repairs.push_back(
            { ecmaRegex(QStringLiteral("\\b") + QString::fromUtf16(misread) + QStringLiteral("\\b"), Ci),
              QString::fromUtf16(unit) });
    }
    const auto add = [&repairs](const QString &pattern, EcmaFlags flags, const QString &unit) {
        repairs.push_back({ ecmaRegex(pattern, flags), unit });
    };
    add(QStringLiteral(R"(\bU\s*[Il1]\s*L\b)"), Ci, QStringLiteral("U/L"));
    add(QStringLiteral(R"(\bIU\s*[Il1]\s*L\b)"), Ci, QStringLiteral("IU/L"));
    // This must come before the g/dL repair below. In "m g l d L" the lone "g" also starts a word,
    // so that repair, run first, would leave "m g/dL"; run in this order, the text becomes "mg/dL"
    // and the later pattern finds nothing.
    add(QStringLiteral(R"(\bm\s*g\s*[Il1]\s*d\s*[lL]\b)"), EcmaFlag::None, QStringLiteral("mg/dL"));
    add(QStringLiteral(R"(\bg\s*[Il1]\s*d\s*[lL]\b)"), EcmaFlag::None, QStringLiteral("g/dL"));
    // The pattern insists on "d", so "pg/mL", a real unit, is left alone.
    add(QStringLiteral(R"(\bP\s*g\s*/\s*d\s*[lL]\b)"), EcmaFlag::None, QStringLiteral("ug/dL"));
    add(QStringLiteral(R"(\bp\s*IU\s*/\s*m\s*[lL]\b)"), Ci, QStringLiteral("uIU/mL"));
    add(QStringLiteral(R"(\bP\s*IU\s*/\s*m\s*[lL]\b)"), EcmaFlag::None, QStringLiteral("uIU/mL"));
    add(QStringLiteral(R"(\bp\s*g\s*/\s*d\s*[lL]\b)"), EcmaFlag::None, QStringLiteral("ug/dL"));
    return repairs;
}

// Both orders of each pair are listed, so a report that prints "AST/SGOT" keeps that order instead
// of being turned round.
std::vector<Repair> enzymeRepairs()
{
    static const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 4> pairs = { {
        { QLatin1StringView("SGOT"), QLatin1StringView("AST") },
        { QLatin1StringView("SGPT"), QLatin1StringView("ALT") },
        { QLatin1StringView("AST"), QLatin1StringView("SGOT") },
        { QLatin1StringView("ALT"), QLatin1StringView("SGPT") },
    } };
    std::vector<Repair> repairs;
    for (const auto &[a, b] : pairs) {
        const QString joined = a + QLatin1Char('/') + b;
        // Requires one separator, with or without blanks: "sgpt l alt" becomes "SGPT/ALT". A
        // correct slash is in the set too, so "SGOT / AST" is closed up and "SGOT/AST" comes out
        // unchanged.
        repairs.push_back({ ecmaRegex(QStringLiteral("\\b") + a + QStringLiteral(R"(\s*[Il1|/\\]\s*)") + b
                                          + QStringLiteral("\\b"),
                                      Ci),
                            joined });
        repairs.push_back({ ecmaRegex(QStringLiteral("\\b") + a + b + QStringLiteral("\\b"), Ci), joined });
    }
    return repairs;
}

} // namespace

// The normalizer calls this once before its clean-up chain and again near the chain's end, after
// lines have been joined, so a new repair must leave already correct units as they are.
QString repairOcrLabUnits(const QString &text)
{
    static const std::vector<Repair> repairs = unitRepairs();
    return applyRepairs(text, repairs);
}

QString repairOcrEnzymeSlashLabels(const QString &text)
{
    static const std::vector<Repair> repairs = enzymeRepairs();
    return applyRepairs(text, repairs);
}

// Each line counts as a value, a label or neither, by the first branch that takes it. "Hemoglobin"
// and "Glucose" alone give two labels and no value, hence true; a further line "13.5 g/dL" makes
// it false.
bool ocrLooksLikeLabelsWithoutValues(const QString &text)
{
    static const QRegularExpression resultValueLine = ecmaRegex(
        QStringLiteral(R"(^([<>]?\d{1,4}(?:\.\d+)?)\s*(?:[HL]\*?)?\s*([A-Za-z/%][A-Za-z0-9/%.\-]*)?\s*$)"),
        Ci);
    static const QRegularExpression sameLineHasValue
        = ecmaRegex(QStringLiteral(R"([A-Za-z]{2,}.*\b\d{1,4}(?:\.\d+)?\b)"));
    static const QRegularExpression longIdish = ecmaRegex(QStringLiteral(R"(\b\d{6,}\b)"));
    static const QRegularExpression firstNumber = ecmaRegex(QStringLiteral(R"(\d{1,4}(?:\.\d+)?)"));
    static const QRegularExpression decimal = ecmaRegex(QStringLiteral(R"(\b\d{1,4}\.\d+\b)"));
    static const QRegularExpression shortWhole = ecmaRegex(QStringLiteral(R"(\b\d{1,3}\b)"));
    static const QRegularExpression unitWord
        = ecmaRegex(QStringLiteral(R"(\b(mg|g|u|iu|ng|pg|mmol|%|ratio)\b)"), Ci);
    static const QRegularExpression anyDigit = ecmaRegex(QStringLiteral(R"(\d)"));
    static const QRegularExpression word = ecmaRegex(QStringLiteral(R"([A-Za-z]{3,})"));
    static const QRegularExpression headerWord
        = ecmaRegex(QStringLiteral(R"(^(patient|sample|referred|report|test description|iso|dob)\b)"), Ci);

    const QStringList lines = nonBlankLines(text);
    if (lines.size() < 2)
        return false;
    int values = 0;
    int labels = 0;
    for (const QString &line : lines) {
        // A line holding just a number, with an optional H or L flag and unit. Once taken here it
        // can't become a label, even when its number is too long to count: "1234.56" has seven
        // characters and adds nothing.
        if (ecmaTest(resultValueLine, line)) {
            const QString number = firstNumber.match(line).captured(0);
            if (!ecmaTest(longIdish, number) && number.size() <= 6)
                ++values;
        } else if (line.size() < 90 && !ecmaTest(longIdish, line) && ecmaTest(sameLineHasValue, line)
                   && (ecmaTest(decimal, line) || (ecmaTest(shortWhole, line) && ecmaTest(unitWord, line)))) {
            // A name and its number on one line. A decimal is enough, while a whole number also
            // needs a unit word: "Glucose 95 mg/dL" counts, "Page 2" does not.
            ++values;
        } else if (line.size() <= 70 && !ecmaTest(anyDigit, line) && ecmaTest(word, line)
                   && whitespacePieceCount(line) <= 8 && !ecmaTest(headerWord, line)) {
            // Any digit rules a line out as a label, so a name like "T3" is not counted.
            ++labels;
        }
    }
    // A single value anywhere is enough to reject the diagnosis.
    return labels >= 2 && values == 0;
}

bool isOcrFooterNoiseText(const QString &line)
{
    static const QRegularExpression banner = ecmaRegex(
        QStringLiteral(R"(\b(ulr\s*no\.?|cin\s*-|agilus\s*diagnostics|diagnostic\s*&\s*health)\b)"), Ci);
    static const QRegularExpression placeName = ecmaRegex(
        QStringLiteral(R"(\b(india|uttar\s*pradesh|maharashtra|karnataka|delhi|civil\s*lines|bareilly)"
                       R"(|pin(?:code)?\s*:?)\b)"),
        Ci);
    static const QRegularExpression unitWord
        = ecmaRegex(QStringLiteral(R"(\b(mg|g|u|iu|ng|pg|mmol|%|ratio)\b)"), Ci);

    const QString t = trim(line);
    if (t.isEmpty())
        return false;
    // Any one of these marks settles it, even on a line with a unit word; that word only rules out
    // the address case below.
    if (ecmaTest(labpat::pageOfCount(), t) || ecmaTest(labpat::reportClosingLine(), t) || ecmaTest(banner, t)
        || ecmaTest(labpat::contactLabel(), t) || ecmaTest(labpat::emailAddress(), t))
        return true;
    // An address: a postal code and a place name, and no unit word.
    return ecmaTest(labpat::postalCode(), t) && ecmaTest(placeName, t) && !ecmaTest(unitWord, t);
}

bool ocrLooksLikeFooterWithoutResults(const QString &text)
{
    static const QRegularExpression decimal = ecmaRegex(QStringLiteral(R"(\b\d{1,4}\.\d+\b)"));
    static const QRegularExpression unitStart
        = ecmaRegex(QStringLiteral(R"(\b(mg|g|u|iu|ng|pg|mmol|ratio|µ|ug)/?)"), Ci);
    static const QRegularExpression keyTest = ecmaRegex(
        QStringLiteral(R"(\b(t3|t4|tsh|sgot|sgpt|bilirubin|albumin|ggt|hdl|ldl|cholesterol|triglyceride)"
                       R"(|hemoglobin|insulin)\b)"),
        Ci);
    static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(\b\d{1,4}(?:\.\d+)?\b)"));
    static const QRegularExpression unitWord
        = ecmaRegex(QStringLiteral(R"(\b(mg|g|u/?l|iu|ng|pg|ratio)\b)"), Ci);

    const QStringList lines = nonBlankLines(text);
    if (lines.isEmpty())
        return false;
    qsizetype footer = 0;
    for (const QString &line : lines) {
        if (isOcrFooterNoiseText(line))
            ++footer;
    }
    // One footer line is no evidence, since an ordinary results page can carry one too.
    if (footer < 2)
        return false;
    // This check and the next search the whole text, so the number and the unit may stand on
    // different lines. Either one finding signs of a result overrules any number of footer lines.
    if (ecmaTest(decimal, text) && ecmaTest(unitStart, text))
        return false;
    if (ecmaTest(keyTest, text) && ecmaTest(number, text) && ecmaTest(unitWord, text))
        return false;
    // Half the lines, or three whatever the length: 2 of 4 passes (4 >= 4), 2 of 5 does not (4 <
    // 5), and 3 of 20 does.
    return footer * 2 >= lines.size() || footer >= 3;
}

QString ocrFooterWithoutResultsMessage()
{
    return QStringLiteral("Looks like a report footer (address / page number), not the results table — "
                          "reframe the photo or import the PDF.");
}

QString ocrLabelsWithoutValuesMessage()
{
    return QStringLiteral("Couldn't find numbers next to test names — try a flatter photo or PDF.");
}

} // namespace corvane
