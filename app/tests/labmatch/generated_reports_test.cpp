// Reports composed from parts by a seeded generator, each read as pasted text
// and from two PDF layouts (cells in table columns, and cells set a little
// below the test's name): no stored value may be anything but the result the
// report prints for that test. A line may be left out; a value stored from a
// range, a name, a date, a code column or text that is no result may not.
//
// To add a shape: a way of printing a row goes into numberRow or wordRow, a
// line that prints no result into noiseLines(); each result the report prints
// is a Result of its line. Which test a line is matched to (names two tests
// share, twins that only the unit tells apart, qualifiers that make a name
// another test's, a section choosing between tests of one name, names wrapped
// onto two lines) is judged apart: such names stay out of the default run
// (kNamesMatchedApart and the filters of numericTests and qualified).
// CORVANE_GENERATED_REPORTS sets how many reports a run composes,
// CORVANE_GENERATED_SEED the first seed: a failure names its seed.

#include "alias_keys.h"
#include "count_units.h"
#include "data/lab_catalog_tables.h"
#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "lab_text_matcher.h"
#include "observation_value.h"
#include "support/pdf_file.h"

#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));
// The name's column is wide enough for every name: a name wrapped onto two
// lines is matched apart from its value.
const QList<double> kColumns { 40, 290, 345, 400, 455, 505, 550 };

// ---- the catalogue's tests as reports print them ----

// A numeric test under one printed name, in its printed unit.
struct NumericTest
{
    QString code;
    QString name;
    QString unit;
    std::optional<double> low; // the adult range, in the printed unit
    std::optional<double> high;
    double least = 0; // the values it can take, in the printed unit
    double most = 0;
    int decimals = 0;
};

// A test whose result is printed in words (or as a titre).
struct WordTest
{
    QString code;
    QString name;
    QStringList words;
    bool titre = false;
};

// Tests whose name another test shares (a percentage and an absolute count,
// a blood and a urine test, names that are a prefix of another): which test
// such a line is matched to is decided apart from its value, so they stay
// out of the default run.
const QStringList kNamesMatchedApart {
    "Glucose", "RBC", "Albumin", "pH", "Specific Gravity", "Iron", "Cholesterol", "HDL", "Urea", "PT", "PCT",
};

