// Whole reports as laboratories in several countries print them (the files in
// whole_reports/, each line with its truth; README.md there gives the form),
// read as pasted text and as a PDF in both layouts the generated reports use:
// cells in table columns, and cells set a little below the test's name. The
// generator is not the world: these are the layouts its families stand for,
// whole, with their letterheads, notes and signatures.
//
// Each line ends in one place: a result stored as printed, a line named among
// those not read, or no result at all (never named). One table gives per
// report and path what became of its lines, then the totals, which the gates
// below judge. CORVANE_WHOLE_REPORTS_DETAIL=1 prints each line left out
// without a name, named without being a result, or named twice;
// CORVANE_WHOLE_REPORTS_ONLY=<part of a file name> reads only those reports.

#include "ecma_regex.h"
#include "flag.h"
#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "observation_value.h"
#include "printed_result.h"
#include "support/pdf_file.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace corvane;

namespace {

const QStringList kPaths { "pasted", "PDF columns", "PDF below" };

// The gates over all reports, per path in the order of kPaths. Wrong values,
// units and flags have none: a wrong result stored fails whatever the path.
// The others hold the reader's figures as it stands (read 246, 242 and 274
// of 316; the share cut to two decimals), so a change that reads less,
// leaves more out unnamed or names more lines of no result fails; they move
// only towards the goal: no result lost without a name, no line of no result
// named, no line named twice.
struct Gate
{
    double readShare; // at least, in percent of the results the catalogue can read
    int lostUnnamed; // at most
    int noResultNamed; // at most
    int namedTwice; // at most
};
const Gate kGates[3] {
    { 77.84, 3, 0, 1 },
    { 76.58, 5, 0, 0 },
    { 86.70, 2, 0, 1 },
};

const QDateTime kNow(QDate(2025, 4, 1), QTime(12, 0));

// ---- the reports and their truth ----

// One way a result may be stored: as one of the codes, with the value and
// the unit printed (none for "-"), and the flag where the report tells it.
struct Stored
{
    QStringList codes;
    QString value;
    QString unit;
    std::optional<ObservationFlag> flag;
};

// A result a line prints.
struct Item
{
    QList<Stored> ways; // none: a row the catalogue cannot read, owed a name
    bool either = false; // stored one of those ways, or named
    QString name; // as printed
};

struct ReportLine
{
    int number = 0; // in its file
    QStringList cells;
    QList<Item> items; // none: the line prints no result
    bool newPage = false;

