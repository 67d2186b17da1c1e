#include "zoning.h"

#include "column_cells.h"
#include "ecma_regex.h"
#include "lab_parse_quality.h"
#include "match_text.h"
#include "text_util.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

constexpr double kDefaultPageWidth = 600;

const QRegularExpression &knownUnitRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(\b(mg/?dL|g/?dL|µg/?dL|ug/?dL|ng/?(?:dL|mL)|pg/?mL|µIU/?mL|uIU/?mL|mIU/?mL|IU/?(?:L|mL)|U/?L|mmol/?L|%|ratio|fL|pg|10\^?[36]/µ?L|cells/?µ?L|/cumm|mm/?hr|ng/?L)\b)"),
        EcmaFlag::CaseInsensitive);
    return re;
}

const QRegularExpression &valueNumberRe()
{
    static const QRegularExpression re =
        ecmaRegex(QStringLiteral(R"((?:[<>≤≥]\s*)?\d{1,3}(?:,\d{3})+(?:\.\d+)?|(?:[<>≤≥]\s*)?\d+(?:\.\d+)?)"));
    return re;
}

const QRegularExpression &bandLabelRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^(optimal|deficient|insufficient|sufficient|desirable|borderline|high\s*risk|low\s*risk|normal|abnormal|1st\s*trimester|2nd\s*trimester|3rd\s*trimester|non[- ]?pregnant|pregnant|adult|child|male|female)\b)"
                       // Cut-off names that also start test names ("High Sensitivity CRP")
                       // count only with a colon, a sign or a number right after them.
                       R"(|^(?:very\s*high|high|low|near\s*optimal|above\s*optimal|toxic|deficiency|pre-?\s*diabetes|diabetes|[a-z]+\s*risk)\s*(?:[:=<>≤≥]|\d))"),
        EcmaFlag::CaseInsensitive);
    return re;
}

const QRegularExpression &attributeStartRe()
{
    static const QRegularExpression re =
        ecmaRegex(QStringLiteral(R"(^(method|sample|specimen|sample\s*type)\s*:)"), EcmaFlag::CaseInsensitive);
    return re;
}

const QRegularExpression &qualitativeValueRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(\b(positive|negative|reactive|non[-\s]?reactive|present|absent|nil|trace|detected|not\s+detected)"
                       R"(|not\s+seen|normal|clear|turbid|pale\s+yellow|straw|(?:yellowish\s+)?brown|semi[-\s]?solid|formed)"
                       R"(|\+{1,4})\b)"),
        EcmaFlag::CaseInsensitive);
    return re;
}

const QRegularExpression &footerCueRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"((page\s*\d+\s*(of|/)\s*\d+|consultant\s+pathologist|end\s+of\s+report|accredited|nabl|iso\s*15189|ulr\s*no))"),
        EcmaFlag::CaseInsensitive);
    return re;
}

const QRegularExpression &endMarkerRe()
{
    static const QRegularExpression re = ecmaRegex(
        QStringLiteral(R"(^(interpretation|note|notes|comments|clinical\s+significance|reference\s*:|~~\s*end|end\s+of\s+report|performed\s+at)\b)"),
        EcmaFlag::CaseInsensitive);
    return re;
}

const QRegularExpression &letterPairRe()
{
    static const QRegularExpression re = ecmaRegex(QStringLiteral("[A-Za-z]{2,}"));
    return re;
}

const QStringList &columnTitles()
{
    static const QStringList titles = {
        QStringLiteral("test"),
        QStringLiteral("test name"),
        QStringLiteral("investigation"),
        QStringLiteral("test description"),
        QStringLiteral("parameter"),
        QStringLiteral("result"),
        QStringLiteral("results"),
        QStringLiteral("observed value"),
        QStringLiteral("value"),
        QStringLiteral("value(s)"),
        QStringLiteral("unit"),
        QStringLiteral("units"),
        QStringLiteral("unit(s)"),
        QStringLiteral("biological reference interval"),
        QStringLiteral("bio. ref. interval"),
        QStringLiteral("reference range"),
        QStringLiteral("ref. range"),
        QStringLiteral("normal range"),
        QStringLiteral("method"),
        QStringLiteral("technology"),
        QStringLiteral("flag"),
        QStringLiteral("status"),
    };
    return titles;
}