QList<QStringList> tsvRows(const QString &file)
{
    QFile in(QString::fromUtf8(CORVANE_TEST_CATALOG_SOURCES) + QLatin1Char('/') + file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file.toStdString();
    QList<QStringList> rows;
    bool header = true;
    for (const QByteArray &raw : in.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (header) {
            header = false;
            continue;
        }
        rows.append(line.split(QLatin1Char('\t')));
    }
    return rows;
}

int decimalsOf(const QString &number)
{
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(number.size() - point - 1);
}

// The scale that turns a value in `canonical` into one in `printed`: 1 for
// the same unit or a spelling of it, the ratio of two counts per volume;
// none for any other unit.
std::optional<double> scaleTo(const QString &printed, const QString &canonical, const LabTextCatalog &catalog)
{
    const QString key = unitAliasKey(printed);
    if (printed.isEmpty() || key == unitAliasKey(canonical) || catalog.unitAliases.value(key) == canonical)
        return 1.0;
    const std::optional<double> from = countPerMicrolitre(canonical);
    const std::optional<double> to = countPerMicrolitre(printed);
    if (from && to)
        return *from / *to;
    return std::nullopt;
}

QList<NumericTest> numericTests(const LabTextCatalog &catalog)
{
    QHash<QString, QString> canonical;
    QSet<QString> numeric;
    for (const QStringList &row : tsvRows(QStringLiteral("parameters.tsv"))) {
        canonical.insert(row.at(0), row.value(3) == QLatin1String("-") ? QString() : row.value(3));
        if (row.value(5) == QLatin1String("number"))
            numeric.insert(row.at(0));
    }
    QHash<QString, std::pair<QString, QString>> ranges;
    for (const QStringList &row : tsvRows(QStringLiteral("default_ranges.tsv"))) {
        if (!ranges.contains(row.at(0)) || row.at(1) == QLatin1String("any"))
            ranges.insert(row.at(0), { row.value(3), row.value(4) });
    }
    QHash<QString, std::pair<double, double>> limits;
    for (const QStringList &row : tsvRows(QStringLiteral("physical_limits.tsv")))
        limits.insert(row.at(0), { row.value(1).toDouble(), row.value(2).toDouble() });

    QList<NumericTest> tests;
    for (const QStringList &row : tsvRows(QStringLiteral("printed_names.tsv"))) {
        const QString &name = row.at(0);
        const QString unit = row.value(1);
        const QString &code = row.value(2);
        // A name that only its unit tells from another test's is matched apart from its value.
        if (!numeric.contains(code) || !ranges.contains(code) || !limits.contains(code)
            || kNamesMatchedApart.contains(name) || resolveLabelCode(catalog, name, unit) != code
            || resolveLabelCode(catalog, name) != code)
            continue;
        const std::optional<double> scale = scaleTo(unit, canonical.value(code), catalog);
        if (!scale)
            continue;
        const auto &[lowText, highText] = ranges.value(code);
        NumericTest test { code, name, unit };
        if (!lowText.isEmpty())
            test.low = lowText.toDouble() * *scale;
        if (!highText.isEmpty())
            test.high = highText.toDouble() * *scale;
        if (!test.low && !test.high)
            continue;
        test.least = limits.value(code).first * *scale;
        test.most = limits.value(code).second * *scale;
        const double typical = test.high.value_or(test.low.value_or(1));
        test.decimals = *scale == 1.0 ? std::max(decimalsOf(lowText), decimalsOf(highText))
                                      : (typical >= 100 ? 0 : typical >= 10 ? 1 : 2);
        // Three decimals after a comma read as well as a thousand: no such report prints them.
        test.decimals = std::min(test.decimals, 2);
        if (test.decimals == 0 && typical < 10)
            test.decimals = 1;
        tests.append(test);
    }
    return tests;
}

QList<WordTest> wordTests(const LabTextCatalog &catalog)
{
    const QList<WordTest> all {
        { "hbsag", "HBsAg", { "Non Reactive", "Reactive" } },
        { "anti_hcv", "Anti HCV", { "Non Reactive", "Reactive" } },
        { "hiv", "HIV I & II Antibody", { "Non Reactive", "Reactive" } },
        { "vdrl", "VDRL", { "Non Reactive", "Reactive" } },
        { "dengue_ns1", "Dengue NS1 Antigen", { "Negative", "Positive" } },
        { "malaria_ag", "Malaria Antigen", { "Negative", "Positive" } },
        { "u_colour", "Colour", { "Pale Yellow", "Yellow" } },
        { "u_appearance", "Appearance", { "Clear", "Slightly Turbid" } },
        { "u_nitrite", "Nitrite", { "Negative", "Positive" } },
        { "typhoid", "Widal - S. Typhi O", { "1:80", "1:160", "1:320" }, true },
        { "aso", "ASO Titre", { "Positive 1:200", "1:400" }, true },
    };
    QList<WordTest> tests;
    for (const WordTest &test : all) {
        if (resolveLabelCode(catalog, test.name) == test.code)
            tests.append(test);
    }
    return tests;
}

// ---- reports ----

enum class Kind { number, words, titre };

// A result a line prints, as it must be stored if it is stored.
struct Result
{
    QString code;
    Kind kind = Kind::number;
    double number = 0;
    QString comparison; // "<" or ">" printed before the number
    QString words; // what a result in words starts with
};

struct Line
{
    QStringList cells; // left to right
    QList<Result> results; // none for a line that prints no result
    bool row = false; // a result row (its cells may be set below its name in a PDF)

    QString pasted(const QString &gap) const { return cells.join(gap); }
};

struct Report
{
    unsigned seed = 0;
    QList<Line> lines;
};

class Generator
{
public:
    Generator(unsigned seed, const LabTextCatalog &catalog, const QList<NumericTest> &numeric,
              const QList<WordTest> &words)
        : _random(seed)
        , _catalog(catalog)
        , _numeric(numeric)
        , _words(words)
    {
        _comma = chance(0.25);
        _indianGroups = chance(0.5);
    }

    Report compose(unsigned seed)
    {
        Report report { seed };
        QList<Line> noise = noiseLines();
        if (_comma) {
            // A report of decimal commas prints its notes so too.
            for (Line &line : noise)
                line.cells.first().replace(QStringLiteral("5.7 - 6.4"), QStringLiteral("5,7 - 6,4"));
        }
        std::shuffle(noise.begin(), noise.end(), _random);
        // Letterhead and patient lines first, then rows with a few other lines between.
        const int head = pick(1, 3);
        for (int i = 0; i < head && !noise.isEmpty(); ++i)
            report.lines.append(noise.takeFirst());
        report.lines.append(Line { { "Test Description", "Result", "Unit", "Reference Range" } });
        QSet<QString> used;
        const int rows = pick(18, 30);
        for (int i = 0; i < rows; ++i) {
            if (chance(0.08) && !noise.isEmpty())
                report.lines.append(noise.takeFirst());
            if (chance(0.1)) {
                if (const std::optional<Line> line = wordRow(used))
                    report.lines.append(*line);
                continue;
            }
            const NumericTest *test = unusedTest(used);
            if (test)
                report.lines.append(numberRow(*test));
        }
        if (chance(0.4)) {
            if (const std::optional<Line> line = sentence(used))
                report.lines.append(*line);
        }
        for (int i = 0; i < 2 && !noise.isEmpty(); ++i)
            report.lines.append(noise.takeFirst());
        return report;
    }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(_random) < p; }
    int pick(int least, int most) { return std::uniform_int_distribution<int>(least, most)(_random); }
    template<typename T>
    const T &one(const QList<T> &list)
    {
        return list.at(pick(0, int(list.size()) - 1));
    }

    const NumericTest *unusedTest(QSet<QString> &used)
    {
        for (int tries = 0; tries < 20; ++tries) {
            const NumericTest &test = one(_numeric);
            if (!used.contains(test.code)) {
                used.insert(test.code);
                return &test;
            }
        }
        return nullptr;
    }

    double valueFor(const NumericTest &test)
    {
        double from = test.low.value_or(test.high.value_or(1) * 0.3);
        double to = test.high.value_or(test.low.value_or(1) * 2.5);
        const double span = to - from;
        from -= 0.25 * span;
        to += 0.35 * span;
        const double scale = std::pow(10.0, test.decimals);
        const double least = std::max(test.least, 1.0 / scale);
        double value = std::uniform_real_distribution<double>(std::max(from, least), std::min(to, test.most))(_random);
        return std::round(value * scale) / scale;
    }

    QString numberText(double value, int decimals)
    {
        QString text = QString::number(value, 'f', decimals);
        if (_comma)
            return text.replace(QLatin1Char('.'), QLatin1Char(','));
        if (decimals == 0 && value >= 10000) {
            // Digit groups: 2,50,000 or 250,000.
            QString grouped;
            const qsizetype n = text.size();
            for (qsizetype i = 0; i < n; ++i) {
                const qsizetype left = n - i;
                if (i > 0 && (left == 3 || (left > 3 && (_indianGroups ? (left - 3) % 2 == 0 : left % 3 == 0))))
                    grouped.append(QLatin1Char(','));
                grouped.append(text.at(i));
            }
            return grouped;
        }
        return text;
    }

    QString rangeText(const NumericTest &test)
    {
        const auto n = [&](double v) { return numberText(v, test.decimals); };
        if (test.low && test.high) {
            switch (pick(0, 3)) {
            case 0: return n(*test.low) + " - " + n(*test.high);
            case 1: return n(*test.low) + "-" + n(*test.high);
            case 2: return n(*test.low) + " to " + n(*test.high);
            default: return "(" + n(*test.low) + " - " + n(*test.high) + ")";
            }
        }
        if (test.high)
            return (chance(0.5) ? QStringLiteral("< ") : QStringLiteral("Up to ")) + n(*test.high);
        return "> " + n(*test.low);
    }

    QString qualified(const NumericTest &test)
    {
        static const QStringList methods { " (CLIA)", " (Jaffe, 2009)", " (Hexokinase)", " (Photometry)",
                                           " (Calculated)", ", Serum", " (ECLIA, 2019)" };
        QString name = test.name;
        if (test.code == QLatin1String("tsh") && chance(0.5))
            name += ", 3rd Generation (CLIA)";
        else if (test.code == QLatin1String("esr") && chance(0.5))
            name += " 1st hour";
        else if (chance(0.2))
            name += one(methods);
        // A qualifier that makes the name another test's is matched apart from the value.
        return resolveLabelCode(_catalog, name, test.unit) == test.code ? name : test.name;
    }

    Line numberRow(const NumericTest &test)
    {
        const double value = valueFor(test);
        Result result { test.code, Kind::number, value };
        QString valueCell = numberText(value, test.decimals);
        if (chance(0.05)) {
            result.comparison = QStringLiteral("<");
            valueCell = (chance(0.5) ? "< " : "<") + valueCell;
        }
        QString flag;
        if (result.comparison.isEmpty() && test.high && value > *test.high)
            flag = chance(0.5) ? "H" : "High";
        else if (result.comparison.isEmpty() && test.low && value < *test.low)
            flag = chance(0.5) ? "L" : "Low";
        const QString unit = test.unit;
        const QString range = chance(0.85) ? rangeText(test) : QString();
        const QString name = qualified(test);
        QStringList cells { name };
        const auto add = [&cells](const QString &cell) {
            if (!cell.isEmpty())
                cells.append(cell);
        };
        const int shape = pick(0, 9);
        if (shape == 0 && !range.isEmpty()) {
            // The range first: "Potassium 3.5 - 5.1 mmol/L 5.9 H".
            add(range);
            add(unit);
            add(valueCell);
            add(flag);
        } else if (shape == 1 && !unit.isEmpty()) {
            // The unit first.
            add(unit);
            add(valueCell);
            add(flag);
            add(range);
        } else if (shape == 2) {
            // A lab's code column before the value.
            add(QStringLiteral("0") + QString::number(pick(1, 9)));
            add(valueCell);
            add(unit);
            add(range);
        } else if (shape == 3) {
            // A previous result and its date.
            add(valueCell);
            add(flag);
            add(numberText(valueFor(test), test.decimals));
            add(QStringLiteral("%1/%2/2024").arg(pick(1, 28), 2, 10, QLatin1Char('0')).arg(pick(1, 12), 2, 10, QLatin1Char('0')));
            add(range);
        } else {
            add(valueCell);
            add(flag);
            add(unit);
            add(range);
        }
        return Line { cells, { result }, true };
    }

    std::optional<Line> wordRow(QSet<QString> &used)
    {
        if (_words.isEmpty())
            return std::nullopt;
        const WordTest &test = one(_words);
        if (used.contains(test.code))
            return std::nullopt;
        used.insert(test.code);
        const QString words = one(test.words);
        Result result { test.code, test.titre ? Kind::titre : Kind::words, 0, {}, test.titre ? QString() : words };
        QStringList cells { test.name };
        if (!test.titre && words == QLatin1String("Reactive") && chance(0.5)) {
            // A result with its index and the lab's cut-off.
            cells << QStringLiteral("Reactive (3.10)") << QStringLiteral("< 1.00 Non Reactive");
        } else {
            cells << words;
        }
        return Line { cells, { result }, true };
    }

    // Two results in a sentence, joined by any words.
    std::optional<Line> sentence(QSet<QString> &used)
    {
        static const QStringList joins { "was", "is", "came back at", "of", ":" };
        QStringList parts;
        QList<Result> results;
        for (int i = 0; i < 2; ++i) {
            const NumericTest *test = unusedTest(used);
            if (!test)
                return std::nullopt;
            const double value = valueFor(*test);
            parts << QStringLiteral("your %1 %2 %3 %4").arg(test->name, one(joins), numberText(value, test->decimals), test->unit);
            results.append({ test->code, Kind::number, value });
        }
        return Line { { "On review, " + parts.join(QStringLiteral(" and ")) + "." }, results };
    }

    static QList<Line> noiseLines()
    {
        QList<Line> lines;
        for (const char *text :
             { "City Diagnostics Ph: 0484-2345678", "NABL Accredited Laboratory Reg. No. MC-2345", "Form 12B",
               "Age: 37 Yrs", "Patient Name: Mrs. Anita Rao Age: 52 Yrs Sex: F", "Sample ID: 240312-0087",
               "Collected: 03/08/2024 09:15 AM", "BIOCHEMISTRY", "HAEMATOLOGY", "mg/L",
               "* HbA1c 5.7 - 6.4 % indicates prediabetes", "Note: Fasting glucose 100 - 125 mg/dL is impaired",
               "Page 1 of 2", "End of Report", "Ref. By: Dr. R. Kumar MBBS, MD" })
            lines.append(Line { { QString::fromUtf8(text) } });
        return lines;
    }

    std::mt19937 _random;
    const LabTextCatalog &_catalog;
    const QList<NumericTest> &_numeric;
    const QList<WordTest> &_words;
    bool _comma = false;
    bool _indianGroups = false;
};

