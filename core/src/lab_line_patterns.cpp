/*
 * Supplies the compiled patterns that other code tests report lines against. Each accessor keeps
 * its pattern in a function-local static and returns a reference to it, so callers share one
 * object and must not expect a fresh copy. Patterns anchored with ^ expect a line already trimmed
 * at the front, while the unanchored ones search inside a line. The result-in-words patterns are
 * built around one common source string, so a change to that string reaches them together.
 */
#include "lab_line_patterns.h"

#include "ecma_regex.h"

// A leading (?<!\d) keeps a search from restarting inside a run of digits,
// where no leftmost match can begin; without it a long digit run costs
// quadratic time.

namespace corvane::labpat {

namespace {
constexpr auto Ci = EcmaFlag::CaseInsensitive;
} // namespace

// Group 1 keeps the comparison sign and drops the flag: "<0.5 H*" gives "<0.5". A decimal comma
// does not match.
const QRegularExpression &valueLineRe()
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"(^([<>]?\d+(?:\.\d+)?)\s*(?:[HL]\*?)?\s*$)"), Ci);
    return re;
}

// Groups: 1 value, 2 unit, 3 and 4 range, 5 limit after "up to", 6 limit after "<". "5.2 mmol/L
// 3.5 - 5.1" fills 1 to 4. The look-ahead after the flag stops the L of "5 L/min" from being taken
// as a flag and cut off its unit.
const QRegularExpression &valueUnitLineRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^([<>]?\d+(?:\.\d+)?)\s*(?:[HL](?![A-Za-z/])\*?)?\s*([A-Za-z/%][A-Za-z0-9/%.\-]*))"
                       R"((?:\s+(?:(\d+(?:\.\d+)?)\s*[-–to]+\s*(\d+(?:\.\d+)?)|up\s*to\s*(\d+(?:\.\d+)?))"
                       R"(|<\s*(\d+(?:\.\d+)?)))?\s*$)"),
        Ci);
    return re;
}

// At most 13 characters and no blank. An ordinary word such as "Sodium" fits too, so a match alone
// does not prove a unit.
const QRegularExpression &unitLineRe()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(^[A-Za-z/%][A-Za-z0-9/%.\-]{0,12}$)"));
    return re;
}

// Accepts a hyphen, an en dash, an em dash or a minus sign, and exactly one of them.
const QRegularExpression &loneDashLine()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(^[-–—−]$)"));
    return re;
}

// Only the groups of the alternative that matched are filled: "70 - 110" sets 1 and 2, "up to 40"
// sets 3 alone. Test which group is set before reading a number from it.
const QRegularExpression &rangeLineRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^(?:(\d+(?:\.\d+)?)\s*[-–to]+\s*(\d+(?:\.\d+)?)|up\s*to\s*(\d+(?:\.\d+)?))"
                       R"(|<\s*(\d+(?:\.\d+)?))\s*$)"),
        Ci);
    return re;
}

// The slash is optional in units such as "mg/dL", so "mgdL" still counts. The closing $ covers the
// whole list of alternatives: a value or a second word on the line makes it fail.
const QRegularExpression &labUnitOnlyLine()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^(ng/?dL|ug/?dL|µg/?dL|mcg/?dL|uIU/?mL|µIU/?mL|mIU/?mL|mIU/?L|mU/?L|mg/?dL|g/?dL)"
                       R"(|U/?L|IU/?L|mmol/?L|umol/?L|µmol/?L|pg/?mL|ng/?mL|%|ratio|/?(?:cu)?mm|/cumm)"
                       R"(|cells?/?[uµ]?L|10\^?[36]/?[uµ]?L)"
                       // A count in its scale: "lakhs/cumm", "thou/cumm", "x10^3/cumm".
                       R"(|(?:lakhs?|lacs?|thou(?:sand)?s?|mill(?:ion)?s?|cells?|x?10\^?\d{1,2})/(?:cumm|cu\.?mm|mm3))$)"),
        Ci);
    return re;
}

// The word boundaries keep short units from being found inside longer words: "flow" does not give
// "fL".
const QRegularExpression &labUnitToken()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(\b(mg/?dL|mgIdL|g/?dL|gIdL|ug/?dL|ugIdL|µg/?dL|mcg/?dL|U/?L|UIL|IU/?L|IUIL|mU/?L)"
                       R"(|mUIL|uIU/?mL|µIU/?mL|mIU/?L|mIU/?mL|ng/?mL|ng/?dL|ngIdL|pg/?mL|mmol/?L|umol/?L)"
                       R"(|µmol/?L|mEq/?L|%|ratio|cells?/?µL|fL|pg)\b)"),
        Ci);
    return re;
}