bool containsLongTitle(const QString &normalised)
{
    const QStringList &titles = columnTitles();
    return std::any_of(titles.cbegin(), titles.cend(), [&normalised](const QString &title) {
        return title.size() >= 4 && normalised.contains(title);
    });
}

// Every column title has four letters or more, so values, ranges and short
// units are skipped before the costlier normalising and title search.
bool mayHoldColumnTitle(const QString &text)
{
    int letters = 0;
    for (const QChar c : text) {
        if (c.isLetter() && ++letters == 4)
            return true;
    }
    return false;
}

bool isColumnHeaderRow(const LayoutRow &row)
{
    int score = 0;
    QSet<QString> matching;
    for (const LayoutCell &cell : row.cells) {
        const QString text = cell.text();
        if (!mayHoldColumnTitle(text))
            continue;
        const QString normalised = trim(splitWords(text.toLower()).join(QLatin1Char(' ')));
        const bool exact = columnTitles().contains(normalised);
        const bool containsTitle = containsLongTitle(normalised);
        if (exact || containsTitle)
            matching.insert(normalised);
        if (exact)
            score += 2;
        else if (normalised.size() <= 24 && containsTitle)
            score += 1;
    }
    return matching.size() >= 2 || score >= 2;
}

bool isParagraphBlock(const LayoutRow &row, const QString &text, double pageWidth)
{
    if (row.cells.isEmpty() || splitWords(text).size() <= 8 || !(pageWidth > 0))
        return false;
    double covered = 0;
    for (const LayoutCell &cell : row.cells)
        covered += cell.width;
    return covered / pageWidth > 0.7;
}

bool looksLikeAdminTimestamp(const QString &text)
{
    static const QRegularExpression stamped = ecmaRegex(
        QStringLiteral(R"(^(registered|collected|reported|received)\s+on\s*:)"), EcmaFlag::CaseInsensitive);
    static const QRegularExpression clockTime =
        ecmaRegex(QStringLiteral(R"(\b\d{1,2}:\d{2}\s*[AP]M\b)"), EcmaFlag::CaseInsensitive);
    static const QRegularExpression resultUnit =
        ecmaRegex(QStringLiteral(R"(\b(mg|g/dL|mmol|%|U/L)\b)"), EcmaFlag::CaseInsensitive);
    const QString trimmed = trim(text);
    return ecmaTest(stamped, trimmed) || (ecmaTest(clockTime, trimmed) && !ecmaTest(resultUnit, trimmed));
}

// The row's text with a column's cell run into another set apart
// ("Pale YellowBiochemistry"): the name's cell as printed.
QString textWithColumnCellsApart(const LayoutRow &row)
{
    QStringList texts;
    for (const LayoutCell &cell : row.cells) {
        const QString text = cell.text();
        if (!text.isEmpty())
            texts.append(texts.isEmpty() ? text : withColumnCellsApart(text).join(QLatin1Char(' ')));
    }
    return texts.join(QLatin1Char(' '));
}

RowType classifyResultZoneRow(const LayoutRow &row, const QString &text)
{
    static const QRegularExpression parenthesisedRemark = ecmaRegex(QStringLiteral(R"(^\([^)]{3,40}\)$)"));
    if (looksLikeAdminTimestamp(text))
        return RowType::noise;
    if (ecmaTest(attributeStartRe(), text) || ecmaTest(parenthesisedRemark, text))
        return RowType::attribute;
    if (ecmaTest(bandLabelRe(), text)
        && (text.contains(QLatin1Char(':')) || containsAsciiDigit(text)))
        return RowType::band;
    const bool valueLike = looksLikeValueToken(text);
    if (valueLike && (ecmaTest(letterPairRe(), text) || row.cells.size() >= 2))
        return RowType::result;
    const qsizetype words = splitWords(text).size();
    if (!valueLike && words <= 8 && text.size() <= 60)
        return RowType::heading;
    if (words > 12 && text.contains(QLatin1Char('.')))
        return RowType::note;
    return RowType::noise;
}