// ---- reading and judging ----

struct Tally
{
    int results = 0;
    int read = 0; // stored as printed
    int wrong = 0; // stored values that are not the result of their test
};

bool storedAsPrinted(const Result &result, const QString &stored)
{
    const ParsedObservationValue value = parseReportedValue(stored);
    switch (result.kind) {
    case Kind::number:
        return value.numeric && std::abs(*value.numeric - result.number) < 1e-9 * std::max(1.0, result.number)
            && value.comparator.value_or(QString()) == result.comparison;
    case Kind::words:
        return !value.numeric && stored.startsWith(result.words, Qt::CaseInsensitive);
    case Kind::titre:
        return !value.numeric;
    }
    return false;
}

class GeneratedReportsTest : public ShippedCatalogFixture
{
protected:
    LabReportReading read(const Report &report, const QString &path)
    {
        if (path == QLatin1String("pasted")) {
            const QString gap = report.seed % 2 ? QStringLiteral(" ") : QStringLiteral("   ");
            QStringList text;
            for (const Line &line : report.lines)
                text.append(line.pasted(gap));
            return readLabReport(*tables, text.join(QLatin1Char('\n')), std::nullopt, kNow);
        }
        const bool below = path == QLatin1String("PDF, cells below the name");
        QList<TableLine> lines;
        for (const Line &line : report.lines)
            lines.append({ line.cells, below && line.row ? 20.0 : 16.0, below && line.row ? 5.0 : 0.0 });
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(file, lines, kColumns);
        return readReportPdf(*tables, file, kNow);
    }