// Entries ending in ".*" accept text after the word, the others must stand alone: "Biuret"
// matches, "Biuret 7.2" does not.
const QRegularExpression &methodNoiseLine()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^(diazo|calculated|calculation.*|ifcc.*|jfcc.*|enzymatic|biuret|bcg\s*colorimetric)"
                       R"(|without\s*p5p|enzyma\w*|method\s*:?\s*.*|electrochemi\w*.*)$)"),
        Ci);
    return re;
}

// Trimester and age labels take the rest of the line with them, so "1st trimester 0.1 - 2.5" still
// counts as a label. "Normal 70 - 110" does not, because "normal" must stand alone apart from a
// colon.
const QRegularExpression &refBandLabelLine()
{
    // Two whole numbers joined by a dash are an age span only with an age
    // unit after them; otherwise "70 - 110" or "13 - 17 g/dL" would count as
    // band labels and ranges with whole-number limits would be thrown away.
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(
            R"(^(non[-\s]?pregnant(?:\s+women)?|pregnant(?:\s+women)?(?:\s*\(.*)?)"
            R"(|\d+(?:st|nd|rd|th)\s*trimester.*|american\s+thyroid\s+association.*)"
            R"(|adult(?:\s+(?:male|female|men|women))?|(?:adult\s+)?(?:male|female|men|women))"
            R"(|child(?:ren)?|pediatric|neonatal|newborn|desirable|optimal|borderline(?:\s*high)?)"
            R"(|high\s*risk|normal|\d+\s*[-–]\s*\d+\s*(?:yr|yrs|year|years|mo|mos|month|months)\b.*)"
            R"(|(?:age|ages)\s*:?\s*\d+.*)\s*:?\s*$)"),
        Ci);
    return re;
}

// In the value look-ahead, the number must not run on into another: in "Result 12/10/2024" the 12
// is followed by "/1", so the line stays a header.
const QRegularExpression &headerNoise()
{
    // "Result: 101 mg/dL" captions a value and "Reference Range: 70 - 100" a
    // range: no header, though "Result 1  Result 2" and dates are.
    static const QString value = QStringLiteral(
        R"((?!\s*:?\s*[<>]?\s*\d+(?:[.,]\d+)?(?![.,/\-]?\d)(?!\s+(?:results?|previous|current)\b)))");
    // Used after both "reference range" and "biological reference". The optional "interval" and
    // sign let "Biological Reference Interval: < 5.7" be kept as a range, while the bare title is
    // still a header.
    static const QString range
        = QStringLiteral(R"((?!(?:\s+interval)?\s*:?\s*[(\[]?\s*(?:[<>≤≥]\s*|up\s*to\s*)?\d))");
    // The look-aheads consume nothing, so the final \b is tested right after the header word:
    // "Patient" is a header, "Patients" is not.
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^(test description|value\(s\)|unit\(s\)|reference range)") + range
            + QStringLiteral(R"(|patient|barcode|sample)"
                             R"(|report|laboratory|redcliffe|fib\b|liver function|package|speciali[sz]ed chemistry)"
                             R"(|diagnostic report|biological reference)")
            + range + QStringLiteral(R"(|test report status|results?\b)") + value + QStringLiteral(R"(|units?)\b)"),
        Ci);
    return re;
}

// The heading must be the whole line: "Note:" matches, "Note: fasting sample" does not.
const QRegularExpression &interpretationHeader()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^(interpretation|clinical significance|comments?|note|notes|method(?:ology)?)"
                       R"(|limitations?|disclaimer|key enzymes)\s*:?\s*$)"),
        Ci);
    return re;
}

// Searched anywhere in the line. Where \s* joins the words, a phrase whose blank was lost
// ("mayindicate") still matches.
const QRegularExpression &prosePhrases()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(
            R"((may\s*indicate|primar\w*\s+in\s+the|essential\s*for|linked\s*to)"
            R"(|suggest\w*\s*(?:liver|tissue|damage|injury)|clinical\s*significance)"
            R"(|key\s*enzymes\s*te\w*|elevated\s+(?:alt|ast|enzymes)|blood\s*proteins|are\s*essential)"
            R"(|indicate\w*\s*(?:dehydration|tissue|bleeding)|the\s+liver\b.{0,40}(?:enzyme|blood|filter))"
            R"(|when\s+cells\s+are\s+dam|hyperproteinemia|agammaglobul))"),
        Ci);
    return re;
}

// The blank required after the point keeps decimals such as "1.25" out. The shape alone also fits
// "1. Haemoglobin 13.5", so isNumberedExplanation checks the text further.
const QRegularExpression &glossaryNumbered()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(^\d{1,2}\.\s+[A-Za-z(].{8,})"));
    return re;
}

