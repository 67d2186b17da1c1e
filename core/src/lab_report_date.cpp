/*
 * Reads dates out of report text. A token parser tries a few printed forms in turn; around it,
 * labelled patterns find collection, registration and report dates, and a scan of the top of the
 * text serves when no label yields one. With word boxes, the first page is rebuilt into rows and
 * put before the text, so that the first match found tends to be the one laid out as printed.
 * Dates are held as local midnight, except that the ISO fallback returns what its own parser
 * gives.
 */
#include "lab_report_date.h"

#include "dart_date.h"
#include "ecma_regex.h"
#include "layout.h"
#include "number_text.h"
#include "printed_text.h"
#include "text_util.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

// Matches the whole word in any case, not a prefix, so other words of three to nine letters that a
// date pattern lets through give no month.
std::optional<int> monthFromName(const QString &name)
{
    struct Entry
    {
        const char *name;
        int month;
    };
    static constexpr std::array<Entry, 24> table { {
        { "jan", 1 },   { "january", 1 },   { "feb", 2 },       { "february", 2 },  { "mar", 3 },
        { "march", 3 }, { "apr", 4 },       { "april", 4 },     { "may", 5 },       { "jun", 6 },
        { "june", 6 },  { "jul", 7 },       { "july", 7 },      { "aug", 8 },       { "august", 8 },
        { "sep", 9 },   { "sept", 9 },      { "september", 9 }, { "oct", 10 },      { "october", 10 },
        { "nov", 11 },  { "november", 11 }, { "dec", 12 },      { "december", 12 },
    } };
    const QString key = name.toLower();
    for (const Entry &entry : table) {
        if (key == QLatin1String(entry.name))
            return entry.month;
    }
    return std::nullopt;
}

// The range check comes first; QDate then refuses days the month lacks, such as 31 February or 29
// February 2023.
std::optional<QDateTime> validDate(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return localMidnight(date);
}

// Digits that cannot be parsed count as 0, which validDate refuses as a month or a day.
int number(const QString &digits)
{
    return int(parseInt(digits).value_or(0));
}

// Two-digit years fall in the 2000s: 24 becomes 2024.
int widenYear(int year)
{
    return year < 100 ? year + 2000 : year;
}

// Cuts off a trailing time, then tries the anchored patterns in order and leaves what fits none of
// them to the ISO parser. "Mar 12, 2024, 10:30" keeps its first comma, since a year follows, and
// is cut at the second, since the "10" there runs into a colon; "Mar 12, 2024" remains.
std::optional<QDateTime> parseDateToken(const QString &token)
{
    // A trailing time goes after "|", ";", "at <digit>" or a comma; a comma
    // that leads into a year ("Mar 12, 2024") belongs to the date.
    static const QRegularExpression cut
        = ecmaRegex(QStringLiteral(R"([|;]|,(?!\s*\d{2,4}\b(?![:.]))|at\s+\d)"), EcmaFlag::CaseInsensitive);
    static const QRegularExpression spaces = ecmaRegex(QStringLiteral(R"(\s+)"));
    static const QRegularExpression dayMonthYear
        = ecmaRegex(QStringLiteral(R"(^(\d{1,2})[/.\-](\d{1,2})[/.\-](\d{2,4})$)"));
    static const QRegularExpression yearMonthDay
        = ecmaRegex(QStringLiteral(R"(^(\d{4})[/.\-](\d{1,2})[/.\-](\d{1,2})$)"));
    static const QRegularExpression dayNameYear
        = ecmaRegex(QStringLiteral(R"(^(\d{1,2})[\s\-/]+([A-Za-z]{3,9})[\s\-/]+(\d{2,4})$)"));
    static const QRegularExpression nameDayYear
        = ecmaRegex(QStringLiteral(R"(^([A-Za-z]{3,9})\s+(\d{1,2}),?\s+(\d{2,4})$)"));

    QString t = trim(token);
    const QRegularExpressionMatch cutAt = cut.match(t);
    if (cutAt.hasMatch())
        t = trim(t.left(cutAt.capturedStart()));
    t = replaceAllMatches(t, spaces, QStringLiteral(" "));

    if (const auto m = dayMonthYear.match(t); m.hasMatch()) {
        // Day first; a date that cannot be day-first but can be month-first
        // ("09/23/2025") is month-first. One that can be either stays day-first.
        const int year = widenYear(number(m.captured(3)));
        const int first = number(m.captured(1));
        const int second = number(m.captured(2));
        // "09/23/2025" fails as day 9 of month 23 and passes as 23 September. "02/29/2023" fails
        // both ways and gives none.
        if (auto dayFirst = validDate(year, second, first))
            return dayFirst;
        return validDate(year, first, second);
    }
    if (const auto m = yearMonthDay.match(t); m.hasMatch())
        return validDate(number(m.captured(1)), number(m.captured(2)), number(m.captured(3)));
    if (const auto m = dayNameYear.match(t); m.hasMatch()) {
        const auto month = monthFromName(m.captured(2));
        // A word that is no month ends the attempt here, without going on to the ISO parser.
        if (!month)
            return std::nullopt;
        return validDate(widenYear(number(m.captured(3))), *month, number(m.captured(1)));
    }
    if (const auto m = nameDayYear.match(t); m.hasMatch()) {
        const auto month = monthFromName(m.captured(1));
        if (!month)
            return std::nullopt;
        return validDate(widenYear(number(m.captured(3))), *month, number(m.captured(2)));
    }
    return parseIso8601(t);
}

