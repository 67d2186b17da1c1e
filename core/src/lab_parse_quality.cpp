/*
 * Sorts single report lines into prose, headings, test names and address lines by their wording
 * and shape, and respaces flags and brackets that stand too close to their neighbours. The line
 * tests build on each other: the test for a name works by elimination and first asks the prose and
 * heading tests, so loosening either of those makes fewer lines count as names. Nothing is kept
 * between calls except the compiled patterns and the fragment list.
 */
#include "lab_parse_quality.h"

#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_text_util.h"
#include "printed_result.h"
#include "text_util.h"

#include <array>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Expects a trimmed line, because the heading pattern is anchored. The folded test comes last and
// catches phrases whose spacing or punctuation differs, such as "Blood-Proteins".
bool isProseLine(const QString &t)
{
    return ecmaTest(labpat::interpretationHeader(), t) || ecmaTest(labpat::prosePhrases(), t)
        || looseLooksEducational(ocrLooseFold(t));
}

// The number and point are not enough: text of three or more words, not starting with a value,
// must follow a colon. "1. ALT: found mostly in liver" is an explanation, "2. Glucose: 98 mg/dL
// fasting" is not, and a line without a colon never is.
bool isNumberedExplanation(const QString &t)
{
    if (!ecmaTest(labpat::glossaryNumbered(), t))
        return false;
    static const QRegularExpression startsWithValue = ecmaRegex(QStringLiteral(R"(^[<>]?\d)"));
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    const QString rest = colon < 0 ? QString() : trim(t.mid(colon + 1));
    return !rest.isEmpty() && !ecmaTest(startsWithValue, rest) && whitespacePieceCount(rest) >= 3;
}

} // namespace

// Lower-casing comes first, since only a-z and 0-9 are kept afterwards: "Vitamin B-12" gives
// "vitaminb12". Letters outside ASCII are dropped ("µg/dL" gives "gdl"), so text without ASCII
// letters or digits folds to nothing.
QString ocrLooseFold(const QString &text)
{
    const QString lower = text.toLower();
    QString folded;
    folded.reserve(lower.size());
    for (const QChar c : lower) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            folded.append(c);
    }
    return folded;
}

// The argument must already be folded by ocrLooseFold: in a raw line the blank in "may indicate"
// hides the fragment.
bool looseLooksEducational(const QString &folded)
{
    // Write new entries in folded form and keep the array size equal to their number. A size too
    // large leaves empty entries, which contains() finds in any text, so each non-empty line would
    // count as prose. Misspelled entries such as "primartyinthe" match text with that same
    // spelling, so do not correct them.
    static const std::array<QLatin1StringView, 17> fragments = {
        QLatin1StringView("mayindicate"),
        QLatin1StringView("primarilyinthe"),
        QLatin1StringView("primartyinthe"),
        QLatin1StringView("essentialfor"),
        QLatin1StringView("areessential"),
        QLatin1StringView("bloodproteins"),
        QLatin1StringView("keyenzym"),
        QLatin1StringView("linkedto"),
        QLatin1StringView("suggestliver"),
        QLatin1StringView("suggesttissue"),
        QLatin1StringView("clinicalsignificance"),
        QLatin1StringView("hyperproteinemia"),
        QLatin1StringView("agammaglobul"),
        QLatin1StringView("thelivertit"),
        QLatin1StringView("livercolscontain"),
        QLatin1StringView("enzymesleak"),
        QLatin1StringView("whencellsare"),
    };
    if (folded.isEmpty())
        return false;
    for (const QLatin1StringView fragment : fragments) {
        if (folded.contains(fragment))
            return true;
    }
    return false;
}

// Known phrases decide at any length. Without one, only a long line with no sign of a table row
// can be prose.
bool isEducationalProse(const QString &line)
{
    // A point between digits is a decimal point, not the end of a sentence.
    static const QRegularExpression sentenceMark = ecmaRegex(QStringLiteral(R"([!?]|\.(?!\d))"));
    const QString t = trim(line);
    if (t.isEmpty())
        return false;
    // Tested before the checks for units and results, so a line with a telling phrase is prose
    // even when it also holds a value.
    if (isProseLine(t) || isNumberedExplanation(t))
        return true;
    // A shorter line without a known phrase may still be a name or a result, so it is not called
    // prose.
    if (t.size() < 55)
        return false;
    // A unit, a result in words with its index, or a previous result and its
    // date ("46 02/12/2024") make it a table's row.
    static const QRegularExpression datedResult = ecmaRegex(
        QStringLiteral(R"((?:^|\s)[<>]?\d+(?:[.,]\d+)?(?:\s*(?:High|Low|H|L)\b\*?)?\s+)") + kDateMask);
    // The pattern looks for kDateMask after the number, so it has to run on the masked copy of the
    // line, not on the line itself.
    if (ecmaTest(labpat::labUnitToken(), t) || ecmaTest(labpat::wordResultWithIndexRow(), t)
        || ecmaTest(datedResult, withDatesMasked(t)))
        return false;
    // A range speaks for a table row. Without one, either a sentence mark or eight pieces of text
    // is enough.
    return !ecmaTest(labpat::rangeInLine(), t) && (ecmaTest(sentenceMark, t) || whitespacePieceCount(t) >= 8);
}