// Only the start of the line is fixed, so text may follow the phrase, as in "Performed at: Main
// Lab".
const QRegularExpression &tableWindowEndLine()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(
            R"(^(interpretation(?:\(s\))?|performed\s*at|page\s*\d+\s*of\s*\d+|view\s*details)"
            R"(|view\s*report|end\s*of\s*report|consultant\s*pathologist|possible\s*conditions)\b)"),
        Ci);
    return re;
}

// The asterisk is required. Group 1 is the bare number that detachHlFlags puts back.
const QRegularExpression &hlFlagGlued()
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"((?<!\d)(\d+(?:\.\d+)?)\s*[HL]\s*\*)"), Ci);
    return re;
}

// Good for finding that a range is present, not for reading its limits: in "3.5 - 5.1" the match
// is "5 - 5".
const QRegularExpression &rangeInLine()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"((?<!\d)\d+\s*[-–to]+\s*\d+)"));
    return re;
}

// Also finds "5 TO 10", which rangeInLine misses.
const QRegularExpression &rangeInLineAnyCase()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"((?<!\d)\d+\s*[-–to]+\s*\d+)"), Ci);
    return re;
}

// The closing look-ahead makes a result end where its word ends: "Trace" matches, "Traces" does
// not, nor does a run of five plus signs. Keep added alternatives free of capturing groups, since
// patterns that embed this source count on their own group numbers.
QString textResultSource()
{
    // Longer phrases first: "Pale Yellow" before "Yellow".
    return QStringLiteral(
        R"((?:not\s+detected|not\s+seen|non[-\s]?reactive|slightly\s+turbid|(?:pale|dark|light)\s+yellow)"
        R"(|straw(?:\s+yellow)?|(?:yellowish|greenish|dark|light|pale)\s+brown|semi[-\s]?solid|(?:un)?formed)"
        R"(|colou?rless|positive|negative|reactive|present|absent|detected|nil|trace|occasional|few|rare)"
        R"(|plenty|numerous|many|moderate|normal|clear|turbid|hazy|cloudy|yellow|amber|red|brown|orange)"
        R"(|soft|watery|loose|mucoid)"
        R"(|\+{1,4}|[1-4]\+)(?![A-Za-z0-9+]))");
}

// Anchored at both ends, so blanks around the result must be trimmed first.
const QRegularExpression &textResult()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral("^") + textResultSource() + QStringLiteral("$"), Ci);
    return re;
}

// Each leading word has at most 8 characters, which refuses longer names: "Haemoglobin Absent" is
// no result cell.
const QRegularExpression &wordResultCell()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^(?:[A-Za-z][A-Za-z()]{0,7}\s+){0,3})") + textResultSource() + QStringLiteral("$"), Ci);
    return re;
}

// The name is matched lazily, so it stops at the first place where a result fits: "HBsAg Non
// Reactive (0.12)" gives "HBsAg", not "HBsAg Non".
const QRegularExpression &wordResultWithIndexRow()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^(.+?)\s*:?\s+)") + textResultSource() + QStringLiteral(R"(\s*\(\s*\d+(?:[.,]\d+)?\s*\))"), Ci);
    return re;
}

// Each number needs its own ordinal or hour word: "2 hrs after 75 g" fails on the 75. Text without
// a number fails as well.
const QRegularExpression &qualifierNumberWords()
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"(^[^\d]*(?:\b\d{1,2}\s*(?:st|nd|rd|th|hrs?|hours?)\b[^\d]*)+$)"), Ci);
    return re;
}

// What follows the page number is left open.
const QRegularExpression &pageSeparatorLine()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(^--- page (\d+))"), Ci);
    return re;
}

// Unlike the page count in tableWindowEndLine, this one may stand in the middle of a line.
const QRegularExpression &pageOfCount()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(page\s*\d+\s*of\s*\d+)"), Ci);
    return re;
}

// The phrases of tableWindowEndLine without its interpretation heading and page count.
const QRegularExpression &reportClosingLine()
{
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"(^(performed\s*at|view\s*details|view\s*report|possible\s*conditions)"
                                   R"(|consultant\s*pathologist|end\s*of\s*report)\b)"),
                    Ci);
    return re;
}

// The label needs a colon or point after it, and the word boundary keeps "Hotel:" from matching.
const QRegularExpression &contactLabel()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(\b(tel|fax|email)\s*[:.])"), Ci);
    return re;
}

// The character classes list lower-case letters only, so the pattern depends on the
// case-insensitive flag.
const QRegularExpression &emailAddress()
{
    // The look-behind keeps the search from restarting inside a long word.
    static const QRegularExpression re
        = ecmaRegex(QStringLiteral(R"((?<![a-z0-9._%+-])[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,})"), Ci);
    return re;
}

// Matches a free-standing number of 5 or 6 digits, so a count such as "150000" fits too. Use it
// only together with other signs of a footer.
const QRegularExpression &postalCode()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral(R"(\b\d{5,6}\b)"));
    return re;
}

} // namespace corvane::labpat
