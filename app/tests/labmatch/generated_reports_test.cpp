// Reports composed from parts by a seeded generator, each read as pasted text
// and from two PDF layouts (cells in table columns, and cells set a little
// below the test's name): no stored value may be anything but the result the
// report prints for that test (the right test, its value, and its unit where
// one is printed). A line that prints a known test's result and is left out
// unnamed is counted apart; CORVANE_GENERATED_UNNAMED=1 lists such lines.
//
// Which test a line is belongs to the run too: names two tests share, twins
// only the unit tells apart, qualifiers that make a name another test's, a
// section choosing between tests of one name, names wrapped onto two lines in
// a narrow column, and the columns of a cumulative report.
//
// To add a shape: a way of printing a row goes into numberRow or wordRow, a
// block of rows into one of the blocks compose() draws from, a line that
// prints no result into noiseLines(); each result the report prints is a
// Result of its line. CORVANE_GENERATED_REPORTS sets how many reports a run
// composes, CORVANE_GENERATED_SEED the first seed: a failure names its seed.

#include "alias_keys.h"
#include "count_units.h"
#include "data/lab_catalog_tables.h"
#include "ecma_regex.h"
#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "lab_text_matcher.h"
#include "observation_value.h"
#include "support/pdf_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace corvane;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));
// The name's column is wide enough for every name.
const QList<double> kColumns { 40, 290, 345, 400, 455, 505, 550 };
// A narrow name's column: a long name wraps onto a second line.
const QList<double> kNarrowColumns { 40, 150, 205, 260, 315, 365, 410 };
// Test, two or three earlier results and the current one, unit, range: a
// column wide enough for its title, as labs print them.
const QList<double> kCumulativeColumns { 40, 200, 280, 360, 440, 495 };

// ---- the catalogue's tests as reports print them ----

// A numeric test under one printed name, in its printed unit. A test of no
// code is one the catalogue does not have.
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
    QString unit {};
    QString range {};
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

// What the generator knows of the catalogue, read from its sources (never
// from the matchers it checks).
struct CatalogueSources
{
    struct PrintedName
    {
        QString name;
        QString unit;
        QString code;
    };

    QHash<QString, QString> canonical; // code -> canonical unit
    QHash<QString, QString> system;
    QSet<QString> numeric;
    QHash<QString, std::pair<QString, QString>> ranges; // code -> adult low, high
    QHash<QString, std::pair<double, double>> limits;
    QHash<std::pair<QString, QString>, double> alternatives; // (code, unit) -> factor to the canonical unit
    QList<std::pair<QString, QString>> alternativeUnits; // in file order
    QList<PrintedName> printed;

    CatalogueSources()
    {
        for (const QStringList &row : tsvRows(QStringLiteral("parameters.tsv"))) {
            canonical.insert(row.at(0), row.value(3) == QLatin1String("-") ? QString() : row.value(3));
            system.insert(row.at(0), row.value(4));
            if (row.value(5) == QLatin1String("number"))
                numeric.insert(row.at(0));
        }
        for (const QStringList &row : tsvRows(QStringLiteral("default_ranges.tsv"))) {
            if (!ranges.contains(row.at(0)) || row.at(1) == QLatin1String("any"))
                ranges.insert(row.at(0), { row.value(3), row.value(4) });
        }
        for (const QStringList &row : tsvRows(QStringLiteral("physical_limits.tsv")))
            limits.insert(row.at(0), { row.value(1).toDouble(), row.value(2).toDouble() });
        for (const QStringList &row : tsvRows(QStringLiteral("alternative_units.tsv"))) {
            alternatives.insert({ row.at(0), row.value(1) }, row.value(2).toDouble());
            alternativeUnits.append({ row.at(0), row.value(1) });
        }
        for (const QStringList &row : tsvRows(QStringLiteral("printed_names.tsv")))
            printed.append({ row.at(0), row.value(1), row.value(2).trimmed() });
    }

    // The scale that turns a value in the canonical unit into one in
    // `printed`: 1 for the same unit or a spelling of it, the ratio of two
    // counts per volume, the inverse of another unit's factor; none for any
    // other unit.
    std::optional<double> scaleTo(const QString &code, const QString &printed, const LabTextCatalog &catalog) const
    {
        const QString unit = canonical.value(code);
        const QString key = unitAliasKey(printed);
        if (printed.isEmpty() || key == unitAliasKey(unit) || catalog.unitAliases.value(key) == unit)
            return 1.0;
        if (const auto factor = alternatives.constFind({ code, printed }); factor != alternatives.cend())
            return 1.0 / *factor;
        const std::optional<double> from = countPerMicrolitre(unit);
        const std::optional<double> to = countPerMicrolitre(printed);
        if (from && to)
            return *from / *to;
        return std::nullopt;
    }

