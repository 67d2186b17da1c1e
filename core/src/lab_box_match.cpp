#include "lab_box_match.h"

#include "ecma_regex.h"
#include "extract_pipeline.h"
#include "lab_parse_quality.h"
#include "lab_ref_bands.h"
#include "lab_report_read.h"
#include "lab_text_matcher.h"
#include "lab_text_util.h"
#include "observation_value.h"
#include "ocr_normalize.h"
#include "printed_flag.h"
#include "printed_numbers.h"
#include "printed_result.h"
#include "printed_text.h"
#include "result_columns.h"
#include "text_util.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvane {

namespace {

// Fewer non-blank boxes than this are no layout to rebuild.
constexpr qsizetype kFewestBoxes = 4;

// The words a sentence joins a name to its value by ("is", "came back at").
QString joiningWords()
{
    return QStringLiteral(R"((?:was|were|is|are|of|came\s+back\s+(?:at|as)))");
}

// The words printed on the line of `box`, left to right.
QString wordsBeside(const QList<WordBox> &boxes, const WordBox &box)
{
    QList<const WordBox *> beside;
    for (const WordBox &other : boxes) {
        if (other.page == box.page && std::abs(other.centerY() - box.centerY()) <= box.h / 2)
            beside.append(&other);
    }
    std::stable_sort(beside.begin(), beside.end(), [](const WordBox *a, const WordBox *b) { return a->x < b->x; });
    QStringList words;
    for (const WordBox *other : std::as_const(beside))
        words.append(other->text);
    return words.join(QLatin1Char(' '));
}

void nameUnread(const QString &line, QStringList *unread)
{
    if (unread && !unread->contains(line))
        unread->append(line);
}

// The value of a row as printed. A number of one comma or point and three
// digits that neither the report's decimal mark nor its line decided
// ("1,015", "1.200") is read the one way the test can physically take; none
// when both or neither can. Read as a thousand, its row's limits, read
// the other way, are in doubt (`limitsInDoubt`).
std::optional<QString> valueOfRow(const ParsedExtractionRow &row, const QString &code, const LabTextCatalog &text,
                                  DecimalMark mark, bool *limitsInDoubt)
{
    QString printed = trim(row.valueText);
    const QString comparator = printed.startsWith(QLatin1Char('<')) || printed.startsWith(QLatin1Char('>'))
        ? printed.left(1)
        : QString();
    const std::optional<CommaReadings> readings = hasUndecidedNumber(row.sourceLine, mark)
        ? commaReadings(printed.mid(comparator.size()))
        : std::nullopt;
    const QString unit = row.unitCode.value_or(row.unitRaw.value_or(QString()));
    if (readings) {
        const bool decimalFits = !brokenPhysicalLimit(text, code, readings->asDecimal, unit);
        const bool thousandsFits = !brokenPhysicalLimit(text, code, readings->asThousands, unit);
        if (decimalFits == thousandsFits)
            return std::nullopt;
        *limitsInDoubt = thousandsFits;
        // The mark that reads the number so: a decimal comma, or a decimal point.
        const bool comma = printed.contains(QLatin1Char(','));
        printed = comparator + plainPrintedNumbers(printed.mid(comparator.size()),
                                                   decimalFits == comma ? DecimalMark::comma : DecimalMark::point);
    }
    const auto mayBe = [&](double number) { return mayBeResultOf(text, code, number, unit); };
    if (isPartOfPrintedNumber(row.sourceLine, printed, mayBe))
        return std::nullopt;
    return reportedValueText(joinDigitGroups(printed));
}

QString pageRowKey(int page, const QString &row)
{
    return QString::number(page) + QLatin1Char('\n') + row;
}

// The cells each row prints under a column its table's header titles as no
// part of a result (the lab's code, the specimen, a category), by
// pageRowKey.
QHash<QString, QStringList> namedColumnCells(const QList<LayoutRow> &rows)
{
    QHash<QString, QStringList> named;
    QList<std::pair<double, double>> columns; // from, to
    int page = 0;
    for (const LayoutRow &row : rows) {
        if (row.page != page) {
            page = row.page;
            columns.clear();
        }
        if (isTableHeader(row.text())) {
            columns.clear();
            for (qsizetype i = 0; i < row.cells.size(); ++i) {
                if (!isNamedColumnTitle(row.cells.at(i).text()))
                    continue;
                // A little slack: a word may start just left of its title.
                const double to = i + 1 < row.cells.size() ? row.cells.at(i + 1).x : std::numeric_limits<double>::max();
                columns.append({ row.cells.at(i).x - row.height, to });
            }
            continue;
        }
        QStringList cells;
        for (const LayoutCell &cell : row.cells) {
            if (std::any_of(columns.cbegin(), columns.cend(),
                            [&cell](const auto &column) { return cell.x >= column.first && cell.x < column.second; }))
                cells.append(cell.text());
        }
        if (!cells.isEmpty())
            named.insert(pageRowKey(row.page, row.text()), cells);
    }
    return named;
}

// Where the row's value ends in its text, after its name; -1 when not found.
qsizetype valueEndIn(const ParsedExtractionRow &row, const QString &line)
{
    const QString value = trim(row.valueText);
    const qsizetype nameEnd = std::max<qsizetype>(0, line.indexOf(row.rawName) + row.rawName.size());
    const qsizetype valueAt = valueCellAt(line, value, nameEnd);
    return valueAt < 0 ? -1 : valueAt + value.size();
}

qsizetype valueEndIn(const ParsedExtractionRow &row)
{
    return valueEndIn(row, row.sourceLine);
}

// The line a scored row gives, or none for a row without a usable candidate
// or value. A test whose value is not readable as printed goes to `unread`
// instead; a row only the text around it can tell goes to `leftToText`.
// `columns` are the row's cells under columns its header names.
std::optional<ParsedLabLine> lineOfRow(const ScoredExtractionRow &scored, const MatchCatalog &catalog,
                                       const LabTextCatalog &text, DecimalMark mark, const QStringList &columns,
                                       QStringList *unread,
                                       QStringList *leftToText)
{
    if (scored.candidates.isEmpty())
        return std::nullopt;
    const MatchCandidate &best = scored.candidates.first();
    const ParsedExtractionRow &row = scored.row;
    // ": 26 U/L.", a sentence's tail wrapped below its name: no name, no test.
    if (std::none_of(row.rawName.cbegin(), row.rawName.cend(), [](QChar c) { return c.isLetter(); })) {
        nameUnread(row.sourceLine, unread);
        return std::nullopt;
    }
    if (namesOtherSpecimensTest(best)) {
        nameUnread(row.sourceLine, unread);
        return std::nullopt;
    }
    if (scored.outcome == ExtractionOutcome::unrecognised)
        return std::nullopt;
    // "LDL/HDL Cholesterol 3.3 Ratio", "<0.6 Ratio": a value set close enough
    // to run into a wrapped name's cell; what follows it is no result of its own.
    static const QRegularExpression decimalInName
        = ecmaRegex(QStringLiteral(R"((?:^|\s)[<>]?\d+[.,]\d+(?:\s|$))"));
    if (ecmaTest(decimalInName, row.rawName)) {
        nameUnread(row.sourceLine, unread);
        return std::nullopt;
    }
    // A qualifier no test of the catalogue is known by leaves the line named,
    // never taken for the less specific test; so does a ratio of two tests.
    if (hasUnplacedQualifier(best) || namesRatioOfTwoTests(text, row.rawName)) {
        nameUnread(row.sourceLine, unread);
        return std::nullopt;
    }
    const bool signedAllowed = row.signedValue && takesSignedValue(catalog.physicalLimits, best.code, *row.signedValue);
    if (best.code.isEmpty())
        return std::nullopt;
    if (isBandLimitAfterName(row.rawName, row.valueText))
        return std::nullopt;
    // "Haemoglobin is 13.5 g/dL, ...": a sentence, left to the text matcher.
    static const QRegularExpression joinedBy
        = ecmaRegex(QStringLiteral(R"(\b)") + joiningWords() + QStringLiteral(R"(\s*:?$)"), EcmaFlag::CaseInsensitive);
    if (ecmaTest(joinedBy, row.rawName))
        return std::nullopt;
    // "Proteins : 5.9 g/dl.": a full stop may end a sentence's tail, wrapped
    // below the start of its name ("... and your Total"), which only the
    // lines around it tell.
    static const QRegularExpression sentenceEnd = ecmaRegex(QStringLiteral(R"([^\s.]\.$)"));
    if (ecmaTest(sentenceEnd, trim(row.sourceLine))) {
        leftToText->append(row.sourceLine);
        return std::nullopt;
    }
    if (row.valueUnreadable && !signedAllowed) {
        nameUnread(row.sourceLine, unread);
        return std::nullopt;
    }
    bool limitsInDoubt = false;
    const std::optional<QString> read = valueOfRow(row, best.code, text, mark, &limitsInDoubt);
    if (!read) {
        nameUnread(row.sourceLine, unread);
        return std::nullopt;
    }
    const QString value = *read;
    if (value.isEmpty())
        return std::nullopt;
    // "Glucose tolerance 1" / "hour", its cells below: a bare number with no
    // unit or range that goes on into a longer name of the catalogue's is
    // the name's.
    static const QRegularExpression bareNumber = ecmaRegex(QStringLiteral(R"(^\d{1,2}$)"));
    if (!row.unitCode && !row.unitRaw && !row.low && !row.high && ecmaTest(bareNumber, value)
        && numberGoesOnIntoAName(text, row.rawName + QLatin1Char(' ') + value)) {
        nameUnread(row.sourceLine, unread);
        return std::nullopt;
    }
    if (isFollowedByALoneNumber(row.sourceLine, value)) {
        nameUnread(row.sourceLine, unread);
        return std::nullopt;
    }
    switch (checkPrintedResult({ value, row.checkedLine, row.rawName, row.low, row.high }, text.unitAliases)) {
    case PrintedResultCheck::own:
        break;
    case PrintedResultCheck::another:
        nameUnread(row.sourceLine, unread);
        return std::nullopt;
    case PrintedResultCheck::none:
        return std::nullopt;
    }
    // Printed without a unit, a name two tests share is the one the range
    // (or the value) tells; where neither does, the row is named.
    QString code = best.code;
    if (!row.unitCode && !row.unitRaw && row.value) {
        QStringList named;
        for (const MatchCandidate &candidate : scored.candidates)
            named.append(candidate.code);
        const QStringList tests = testsToldByUnit(text, best.code, named);
        if (tests.size() > 1) {
            const qsizetype valueEnd = valueEndIn(row);
            const PrintedFlag flag = valueEnd < 0 ? PrintedFlag::none : flagAfterValue(row.sourceLine, valueEnd);
            const std::optional<QString> chosen
                = testOfUnitlessValue(text, tests, *row.value, row.low, row.high, flag);
            if (!chosen) {
                nameUnread(row.sourceLine, unread);
                return std::nullopt;
            }
            code = *chosen;
        }
    }
    if (isUnitCutShort(text, code, row.unitRaw.value_or(QString()))) {
        nameUnread(row.sourceLine, unread);
        return std::nullopt;
    }
    const QString unit = row.unitCode.value_or(row.unitRaw.value_or(QString()));
    const RowOfTest ofTest
        = checkRowOfTest({ code, value, row.unitRaw.value_or(unit), row.checkedLine, row.rawName, columns }, text);
    if (ofTest.check != PrintedResultCheck::own) {
        nameUnread(row.sourceLine, unread);
        return std::nullopt;
    }
    code = ofTest.code;
    ParsedLabLine line;
    line.code = code;
    line.name = catalog.names.value(code, row.rawName);
    line.value = value;
    line.unit = unit;
    line.low = limitsInDoubt ? std::nullopt : row.low;
    line.high = limitsInDoubt ? std::nullopt : row.high;
    if (const std::optional<double> number = parseReportedValue(value).numeric) {
        // A flag after a column's cell ("96 | EDTA Blood | Low") is the value's.
        const bool inChecked = valueEndIn(row, row.checkedLine) >= 0;
        const QString &flagLine = inChecked ? row.checkedLine : row.sourceLine;
        line.printedFlag = printedFlagOf(flagLine, valueEndIn(row, flagLine), row.unitRaw.value_or(QString()), number,
                                         { line.low, line.high });
    }
    line.sourceLine = row.sourceLine;
    line.page = row.page;
    line.score = best.score;
    line.status = extractionOutcomeName(code == best.code ? scored.outcome : ExtractionOutcome::review);
    return line;
}

// The rebuilt rows as cleaned report text, each page cleaned on its own and
// headed by the separator line the text matcher counts pages by: its lines
// keep the page of their row, and so never repeat a row the boxes gave.
QString cleanedPagedText(const QList<LayoutRow> &rows)
{
    QStringList cleaned;
    for (qsizetype first = 0; first < rows.size();) {
        const int page = rows.at(first).page;
        qsizetype end = first;
        while (end < rows.size() && rows.at(end).page == page)
            ++end;
        const QString pageText = normalizeOcrLabText(layoutRowsToText(rows.mid(first, end - first)));
        if (!pageText.isEmpty())
            cleaned << QStringLiteral("--- page ") + QString::number(page) << pageText;
        first = end;
    }
    return cleaned.join(QLatin1Char('\n'));
}

// The text read alone, its lines the account's.
QList<ParsedLabLine> matchCleanedText(LabCatalogSource &tables, const QString &text, const QString &bandText,
                                      LineAccount *account)
{
    QStringList named;
    const QList<ParsedLabLine> lines = matchPrintedLabText(tables.textCatalog(), text, bandText, &named);
    if (account) {
        account->setLines(text.split(QLatin1Char('\n')));
        for (const QString &row : std::as_const(named))
            account->named(row);
    }
    return lines;
}

// A range's closing bracket with the next column's word run into it
// ("120)Calculated", "145]HM-193": a method or a code set close by a narrow
// column) is two words, split where the bracket closes, each its share of
// the box's width.
QList<WordBox> withRangeBracketsApart(const QList<WordBox> &boxes)
{
    QList<WordBox> out;
    out.reserve(boxes.size());
    for (const WordBox &box : boxes) {
        qsizetype from = 0;
        for (auto it = wordRunIntoBracket().globalMatch(box.text); it.hasNext();) {
            const qsizetype at = it.next().capturedStart();
            WordBox piece = box;
            piece.text = box.text.mid(from, at - from);
            piece.x = box.x + box.w * from / box.text.size();
            piece.w = box.w * (at - from) / box.text.size();
            out.append(piece);
            from = at;
        }
        if (from == 0) {
            out.append(box);
            continue;
        }
        WordBox last = box;
        last.text = box.text.mid(from);
        last.x = box.x + box.w * from / box.text.size();
        last.w = box.right() - last.x;
        out.append(last);
    }
    return out;
}

// Groups of digits set apart by a thin space reach us as words of their own
// ("2" "08" "685"), closer than a blank would set them: such a run is one
// number when its groups are those of a number ("2 08 685", "9 777").
QList<WordBox> withThinSpacedGroupsJoined(const QList<WordBox> &boxes)
{
    static const QRegularExpression group = ecmaRegex(QStringLiteral(R"(^\d{1,3}$)"));
    // A blank is about a quarter of the line's height, a thin space a sixth.
    constexpr double kThinGap = 0.2;
    const auto follows = [](const WordBox &left, const WordBox &right) {
        const double gap = right.x - left.right();
        return right.page == left.page && std::abs(right.centerY() - left.centerY()) < 0.25 * left.h
            && gap > -0.5 && gap < kThinGap * left.h;
    };
    QList<WordBox> out;
    out.reserve(boxes.size());
    for (qsizetype i = 0; i < boxes.size();) {
        qsizetype end = i + 1;
        if (ecmaTest(group, boxes.at(i).text)) {
            while (end < boxes.size() && ecmaTest(group, boxes.at(end).text) && follows(boxes.at(end - 1), boxes.at(end)))
                ++end;
        }
        QStringList groups;
        for (qsizetype k = i; k < end; ++k)
            groups.append(boxes.at(k).text);
        const QString joined = plainSpacedNumbers(groups.join(QChar(0x2009)));
        if (end - i > 1 && !joined.contains(QChar(0x2009))) {
            WordBox number = boxes.at(i);
            number.text = joined;
            number.w = boxes.at(end - 1).right() - number.x;
            out.append(number);
        } else {
            for (qsizetype k = i; k < end; ++k)
                out.append(boxes.at(k));
        }
        i = end;
    }
    return out;
}

// A number a character that prints nothing splits ("13<ZWSP>.8") may reach
// us as two words that touch ("13" ".8"): they are one number.
QList<WordBox> withSplitNumbersJoined(const QList<WordBox> &boxes)
{
    static const QRegularExpression head = ecmaRegex(QStringLiteral(R"(\d[.,]?$)"));
    static const QRegularExpression tail = ecmaRegex(QStringLiteral(R"(^[.,]?\d)"));
    constexpr double kTouching = 0.1;
    QList<WordBox> out;
    out.reserve(boxes.size());
    for (const WordBox &box : boxes) {
        if (!out.isEmpty()) {
            WordBox &left = out.last();
            const double gap = box.x - left.right();
            const bool oneMark = (left.text.back() == u'.' || left.text.back() == u',')
                != (box.text.front() == u'.' || box.text.front() == u',');
            if (box.page == left.page && std::abs(box.centerY() - left.centerY()) < 0.25 * left.h && gap > -0.5
                && gap < kTouching * left.h && oneMark && ecmaTest(head, left.text) && ecmaTest(tail, box.text)) {
                left.text += box.text;
                left.w = box.right() - left.x;
                continue;
            }
        }
        out.append(box);
    }
    return out;
}

// A row's words as its key spells them, for finding one row inside another.
QStringList rowWords(const QString &row)
{
    QStringList words;
    for (const QString &word : row.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString key = printedRowKey(word);
        if (!key.isEmpty())
            words.append(key);
    }
    return words;
}

bool startsWithWords(const QStringList &row, qsizetype at, const QStringList &words)
{
    if (at + words.size() > row.size())
        return false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (row.at(at + i) != words.at(i))
            return false;
    }
    return true;
}

