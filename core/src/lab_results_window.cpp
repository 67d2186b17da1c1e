/*
 * Decides line by line which parts of a report's text are results and drops the rest, using
 * regular expressions and the row matchers. Removing explanations and removing footers both rest
 * on `looksLikeResultRow`, while the table cut looks for column titles first and for the first
 * line with a row's shape only when there are none. The passes do not call one another and share
 * no state beyond patterns built on first use. Where the table cut finds nothing to go by, it
 * gives its input back whole rather than an empty text.
 */
#include "lab_results_window.h"

#include "ecma_regex.h"
#include "lab_line_patterns.h"
#include "lab_parse_quality.h"
#include "lab_row_match.h"
#include "lab_row_repair.h"
#include "lab_text_util.h"
#include "text_util.h"

#include <optional>

namespace corvane {

namespace {

constexpr auto Ci = EcmaFlag::CaseInsensitive;

bool isProse(const QString &t)
{
    return looseLooksEducational(ocrLooseFold(t)) || ecmaTest(labpat::prosePhrases(), t);
}

// Weak signs count only in pairs: a postal code needs a place name beside it and no unit on the
// line, and a doctor's name needs a title such as "MD". A row with a long number and a unit
// therefore does not go as an address.
bool footerish(const QString &line)
{
    static const QRegularExpression banner = ecmaRegex(
        QStringLiteral(R"(\b(ulr\s*no\.?|cin\s*-|agilus\s*diagnostics|diagnostic\s*&\s*health|nabl)"
                       R"(|cap\s*accredited)\b)"),
        Ci);
    static const QRegularExpression placeName = ecmaRegex(
        QStringLiteral(
            R"(\b(india|uttar\s*pradesh|maharashtra|karnataka|delhi|civil\s*lines|pin(?:code)?\s*:?)\b)"),
        Ci);
    static const QRegularExpression doctor = ecmaRegex(QStringLiteral(R"(\bdr\.?\s+\w+)"), Ci);
    static const QRegularExpression doctorTitle = ecmaRegex(QStringLiteral(R"(\b(md|pathologist)\b)"), Ci);

    if (ecmaTest(labpat::pageOfCount(), line) || ecmaTest(labpat::reportClosingLine(), line)
        || ecmaTest(banner, line))
        return true;
    if (ecmaTest(labpat::postalCode(), line) && ecmaTest(placeName, line)
        && !ecmaTest(labpat::labUnitToken(), line))
        return true;
    if (ecmaTest(labpat::contactLabel(), line) || ecmaTest(labpat::emailAddress(), line))
        return true;
    return ecmaTest(doctor, line) && ecmaTest(doctorTitle, line);
}

// One line is enough. The second test catches rows the first turns down: "T3 1.2 ng/mL" has no two
// letters in a row before its number, so `looksLikeResultRow` refuses it, but a known test name
// and a digit settle it.
bool holdsResults(const QStringList &lines)
{
    static const QRegularExpression keyTest = ecmaRegex(
        QStringLiteral(R"(\b(t3|t4|tsh|sgot|sgpt|bilirubin|albumin|ggt|hdl|ldl|cholesterol|triglyceride)"
                       R"(|hemoglobin|wbc|insulin)\b)"),
        Ci);
    static const QRegularExpression digit = ecmaRegex(QStringLiteral(R"(\d)"));
    for (const QString &line : lines) {
        if (looksLikeResultRow(line) && ecmaTest(labpat::labUnitToken(), line))
            return true;
        if (ecmaTest(keyTest, line) && ecmaTest(digit, line))
            return true;
    }
    return false;
}

bool isTableColumnTitles(const QString &line)
{
    // "Results" or "Units" counts only when it is the whole line, so a row that merely holds the
    // word opens no window.
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(biological\s*reference\s*interval|test\s*report\s*status|^(?:results?|units?)\s*$)"
                       R"(|results?\s+biological|test\s*report\s*status\s+results)"),
        Ci);
    // "Biological Reference Interval: 150 - 410" under a result captions its range.
    static const QRegularExpression rangeCaption = ecmaRegex(
        QStringLiteral(R"(\binterval\s*:?\s*(?:[(\[]\s*)?(?:\d+(?:[.,]\d+)?\s*(?:-|–|to)\s*\d|(?:[<>≤≥]|up\s*to)\s*\d))"),
        Ci);
    return ecmaTest(re, line) && !ecmaTest(rangeCaption, line);
}