    // The test printed under `name` in `unit`, its range and values scaled
    // to that unit; none for a test without a range or limits in the
    // catalogue, or in a unit it cannot be scaled to.
    std::optional<NumericTest> test(const QString &code, const QString &name, const QString &unit,
                                    const LabTextCatalog &catalog) const
    {
        if (!numeric.contains(code) || !ranges.contains(code) || !limits.contains(code))
            return std::nullopt;
        const std::optional<double> scale = scaleTo(code, unit, catalog);
        if (!scale)
            return std::nullopt;
        const auto &[lowText, highText] = ranges.value(code);
        NumericTest test { code, name, unit };
        if (!lowText.isEmpty())
            test.low = lowText.toDouble() * *scale;
        if (!highText.isEmpty())
            test.high = highText.toDouble() * *scale;
        if (!test.low && !test.high)
            return std::nullopt;
        test.least = limits.value(code).first * *scale;
        test.most = limits.value(code).second * *scale;
        const double typical = test.high.value_or(test.low.value_or(1));
        test.decimals = *scale == 1.0 ? std::max(decimalsOf(lowText), decimalsOf(highText))
                                      : (typical >= 100 ? 0 : typical >= 10 ? 1 : 2);
        // Three decimals after a comma read as well as a thousand: no such report prints them.
        test.decimals = std::min(test.decimals, 2);
        if (test.decimals == 0 && typical < 10)
            test.decimals = 1;
        return test;
    }
};

bool isSpecimensOwn(const QString &code)
{
    return code.startsWith(QLatin1String("u_")) || code.startsWith(QLatin1String("stool_"));
}

// A test the catalogue does not have, with the range a report prints.
NumericTest testOfNoCode(const QString &name, const QString &unit, double low, double high, int decimals)
{
    const double span = high - low;
    return { QString(), name, unit, low, high, std::max(0.0, low - 2 * span), high + 2 * span, decimals };
}

// A block of rows under a heading that names their specimen: each name is
// the test of that specimen's.
struct SectionTest
{
    std::optional<NumericTest> number; // else a result in words
    WordTest words;
    bool knownName = true; // a name the catalogue knows (of another specimen, maybe)
};

struct Section
{
    QStringList headings;
    QList<SectionTest> tests;
    bool blood = true; // else something that ends the section follows the block
    QStringList subheadings {}; // printed among the rows, the section going on under them
};

// Everything the generator draws from, read once.
struct Shapes
{
    QList<NumericTest> numeric; // printed names of one test, in any section of blood
    QList<WordTest> words;
    QList<Section> sections;
    // Blood tests printed under a name a urine or stool test has too ("Glucose").
    QList<NumericTest> sharedNames;
    QList<std::pair<NumericTest, QList<NumericTest>>> twins; // a share, its count in units of several scales
    QList<NumericTest> glycated; // HbA1c in % and in mmol/mol
    QList<QList<NumericTest>> glucose; // fasting, post-prandial, random, and one no test is known by
    QList<NumericTest> otherUnits; // tests in a unit of theirs other than the canonical one