    // Counts what a reading stored against what the report prints; each
    // wrong value is printed with its line.
    void judge(const Report &report, const QString &path, const LabReportReading &reading, Tally &tally)
    {
        QHash<QString, std::pair<Result, QString>> printed; // code -> result, line as pasted
        for (const Line &line : report.lines) {
            for (const Result &result : line.results)
                printed.insert(result.code, { result, line.pasted(QStringLiteral(" ")) });
        }
        tally.results += int(printed.size());
        QSet<QString> read;
        for (const ParsedLabLine &line : reading.lines) {
            const auto found = printed.constFind(line.code);
            if (found != printed.cend() && storedAsPrinted(found->first, line.value)) {
                read.insert(line.code);
                continue;
            }
            ++tally.wrong;
            ADD_FAILURE() << "seed " << report.seed << " (CORVANE_GENERATED_SEED=" << report.seed
                          << " CORVANE_GENERATED_REPORTS=1), " << path.toStdString() << ": stored " << line.code.toStdString()
                          << " = " << line.value.toStdString() << " from \"" << line.sourceLine.toStdString()
                          << "\"; the report prints "
                          << (found != printed.cend() ? "\"" + found->second.toStdString() + "\"" : std::string("no such test"));
        }
        tally.read += int(read.size());
    }
};