// A label's capture runs to 40 characters and often holds a time or the next
// column's label; when the whole capture is no date, its leading date is.
std::optional<QDateTime> parseLabelledCapture(const QString &capture)
{
    static const QRegularExpression leadingDate = ecmaRegex(QStringLiteral(
        R"(^\s*(\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4}|\d{4}[/.\-]\d{1,2}[/.\-]\d{1,2})"
        R"(|\d{1,2}[\s\-/]+[A-Za-z]{3,9}[\s\-/]+\d{2,4}|[A-Za-z]{3,9}\s+\d{1,2},?\s+\d{2,4})\b)"));
    // The whole capture goes first because leadingDate needs a word boundary after the day; an ISO
    // form with "T" right after it has none and can be read only here.
    if (auto whole = parseDateToken(capture))
        return whole;
    const QRegularExpressionMatch m = leadingDate.match(capture);
    if (!m.hasMatch())
        return std::nullopt;
    return parseDateToken(m.captured(1));
}

struct LabelledPattern
{
    QRegularExpression re;
    // Chooses the slot a match fills: LabReportDates::primary when true, reported when false.
    bool primary;
    QString label;
};

// The order is a ranking. Both primary patterns compete for one slot and the first date wins, so a
// collection date beats a registration date wherever they stand in the text. White space around
// the separator may include a line break, so a value on the line below its label is found too; the
// capture itself stays on one line.
const std::array<LabelledPattern, 3> &labelledPatterns()
{
    static const std::array<LabelledPattern, 3> patterns { {
        { ecmaRegex(
              QStringLiteral(R"((?:sample\s*collected(?:\s*on)?|sample\s*collection|collected(?:\s*(?:on|at))?)"
                             R"(|collection\s*date|date\s*of\s*collection|specimen\s*(?:date|collected)|sample\s*date))"
                             R"(\s*[:\-]?\s*([^\n]{6,40}))"),
              EcmaFlag::CaseInsensitive),
          true, QStringLiteral("Collected") },
        { ecmaRegex(QStringLiteral(
                        R"((?:registered\s*on|registration\s*date|received(?:\s*on)?)\s*[:\-]?\s*([^\n]{6,40}))"),
                    EcmaFlag::CaseInsensitive),
          true, QStringLiteral("Registered") },
        { ecmaRegex(
              QStringLiteral(
                  R"((?:reported\s*on|report\s*date|result\s*date|printed\s*on)\s*[:\-]?\s*([^\n]{6,40}))"),
              EcmaFlag::CaseInsensitive),
          false, QStringLiteral("Reported") },
    } };
    return patterns;
}

// A numeric date inside a longer number run is a reference range or a
// decimal ("8.6-10.3"), never a date.
bool isInsideNumberRun(const QString &text, qsizetype start, qsizetype end)
{
    const auto numberish = [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); };
    return (start > 0 && numberish(text.at(start - 1)))
        || (end + 1 < text.size() && text.at(end) == QLatin1Char('.') && text.at(end + 1).isDigit());
}