// Unit texts of two or more characters, lower-cased, for the substring test.
QStringList lowerCasedUnits(const QStringList &knownUnits)
{
    QStringList units;
    QSet<QString> seen;
    for (const QString &unit : knownUnits) {
        const QString lower = unit.toLower();
        if (lower.size() >= 2 && !seen.contains(lower)) {
            seen.insert(lower);
            units.append(lower);
        }
    }
    return units;
}

bool safetyNetUpgrade(const QString &text, const QStringList &lowerUnits)
{
    if (!ecmaTest(valueNumberRe(), text))
        return false;
    if (ecmaTest(knownUnitRe(), text))
        return true;
    const QString lower = text.toLower();
    return std::any_of(lowerUnits.cbegin(), lowerUnits.cend(),
                       [&lower](const QString &unit) { return lower.contains(unit); });
}

// The left edges at which the results zone's rows start their cells: the
// name's column and the columns after it.
struct TableColumns
{
    QList<double> names;
    QList<double> cells;

    void add(const LayoutRow &row)
    {
        if (row.cells.size() < 2)
            return;
        names.append(row.cells.first().x);
        for (qsizetype c = 1; c < row.cells.size(); ++c)
            cells.append(row.cells.at(c).x);
    }

    // A row set in the table's columns as a result row is: its name in the
    // names' column, a plain number and a unit in columns of the rows'
    // cells. A note or a page's foot between result rows does not end the
    // table for such a row.
    bool holdsResultRow(const LayoutRow &row, const QStringList &lowerUnits) const
    {
        static const QRegularExpression plainNumber
            = ecmaRegex(QStringLiteral(R"(^\d+(?:[.,]\d+)?(?:\s*(?:H|L|High|Low))?$)"));
        if (row.cells.size() < 3 || !atOneOf(names, row.cells.first().x, row.height))
            return false;
        bool number = false;
        bool unit = false;
        for (qsizetype c = 1; c < row.cells.size(); ++c) {
            const LayoutCell &cell = row.cells.at(c);
            if (!atOneOf(cells, cell.x, row.height))
                continue;
            const QString text = trim(cell.text());
            number = number || ecmaTest(plainNumber, text);
            unit = unit || (ecmaTest(knownUnitRe(), text) && !containsAsciiDigit(text))
                || lowerUnits.contains(text.toLower());
        }
        return number && unit;
    }

private:
    static bool atOneOf(const QList<double> &edges, double x, double height)
    {
        return std::any_of(edges.cbegin(), edges.cend(), [&](double edge) { return std::abs(edge - x) <= 0.5 * height; });
    }
};

double pageWidthOf(const QList<LayoutRow> &rows)
{
    double width = 0;
    for (const LayoutRow &row : rows) {
        for (const LayoutCell &cell : row.cells) {
            const double right = cell.x + cell.width;
            if (right > width)
                width = right;
        }
    }
    return width > 0 ? width : kDefaultPageWidth;
}

} // namespace

QString reportZoneText(ReportZone zone)
{
    switch (zone) {
    case ReportZone::header:
        return QStringLiteral("ReportZone.header");
    case ReportZone::results:
        return QStringLiteral("ReportZone.results");
    case ReportZone::notes:
        return QStringLiteral("ReportZone.notes");
    case ReportZone::footer:
        return QStringLiteral("ReportZone.footer");
    }
    return {};
}

QString rowTypeText(RowType type)
{
    switch (type) {
    case RowType::result:
        return QStringLiteral("RowType.result");
    case RowType::heading:
        return QStringLiteral("RowType.heading");
    case RowType::attribute:
        return QStringLiteral("RowType.attribute");
    case RowType::band:
        return QStringLiteral("RowType.band");
    case RowType::note:
        return QStringLiteral("RowType.note");
    case RowType::headerRepeat:
        return QStringLiteral("RowType.headerRepeat");
    case RowType::noise:
        return QStringLiteral("RowType.noise");
    }
    return {};
}