// Returns true only for what survives each rejection below; a blank line or one over 70 characters
// is refused at once.
bool looksLikeAnalyteLabelLine(const QString &line)
{
    static const QRegularExpression bandWordStart
        = ecmaRegex(QStringLiteral(R"(^(non[-\s]?pregnant|pregnant|adult|male|female|trimester)\b)"), Ci);
    static const QRegularExpression commonUnit
        = ecmaRegex(QStringLiteral(R"(^(mg/?dl|g/?dl|u/?l|iu/?l|ratio|%|ng/?ml)$)"), Ci);
    static const QRegularExpression anyLetter = ecmaRegex(QStringLiteral(R"([A-Za-z])"));
    static const QRegularExpression letterPair = ecmaRegex(QStringLiteral(R"([A-Za-z]{2,})"));
    static const QRegularExpression letterDigits = ecmaRegex(QStringLiteral(R"(^[A-Za-z]\d{1,2}$)"));

    const QString t = trim(line);
    if (t.isEmpty() || t.size() > 70)
        return false;
    if (isEducationalProse(t) || ecmaTest(labpat::methodNoiseLine(), t) || isLabSectionOrPanelTitle(t)
        || ecmaTest(labpat::refBandLabelLine(), t))
        return false;
    // refBandLabelLine needs the label to fill the line. This also refuses lines that go on after
    // it, such as "Male 13 - 17".
    if (ecmaTest(bandWordStart, t))
        return false;
    if (ecmaTest(labpat::valueLineRe(), t) || ecmaTest(labpat::valueUnitLineRe(), t)
        || ecmaTest(labpat::rangeLineRe(), t))
        return false;
    // unitLineRe also fits names such as "Sodium", so the short list of common units decides:
    // "Ratio" is refused, "Sodium" goes on.
    if (ecmaTest(labpat::unitLineRe(), t) && t.size() <= 12 && !t.contains(QLatin1Char(' '))
        && ecmaTest(commonUnit, t))
        return false;
    if (!ecmaTest(anyLetter, t))
        return false;
    // A name needs two letters in a row, or one letter with one or two digits: "T3" passes, "K+"
    // does not.
    if (!ecmaTest(letterPair, t) && !ecmaTest(letterDigits, t))
        return false;
    return whitespacePieceCount(t) < 10;
}

// Three routes lead to a heading: known words at the start of the line, a panel word anywhere, or
// capitals with a hyphen. The last is a guess from shape, so it has the most exclusions.
bool isLabSectionOrPanelTitle(const QString &line)
{
    static const QRegularExpression navigation = ecmaRegex(
        QStringLiteral(R"(^(complete\s*care|possible\s*conditions|view\s*details|view\s*report)\b)"), Ci);
    static const QRegularExpression department
        = ecmaRegex(QStringLiteral(R"(^(haematology|hematology|biochemistry|immunology|serology|microbiology)"
                                   R"(|endocrinology|cytology|histopathology)\b)"),
                    Ci);
    static const QRegularExpression bloodCount
        = ecmaRegex(QStringLiteral(R"(^complete\s+blood\s+count\b)"), Ci);
    static const QRegularExpression panelWord
        = ecmaRegex(QStringLiteral(R"(\b(panel|profile|package|function\s*tests?)\b)"), Ci);
    static const QRegularExpression valueWithUnit
        = ecmaRegex(QStringLiteral(R"(\b\d+(?:\.\d+)?\s*(?:mg|g|u|iu|ng|pg|%|ratio)\b)"), Ci);
    static const QRegularExpression specimenWord
        = ecmaRegex(QStringLiteral(R"(\b(serum|plasma|blood|urine|fasting|random)\b)"), Ci);

    const QString t = trim(line);
    if (t.isEmpty())
        return false;
    if (ecmaTest(labpat::headerNoise(), t) || ecmaTest(navigation, t) || ecmaTest(department, t)
        || ecmaTest(bloodCount, t))
        return true;
    // A value with a unit makes the line a result: "Lipid Profile" is a heading, "Protein Panel
    // 7.2 g/dL" is not.
    if (ecmaTest(panelWord, t) && t.size() >= 8 && !ecmaTest(valueWithUnit, t))
        return true;
    // The count feeds the capitals route: fewer than ten ASCII letters is too little to tell a
    // heading from an abbreviation.
    int letters = 0;
    bool digit = false;
    for (const QChar c : t) {
        if (isAsciiLetter(c))
            ++letters;
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = true;
    }
    if (letters < 10)
        return false;
    if (t != t.toUpper())
        return false;
    // Capitals alone are not enough, as test names are printed so too.
    if (!t.contains(QLatin1Char('-')))
        return false;
    // A bracket left open or a comma at the end: a name that goes on onto
    // the next line ("RDW-CV (ECLIA," / "2019)"), not a heading.
    if (t.endsWith(QLatin1Char(',')) || t.count(QLatin1Char('(')) > t.count(QLatin1Char(')')))
        return false;
    // A digit or a specimen word points to a test, so "VITAMIN B-12" and "ALBUMIN-SERUM" are not
    // headings by this route.
    return !digit && !ecmaTest(specimenWord, t);
}