    Shapes(const CatalogueSources &sources, const LabTextCatalog &catalog)
    {
        QHash<QString, int> namesOfTests; // printed name -> how many tests print it
        for (const CatalogueSources::PrintedName &name : sources.printed)
            ++namesOfTests[name.name.toLower()];
        for (const CatalogueSources::PrintedName &name : sources.printed) {
            // A urine or stool test printed without its specimen's word sits in its section.
            if (isSpecimensOwn(name.code) && !name.name.contains(QLatin1String("Urine"), Qt::CaseInsensitive))
                continue;
            // "PCT" is two tests: only the unit tells them, and a row may print none.
            if (namesOfTests.value(name.name.toLower()) > 1)
                continue;
            if (const std::optional<NumericTest> test = sources.test(name.code, name.name, name.unit, catalog))
                numeric.append(*test);
        }
        words = {
            { "hbsag", "HBsAg", { "Non Reactive", "Reactive" } },
            { "anti_hcv", "Anti HCV", { "Non Reactive", "Reactive" } },
            { "hiv", "HIV I & II Antibody", { "Non Reactive", "Reactive" } },
            { "vdrl", "VDRL", { "Non Reactive", "Reactive" } },
            { "dengue_ns1", "Dengue NS1 Antigen", { "Negative", "Positive" } },
            { "malaria_ag", "Malaria Antigen", { "Negative", "Positive" } },
            { "typhoid", "Widal - S. Typhi O", { "1:80", "1:160", "1:320" }, true },
            { "aso", "ASO Titre", { "Positive 1:200", "1:400" }, true },
        };

        const auto number = [&](const QString &code, const QString &name, const QString &unit) {
            const std::optional<NumericTest> test = sources.test(code, name, unit, catalog);
            EXPECT_TRUE(test) << code.toStdString();
            return SectionTest { test };
        };
        const auto worded = [](const QString &code, const QString &name, const QStringList &words,
                               const QString &unit = {}, const QString &range = {}) {
            return SectionTest { std::nullopt, WordTest { code, name, words, false, unit, range } };
        };
        sections = {
            { { "URINE ROUTINE EXAMINATION", "Urine Analysis", "URINALYSIS", "Routine Urine Examination" },
              { worded("u_colour", "Colour", { "Pale Yellow", "Yellow", "Straw" }),
                worded("u_appearance", "Appearance", { "Clear", "Slightly Turbid" }),
                worded("u_glucose", "Glucose", { "Nil", "Negative", "Absent" }),
                worded("u_protein", "Protein", { "Nil", "Trace", "Negative" }),
                worded("u_ketones", "Ketones", { "Negative", "Absent" }),
                worded("u_bilirubin", "Bilirubin", { "Negative" }),
                worded("u_urobilinogen", "Urobilinogen", { "Normal" }),
                worded("u_nitrite", "Nitrite", { "Negative" }),
                worded("u_blood", "Blood", { "Negative", "Nil" }),
                worded("u_pus_cells", "Pus Cells", { "2-3", "0-1", "Occasional" }, "/hpf", "0 - 5"),
                worded("u_rbc", "RBC", { "Nil", "0-1" }, "/hpf", "0 - 2"),
                worded("u_epithelial", "Epithelial Cells", { "1-2", "Occasional" }, "/hpf"),
                number("u_ph", "pH", ""), number("u_sg", "Specific Gravity", ""),
                number("u_creat", "Creatinine", "mg/dL"), number("u_na", "Sodium", "mmol/L"),
                number("u_k", "Potassium", "mmol/L"), number("u_microalb", "Microalbumin", "mg/L") },
              false,
              { "PHYSICAL EXAMINATION", "CHEMICAL EXAMINATION", "MICROSCOPIC EXAMINATION", "Physical Examination",
                "Chemical Examination", "Microscopic Examination" } },
            { { "STOOL EXAMINATION", "Stool Routine Examination", "Stool Analysis" },
              { worded("stool_colour", "Colour", { "Brown", "Yellowish Brown" }),
                worded("stool_consistency", "Consistency", { "Semi Solid", "Formed" }),
                worded("stool_occult_blood", "Occult Blood", { "Negative", "Not Detected" }),
                worded("stool_pus_cells", "Pus Cells", { "1-2", "Nil" }, "/hpf", "0 - 5"),
                worded("stool_ova_cysts", "Ova and Cysts", { "Not Seen", "Absent" }) },
              false,
              { "MACROSCOPIC EXAMINATION", "MICROSCOPIC EXAMINATION", "Physical Examination" } },
            { { "ARTERIAL BLOOD GAS", "ABG", "BLOOD GAS ANALYSIS" },
              { SectionTest { testOfNoCode("pH", "", 7.35, 7.45, 2) },
                SectionTest { testOfNoCode("pCO2", "mmHg", 35, 45, 0), {}, false },
                SectionTest { testOfNoCode("pO2", "mmHg", 80, 100, 0), {}, false },
                number("bicarb", "HCO3", "mmol/L"), number("na", "Sodium", "mmol/L"),
                number("k", "Potassium", "mmol/L"), number("cl", "Chloride", "mmol/L"),
                number("lactate", "Lactate", "mmol/L"), number("glu_r", "Glucose", "mg/dL") } },
            { { "SEROLOGY", "IMMUNOLOGY", "SEROLOGY & IMMUNOLOGY" },
              { worded("hbsag", "HBsAg", { "Non Reactive", "Reactive" }),
                worded("anti_hcv", "Anti HCV", { "Non Reactive" }),
                worded("vdrl", "VDRL", { "Non Reactive" }),
                worded("dengue_ns1", "Dengue NS1 Antigen", { "Negative", "Positive" }),
                number("crp", "CRP", "mg/L") } },
            { { "BIOCHEMISTRY", "CLINICAL BIOCHEMISTRY", "KIDNEY FUNCTION TEST", "SERUM ELECTROLYTES",
                "LIVER FUNCTION TEST" },
              { number("glu_r", "Glucose", "mg/dL"), number("tp", "Protein", "g/dL"),
                number("alb", "Albumin", "g/dL"), number("creat", "Creatinine", "mg/dL"),
                number("na", "Sodium", "mmol/L"), number("k", "Potassium", "mmol/L"),
                number("bil_t", "Bilirubin", "mg/dL"), number("urea", "Urea", "mg/dL"),
                number("ca", "Calcium", "mg/dL") } },
        };
        for (const auto &[code, name, unit] :
             { std::tuple { "glu_r", "Glucose", "mg/dL" }, std::tuple { "tp", "Protein", "g/dL" },
               std::tuple { "bil_t", "Bilirubin", "mg/dL" }, std::tuple { "creat", "Creatinine", "mg/dL" },
               std::tuple { "na", "Sodium", "mmol/L" }, std::tuple { "k", "Potassium", "mmol/L" } }) {
            if (const std::optional<NumericTest> test = number(code, name, unit).number)
                sharedNames.append(*test);
        }
        // The catalogue has no blood pH: it may be named, never stored as the urine's.
        sharedNames.append(testOfNoCode("pH", "", 7.35, 7.45, 2));

        for (const char *cell : { "neut", "lymph", "mono", "eos", "baso" }) {
            const QString share = QString::fromLatin1(cell) + QStringLiteral("_pct");
            const QString count = QString::fromLatin1(cell) + QStringLiteral("_abs");
            const QString name = catalog.names.value(share);
            const std::optional<NumericTest> percent = sources.test(share, name, "%", catalog);
            QList<NumericTest> counts;
            for (const char *unit : { "x10^9/L", "10^3/\u00b5L", "/cumm", "cells/\u00b5L" }) {
                if (const std::optional<NumericTest> test = sources.test(count, name, QString::fromUtf8(unit), catalog))
                    counts.append(*test);
            }
            EXPECT_TRUE(percent && counts.size() == 4) << cell;
            if (percent && !counts.isEmpty())
                twins.append({ *percent, counts });
        }

        for (const auto &[code, name, unit] :
             { std::tuple { "hba1c", "HbA1c", "%" }, std::tuple { "hba1c", "Glycated Haemoglobin", "%" },
               std::tuple { "hba1c", "HbA1c (NGSP)", "%" }, std::tuple { "hba1c_ifcc", "HbA1c", "mmol/mol" },
               std::tuple { "hba1c_ifcc", "Haemoglobin A1c", "mmol/mol" },
               std::tuple { "hba1c_ifcc", "HbA1c (IFCC)", "mmol/mol" } }) {
            if (const std::optional<NumericTest> test = sources.test(code, name, unit, catalog))
                glycated.append(*test);
        }

        const QList<std::pair<QString, QStringList>> glucoseNames {
            { "glu_f",
              { "Glucose, Fasting (Plasma) (Hexokinase)", "Glucose Fasting (Plasma)", "Fasting Blood Sugar (FBS)",
                "Plasma Glucose - Fasting" } },
            { "glu_pp",
              { "Glucose (Hexokinase) 2 hrs after meal", "Glucose 2nd hr PP", "Glucose, 2 Hours Post Prandial",
                "Post Prandial Blood Sugar (PPBS)" } },
            { "glu_r", { "Glucose Random (Plasma)", "Random Blood Sugar (RBS)", "Glucose, Random" } },
        };
        for (const auto &[code, names] : glucoseNames) {
            QList<NumericTest> tests;
            for (const QString &name : names) {
                for (const QString &unit : { QStringLiteral("mg/dL"), QStringLiteral("mmol/L") }) {
                    if (const std::optional<NumericTest> test = sources.test(code, name, unit, catalog))
                        tests.append(*test);
                }
            }
            glucose.append(tests);
        }
        // No test of the catalogue is three hours after a load.
        glucose.append({ testOfNoCode("Glucose 3 hrs after 75 g load", "mg/dL", 70, 140, 0) });

        for (const auto &[code, unit] : sources.alternativeUnits) {
            const auto printed = std::find_if(sources.printed.cbegin(), sources.printed.cend(),
                                              [&](const CatalogueSources::PrintedName &name) {
                                                  return name.code == code && namesOfTests.value(name.name.toLower()) == 1;
                                              });
            const QString name = printed != sources.printed.cend() ? printed->name : catalog.names.value(code);
            if (const std::optional<NumericTest> test = sources.test(code, name, unit, catalog))
                otherUnits.append(*test);
        }
    }
};