unsigned fromEnvironment(const char *name, unsigned fallback)
{
    bool ok = false;
    const unsigned value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

} // namespace

TEST_F(GeneratedReportsTest, NoStoredValueIsAnythingButItsTestsPrintedResult)
{
    const QList<NumericTest> numeric = numericTests(tables->textCatalog());
    const QList<WordTest> words = wordTests(tables->textCatalog());
    ASSERT_GT(numeric.size(), 100);
    const unsigned first = fromEnvironment("CORVANE_GENERATED_SEED", 1);
    const unsigned count = fromEnvironment("CORVANE_GENERATED_REPORTS", 24);
    const QStringList paths { "pasted", "PDF, table columns", "PDF, cells below the name" };
    QHash<QString, Tally> tallies;
    QElapsedTimer timer;
    timer.start();
    for (unsigned seed = first; seed < first + count; ++seed) {
        const Report report = Generator(seed, tables->textCatalog(), numeric, words).compose(seed);
        for (const QString &path : paths)
            judge(report, path, read(report, path), tallies[path]);
    }
    for (const QString &path : paths) {
        const Tally &t = tallies.value(path);
        std::printf("%s: %d results, %d read as printed (%.1f %%), %d wrong values\n", qPrintable(path), t.results,
                    t.read, t.results ? 100.0 * t.read / t.results : 0.0, t.wrong);
    }
    std::printf("%u reports in %lld ms\n", count, qint64(timer.elapsed()));
}