// A name joined to its value by words: "Vitamin D is 97", "GFR of 73",
// "Cholesterol came back at 40"; or by a hyphen glued to its last letter, as
// no row's cells are: "FBS-118".
bool isWordedPair(const ParsedLabLine &line)
{
    static const QRegularExpression joinedBy = ecmaRegex(
        QStringLiteral(R"([A-Za-z)]\s+)") + joiningWords() + QStringLiteral(R"(\s*:?\s*$)"), EcmaFlag::CaseInsensitive);
    static const QRegularExpression hyphen = ecmaRegex(QStringLiteral(R"([A-Za-z]-$)"));
    const qsizetype at = line.sourceLine.indexOf(line.value);
    const QString before = line.sourceLine.left(at);
    return at > 0 && (ecmaTest(joinedBy, before) || ecmaTest(hyphen, before));
}

// The lines of the text matcher but those of a row named as not read: a row
// one path refused is stored by no other. A line is the row's when it is the
// row, or when it is the name the row starts with and its value stood below.
// A sentence's pair ("B12 396 pg/ml" of a row of many) is read on its own.
// Nor is a piece of a line the text matcher named itself: "Glucose 3" and
// "Lipoprotein (a) 92" of "Glucose 3 hrs after 75 g load Lipoprotein (a) 92
// 77 ...", a lowered row run into the next name, are no lines. A pair joined
// to its name by words ("Vitamin D is 97 ng/mL") is a sentence's, which the
// text matcher keeps where it names the sentence for another of its pairs.
QList<ParsedLabLine> withoutRefusedRows(QList<ParsedLabLine> lines, const QStringList &refused,
                                        const QStringList &namedByText = {})
{
    QStringList keys;
    for (const QString &row : refused)
        keys.append(printedRowKey(row));
    QList<QStringList> namedWords;
    for (const QString &row : namedByText)
        namedWords.append(rowWords(row));
    lines.removeIf([&](const ParsedLabLine &line) {
        const QString key = printedRowKey(line.sourceLine);
        if (key.isEmpty())
            return false;
        const bool printsValue = line.sourceLine.contains(line.value);
        if (std::any_of(keys.cbegin(), keys.cend(),
                        [&](const QString &row) { return row == key || (!printsValue && row.startsWith(key)); }))
            return true;
        if (isWordedPair(line))
            return false;
        const QStringList words = rowWords(line.sourceLine);
        for (const QStringList &named : namedWords) {
            for (qsizetype at = 0; printsValue && at + words.size() < named.size(); ++at) {
                if (startsWithWords(named, at, words))
                    return true;
            }
        }
        return false;
    });
    return lines;
}