// Lines of the letterhead and patient block that come before the table.
bool isPreambleLine(const QString &line)
{
    static const QRegularExpression patientMeta = ecmaRegex(
        QStringLiteral(R"(^(patient|name|age\s*/?\s*sex|sex|gender|dob|drawn|collected|received|referred)"
                       R"(|barcode|lab\s*no\.?|sample\s*(?:id|type)?|registered|report\s*(?:date|id)|client)"
                       R"(|ref\s*\.?|dr\.?\s)\b)"),
        Ci);
    static const QRegularExpression letterhead = ecmaRegex(
        QStringLiteral(R"(^diagnostic\s*report\b|^---\s*page|^agilus\b|^nabl|^(iso|uhid|patient\s*id)\b)"),
        Ci);
    return isLabSectionOrPanelTitle(line) || ecmaTest(patientMeta, line)
        || ecmaTest(labpat::refBandLabelLine(), line) || ecmaTest(letterhead, line);
}

// Only whether some shape matches matters here; the matched name and value are thrown away.
bool startsResults(const QString &line)
{
    return looksLikeAnalyteLabelLine(line) || ecmaTest(labpat::valueLineRe(), line)
        || ecmaTest(labpat::wordResultWithIndexRow(), line)
        || matchAgilusLayoutRow(line) || matchSameLineRangeUnitLabRow(line) || matchSameLineLabRow(line)
        || matchDottedLabRow(line);
}

// Returns `to` when only titles are left, which gives the caller an empty window.
qsizetype pastSectionTitles(const QStringList &lines, qsizetype from, qsizetype to)
{
    while (from < to && isLabSectionOrPanelTitle(lines.at(from)))
        ++from;
    return from;
}

// The head of the next page (page marker, letterhead, patient block) that
// stands before its repeated column titles.
bool isNextPageHead(const QString &line)
{
    // Band labels count as preamble before the table but not here: at the foot of a window they
    // may belong to the last test above them, so they must stay.
    return ecmaTest(labpat::pageSeparatorLine(), line)
        || (isPreambleLine(line) && !ecmaTest(labpat::refBandLabelLine(), line));
}

// Each column-title line opens a window that runs to the next one, so a
// report whose pages repeat the titles keeps every page's results, not only
// the last page's. None when the text has no column titles.
std::optional<QStringList> windowsAfterColumnTitles(const QStringList &lines, qsizetype searchEnd)
{
    QList<qsizetype> titles;
    for (qsizetype i = 0; i < searchEnd; ++i) {
        if (isTableColumnTitles(lines.at(i)))
            titles.append(i);
    }
    // No titles differs from titles with nothing under them: the first sends the caller on to look
    // for a first result line, the second gives an empty list.
    if (titles.isEmpty())
        return std::nullopt;
    QStringList kept;
    for (qsizetype k = 0; k < titles.size(); ++k) {
        const bool last = k + 1 == titles.size();
        qsizetype to = last ? searchEnd : titles.at(k + 1);
        const qsizetype from = pastSectionTitles(lines, titles.at(k) + 1, to);
        // Trims upwards from the next titles and stops at the first line that is no page head, so
        // a similar line higher up among the results stays. The last window has no page after it
        // to trim.
        if (!last) {
            while (to > from && isNextPageHead(lines.at(to - 1)))
                --to;
        }
        kept += lines.mid(from, to - from);
    }
    return kept;
}

std::optional<qsizetype> firstResultLine(const QStringList &lines, qsizetype searchEnd)
{
    for (qsizetype i = 0; i < searchEnd; ++i) {
        // Preamble is ruled out first, because a patient line with a number in it can have the
        // shape of a result row.
        if (isPreambleLine(lines.at(i)))
            continue;
        if (startsResults(lines.at(i)))
            return i;
    }
    return std::nullopt;
}

} // namespace