// Returns the first date that passes every check, in reading order. A candidate that fails is
// skipped and the search goes on along the same line, so a range or an implausible year does not
// hide a later date.
std::optional<QDateTime> headerDate(const QString &text, const QDateTime &now)
{
    static const QRegularExpression unlabelled = ecmaRegex(QStringLiteral(
        R"(\b(\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4}|\d{1,2}\s+[A-Za-z]{3,9}\s+\d{2,4}|\d{4}[/.\-]\d{1,2}[/.\-]\d{1,2})\b)"));
    // A numeric date keeps one separator throughout; "8.6-10" is a range.
    static const QRegularExpression mixedSeparators
        = ecmaRegex(QStringLiteral(R"(^\d+([/.\-])\d+(?!\1)[/.\-]\d+$)"));
    static const QRegularExpression birthLine = ecmaRegex(
        QStringLiteral(R"(\bd\.?\s*o\.?\s*b\b|date\s*of\s*birth|birth\s*date|\bborn\b)"),
        EcmaFlag::CaseInsensitive);
    const QDateTime latest = now.addSecs(48 * 3600);
    const QDateTime earliest = localMidnight(QDate(now.toLocalTime().date().year() - 30, 1, 1));
    // Line by line: a date never spans lines, and a line naming a birth date gives none.
    const QStringList lines = text.left(2500).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Drops the whole line, including any other date printed on it.
        if (birthLine.match(line).hasMatch())
            continue;
        auto it = unlabelled.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString token = m.captured(1);
            if (isInsideNumberRun(line, m.capturedStart(1), m.capturedEnd(1))
                || mixedSeparators.match(token).hasMatch())
                continue;
            const auto date = parseDateToken(token);
            if (!date || *date > latest || *date < earliest)
                continue;
            return date;
        }
    }
    return std::nullopt;
}

} // namespace

// The text as a whole must be the date, apart from a trailing time that parseDateToken cuts off;
// there is no search for a leading date as in parseLabelledCapture.
std::optional<QDate> printedDate(const QString &text)
{
    const std::optional<QDateTime> date = parseDateToken(text);
    return date ? std::optional(date->date()) : std::nullopt;
}

LabReportDates parseLabReportDates(const QString &input, const QDateTime &now)
{
    QString text = input;
    // Captures and header lines end at "\n" alone; a "\r" left in place would become part of them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    LabReportDates out;
    std::optional<QString> primaryLabel;
    std::optional<QString> reportedLabel;
    for (const LabelledPattern &pattern : labelledPatterns()) {
        // Each pattern scans the full text again, so a "Reported on" label swallowed by the 40
        // characters of a collection capture is still found by its own pattern.
        auto it = pattern.re.globalMatch(text);
        while (it.hasNext()) {
            const auto date = parseLabelledCapture(it.next().captured(1));
            // A label without a readable date leaves the slot open for a later mention.
            if (!date)
                continue;
            auto &slot = pattern.primary ? out.primary : out.reported;
            auto &label = pattern.primary ? primaryLabel : reportedLabel;
            if (!slot)
                slot = date;
            if (!label)
                label = pattern.label;
        }
    }

    // The header scan runs only when no label gave a date. With just a report date, primary stays
    // empty and the label is "Reported".
    if (!out.primary && !out.reported) {
        out.primary = headerDate(text, now);
        if (out.primary)
            primaryLabel = QStringLiteral("Detected in header");
    }

    out.label = out.primary ? primaryLabel : reportedLabel;
    return out;
}

LabReportDates readReportDates(const QString &text, const QList<WordBox> &boxes, const QDateTime &now)
{
    const QString printed = withoutControlAndFormatChars(text);
    if (boxes.isEmpty())
        return parseLabReportDates(printed, now);
    // The patient block heads the first page; the text holds the rest.
    const int firstPage
        = std::min_element(boxes.cbegin(), boxes.cend(), [](const WordBox &a, const WordBox &b) {
              return a.page < b.page;
          })->page;
    QList<WordBox> words;
    for (const WordBox &box : boxes) {
        if (box.page != firstPage)
            continue;
        words.append(box);
        words.last().text = withoutControlAndFormatChars(box.text);
    }
    // The rows come first because the first date of a pattern wins. The ranking of labels still
    // goes before position: a collection date in the text beats a registration date in the rows.
    return parseLabReportDates(layoutRowsToText(rebuildLayout(words)) + QLatin1Char('\n') + printed, now);
}

} // namespace corvane