bool looksLikeValueToken(const QString &text)
{
    static const QRegularExpression shortNumber = ecmaRegex(
        QStringLiteral(R"(^[<>≤≥]?\s*\d{1,4}(?:[.,]\d+)?(?:\s*/\s*[Hh][Pp][Ff])?$)"));
    static const QRegularExpression wholeRangeStart = ecmaRegex(QStringLiteral(R"(^\d+\s*[-–]\s*\d+)"));
    // A grade such as "+++" has no word character for \b to hold on to, so it
    // counts when it stands as a word of its own.
    static const QRegularExpression gradeMark = ecmaRegex(QStringLiteral(R"((?:^|\s)\+{1,4}(?:\s|$))"));
    const QString trimmed = trim(text);
    if (trimmed.isEmpty())
        return false;
    if (ecmaTest(qualitativeValueRe(), trimmed) || ecmaTest(gradeMark, trimmed) || ecmaTest(shortNumber, trimmed))
        return true;
    if (!ecmaTest(valueNumberRe(), trimmed))
        return false;
    return ecmaTest(letterPairRe(), trimmed) || !ecmaTest(wholeRangeStart, trimmed);
}

QList<ClassifiedRow> classifyRows(const QList<LayoutRow> &rows, const QStringList &knownUnits)
{
    QList<ClassifiedRow> classified;
    if (rows.isEmpty())
        return classified;
    static const QRegularExpression pageNumber = ecmaRegex(QStringLiteral(R"(page\s*\d+)"), EcmaFlag::CaseInsensitive);

    const double pageWidth = pageWidthOf(rows);
    const QStringList lowerUnits = lowerCasedUnits(knownUnits);
    ReportZone zone = ReportZone::header;
    std::optional<QString> section;
    int paragraphRun = 0;
    TableColumns table;

    for (const LayoutRow &row : rows) {
        const QString text = trim(row.text());
        if (text.isEmpty())
            continue;

        if (isColumnHeaderRow(row)) {
            classified.append({row, RowType::headerRepeat, false, section});
            zone = ReportZone::results;
            paragraphRun = 0;
            continue;
        }

        const bool footerCue = ecmaTest(footerCueRe(), text);
        if (ecmaTest(endMarkerRe(), text) || (footerCue && zone == ReportZone::results))
            zone = footerCue && ecmaTest(pageNumber, text) ? ReportZone::footer : ReportZone::notes;

        // One wide paragraph may sit among results; two in a row open the notes.
        if (zone == ReportZone::results && isParagraphBlock(row, text, pageWidth)) {
            if (++paragraphRun >= 2)
                zone = ReportZone::notes;
        } else {
            paragraphRun = 0;
        }

        // A letterhead's address or phone line holds numbers, but no result.
        const bool address = isAddressOrContactLine(text);
        if (zone == ReportZone::header && !address && looksLikeValueToken(text) && ecmaTest(letterPairRe(), text))
            zone = ReportZone::results;
        if ((zone == ReportZone::notes || zone == ReportZone::footer) && !ecmaTest(endMarkerRe(), text)
            && !footerCue && table.holdsResultRow(row, lowerUnits)) {
            zone = ReportZone::results;
            paragraphRun = 0;
        }

        RowType type = RowType::noise;
        if (zone == ReportZone::results && !address)
            type = classifyResultZoneRow(row, textWithColumnCellsApart(row));
        else if (zone == ReportZone::notes)
            type = RowType::note;

        bool upgraded = false;
        if (zone == ReportZone::results && !address
            && (type == RowType::heading || type == RowType::note || type == RowType::noise)
            && safetyNetUpgrade(text, lowerUnits)) {
            type = RowType::result;
            upgraded = true;
        }

        if (type == RowType::heading)
            section = text;
        if (type == RowType::result)
            table.add(row);
        classified.append({row, type, upgraded, section});
    }
    return classified;
}