// The rows' lines but those whose name the text matcher read on into the
// lines below ("Plasma Glucose  102 mg/dL" / "Fasting (Jaffe, 2009)"): a line
// of the text that prints the row's name, more words that make it another
// test, then the row's cells is that test's row, read or named; the row's
// first line alone is none. Words that make no test ("EDTA Whole" / "Blood",
// a specimen's cell wrapped) leave the row as read.
QList<ParsedLabLine> withoutRowsWhoseNameGoesOn(QList<ParsedLabLine> rows, const QList<ParsedLabLine> &textLines,
                                                const QStringList &textNamed, const LabTextCatalog &catalog)
{
    struct TextRow
    {
        QStringList printed; // the line's words with a key, as printed
        QStringList words;   // their keys
        QString code;        // where the text matcher read it
    };
    const auto textRow = [](const QString &line, const QString &code) {
        TextRow row { {}, {}, code };
        for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString key = printedRowKey(word);
            if (!key.isEmpty()) {
                row.printed.append(word);
                row.words.append(key);
            }
        }
        return row;
    };
    QList<TextRow> texts;
    for (const ParsedLabLine &line : textLines)
        texts.append(textRow(line.sourceLine, line.code));
    for (const QString &line : textNamed)
        texts.append(textRow(line, QString()));
    rows.removeIf([&](const ParsedLabLine &row) {
        const QStringList words = rowWords(row.sourceLine);
        const qsizetype nameEnd = words.indexOf(printedRowKey(row.value));
        if (nameEnd <= 0)
            return false;
        const QStringList cells = words.mid(nameEnd);
        return std::any_of(texts.cbegin(), texts.cend(), [&](const TextRow &text) {
            const qsizetype cellsAt = text.words.size() - cells.size();
            if (cellsAt <= nameEnd || !startsWithWords(text.words, 0, words.mid(0, nameEnd))
                || !startsWithWords(text.words, cellsAt, cells))
                return false;
            std::optional<QString> code = text.code.isEmpty() ? std::nullopt : std::optional(text.code);
            if (!code) {
                const QString name = text.printed.mid(0, cellsAt).join(QLatin1Char(' '));
                code = exactLabelCode(catalog, name);
                if (!code)
                    code = exactLabelCode(catalog, withoutMethods(name));
            }
            return code && *code != row.code;
        });
    });
    return rows;
}

} // namespace