// ---- reports ----

enum class Kind { number, words, titre };

// A result a line prints, as it must be stored if it is stored.
struct Result
{
    QString code; // none: no test of the catalogue, so nothing may be stored from the line
    Kind kind = Kind::number;
    double number = 0;
    QString comparison; // "<" or ">" printed before the number
    QString words; // what a result in words starts with; a titre as printed
    QString unit; // as printed; none when none is printed
    QString name; // as printed
    // Left out, the line must be named among those not read as printed: the
    // catalogue knows its name.
    bool mustBeNamed = true;
};

struct Line
{
    QStringList cells; // left to right
    QList<Result> results; // none for a line that prints no result
    bool row = false; // a result row (its cells may be set below its name in a PDF)
    bool newPage = false; // in a PDF, the line starts a new page

    QString pasted(const QString &gap) const { return cells.join(gap); }
};

struct Report
{
    unsigned seed = 0;
    QList<Line> lines;
    QList<double> columns = kColumns;
    // Pasted, a wrapped name's value stands between its two lines (as a
    // value centred beside them is copied), else after its first.
    bool valueBetweenNameLines = false;
    // Pasted, the cells stand a tab apart, an empty cell an empty field.
    bool tabbed = false;
};

class Generator
{
public:
    Generator(unsigned seed, const Shapes &shapes, const CatalogueSources &sources)
        : _random(seed)
        , _aside(asideSeed(seed))
        , _shapes(shapes)
        , _sources(sources)
    {
        _comma = chance(0.25);
        _indianGroups = chance(0.5);
    }