namespace {

bool isNameTitle(const LayoutCell &cell)
{
    static const QStringList nameTitles = { QStringLiteral("test"), QStringLiteral("test name"),
                                            QStringLiteral("investigation"), QStringLiteral("test description"),
                                            QStringLiteral("parameter") };
    return nameTitles.contains(trim(splitWords(cell.text().toLower()).join(QLatin1Char(' '))));
}

// Where the second table starts in a header row that names its test column
// twice; none for any other row.
std::optional<double> secondTableStart(const LayoutRow &row)
{
    if (!isColumnHeaderRow(row))
        return std::nullopt;
    int names = 0;
    for (const LayoutCell &cell : row.cells) {
        if (isNameTitle(cell) && ++names == 2)
            return cell.x;
    }
    return std::nullopt;
}

} // namespace

QList<LayoutRow> splitSideBySideTables(const QList<LayoutRow> &rows)
{
    QList<LayoutRow> out;
    out.reserve(rows.size());
    std::optional<double> split;
    int page = 0;
    // The right panel's row waits for the lines set right below it that
    // print in the left panel alone: a left name's rest wrapped in its column
    // ("Transferrin" / "Saturation") follows its own row, not the right
    // panel's; so do the values of a name that starts among them. A row
    // further down (a heading, the next row) does not wait.
    std::optional<LayoutRow> rightWaiting;
    double leftBottom = 0;
    const auto bottomOf = [](const LayoutRow &row) {
        double bottom = row.top;
        for (const LayoutCell &cell : row.cells) {
            for (const WordBox &word : cell.words)
                bottom = std::max(bottom, word.y + word.h);
        }
        return bottom;
    };
    const auto release = [&] {
        if (rightWaiting)
            out.append(*std::exchange(rightWaiting, std::nullopt));
    };
    for (const LayoutRow &row : rows) {
        // A table run onto the next page without its header again keeps its
        // panels there: the split holds until a header says otherwise.
        if (row.page != page) {
            release();
            page = row.page;
        }
        if (isColumnHeaderRow(row)) {
            release();
            split = secondTableStart(row);
        }
        if (!split) {
            release();
            out.append(row);
            continue;
        }
        // A little slack: a right-aligned word may start just left of its title.
        const double at = *split - row.height;
        LayoutRow left = row;
        LayoutRow right = row;
        left.cells.clear();
        right.cells.clear();
        // The gap between the panels may be narrower than the one that parts
        // cells, so a left cell is parted by its words: the left panel's range
        // run into the right panel's name ("7.35 - 7.45 Potassium") is two
        // cells. A word's slack is its own line's height, not the row's, which
        // spans a wrapped name's lines. A line's first cell is a name or a
        // sentence across both panels (a note), and stays whole.
        for (const LayoutCell &cell : row.cells) {
            const bool first = &cell == &row.cells.first();
            QList<WordBox> before;
            QList<WordBox> after;
            for (const WordBox &word : cell.words)
                (cell.x >= at || (!first && word.x >= *split - word.h) ? after : before).append(word);
            for (auto [words, side] : { std::pair { &before, &left }, std::pair { &after, &right } }) {
                if (words->isEmpty())
                    continue;
                if (words->size() == cell.words.size()) {
                    side->cells.append(cell);
                    continue;
                }
                LayoutCell part;
                part.words = *words;
                part.x = words->first().x;
                part.width = words->last().right() - part.x;
                side->cells.append(part);
            }
        }
        if (right.cells.isEmpty()) {
            // Lines of one cell stand closer than this much of a line apart.
            constexpr double kWrappedLineGap = 0.15;
            if (row.top - leftBottom > kWrappedLineGap * row.height)
                release();
            out.append(left);
            leftBottom = bottomOf(left);
            continue;
        }
        release();
        if (!left.cells.isEmpty()) {
            out.append(left);
            leftBottom = bottomOf(left);
        }
        rightWaiting = right;
    }
    release();
    return out;
}

} // namespace corvane