// The refusals come first, so a sentence that quotes a unit or a range is still no row. A line
// with neither passes only when under 60 characters, as "TSH 2.5" does.
bool looksLikeResultRow(const QString &line)
{
    static const QRegularExpression lettersThenNumber
        = ecmaRegex(QStringLiteral(R"([A-Za-z]{2,}.*\d+(?:\.\d+)?)"));
    if (line.size() > 120)
        return false;
    if (ecmaTest(labpat::prosePhrases(), line) || looseLooksEducational(ocrLooseFold(line)))
        return false;
    if (ecmaTest(labpat::glossaryNumbered(), line) && !ecmaTest(labpat::labUnitToken(), line))
        return false;
    if (!ecmaTest(lettersThenNumber, line))
        return false;
    if (ecmaTest(labpat::labUnitToken(), line) || ecmaTest(labpat::rangeInLineAnyCase(), line))
        return true;
    return line.size() < 60;
}

// Works as a switch: a heading, or prose of 49 characters or more, opens a block, and everything
// is dropped until a page marker or a result row closes it.
QString stripInterpretationBlocks(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QStringList kept;
    bool inBlock = false;
    for (const QString &line : lines) {
        const QString t = trim(line);
        if (t.isEmpty()) {
            // A blank line does not close a block, so an explanation of several paragraphs goes as
            // one.
            if (!inBlock)
                kept.append(line);
        } else if (ecmaTest(labpat::interpretationHeader(), t) || (t.size() >= 49 && isProse(t))) {
            inBlock = true;
        } else if (inBlock) {
            if (ecmaTest(labpat::pageSeparatorLine(), t) || looksLikeResultRow(t)) {
                // The line that closes the block is itself wanted, so it is kept before the switch
                // is turned off.
                kept.append(line);
                inBlock = false;
            }
        } else if (!ecmaTest(labpat::methodNoiseLine(), t)) {
            kept.append(line);
        }
    }
    return kept.join(QLatin1Char('\n'));
}

QString stripOcrFooterNoise(const QString &text)
{
    const QStringList lines = nonBlankLines(text);
    if (lines.isEmpty())
        return text;
    if (!holdsResults(lines))
        return lines.join(QLatin1Char('\n'));
    QStringList kept;
    for (const QString &line : lines) {
        if (!footerish(line))
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

QString extractLabResultsTableWindow(const QString &text)
{
    const QStringList lines = nonBlankLines(text);
    const qsizetype n = lines.size();
    if (n < 4)
        return text;
    // The first end line bounds all that follows: column titles below it open no window, and no
    // first result is looked for there.
    std::optional<qsizetype> end;
    for (qsizetype i = 0; i < n && !end; ++i) {
        if (ecmaTest(labpat::tableWindowEndLine(), lines.at(i)))
            end = i;
    }
    const qsizetype to = end.value_or(n);
    if (const std::optional<QStringList> windows = windowsAfterColumnTitles(lines, to))
        return windows->isEmpty() ? text : windows->join(QLatin1Char('\n'));
    const std::optional<qsizetype> start = firstResultLine(lines, to);
    if (!start && !end)
        return text;
    const qsizetype from = start.value_or(0);
    // Reached only when the very first line ends the table, since a found start lies before `to`.
    if (from >= to)
        return text;
    return lines.mid(from, to - from).join(QLatin1Char('\n'));
}

QString prepTextForBiologicalBandExtract(const QString &text)
{
    // Nothing is cut: band blocks often stand outside the results window
    // (under an interpretation heading, or before a page whose column titles
    // repeat), and a block is only ever read under a test's own line. A
    // summary's results ("FBS 104 (70-100), PPBS 162 (<140)") stand one a
    // line, so that no result's name and range reads as a band's label.
    QStringList lines;
    // Ranges are joined over the whole text before it is split, since a broken one spans two
    // lines; only then is each line cut into its results.
    for (const QString &line : reflowBrokenPdfLabText(unifyLineBreaks(text)).split(QLatin1Char('\n')))
        lines += resultListPieces(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace corvane