// The address word must stand by itself between separators, and it is not enough alone: only a
// comma somewhere in the line, or the word at its start, confirms it. Only the first such word is
// looked at.
bool isAddressOrContactLine(const QString &line)
{
    static const QRegularExpression word = ecmaRegex(
        QStringLiteral(R"((?:^|[\s,(])(road|rd\.|street|nagar|lane|marg|plot|sector|floor|building|bldg\.?|complex)"
                       R"(|tower|avenue|p\.?\s?o\.?\s+box|pin(?:\s*code)?|pincode|zip|phone|tel\.?|telephone|mobile|mob\.?)"
                       R"(|fax|e-?mail|website|www\.|toll[\s\-]free|helpline)(?=$|[\s,.:#\-)]))"),
        EcmaFlag::CaseInsensitive);
    const QRegularExpressionMatch m = word.match(line);
    if (!m.hasMatch())
        return false;
    return line.contains(QLatin1Char(',')) || trim(line).startsWith(m.captured(1), Qt::CaseInsensitive);
}

// The whole match is replaced by group 1, so blanks between number and flag go too: "136 H* mg/dL"
// becomes "136 mg/dL".
QString detachHlFlags(const QString &text)
{
    return replaceAllMatches(text, labpat::hlFlagGlued(),
                             [](const QRegularExpressionMatch &m) { return m.captured(1); });
}

QString withGluedFlagsApart(const QString &text)
{
    // The flag is followed by a unit, a bracket, a range or the line's end:
    // "Glucose 1H 140 mg/dL" is the one-hour glucose, not a flag.
    static const QRegularExpression glued = ecmaRegex(
        QStringLiteral(R"((?<![A-Za-z\d.,^/])([<>]?\d+(?:\.\d+)?)\s*(?:\(([HL])\)|([HL])(?![A-Za-z/]))(?!\*))"
                       R"((?=[ \t]+(?:[A-Za-z/%µμ(\[]|(?:x|×)?10\^|\d+(?:\.\d+)?\s*(?:-|–|to)\s*\d)|[ \t]*$))"),
        EcmaFlag::Multiline);
    // The pattern respects case, so without a capital H or L nothing can match and the search is
    // skipped.
    if (!text.contains(QLatin1Char('H')) && !text.contains(QLatin1Char('L')))
        return text;
    // Flags with an asterisk are excluded by the pattern and stay for detachHlFlags. Multiline
    // lets a flag at the end of a line inside a longer text count.
    return replaceAllMatches(text, glued, [](const QRegularExpressionMatch &m) -> QString {
        // Only one of groups 2 (flag in brackets) and 3 (bare flag) is filled. The other is empty,
        // so joining both gives the flag.
        return m.captured(1) + QLatin1Char(' ') + m.captured(2) + m.captured(3);
    });
}

// Both sides are look-arounds, so the match has no width and marks a position. A bracket without a
// digit right before it, as in "(calculated)mg", is left alone.
const QRegularExpression &wordRunIntoBracket()
{
    static const QRegularExpression edge = ecmaRegex(QStringLiteral(R"((?<=\d[)\]])(?=[A-Za-z]))"));
    return edge;
}

QString withBracketedRangesApart(const QString &text)
{
    if (!text.contains(QLatin1Char(')')) && !text.contains(QLatin1Char(']')))
        return text;
    // The match is empty, so the replacement inserts a blank and removes nothing.
    return replaceAllMatches(text, wordRunIntoBracket(), QStringLiteral(" "));
}

} // namespace corvane