QList<ParsedLabLine> matchLabBoxes(LabCatalogSource &tables, const QList<WordBox> &boxes,
                                   const QString &bandText, const QString &text, LineAccount *account)
{
    const auto name = [account](const QString &row) {
        if (account)
            account->named(row);
    };
    // A character that prints nothing is no part of the word: a number it
    // splits reads whole.
    QList<WordBox> kept;
    for (const WordBox &box : boxes) {
        const QString word = powerOfTenUnits(printedText(box.text));
        if (trim(word).isEmpty())
            continue;
        kept.append(box);
        kept.last().text = word;
    }
    kept = withRangeBracketsApart(withThinSpacedGroupsJoined(withSplitNumbersJoined(kept)));
    QStringList words;
    for (const WordBox &box : std::as_const(kept))
        words.append(box.text);
    // Each word's number as the report's decimal mark reads it; one of a
    // mark and three digits ("385.000") as its line does.
    const DecimalMark mark = decimalMarkOf(words.join(QLatin1Char('\n')));
    const QList<WordBox> printed = kept;
    for (WordBox &box : kept) {
        // "<3.283": a sign before the number leaves it as much in doubt.
        QString number = trim(box.text);
        while (!number.isEmpty() && QStringView(u"<>≤≥=").contains(number.front()))
            number.remove(0, 1);
        if (commaReadings(number))
            box.text = plainPrintedWord(box.text, wordsBeside(printed, box), mark);
        else
            box.text = plainPrintedNumbers(box.text, mark);
    }
    if (kept.size() < kFewestBoxes) {
        const QString trimmed = trim(text);
        return trimmed.isEmpty() ? QList<ParsedLabLine>()
                                 : matchCleanedText(tables, trimmed, bandText, account);
    }

    const MatchCatalog &catalog = tables.matchCatalog();
    const ExtractionPipelineResult pipeline = runExtractionPipeline(kept, catalog);
    if (account) {
        QStringList rows;
        for (const LayoutRow &row : pipeline.rows)
            rows.append(row.text());
        account->setLines(rows);
    }
    QList<ParsedLabLine> lines;
    QStringList refused;
    QStringList leftToText;
    QSet<QString> unsure;
    for (const QString &row : pipeline.unsureRows)
        unsure.insert(printedRowKey(row));
    const QHash<QString, QStringList> columns = namedColumnCells(pipeline.rows);
    for (const ScoredExtractionRow &scored : pipeline.scored) {
        if (unsure.contains(printedRowKey(scored.row.sourceLine))) {
            nameUnread(scored.row.sourceLine, &refused);
        } else if (std::optional<ParsedLabLine> line
                   = lineOfRow(scored, catalog, tables.textCatalog(), mark,
                               columns.value(pageRowKey(scored.row.page, scored.row.sourceLine)), &refused,
                               &leftToText)) {
            lines.append(std::move(*line));
        }
    }
    for (const QString &row : std::as_const(refused))
        name(row);

    const QString layoutText = layoutRowsToText(pipeline.rows);
    const bool layoutBlank = trim(layoutText).isEmpty();
    // The text matcher's reading of the rebuilt rows, less the rows refused.
    // A row it names only for storing nothing from it refuses no line.
    QStringList textUnstored;
    const auto readAsText = [&](QStringList *textUnread) {
        return withoutRefusedRows(matchLabText(tables.textCatalog(), cleanedPagedText(pipeline.rows), bandText,
                                               textUnread, &textUnstored),
                                  refused, *textUnread);
    };
    // A row left to the text matcher that it does not read is named.
    const auto nameRowsLeftUnread = [&](const QList<ParsedLabLine> &read) {
        QSet<QString> readKeys;
        for (const ParsedLabLine &line : read)
            readKeys.insert(printedRowKey(line.sourceLine));
        for (const QString &row : std::as_const(leftToText)) {
            if (!readKeys.contains(printedRowKey(row)))
                name(row);
        }
    };
    if (lines.isEmpty()) {
        if (!layoutBlank) {
            QStringList textUnread;
            const QList<ParsedLabLine> textLines = readAsText(&textUnread);
            for (const QString &row : std::as_const(textUnread) + textUnstored)
                name(row);
            nameRowsLeftUnread(textLines);
            return textLines;
        }
        const QString trimmed = trim(text);
        return trimmed.isEmpty() ? QList<ParsedLabLine>()
                                 : matchCleanedText(tables, trimmed, bandText, account);
    }
    // The rows' own lines get the bands the report prints under their tests
    // too, read from the rows as rebuilt here (a heading is a line of its own
    // there, as the rows name it); from the band text when the rows print none.
    if (layoutBlank || !attachLabelledBands(lines, layoutText, tables.textCatalog()))
        attachLabelledBands(lines, bandText, tables.textCatalog());
    if (layoutBlank)
        return lines;

    // The text matcher fills in what the rows missed, page by page and code by
    // code, but never a row the rows named as not read as printed, nor a row
    // they read (one value is one test's). A row the rows read is not named
    // by it either: where the text cannot tell a cumulative report's cells
    // apart, the words' places did.
    QStringList textUnread;
    const QList<ParsedLabLine> textLines = readAsText(&textUnread);
    lines = withoutRowsWhoseNameGoesOn(lines, textLines, textUnread + textUnstored, tables.textCatalog());
    QSet<QString> known;
    QSet<QString> readRows;
    for (const ParsedLabLine &line : std::as_const(lines)) {
        known.insert(pageCodeKey(line.page, line.code));
        readRows.insert(printedRowKey(line.sourceLine));
    }
    for (const QString &row : std::as_const(textUnread)) {
        if (!readRows.contains(printedRowKey(row)))
            name(row);
    }
    // A row the text matcher stored nothing from may be one the rows read,
    // its name joined otherwise ("Capillary Blood < 76 mg/dL" of "Capillary
    // Blood Glucose").
    for (const QString &row : std::as_const(textUnstored)) {
        const QString key = printedRowKey(row);
        if (std::none_of(readRows.cbegin(), readRows.cend(), [&key](const QString &read) {
                return read.contains(key) || key.contains(read);
            }))
            name(row);
    }
    for (const ParsedLabLine &line : textLines) {
        const QString key = pageCodeKey(line.page, line.code);
        if (!known.contains(key) && !readRows.contains(printedRowKey(line.sourceLine))) {
            known.insert(key);
            lines.append(line);
        }
    }
    nameRowsLeftUnread(lines);
    return lines;
}

} // namespace corvane