    static unsigned asideSeed(unsigned seed) { return seed * 2654435761u + 1u; }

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
        _letterhead = report.lines;
        if (chance(0.12)) {
            cumulative(report);
        } else {
            if (chance(0.3)) {
                report.columns = kNarrowColumns;
                _nameWidth = kNarrowColumns.at(1) - kNarrowColumns.at(0);
                report.valueBetweenNameLines = chance(0.5);
            }
            table(report, noise);
            sectionThatEnds(report.lines);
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

    void table(Report &report, QList<Line> &noise)
    {
        report.lines.append(Line { { "Test Description", "Result", "Unit", "Reference Range" } });
        const int rows = pick(18, 30);
        for (int i = 0; i < rows; ++i) {
            if (chance(0.08) && !noise.isEmpty())
                report.lines.append(noise.takeFirst());
            if (chance(0.08)) {
                block(report.lines);
                continue;
            }
            if (chance(0.08)) {
                const WordTest &test = one(_shapes.words);
                if (!_used.contains(test.code)) {
                    _used.insert(test.code);
                    report.lines.append(wordRow(test));
                }
                continue;
            }
            if (chance(0.06)) {
                // In another unit of the test's, mostly printed without it.
                if (const NumericTest *test = unused(_shapes.otherUnits))
                    appendIf(report.lines, numberRow(*test, qualified(*test), chance(0.6)));
                continue;
            }
            if (const NumericTest *test = unused(_shapes.numeric))
                appendIf(report.lines, numberRow(*test, qualified(*test), chance(0.08)));
        }
        if (chance(0.4)) {
            if (const std::optional<Line> line = sentence())
                report.lines.append(*line);
        }
    }

    void appendIf(QList<Line> &lines, const std::optional<Line> &line)
    {
        if (line)
            lines.append(*line);
    }

    // A section's heading and some of its tests' rows, now and then a
    // subheading between them where `subheadings` is set.
    void sectionRows(QList<Line> &lines, const Section &section, int fewest, int most, bool subheadings)
    {
        lines.append(Line { { one(section.headings) } });
        QList<SectionTest> tests = section.tests;
        std::shuffle(tests.begin(), tests.end(), _random);
        const int count = pick(fewest, most);
        for (qsizetype i = 0; i < tests.size() && i < count; ++i) {
            const SectionTest &test = tests.at(i);
            const QString code = test.number ? test.number->code : test.words.code;
            if (!code.isEmpty() && _used.contains(code))
                continue;
            if (!code.isEmpty())
                _used.insert(code);
            if (subheadings && !section.subheadings.isEmpty() && chance(0.3))
                lines.append(Line { { one(section.subheadings) } });
            std::optional<Line> line
                = test.number ? numberRow(*test.number, test.number->name, false) : wordRow(test.words);
            if (line && !test.knownName)
                line->results.first().mustBeNamed = false;
            appendIf(lines, line);
        }
    }

    // A block of rows whose names alone do not tell their test.
    void block(QList<Line> &lines)
    {
        switch (pick(0, 3)) {
        case 0: {
            const Section &section = one(_shapes.sections);
            sectionRows(lines, section, 3, 7, false);
            if (!section.blood)
                lines.append(Line { { one(QStringList { "BIOCHEMISTRY", "HAEMATOLOGY", "CLINICAL CHEMISTRY" }) } });
            return;
        }
        case 1: {
            // A differential count: each cell type as a share and as a count, under one name.
            QList<std::pair<NumericTest, QList<NumericTest>>> twins = _shapes.twins;
            std::shuffle(twins.begin(), twins.end(), _random);
            const qsizetype scale = pick(0, int(twins.first().second.size()) - 1); // one for the report's counts
            const int count = pick(2, 4);
            for (qsizetype i = 0; i < twins.size() && i < count; ++i) {
                const NumericTest &share = twins.at(i).first;
                const NumericTest &absolute = twins.at(i).second.at(scale);
                if (_used.contains(share.code) || _used.contains(absolute.code))
                    continue;
                _used << share.code << absolute.code;
                const bool shareFirst = chance(0.5);
                appendIf(lines, numberRow(shareFirst ? share : absolute, share.name, false));
                appendIf(lines, numberRow(shareFirst ? absolute : share, share.name, false));
            }
            return;
        }
        case 2: {
            // HbA1c as a share of haemoglobin and in mmol/mol, or one of them.
            QList<NumericTest> glycated = _shapes.glycated;
            std::shuffle(glycated.begin(), glycated.end(), _random);
            for (const NumericTest &test : std::as_const(glycated)) {
                if (!_used.contains(test.code)) {
                    _used.insert(test.code);
                    appendIf(lines, numberRow(test, test.name, false));
                }
                if (chance(0.4))
                    break;
            }
            return;
        }
        default: {
            // Glucose with its qualifiers spelled as labs spell them.
            for (const QList<NumericTest> &tests : _shapes.glucose) {
                const NumericTest &test = one(tests);
                if (!chance(0.6) || (!test.code.isEmpty() && _used.contains(test.code)))
                    continue;
                if (!test.code.isEmpty())
                    _used.insert(test.code);
                appendIf(lines, numberRow(test, test.name, false));
            }
            return;
        }
        }
    }

    // A section of a specimen's tests, what ends it, then blood tests of the
    // names its tests have too. Drawn from a stream of its own, after the
    // rest: a seed's report is the one it was, this block added.
    void sectionThatEnds(QList<Line> &lines)
    {
        std::swap(_random, _aside);
        if (chance(0.6)) {
            const Section &section = one(_shapes.sections);
            sectionRows(lines, section, 2, 5, true);
            sectionEnd(lines);
            QList<NumericTest> shared = _shapes.sharedNames;
            std::shuffle(shared.begin(), shared.end(), _random);
            const int sharedCount = pick(1, 3);
            for (qsizetype i = 0; i < shared.size() && i < sharedCount; ++i) {
                const NumericTest &test = shared.at(i);
                if (!test.code.isEmpty() && _used.contains(test.code))
                    continue;
                if (!test.code.isEmpty())
                    _used.insert(test.code);
                std::optional<Line> line = numberRow(test, test.name, false);
                if (line && test.code.isEmpty())
                    line->results.first().mustBeNamed = false;
                appendIf(lines, line);
            }
        }
        std::swap(_random, _aside);
    }

    // What ends a section: a department's heading, a heading of a panel of
    // blood, a heading that names no specimen, or a new page whose top
    // repeats the report's letterhead.
    void sectionEnd(QList<Line> &lines)
    {
        switch (pick(0, 3)) {
        case 0:
            lines.append(Line { { one(QStringList { "BIOCHEMISTRY", "HAEMATOLOGY", "CLINICAL CHEMISTRY",
                                                     "SPECIAL CHEMISTRY", "ENDOCRINOLOGY" }) } });
            return;
        case 1:
            lines.append(Line { { one(QStringList { "LIVER FUNCTION TEST", "Kidney Function Test", "LIPID PROFILE",
                                                     "Renal Profile", "SERUM ELECTROLYTES" }) } });
            return;
        case 2:
            lines.append(Line { { one(QStringList { "SPECIAL INVESTIGATIONS", "OTHER TESTS", "MISCELLANEOUS",
                                                     "Additional Tests" }) } });
            return;
        default:
            if (_letterhead.isEmpty())
                return;
            lines.append(Line { { "Page 1 of 2" } });
            for (qsizetype i = 0; i < _letterhead.size(); ++i) {
                lines.append(_letterhead.at(i));
                lines.last().newPage = i == 0;
            }
            return;
        }
    }

    const NumericTest *unused(const QList<NumericTest> &tests)
    {
        for (int tries = 0; tries < 20; ++tries) {
            const NumericTest &test = one(tests);
            if (!_used.contains(test.code)) {
                _used.insert(test.code);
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

    // The name with a method, an ordinal or its specimen as labs add them.
    QString qualified(const NumericTest &test)
    {
        static const QStringList methods { " (CLIA)", " (Jaffe, 2009)", " (Hexokinase)", " (Photometry)",
                                           " (Calculated)", " (ECLIA, 2019)" };
        const QString &code = test.code;
        if (code == QLatin1String("tsh") && chance(0.5))
            return test.name + ", 3rd Generation (CLIA)";
        if (code == QLatin1String("esr") && chance(0.5))
            return test.name + " 1st hour";
        if (chance(0.06) && !code.isEmpty() && !isSpecimensOwn(code)
            && !test.name.contains(QLatin1String("Serum"), Qt::CaseInsensitive)
            && _sources.system.value(code) != QLatin1String("blood"))
            return test.name + ", Serum";
        if (chance(0.15))
            return test.name + one(methods);
        return test.name;
    }

    // A name as it stands in its column: in a narrow one, on as many lines
    // as it wraps onto. None for a name of more than two lines.
    std::optional<QStringList> nameLines(const QString &name)
    {
        if (_nameWidth <= 0)
            return QStringList { name };
        const QStringList lines = tableCellLines(name, _nameWidth);
        return lines.size() <= 2 ? std::optional(lines) : std::nullopt;
    }

    // A row of a numeric result under `printedName`; `noUnit` leaves its
    // unit out, the range alone telling it.
    std::optional<Line> numberRow(const NumericTest &test, const QString &printedName, bool noUnit)
    {
        QString name = printedName;
        if (!nameLines(name))
            name = test.name;
        if (!nameLines(name))
            return std::nullopt;
        const double value = valueFor(test);
        Result result { test.code, Kind::number, value };
        result.name = name;
        result.mustBeNamed = true;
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
        const QString unit = noUnit ? QString() : test.unit;
        result.unit = unit;
        // Without a unit the range tells it.
        const QString range = noUnit || chance(0.85) ? rangeText(test) : QString();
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
            // A previous result and its date, no unit.
            result.unit.clear();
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

    Line wordRow(const WordTest &test)
    {
        const QString words = one(test.words);
        Result result { test.code, test.titre ? Kind::titre : Kind::words, 0, {}, words };
        result.unit = test.unit;
        result.name = test.name;
        QStringList cells { test.name };
        if (!test.titre && words == QLatin1String("Reactive") && chance(0.5)) {
            // A result with its index and the lab's cut-off.
            cells << QStringLiteral("Reactive (3.10)") << QStringLiteral("< 1.00 Non Reactive");
        } else {
            cells << words;
        }
        if (!test.unit.isEmpty())
            cells << test.unit;
        if (!test.range.isEmpty())
            cells << test.range;
        return Line { cells, { result }, true };
    }

    // Two results in a sentence, joined by any words.
    std::optional<Line> sentence()
    {
        static const QStringList joins { "was", "is", "came back at", "of", ":" };
        QStringList parts;
        QList<Result> results;
        for (int i = 0; i < 2; ++i) {
            const NumericTest *test = unused(_shapes.numeric);
            if (!test)
                return std::nullopt;
            const double value = valueFor(*test);
            parts << QStringLiteral("your %1 %2 %3 %4").arg(test->name, one(joins), numberText(value, test->decimals), test->unit);
            Result result { test->code, Kind::number, value };
            result.unit = test->unit;
            result.name = test->name;
            results.append(result);
        }
        return Line { { "On review, " + parts.join(QStringLiteral(" and ")) + "." }, results };
    }

    // A cumulative report: each test's results under the dates they were
    // taken, the current one first or last. Only a header that makes the
    // current column certain lets it be read, and pasted, only cells told
    // apart by tabs or wide gaps; a row without a current result prints none.
    void cumulative(Report &report)
    {
        report.columns = kCumulativeColumns;
        report.tabbed = chance(0.4);
        const int columns = pick(2, 3);
        QList<QDate> dates;
        QDate date(2025, 2, pick(1, 27));
        for (int i = 0; i < columns; ++i) {
            dates.append(date);
            date = date.addDays(-pick(40, 300));
        }
        const bool currentFirst = chance(0.5);
        if (!currentFirst)
            std::reverse(dates.begin(), dates.end());
        const qsizetype current = currentFirst ? 0 : columns - 1;
        const QString format = one(QStringList { "dd/MM/yyyy", "dd-MMM-yyyy", "dd MMM yyyy", "dd.MM.yyyy" });
        QStringList titles;
        for (const QDate &d : std::as_const(dates))
            titles.append(QLocale::c().toString(d, format));
        bool certain = true;
        switch (pick(0, 6)) {
        case 0:
            titles[current] = one(QStringList { "Current", "This Report", "Result", "Current Result" });
            break;
        case 1:
            // Columns that do not say which is the current one.
            for (int i = 0; i < columns; ++i)
                titles[i] = QStringLiteral("Result %1").arg(i + 1);
            certain = false;
            break;
        case 2:
            for (int i = 0; i < columns; ++i)
                titles[i] = i == current ? QStringLiteral("Current") : QStringLiteral("Previous");
            break;
        default:
            break;
        }
        report.lines.append(Line { QStringList { "Test" } + titles + QStringList { "Unit", "Reference Range" } });
        const int rows = pick(5, 12);
        for (int r = 0; r < rows; ++r) {
            const NumericTest *test = unused(_shapes.numeric);
            if (!test || tableCellLines(test->name, kCumulativeColumns.at(1) - kCumulativeColumns.at(0)).size() > 1)
                continue;
            QStringList cells { test->name };
            Result result;
            for (int i = 0; i < columns; ++i) {
                const double value = valueFor(*test);
                QString cell = numberText(value, test->decimals);
                if (i == current) {
                    result = Result { certain ? test->code : QString(), Kind::number, value };
                    result.unit = test->unit;
                    result.name = test->name;
                    if (test->high && value > *test->high && chance(0.5))
                        cell += QStringLiteral(" H");
                    if (chance(0.08)) {
                        // Not measured this time: nothing is this report's result.
                        cell.clear();
                        result.code.clear();
                        result.mustBeNamed = false;
                    }
                } else if (chance(0.1)) {
                    cell.clear(); // not measured then
                }
                cells.append(cell);
            }
            cells << test->unit << (test->low && test->high ? rangeText(*test) : QString());
            report.lines.append(Line { cells, { result }, true });
        }
    }

    static QList<Line> noiseLines()
    {
        QList<Line> lines;
        for (const char *text :
             { "City Diagnostics Ph: 0484-2345678", "NABL Accredited Laboratory Reg. No. MC-2345", "Form 12B",
               "Age: 37 Yrs", "Patient Name: Mrs. Anita Rao Age: 52 Yrs Sex: F", "Sample ID: 240312-0087",
               "Collected: 03/08/2024 09:15 AM", "BIOCHEMISTRY", "HAEMATOLOGY", "mg/L",
               "* HbA1c 5.7 - 6.4 % indicates prediabetes", "Note: Fasting glucose 100 - 125 mg/dL is impaired",
               "Anion Gap = Na - (Cl + HCO3) = 12", "Page 1 of 2", "End of Report", "Ref. By: Dr. R. Kumar MBBS, MD" })
            lines.append(Line { { QString::fromUtf8(text) } });
        return lines;
    }

    std::mt19937 _random;
    std::mt19937 _aside; // for the block of a section that ends
    const Shapes &_shapes;
    const CatalogueSources &_sources;
    QSet<QString> _used; // codes printed already: a report prints each test once
    QList<Line> _letterhead; // the report's first lines, repeated at a new page's top
    double _nameWidth = 0; // of a narrow name's column
    bool _comma = false;
    bool _indianGroups = false;
};

// ---- reading and judging ----

struct Tally
{
    int results = 0;
    int read = 0; // stored as printed
    int wrong = 0; // stored values that are not the result of their test
    int unnamed = 0; // results left out without their line being named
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
    case Kind::titre: {
        // As printed ("Positive 1:200"), or its titre alone; never cut to a number.
        static const QRegularExpression titre = ecmaRegex(QStringLiteral(R"(\d+\s*:\s*\d+)"));
        const auto spelled = [](const QString &text) {
            static const QRegularExpression colon = ecmaRegex(QStringLiteral(R"(\s*:\s*)"));
            return replaceAllMatches(text, colon, QStringLiteral(":")).simplified().toLower();
        };
        const QString kept = spelled(stored);
        return !value.numeric
            && (kept == spelled(result.words) || kept == spelled(titre.match(result.words).captured(0)));
    }
    }
    return false;
}

// The printed unit, or another spelling the catalogue has of it; where none
// is printed, none.
bool storedUnitAsPrinted(const QString &printed, const QString &stored, const LabTextCatalog &catalog)
{
    if (printed.isEmpty())
        return stored.isEmpty();
    const auto spelled = [&catalog](const QString &unit) {
        const QString key = unitAliasKey(unit);
        return unitAliasKey(catalog.unitAliases.value(key, key));
    };
    return !stored.isEmpty() && spelled(printed) == spelled(stored);
}

// The letters and digits of a text, lower-cased.
QString lettersAndDigits(const QString &text)
{
    QString key;
    for (const QChar c : text) {
        if (c.isLetterOrNumber())
            key.append(c.toLower());
    }
    return key;
}

// True when a line named as not read as printed is the result's: it holds
// the start of the result's name.
bool isNamed(const Result &result, const QStringList &unread)
{
    const QString name = lettersAndDigits(result.name).left(12);
    return std::any_of(unread.cbegin(), unread.cend(),
                       [&](const QString &line) { return lettersAndDigits(line).contains(name); });
}

class GeneratedReportsTest : public ShippedCatalogFixture
{
protected:
    // The report as copied from its PDF: each line's cells one gap apart.
    static QString pastedText(const Report &report)
    {
        const double nameWidth = report.columns.at(1) - report.columns.at(0);
        const QString gap = report.tabbed ? QStringLiteral("\t")
            : report.seed % 2             ? QStringLiteral(" ")
                                          : QStringLiteral("   ");
        QStringList text;
        for (const Line &line : report.lines) {
            QStringList cells = line.cells;
            if (!report.tabbed)
                cells.removeAll(QString());
            const QStringList name = line.row && line.cells.size() > 1 ? tableCellLines(cells.first(), nameWidth)
                                                                        : QStringList { cells.first() };
            // A name wrapped in its column is copied on lines of its own.
            cells.removeFirst();
            const QString rest = cells.join(gap);
            if (name.size() > 1 && report.valueBetweenNameLines)
                text << name.first() << rest << name.mid(1).join(QLatin1Char(' '));
            else
                text << (rest.isEmpty() ? name.first() : name.first() + gap + rest) << name.mid(1);
        }
        return text.join(QLatin1Char('\n'));
    }

    LabReportReading read(const Report &report, const QString &path)
    {
        if (path == QLatin1String("pasted"))
            return readLabReport(*tables, pastedText(report), std::nullopt, kNow);
        const bool below = path == QLatin1String("PDF, cells below the name");
        QList<TableLine> lines;
        for (const Line &line : report.lines)
            lines.append({ line.cells, below && line.row ? 20.0 : 16.0, below && line.row ? 5.0 : 0.0, line.newPage });
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(file, lines, report.columns);
        return readReportPdf(*tables, file, kNow);
    }

    // Counts what a reading stored against what the report prints; each
    // wrong value fails with its line.
    void judge(const Report &report, const QString &path, const LabReportReading &reading, Tally &tally)
    {
        const LabTextCatalog &catalog = tables->textCatalog();
        QHash<QString, std::pair<Result, QString>> printed; // code -> result, line as pasted
        QList<std::pair<Result, QString>> results;
        for (const Line &line : report.lines) {
            for (const Result &result : line.results) {
                results.append({ result, line.pasted(QStringLiteral(" ")) });
                if (!result.code.isEmpty())
                    printed.insert(result.code, results.last());
            }
        }
        const auto failure = [&](const std::string &what) {
            ADD_FAILURE() << "seed " << report.seed << " (CORVANE_GENERATED_SEED=" << report.seed
                          << " CORVANE_GENERATED_REPORTS=1), " << path.toStdString() << ": " << what;
        };
        tally.results += int(printed.size());
        QSet<QString> read;
        for (const ParsedLabLine &line : reading.lines) {
            const auto found = printed.constFind(line.code);
            if (found != printed.cend() && storedAsPrinted(found->first, line.value)
                && storedUnitAsPrinted(found->first.unit, line.unit, catalog)) {
                read.insert(line.code);
                continue;
            }
            ++tally.wrong;
            const bool unitOnly = found != printed.cend() && storedAsPrinted(found->first, line.value);
            failure(std::string(unitOnly ? "unit: " : "value: ") + "stored " + line.code.toStdString() + " = "
                    + line.value.toStdString() + " [" + line.unit.toStdString() + "] from \"" + line.sourceLine.toStdString()
                    + "\"; the report prints "
                    + (found != printed.cend() ? "\"" + found->second.toStdString() + "\"" : std::string("no such test")));
        }
        tally.read += int(read.size());
        for (const auto &[result, line] : std::as_const(results)) {
            if (read.contains(result.code) || !result.mustBeNamed || isNamed(result, reading.unread))
                continue;
            ++tally.unnamed;
            if (qEnvironmentVariableIsSet("CORVANE_GENERATED_UNNAMED"))
                std::printf("seed %u, %s: left out without being named: \"%s\"\n", report.seed, qPrintable(path),
                            qPrintable(line));
        }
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
    const CatalogueSources sources;
    const Shapes shapes(sources, tables->textCatalog());
    ASSERT_GT(shapes.numeric.size(), 100);
    const unsigned first = fromEnvironment("CORVANE_GENERATED_SEED", 1);
    const unsigned count = fromEnvironment("CORVANE_GENERATED_REPORTS", 24);
    const QStringList paths { "pasted", "PDF, table columns", "PDF, cells below the name" };
    QHash<QString, Tally> tallies;
    QElapsedTimer timer;
    timer.start();
    for (unsigned seed = first; seed < first + count; ++seed) {
        const Report report = Generator(seed, shapes, sources).compose(seed);
        for (const QString &path : paths) {
            const LabReportReading reading = read(report, path);
            const int failures = tallies[path].wrong;
            judge(report, path, reading, tallies[path]);
            if (tallies[path].wrong > failures) {
                std::printf("seed %u, %s, the report as pasted:\n%s\nnamed as not read:\n%s\n", seed,
                            qPrintable(path), qPrintable(pastedText(report)), qPrintable(reading.unread.join('\n')));
            }
        }
    }
    for (const QString &path : paths) {
        const Tally &t = tallies.value(path);
        std::printf("%s: %d results, %d read as printed (%.1f %%), %d wrong values, %d left out unnamed\n",
                    qPrintable(path), t.results, t.read, t.results ? 100.0 * t.read / t.results : 0.0, t.wrong,
                    t.unnamed);
    }
    std::printf("%u reports in %lld ms\n", count, qint64(timer.elapsed()));
}