    bool isRow() const { return !items.isEmpty(); }
    bool isBlank() const
    {
        return std::all_of(cells.cbegin(), cells.cend(), [](const QString &cell) { return cell.isEmpty(); });
    }
};

struct WholeReport
{
    QString file;
    QString title;
    QList<double> columns;
    QString paste; // tab, space, spaces or layout
    QList<ReportLine> lines;
};

// Splits a truth's words at blanks, keeping quoted runs whole.
QStringList truthWords(const QString &text)
{
    static const QRegularExpression word = ecmaRegex(QStringLiteral(R"re(@?"[^"]*"|\S+)re"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();)
        words.append(it.next().captured(0).remove(QLatin1Char('"')));
    return words;
}

std::optional<ObservationFlag> flagOf(const QString &word, bool &isFlag)
{
    isFlag = true;
    if (word == QLatin1String("H"))
        return ObservationFlag::high;
    if (word == QLatin1String("L"))
        return ObservationFlag::low;
    if (word == QLatin1String("N"))
        return ObservationFlag::normal;
    isFlag = false;
    return std::nullopt;
}

// "either glu_f/glu_r 6.4 mmol/L H @Glucose or ...", "named @Name".
std::optional<Item> parseItem(const QString &text, const QString &firstCell)
{
    Item item;
    item.name = firstCell;
    for (const QString &way : text.split(QStringLiteral(" or "))) {
        QStringList words = truthWords(way);
        for (qsizetype i = words.size() - 1; i >= 0; --i) {
            if (words.at(i).startsWith(QLatin1Char('@')))
                item.name = words.takeAt(i).mid(1);
        }
        if (!words.isEmpty() && words.first() == QLatin1String("either")) {
            item.either = true;
            words.removeFirst();
        }
        if (words == QStringList { QStringLiteral("named") })
            return item;
        if (words.size() < 3 || words.size() > 4)
            return std::nullopt;
        Stored stored { words.at(0).split(QLatin1Char('/')), words.at(1),
                        words.at(2) == QLatin1String("-") ? QString() : words.at(2), std::nullopt };
        if (words.size() == 4) {
            bool isFlag = false;
            stored.flag = flagOf(words.at(3), isFlag);
            if (!isFlag)
                return std::nullopt;
        }
        item.ways.append(stored);
    }
    return item;
}

WholeReport loadReport(const QString &path)
{
    WholeReport report;
    report.file = QFileInfo(path).completeBaseName();
    QFile in(path);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    bool newPage = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &text = lines.at(i);
        const std::string where = report.file.toStdString() + ":" + std::to_string(i + 1);
        if (text.startsWith(QLatin1Char('@'))) {
            const QString key = text.section(QLatin1Char(' '), 0, 0);
            const QString value = text.section(QLatin1Char(' '), 1).trimmed();
            if (key == QLatin1String("@title"))
                report.title = value;
            else if (key == QLatin1String("@paste"))
                report.paste = value;
            else if (key == QLatin1String("@page"))
                newPage = true;
            else if (key == QLatin1String("@columns")) {
                for (const QString &x : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    report.columns.append(x.toDouble());
            } else
                ADD_FAILURE() << where << ": unknown setting " << key.toStdString();
            continue;
        }
        if (i == lines.size() - 1 && text.isEmpty())
            break;
        ReportLine line;
        line.number = int(i + 1);
        line.newPage = std::exchange(newPage, false);
        const qsizetype mark = text.indexOf(QStringLiteral("  ## "));
        for (const QString &cell : text.left(mark).split(QLatin1Char('|')))
            line.cells.append(cell.trimmed());
        while (line.cells.size() > 1 && line.cells.last().isEmpty())
            line.cells.removeLast();
        if (mark >= 0) {
            for (const QString &part : text.mid(mark + 5).split(QStringLiteral(" ; "))) {
                const std::optional<Item> item = parseItem(part.trimmed(), line.cells.first());
                if (!item) {
                    ADD_FAILURE() << where << ": cannot read the truth \"" << part.toStdString() << "\"";
                    continue;
                }
                line.items.append(*item);
            }
        }
        report.lines.append(line);
    }
    EXPECT_FALSE(report.columns.isEmpty()) << report.file.toStdString() << ": no @columns";
    EXPECT_TRUE(QStringList({ "tab", "space", "spaces", "layout" }).contains(report.paste))
        << report.file.toStdString() << ": @paste " << report.paste.toStdString();
    return report;
}

QList<WholeReport> loadReports()
{
    const QDir dir(QString::fromUtf8(CORVANE_TEST_WHOLE_REPORTS));
    const QString only = qEnvironmentVariable("CORVANE_WHOLE_REPORTS_ONLY");
    QList<WholeReport> reports;
    for (const QString &name : dir.entryList({ QStringLiteral("*.txt") }, QDir::Files, QDir::Name)) {
        if (only.isEmpty() || name.contains(only))
            reports.append(loadReport(dir.filePath(name)));
    }
    return reports;
}

// ---- the three paths ----

// The report as copied from its PDF.
QString pastedText(const WholeReport &report)
{
    QStringList text;
    for (const ReportLine &line : report.lines) {
        if (report.paste == QLatin1String("tab")) {
            text.append(line.cells.join(QLatin1Char('\t')));
            continue;
        }
        if (report.paste != QLatin1String("layout")) {
            QStringList cells = line.cells;
            cells.removeAll(QString());
            text.append(cells.join(report.paste == QLatin1String("space") ? QStringLiteral(" ")
                                                                          : QStringLiteral("   ")));
            continue;
        }
        // A text export that keeps the layout: each cell at its column, about
        // five points a character, at least two blanks after the cell before.
        QString padded;
        for (qsizetype c = 0; c < line.cells.size() && c < report.columns.size(); ++c) {
            if (line.cells.at(c).isEmpty())
                continue;
            const qsizetype at = qRound((report.columns.at(c) - report.columns.first()) / 5.0);
            if (!padded.isEmpty())
                padded += QString(std::max<qsizetype>(2, at - padded.size()), QLatin1Char(' '));
            else
                padded = QString(at, QLatin1Char(' '));
            padded += line.cells.at(c);
        }
        text.append(padded);
    }
    return text.join(QLatin1Char('\n'));
}

// A blank line is half a line of space.
QList<TableLine> tableLines(const WholeReport &report, bool cellsBelowName)
{
    QList<TableLine> lines;
    for (const ReportLine &line : report.lines) {
        lines.append(line.isBlank()
                         ? TableLine { {}, 8, 0, line.newPage }
                         : reportTableLine(line.cells, line.isRow(), cellsBelowName, line.newPage));
    }
    return lines;
}

// A row's cell that wraps in the PDF would stand on two lines there and on
// one when pasted: the fixture's columns are wrong, not the reader.
QStringList wrappedCells(const WholeReport &report)
{
    QStringList wrapped;
    for (const ReportLine &line : report.lines) {
        if (!line.isRow())
            continue;
        for (qsizetype c = 0; c < line.cells.size() && c < report.columns.size(); ++c) {
            if (line.cells.at(c).isEmpty())
                continue;
            double right = 555;
            for (qsizetype next = c + 1; next < line.cells.size() && next < report.columns.size(); ++next) {
                if (!line.cells.at(next).isEmpty()) {
                    right = report.columns.at(next);
                    break;
                }
            }
            if (tableTextWidth(line.cells.at(c)) > right - report.columns.at(c))
                wrapped.append(
                    QStringLiteral("%1:%2 \"%3\"").arg(report.file).arg(line.number).arg(line.cells.at(c)));
        }
    }
    return wrapped;
}

// ---- judging ----

// What one path did with the results of one report (or of all).
struct Figures
{
    int owed = 0; // results printed
    int readable = 0; // of those, results the catalogue can read, owed a read
    int read = 0; // of those, stored as printed
    int eitherRead = 0; // results that may be stored or named, stored as printed
    int named = 0; // results not stored whose line is named
    int lost = 0; // results neither stored nor named
    int wrongValue = 0; // stored lines no printed result is (another value or test)
    int wrongUnit = 0; // stored lines with a printed result's value and another unit
    int wrongFlag = 0; // stored results with another flag than the printed one gives
    int noResultNamed = 0; // lines of no result named
    int namedTwice = 0; // lines named more than once, or named though all they print was read

    Figures &operator+=(const Figures &o)
    {
        owed += o.owed;
        readable += o.readable;
        read += o.read;
        eitherRead += o.eitherRead;
        named += o.named;
        lost += o.lost;
        wrongValue += o.wrongValue;
        wrongUnit += o.wrongUnit;
        wrongFlag += o.wrongFlag;
        noResultNamed += o.noResultNamed;
        namedTwice += o.namedTwice;
        return *this;
    }
};

bool valueAsPrinted(const QString &printed, const QString &stored)
{
    const ParsedObservationValue truth = parseReportedValue(printed);
    const ParsedObservationValue value = parseReportedValue(stored);
    if (truth.numeric) {
        return value.numeric
            && std::abs(*value.numeric - *truth.numeric) < 1e-9 * std::max(1.0, std::abs(*truth.numeric))
            && value.comparator == truth.comparator;
    }
    // A result in words: the whole printed cell ("Pale Yellow", not "Pale").
    return !value.numeric && printedRowKey(stored).startsWith(printedRowKey(printed));
}

class WholeReportsTest
    : public ShippedCatalogFixture
    , public ::testing::WithParamInterface<int>
{
protected:
    LabReportReading read(const WholeReport &report, const QString &path)
    {
        if (path == kPaths.at(0))
            return readLabReport(*tables, pastedText(report), std::nullopt, kNow);
        const QString file = dir.filePath(report.file + QStringLiteral(".pdf"));
        writeTableLinesPdf(file, tableLines(report, path == kPaths.at(2)), report.columns);
        return readReportPdf(*tables, file, kNow);
    }

    // The printed unit, or a spelling of it; "1,73" in a unit is "1.73".
    bool unitAsPrinted(const QString &printed, const ParsedLabLine &stored)
    {
        static const QRegularExpression decimalComma = ecmaRegex(QStringLiteral(R"((\d),(\d))"));
        return isPrintedUnit(printed, stored)
            || isPrintedUnit(QString(printed).replace(decimalComma, QStringLiteral("\\1.\\2")), stored);
    }

    // A stored line from a row owed a name that keeps its printed value
    // lost its unit (or took another): the value is the row's, the unit is not.
    bool valueOfRowWithoutItsUnit(const ReportLine &line, const ParsedLabLine &stored)
    {
        static const QRegularExpression number = ecmaRegex(QStringLiteral(R"(-?\d+(?:[.,]\d+)?)"));
        bool valueShown = false;
        for (const QString &cell : line.cells) {
            if (!stored.unit.isEmpty() && unitAsPrinted(cell, stored))
                return false;
            for (auto it = number.globalMatch(cell); it.hasNext();) {
                const QString digits = it.next().captured(0).replace(QLatin1Char(','), QLatin1Char('.'));
                valueShown = valueShown || valueAsPrinted(digits, stored.value);
            }
        }
        return valueShown;
    }

    // Judges one reading against the report's truth; prints each wrong
    // result stored, and with `detail` each line out of its place.
    Figures judge(const WholeReport &report, const QString &path, const LabReportReading &reading,
                  bool detail)
    {
        Figures f;
        const std::string where = report.file.toStdString() + " | " + path.toStdString();
        struct Owed
        {
            const ReportLine *line;
            const Item *item;
            bool read = false;
        };
        QList<Owed> owed;
        for (const ReportLine &line : report.lines) {
            for (const Item &item : line.items)
                owed.append({ &line, &item });
        }
        QList<QSet<QString>> lineWords;
        for (const ReportLine &line : report.lines)
            lineWords.append(wordsOf(line.cells.join(QLatin1Char(' '))));
        // The line a text was read from: the one whose words it shares most,
        // if it shares at least half of its own; else -1.
        const auto lineOf = [&lineWords](const QString &text) {
            const QSet<QString> words = wordsOf(text);
            qsizetype best = -1;
            double bestShare = 0;
            qsizetype bestShared = 0;
            for (qsizetype i = 0; i < lineWords.size(); ++i) {
                const qsizetype shared = QSet<QString>(words).intersect(lineWords.at(i)).size();
                const double share = words.isEmpty() ? 0 : double(shared) / double(words.size());
                if (share > bestShare || (share == bestShare && shared > bestShared)) {
                    best = i;
                    bestShare = share;
                    bestShared = shared;
                }
            }
            return bestShare >= 0.5 ? best : -1;
        };
        for (const ParsedLabLine &stored : reading.lines) {
            // The result it is, else one of the same test with its value (a
            // wrong unit), else none. Of two results alike ("Ova" and "Cysts"
            // both not seen) the one not read yet, on the line it came from.
            const qsizetype from = lineOf(stored.sourceLine);
            const auto better = [&](const Owed &o, const Owed *than) {
                const auto rank = [&](const Owed &x) {
                    return 2 * !x.read + (from >= 0 && x.line == &report.lines.at(from));
                };
                return !than || rank(o) > rank(*than);
            };
            Owed *right = nullptr;
            const Stored *way = nullptr;
            bool unitOnly = false;
            for (Owed &o : owed) {
                for (const Stored &w : o.item->ways) {
                    if (!w.codes.contains(stored.code) || !valueAsPrinted(w.value, stored.value))
                        continue;
                    if (!unitAsPrinted(w.unit, stored)) {
                        unitOnly = true;
                        continue;
                    }
                    if (better(o, right)) {
                        right = &o;
                        way = &w;
                    }
                }
            }
            if (!right) {
                unitOnly = unitOnly || (from >= 0 && valueOfRowWithoutItsUnit(report.lines.at(from), stored));
                ++(unitOnly ? f.wrongUnit : f.wrongValue);
                std::printf("WRONG %s | %s | stored %s = %s [%s] from \"%s\"\n", unitOnly ? "UNIT" : "VALUE",
                            where.c_str(), qPrintable(stored.code), qPrintable(stored.value),
                            qPrintable(stored.unit), qPrintable(stored.sourceLine));
                continue;
            }
            const bool first = !right->read;
            right->read = true;
            const std::optional<ObservationFlag> flag = flagAsSaved(stored);
            if (first && way->flag && flag != way->flag) {
                ++f.wrongFlag;
                std::printf("WRONG FLAG | %s | stored %s = %s [%s] flag %s, the report gives %s | line %d\n",
                            where.c_str(), qPrintable(stored.code), qPrintable(stored.value),
                            qPrintable(stored.unit),
                            qPrintable(flag ? observationFlagText(*flag) : QStringLiteral("none")),
                            qPrintable(observationFlagText(*way->flag)), right->line->number);
            }
        }

        // Each line named is the report's line whose words it shares most.
        QHash<int, QStringList> namesOf; // line index -> the texts naming it
        for (const QString &unread : reading.unread) {
            const qsizetype best = lineOf(unread);
            if (best < 0) {
                ++f.noResultNamed;
                if (detail)
                    std::printf("NAMED, NO LINE OF THE REPORT | %s | \"%s\"\n", where.c_str(),
                                qPrintable(unread));
                continue;
            }
            namesOf[int(best)].append(unread);
        }
        // A row printed under its name: what names the name's line names the row.
        for (qsizetype i = 0; i + 1 < report.lines.size(); ++i) {
            const ReportLine &row = report.lines.at(i + 1);
            if (!report.lines.at(i).isRow() && row.isRow()
                && std::all_of(row.items.cbegin(), row.items.cend(), [&](const Item &item) {
                       const QSet<QString> name = wordsOf(item.name);
                       return lineWords.at(i).contains(name) && !lineWords.at(i + 1).contains(name);
                   }))
                namesOf[int(i + 1)] += namesOf.take(int(i));
        }
        for (qsizetype i = 0; i < report.lines.size(); ++i) {
            const ReportLine &line = report.lines.at(i);
            const QStringList names = namesOf.value(int(i));
            if (!line.isRow()) {
                if (!names.isEmpty()) {
                    ++f.noResultNamed;
                    if (detail)
                        std::printf("NAMED, NO RESULT | %s | line %d \"%s\" as \"%s\"\n", where.c_str(),
                                    line.number, qPrintable(line.cells.join(QStringLiteral(" | "))),
                                    qPrintable(names.first()));
                }
                continue;
            }
            bool allRead = true;
            for (const Owed &o : owed) {
                if (o.line != &line)
                    continue;
                const Item &item = *o.item;
                const bool readable = !item.ways.isEmpty() && !item.either;
                ++f.owed;
                f.readable += readable;
                if (o.read) {
                    ++(readable ? f.read : f.eitherRead);
                    continue;
                }
                allRead = false;
                // Of a line of several results, a name counts for those whose words it holds.
                const QSet<QString> nameWords = wordsOf(item.name);
                const bool named = std::any_of(names.cbegin(), names.cend(), [&](const QString &text) {
                    return line.items.size() == 1 || wordsOf(text).contains(nameWords);
                });
                ++(named ? f.named : f.lost);
                if (!named && detail)
                    std::printf("LOST UNNAMED | %s | line %d \"%s\"\n", where.c_str(), line.number,
                                qPrintable(item.name
                                           + (line.items.size() > 1 ? QString()
                                                                    : QStringLiteral(": ")
                                                      + line.cells.join(QStringLiteral(" | ")))));
            }
            if (names.size() > line.items.size() || (allRead && !names.isEmpty())) {
                ++f.namedTwice;
                if (detail)
                    std::printf("NAMED TWICE | %s | line %d \"%s\": %s\n", where.c_str(), line.number,
                                qPrintable(line.cells.first()),
                                qPrintable(names.join(QStringLiteral(" / "))));
            }
        }
        return f;
    }
};

QString shareText(int part, int whole)
{
    return whole ? QString::number(100.0 * part / whole, 'f', 2) + QStringLiteral(" %") : QStringLiteral("-");
}

void printRow(const QString &label, const QString &path, const Figures &f)
{
    std::printf("%-32s %-12s %5d %5d/%-5d %6d %6d %5d %6d %6d %6d %7d %6d\n", qPrintable(label),
                qPrintable(path), f.owed, f.read, f.readable, f.eitherRead, f.named, f.lost, f.wrongValue,
                f.wrongUnit, f.wrongFlag, f.noResultNamed, f.namedTwice);
}

} // namespace

// The reports' own check: a row's cell that wraps in the PDF stands on two
// lines there and on one when pasted, so its columns are the fixture's fault.
TEST(WholeReportsFixtures, NoRowCellWrapsInItsColumn)
{
    for (const WholeReport &report : loadReports()) {
        for (const QString &cell : wrappedCells(report))
            ADD_FAILURE() << "a row's cell wraps in the PDF; widen its column: " << cell.toStdString();
    }
}

// One path at a time, so that each stays well inside a test's time under
// the sanitizers; together they print one table.
TEST_P(WholeReportsTest, EachLineIsReadAsPrintedNamedOrLeftAsNoResult)
{
    const qsizetype p = GetParam();
    const QString &path = kPaths.at(p);
    const QList<WholeReport> reports = loadReports();
    ASSERT_FALSE(reports.isEmpty());
    const bool detail = qEnvironmentVariableIsSet("CORVANE_WHOLE_REPORTS_DETAIL");
    std::printf("%-32s %-12s %5s %11s %6s %6s %5s %6s %6s %6s %7s %6s\n", "report", "path", "owed", "read",
                "either", "named", "lost", "wrongV", "wrongU", "wrongF", "noRes.N", "twice");
    Figures f;
    for (const WholeReport &report : reports) {
        const Figures one = judge(report, path, read(report, path), detail);
        printRow(report.file.left(32), path, one);
        f += one;
    }
    const Gate &gate = kGates[p];
    printRow(QStringLiteral("all %1 reports").arg(reports.size()), path, f);
    const double readShare = f.readable ? 100.0 * f.read / f.readable : 0;
    std::printf("  %s: read %s (gate >= %.2f %%), lost unnamed %s of %d owed (gate <= %d), "
                "no-result lines named %d (gate <= %d), named twice %d (gate <= %d)\n",
                qPrintable(path), qPrintable(shareText(f.read, f.readable)), gate.readShare,
                qPrintable(shareText(f.lost, f.owed)), f.owed, gate.lostUnnamed, f.noResultNamed,
                gate.noResultNamed, f.namedTwice, gate.namedTwice);
    EXPECT_EQ(f.wrongValue, 0) << "wrong values stored";
    EXPECT_EQ(f.wrongUnit, 0) << "values stored without the unit their row printed";
    EXPECT_EQ(f.wrongFlag, 0) << "wrong flags stored";
    EXPECT_GE(readShare, gate.readShare - 1e-9) << "read share";
    EXPECT_LE(f.lost, gate.lostUnnamed) << "results lost without a name";
    EXPECT_LE(f.noResultNamed, gate.noResultNamed) << "lines of no result named";
    EXPECT_LE(f.namedTwice, gate.namedTwice) << "lines named twice";
}

INSTANTIATE_TEST_SUITE_P(Paths, WholeReportsTest, ::testing::Range(0, 3), [](const auto &info) {
    return std::string(info.param == 0 ? "pasted" : info.param == 1 ? "PdfColumns" : "PdfBelow");
});
