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
// A mutation pass then breaks a share of the rows as layouts the generator
// does not compose break them (words in names, word results, extra columns,
// other locales' number marks, labelled bands, lines that print no result put
// among the rows), and a second one as what stands around rows breaks them
// (specimens' letters before names, results on lines of their own, message
// pairs, a urine or stool block with a row either could print, rows whose
// range comes first with rows below); each broken row's Result says what it
// may be stored as, and where it must keep the range its row prints.
// Each seed also composes a short report of one family of shapes whose recall
// is reported apart, and its report is laid out anew as a table whose header
// titles columns of their own (a method or comment column, a cumulative
// table's flag column, two panels side by side), read beside it. Each stored
// line's flag is checked too. Every line's fate is known: a result's line is
// stored, named or left out unnamed; a line of no result (letterhead,
// header, heading, note) is named or not. The run ends in one table of its
// figures and gates: no wrong value or flag, the share read as printed not
// below main's, no result's line left out unnamed, no line of no result
// named and no line named twice, and each family's recall at least 0.97.
//
// To add a shape: a way of printing a row goes into numberRow or wordRow, a
// block of rows into one of the blocks compose() draws from, a line that
// prints no result into noiseLines(), a way of breaking a row into Mutator;
// each result the report prints is a Result of its line.
// CORVANE_GENERATED_REPORTS sets how many reports a run composes,
// CORVANE_GENERATED_SEED the first seed: a failure names its seed.
// CORVANE_GENERATED_PRINT=1 prints each report, CORVANE_GENERATED_MISSED=1
// each line of a family not read.

#include "alias_keys.h"
#include "count_units.h"
#include "data/lab_catalog_tables.h"
#include "ecma_regex.h"
#include "flag.h"
#include "generated_mutations.h"
#include "generated_report_parts.h"
#include "lab_catalog_fixture.h"
#include "lab_report_read.h"
#include "lab_text_matcher.h"
#include "observation_value.h"
#include "printed_result.h"
#include "support/pdf_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

using namespace corvane;
using namespace corvane::generated;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0));

// ---- the catalogue's tests as reports print them ----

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
    QList<NumericTest> summaries; // under the short names a summary line prints
    QList<std::pair<QStringList, NumericTest>> bloodGas; // an analyser's names ("cK+") of a test
    // A routine urine examination's rows under its physical, chemical and
    // microscopic headings, each row's names.
    QList<QList<std::pair<QStringList, SectionTest>>> urineExamination;
    QList<NumericTest> haemogram; // blood counts, in any of their printed names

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
                SectionTest { testOfNoCode("pCO2", "mmHg", 35, 45, 0) },
                SectionTest { testOfNoCode("pO2", "mmHg", 80, 100, 0) },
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

        for (const auto &[code, name, unit] :
             { std::tuple { "glu_f", "FBS", "mg/dL" }, std::tuple { "glu_pp", "PPBS", "mg/dL" },
               std::tuple { "glu_r", "RBS", "mg/dL" }, std::tuple { "hba1c", "HbA1c", "%" },
               std::tuple { "hb", "Hb", "g/dL" }, std::tuple { "tsh", "TSH", "\u00b5IU/mL" } }) {
            const std::optional<NumericTest> test = sources.test(code, name, QString::fromUtf8(unit), catalog);
            EXPECT_TRUE(test) << code;
            if (test)
                summaries.append(*test);
        }
        for (const auto &[code, names, unit] :
             { std::tuple { "na", QStringList { "cNa+", "cNa" }, "mmol/L" },
               std::tuple { "k", QStringList { "cK+", "cK" }, "mmol/L" },
               std::tuple { "cl", QStringList { "cCl-", "cCl" }, "mmol/L" },
               std::tuple { "ca_ion", QStringList { "cCa2+", "cCa++" }, "mmol/L" },
               std::tuple { "hb", QStringList { "ctHb" }, "g/dL" },
               std::tuple { "lactate", QStringList { "cLac" }, "mmol/L" },
               std::tuple { "glu_r", QStringList { "cGlu" }, "mmol/L" },
               std::tuple { "bicarb", QStringList { "cHCO3-" }, "mmol/L" } }) {
            const std::optional<NumericTest> test = sources.test(code, names.first(), unit, catalog);
            EXPECT_TRUE(test) << code;
            if (test)
                bloodGas.append({ names, *test });
        }
        const auto urine = [&](const QString &code, const QStringList &names, const QStringList &words,
                               const QString &unit = {}, const QString &range = {}) {
            return std::pair { names, SectionTest { std::nullopt, WordTest { code, names.first(), words, false, unit, range } } };
        };
        const auto urineNumber = [&](const QString &code, const QString &name) {
            return std::pair { QStringList { name }, number(code, name, "") };
        };
        urineExamination = {
            { urine("u_colour", { "Colour", "Color" }, { "Pale Yellow", "Yellow", "Straw" }),
              urine("u_appearance", { "Appearance", "Transparency" }, { "Clear", "Slightly Turbid" }),
              urineNumber("u_ph", "pH"), urineNumber("u_sg", "Specific Gravity") },
            { urine("u_protein", { "Protein", "Albumin" }, { "Nil", "Trace", "Negative" }),
              urine("u_glucose", { "Sugar", "Glucose" }, { "Nil", "Absent", "Negative" }),
              urine("u_ketones", { "Ketones", "Ketone Bodies" }, { "Absent", "Negative" }),
              urine("u_bilirubin", { "Bilirubin", "Bile Pigments" }, { "Negative", "Absent" }),
              urine("u_blood", { "Blood" }, { "Negative", "Nil" }),
              urine("u_urobilinogen", { "Urobilinogen" }, { "Normal" }),
              urine("u_nitrite", { "Nitrite" }, { "Negative" }) },
            { urine("u_pus_cells", { "Pus Cells" }, { "2-3", "0-1", "Occasional" }, "/hpf", "0 - 5"),
              urine("u_rbc", { "RBC", "Red Blood Cells" }, { "Nil", "0-1" }, "/hpf", "0 - 2"),
              urine("u_epithelial", { "Epithelial Cells" }, { "1-2", "Occasional" }, "/hpf"),
              urine("u_casts", { "Casts" }, { "Nil", "Absent" }),
              urine("u_crystals", { "Crystals" }, { "Nil", "Absent" }) },
        };
        for (const NumericTest &test : std::as_const(numeric)) {
            static const QStringList codes { "hb", "rbc", "wbc", "plt", "pcv", "mcv", "mch", "mchc" };
            if (codes.contains(test.code))
                haemogram.append(test);
        }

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
    static unsigned familySeed(unsigned seed) { return seed * 2246822507u + 5u; }

    Report compose(unsigned seed)
    {
        Report report { seed };
        report.comma = _comma;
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

    // Shapes the reader once gave up on, each with its recall reported apart.
    static const QStringList &families()
    {
        static const QStringList names { "urine under examination headings", "range first", "short summary",
                                         "cumulative, newest last", "name above its values", "blood gas, c prefix" };
        return names;
    }

    // A short report of one family's shape, the seed choosing which, after a
    // letterhead: each result of that shape counts towards its family's recall.
    Report composeFamily(unsigned seed)
    {
        Report report { seed };
        report.comma = _comma;
        QList<Line> noise = noiseLines();
        std::shuffle(noise.begin(), noise.end(), _random);
        const int head = pick(1, 2);
        for (int i = 0; i < head; ++i)
            report.lines.append(noise.takeFirst());
        _letterhead = report.lines;
        const QString &family = families().at(seed % families().size());
        report.family = family;
        const qsizetype first = report.lines.size();
        const QStringList header { "Test Description", "Result", "Unit", "Reference Range" };
        switch (families().indexOf(family)) {
        case 0:
            urineUnderExaminationHeadings(report.lines);
            break;
        case 1:
            report.lines.append(Line { header });
            for (int rows = pick(6, 10); rows > 0; --rows) {
                if (const NumericTest *test = unused(_shapes.numeric))
                    appendIf(report.lines, numberRow(*test, test->name, false, 0));
            }
            break;
        case 2: {
            report.lines.append(Line { header });
            for (int rows = pick(2, 5); rows > 0; --rows) {
                if (const NumericTest *test = unused(_shapes.numeric))
                    appendIf(report.lines, numberRow(*test, qualified(*test), false));
            }
            const int at = pick(int(first) + 1, int(report.lines.size()));
            report.lines.insert(at, shortSummary());
            break;
        }
        case 3:
            cumulative(report, true);
            if (!report.tabbed)
                report.gap = QStringLiteral("   ");
            break;
        case 4:
            report.lines.append(Line { header });
            for (int rows = pick(6, 10); rows > 0; --rows) {
                const NumericTest *test = unused(_shapes.numeric);
                std::optional<Line> line = test ? numberRow(*test, test->name, false) : std::nullopt;
                if (!line)
                    continue;
                if (chance(0.3)) {
                    report.lines.append(*line);
                    continue;
                }
                // The name alone on its line, its cells on the next.
                report.lines.append(Line { { line->cells.first() } });
                line->cells.first().clear();
                line->results.first().family = family;
                report.lines.append(*line);
            }
            break;
        default:
            bloodGasAnalysis(report.lines);
            break;
        }
        // The rows of the shape itself; the rows around them are counted as any others are.
        const auto ofTheShape = [&family](const Line &line, const Result &result) {
            if (family == families().at(0))
                return result.code.startsWith(QLatin1String("u_"));
            if (family == families().at(2))
                return !line.row;
            return family == families().at(5);
        };
        for (qsizetype i = first; i < report.lines.size(); ++i) {
            for (Result &result : report.lines[i].results) {
                if (!result.code.isEmpty() && ofTheShape(report.lines.at(i), result))
                    result.family = family;
            }
        }
        report.lines.append(noise.takeFirst());
        return report;
    }

private:
    // A haemogram, then a urine examination under its physical, chemical and
    // microscopic headings: no heading says urine.
    void urineUnderExaminationHeadings(QList<Line> &lines)
    {
        lines.append(Line { { "Test Description", "Result", "Unit", "Reference Range" } });
        lines.append(Line { { one(QStringList { "HAEMOGRAM", "COMPLETE BLOOD COUNT", "Complete Blood Count (CBC)" }) } });
        QList<NumericTest> counts = _shapes.haemogram;
        std::shuffle(counts.begin(), counts.end(), _random);
        for (qsizetype i = 0, rows = pick(3, 6); i < counts.size() && rows > 0; ++i) {
            if (_used.contains(counts.at(i).code))
                continue;
            _used.insert(counts.at(i).code);
            appendIf(lines, numberRow(counts.at(i), counts.at(i).name, false));
            --rows;
        }
        const bool upper = chance(0.5);
        static const QStringList headings { "Physical Examination", "Chemical Examination", "Microscopic Examination" };
        for (qsizetype part = 0; part < _shapes.urineExamination.size(); ++part) {
            lines.append(Line { { upper ? headings.at(part).toUpper() : headings.at(part) } });
            for (const auto &[names, test] : _shapes.urineExamination.at(part)) {
                if (!chance(0.75))
                    continue;
                if (test.number) {
                    appendIf(lines, numberRow(*test.number, test.number->name, false));
                    continue;
                }
                WordTest words = test.words;
                words.name = one(names);
                lines.append(wordRow(words));
            }
        }
    }

    // A line of short names and their values: "FBS 104, PPBS 162, HbA1c 6.2".
    Line shortSummary()
    {
        QList<NumericTest> tests = _shapes.summaries;
        std::shuffle(tests.begin(), tests.end(), _random);
        const int count = pick(2, 4);
        const bool units = chance(0.4);
        const QString joiner = one(QStringList { " ", " ", ": ", " - ", " = " });
        // A decimal comma cannot also part the results.
        const QString between = _comma ? QStringLiteral("; ") : one(QStringList { ", ", "; ", ", " });
        QStringList parts;
        QList<Result> results;
        for (qsizetype i = 0; i < tests.size() && parts.size() < count; ++i) {
            const NumericTest &test = tests.at(i);
            if (_used.contains(test.code))
                continue;
            _used.insert(test.code);
            const double value = valueFor(test);
            Result result { test.code, Kind::number, value };
            result.name = test.name;
            result.unit = units ? test.unit : QString();
            result.flagKnown = true; // no range, no flag
            parts << (test.name + joiner + numberText(value, test.decimals)
                      + (units ? QLatin1Char(' ') + test.unit : QString()));
            results.append(result);
        }
        const QString lead = one(QStringList { "", "", "Summary: ", "Results: ", "Impression: " });
        const QString tail = one(QStringList { "", "", ".", " - review with physician" });
        if (chance(0.3)) // under a title in the name's column, the summary in the result's
            return Line { { one(QStringList { "Summary", "Impression", "Remarks" }), parts.join(between) + tail }, results };
        return Line { { lead + parts.join(between) + tail }, results };
    }

    // A blood gas analyser's report: pH and gases, then the electrolytes,
    // haemoglobin, lactate and glucose under its "c" names ("cK+ 4.1").
    void bloodGasAnalysis(QList<Line> &lines)
    {
        if (chance(0.7))
            lines.append(Line { { one(QStringList { "ARTERIAL BLOOD GAS", "BLOOD GAS ANALYSIS", "Blood Gas Analysis" }) } });
        lines.append(Line { { "Parameter", "Result", "Unit", "Reference Range" } });
        for (const Section &section : _shapes.sections) {
            if (!section.headings.contains(QLatin1String("ABG")))
                continue;
            for (const SectionTest &test : section.tests) {
                if (test.number && test.number->code.isEmpty() && chance(0.8)) {
                    appendIf(lines, numberRow(*test.number, test.number->name, false));
                }
            }
        }
        QList<std::pair<QStringList, NumericTest>> tests = _shapes.bloodGas;
        std::shuffle(tests.begin(), tests.end(), _random);
        for (const auto &[names, test] : std::as_const(tests)) {
            if (_used.contains(test.code) || !chance(0.8))
                continue;
            _used.insert(test.code);
            std::optional<Line> line = numberRow(test, one(names), false);
            if (line && line->rangeCell >= 0 && test.low && test.high && chance(0.5)) {
                line->cells[line->rangeCell] = QStringLiteral("[%1 - %2]").arg(numberText(*test.low, test.decimals),
                                                                             numberText(*test.high, test.decimals));
            }
            appendIf(lines, line);
        }
    }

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
            appendIf(lines, test.number ? numberRow(*test.number, test.number->name, false) : wordRow(test.words));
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
                appendIf(lines, numberRow(test, test.name, false));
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
            if (!_letterhead.isEmpty())
                newPage(lines);
            return;
        }
    }

    // A page's foot, then a new page whose top repeats the report's letterhead.
    void newPage(QList<Line> &lines) const
    {
        lines.append(Line { { "Page 1 of 2" } });
        for (qsizetype i = 0; i < _letterhead.size(); ++i) {
            lines.append(_letterhead.at(i));
            lines.last().newPage = i == 0;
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
    std::optional<Line> numberRow(const NumericTest &test, const QString &printedName, bool noUnit, int shapeWanted = -1)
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
        Line line { { name }, {}, true };
        const auto add = [&line](const QString &cell) {
            if (!cell.isEmpty())
                line.cells.append(cell);
            return cell.isEmpty() ? qsizetype(-1) : line.cells.size() - 1;
        };
        const int drawn = pick(0, 9);
        const int shape = shapeWanted >= 0 ? shapeWanted : drawn;
        if (shape == 0 && !range.isEmpty()) {
            // The range first: "Potassium 3.5 - 5.1 mmol/L 5.9 H".
            line.rangeCell = add(range);
            add(unit);
            line.valueCell = add(valueCell);
            add(flag);
            result.family = QStringLiteral("range first");
        } else if (shape == 1 && !unit.isEmpty()) {
            // The unit first.
            add(unit);
            line.valueCell = add(valueCell);
            add(flag);
            line.rangeCell = add(range);
        } else if (shape == 2) {
            // A lab's code column before the value.
            add(QStringLiteral("0") + QString::number(pick(1, 9)));
            line.valueCell = add(valueCell);
            add(unit);
            line.rangeCell = add(range);
            flag.clear();
        } else if (shape == 3) {
            // A previous result and its date, no unit.
            result.unit.clear();
            line.valueCell = add(valueCell);
            add(flag);
            add(numberText(valueFor(test), test.decimals));
            add(QStringLiteral("%1/%2/2024").arg(pick(1, 28), 2, 10, QLatin1Char('0')).arg(pick(1, 12), 2, 10, QLatin1Char('0')));
            line.rangeCell = add(range);
        } else {
            line.valueCell = add(valueCell);
            add(flag);
            add(unit);
            line.rangeCell = add(range);
        }
        setFlag(result, test, !range.isEmpty(), flag);
        line.results = { result };
        return line;
    }

    // The flag a row prints beside its value, else that of its result
    // against the range it prints (rounded as printed), else none. A printed
    // flag is the lab's own call: where the value and range are rounded
    // ("1.00 L 1.00 - 1.03") it still holds.
    static void setFlag(Result &result, const NumericTest &test, bool rangePrinted, const QString &printedFlag)
    {
        const double scale = std::pow(10.0, test.decimals);
        const auto printed = [scale](std::optional<double> limit) {
            return limit ? std::optional(std::round(*limit * scale) / scale) : std::nullopt;
        };
        result.flagPrinted = !printedFlag.isEmpty();
        if (rangePrinted && !result.flagPrinted) {
            // A one-sided range is printed as "< 5" or "> 5": a value on its limit may be either side.
            const bool strict = !test.low || !test.high;
            std::tie(result.flagKnown, result.flag)
                = flagAgainst(result.number, result.comparison, printed(test.low), printed(test.high), strict);
        } else {
            result.flagKnown = true;
            result.flagPrintedOnly = !rangePrinted && result.flagPrinted;
            result.flag = printedFlag.isEmpty() ? std::nullopt
                : printedFlag.startsWith(QLatin1Char('H')) ? std::optional(ObservationFlag::high)
                                                          : std::optional(ObservationFlag::low);
        }
    }

    // The flag a value gets against two limits, both inclusive unless
    // `strict`; unknown where its sign or a strict limit leaves it open.
    static std::pair<bool, std::optional<ObservationFlag>> flagAgainst(double value, const QString &comparison,
                                                                       std::optional<double> low,
                                                                       std::optional<double> high, bool strict)
    {
        const auto same = [](double a, double b) { return std::abs(a - b) < 1e-9 * std::max(1.0, std::abs(a)); };
        if (comparison == QLatin1String("<")) {
            if (low && (value < *low || same(value, *low)))
                return { true, ObservationFlag::low };
            if (!low && high && (value < *high || same(value, *high)))
                return { true, ObservationFlag::normal };
            return { false, std::nullopt };
        }
        if (!comparison.isEmpty())
            return { false, std::nullopt };
        if (strict && ((low && same(value, *low)) || (high && same(value, *high))))
            return { false, std::nullopt };
        if (low && value < *low && !same(value, *low))
            return { true, ObservationFlag::low };
        if (high && value > *high && !same(value, *high))
            return { true, ObservationFlag::high };
        return { true, ObservationFlag::normal };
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
            result.flagKnown = true; // no range, no flag
            results.append(result);
        }
        return Line { { "On review, " + parts.join(QStringLiteral(" and ")) + "." }, results };
    }

    // A cumulative report: each test's results under the dates they were
    // taken, the current one first or last. Only a header that makes the
    // current column certain lets it be read, and pasted, only cells told
    // apart by tabs or wide gaps; a row without a current result prints none.
    // `newestLast`: the current column last under a header that tells it,
    // now and then the header repeated at the top of a second page.
    void cumulative(Report &report, bool newestLast = false)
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
        const bool currentFirst = chance(0.5) && !newestLast;
        if (!currentFirst)
            std::reverse(dates.begin(), dates.end());
        const qsizetype current = currentFirst ? 0 : columns - 1;
        const QString format = one(QStringList { "dd/MM/yyyy", "dd-MMM-yyyy", "dd MMM yyyy", "dd.MM.yyyy" });
        QStringList titles;
        for (const QDate &d : std::as_const(dates))
            titles.append(QLocale::c().toString(d, format));
        bool certain = true;
        const int header = pick(0, 6);
        switch (newestLast && header == 1 ? 2 : header) {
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
        const Line heading { QStringList { "Test" } + titles + QStringList { "Unit", "Reference Range" } };
        report.lines.append(heading);
        const int rows = pick(5, 12);
        const int pageBreak = newestLast && chance(0.5) ? pick(2, rows - 2) : -1;
        for (int r = 0; r < rows; ++r) {
            if (r == pageBreak) {
                newPage(report.lines);
                report.lines.append(heading);
                report.lines.last().newPage = _letterhead.isEmpty();
            }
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
                    if (certain && !currentFirst)
                        result.family = QStringLiteral("cumulative, newest last");
                    const bool flagged = test->high && value > *test->high && chance(0.5);
                    if (flagged)
                        cell += QStringLiteral(" H");
                    setFlag(result, *test, test->low && test->high, flagged ? QStringLiteral("H") : QString());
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
            result.columnLostWhenPasted = !report.tabbed && cells.mid(1).contains(QString());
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

// What one path did with a set of results.
struct Counts
{
    int results = 0; // that print a test of the catalogue's
    int read = 0; // of those, stored as printed
    int owed = 0; // results that must be stored or named
    int stored = 0; // of those, stored as printed
    int named = 0; // of those, named among the lines not read
    int unnamed = 0; // of those, left out without their line being named
    int wrong = 0; // stored values that are not the result of their test
    int flags = 0; // stored results whose printed band, range or flag tells their flag
    int wrongFlags = 0; // of those, stored with another flag
    int printedFlagLost = 0; // of those, none stored where only a printed H or L gives one
    int ranges = 0; // stored results whose row's own range must be kept
    int wrongRanges = 0; // of those, stored with another range
    int noResultLines = 0; // lines that print no result (letterhead, notes, formulas)
    int noResultNamed = 0; // of those, named among the lines not read
    int namedTwice = 0; // lines held by more than one line named
};

struct Tally
{
    Counts all;
    QMap<QString, Counts> byMutation; // "none" for a seed's rows as composed, another key for a family's report
    QMap<QString, Counts> byFamily; // rows of a family's shape, as composed
};

bool storedAsPrinted(const Result &result, const QString &stored)
{
    const ParsedObservationValue value = parseReportedValue(stored);
    switch (result.kind) {
    case Kind::number:
        return value.numeric && std::abs(*value.numeric - result.number) < 1e-9 * std::max(1.0, result.number)
            && value.comparator.value_or(QString()) == result.comparison;
    case Kind::words:
        // The whole cell: "Negative" is not what "B Rh Negative" prints.
        return !value.numeric && printedRowKey(stored).startsWith(printedRowKey(result.words));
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

// True when a line named as not read as printed is the result's: it holds
// the start of the result's name, or of the name's first line where the
// name wraps in its column (its row's cells stand beside that line).
bool isNamed(const Result &result, const QString &firstLine, const QStringList &unread)
{
    const QString name = printedRowKey(result.name).left(12);
    const QString first = printedRowKey(firstLine).left(12);
    return std::any_of(unread.cbegin(), unread.cend(), [&](const QString &line) {
        const QString key = printedRowKey(line);
        return key.contains(name) || (first.size() >= 6 && key.contains(first));
    });
}

class GeneratedReportsTest : public ShippedCatalogFixture
{
protected:
    // The report as copied from its PDF: each line's cells one gap apart.
    static QString pastedText(const Report &report)
    {
        const double nameWidth = report.columns.at(1) - report.columns.at(0);
        const QString gap = report.tabbed ? QStringLiteral("\t")
            : !report.gap.isEmpty()       ? report.gap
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
            lines.append(reportTableLine(line.cells, line.row, below, line.newPage));
        const QString file = dir.filePath(QStringLiteral("report.pdf"));
        writeTableLinesPdf(file, lines, report.columns);
        return readReportPdf(*tables, file, kNow);
    }

    // The mutation that broke the line a stored line was read from, as far
    // as its words tell; none for a line as composed.
    static QString mutationOf(const Report &report, const QString &source)
    {
        const QString key = printedRowKey(source);
        for (const Line &line : report.lines) {
            const QString printed = printedRowKey(line.pasted(QString()));
            if (!line.mutation.isEmpty() && !printed.isEmpty() && !key.isEmpty()
                && (key.contains(printed.left(12)) || printed.contains(key.left(12))))
                return line.mutation;
        }
        // A part of a line, a wrapped name's last line: each of its words is the line's.
        static const QRegularExpression notLetters = ecmaRegex(QStringLiteral("[^A-Za-z]+"));
        QStringList words;
        for (const QString &word : source.split(notLetters, Qt::SkipEmptyParts)) {
            if (word.size() >= 3)
                words.append(word.toLower());
        }
        for (const Line &line : report.lines) {
            const QString printed = printedRowKey(line.pasted(QString()));
            if (!line.mutation.isEmpty() && !words.isEmpty()
                && std::all_of(words.cbegin(), words.cend(), [&](const QString &word) { return printed.contains(word); }))
                return line.mutation;
        }
        return {};
    }

    static QString flagText(const std::optional<ObservationFlag> &flag)
    {
        return flag ? observationFlagText(*flag).section(QLatin1Char('.'), 1) : QStringLiteral("none");
    }

    // Counts what a reading stored against what the report prints, and
    // prints each stored value or flag that is wrong, with its seed. Of a
    // report `relaid` from a seed's, only the rows laid out anew count, and
    // not towards the share read, which stays that of the composed reports.
    void judge(const Report &report, const QString &path, const LabReportReading &reading, Tally &tally,
               bool verbose, bool relaid = false)
    {
        const LabTextCatalog &catalog = tables->textCatalog();
        QList<std::pair<Result, QString>> results; // each with its line as pasted
        QStringList firstLines; // of each result's name where it wraps in its column
        QMultiHash<QString, qsizetype> byCode; // a test's results, and those that may be stored as it
        const double nameWidth = report.columns.at(1) - report.columns.at(0);
        for (const Line &line : report.lines) {
            const QStringList nameLines = line.row && line.cells.size() > 1
                ? tableCellLines(line.cells.first(), nameWidth)
                : QStringList();
            for (const Result &result : line.results) {
                firstLines.append(nameLines.size() > 1 ? nameLines.first() : QString());
                // A row's cells under its name's line: the name, then them.
                const QString printed = line.row && line.cells.first().isEmpty()
                    ? result.name + QStringLiteral(" / ") + line.cells.mid(1).join(QLatin1Char(' '))
                    : line.pasted(QStringLiteral(" "));
                results.append({ result, printed });
                if (!result.code.isEmpty())
                    byCode.insert(result.code, results.size() - 1);
                for (const QString &code : result.alsoAs)
                    byCode.insert(code, results.size() - 1);
            }
        }
        const QString composed = report.family.isEmpty() ? QStringLiteral("none") : QStringLiteral("none, a family's report");
        const auto countsOf = [&tally, &composed](const Result &result) {
            QList<Counts *> counts { &tally.all, &tally.byMutation[result.mutation.isEmpty() ? composed : result.mutation] };
            if (!result.family.isEmpty() && result.mutation.isEmpty())
                counts.append(&tally.byFamily[result.family]);
            return counts;
        };
        const std::string where = "seed " + std::to_string(report.seed)
            + (report.family.isEmpty() ? std::string() : " (" + report.family.toStdString() + ")") + " | "
            + path.toStdString() + " | ";
        QSet<qsizetype> read;
        for (const ParsedLabLine &line : reading.lines) {
            const QList<qsizetype> claims = byCode.values(line.code);
            const auto right = std::find_if(claims.cbegin(), claims.cend(), [&](qsizetype i) {
                const Result &result = results.at(i).first;
                return storedAsPrinted(result, line.value) && storedUnitAsPrinted(result.unit, line.unit, catalog);
            });
            const qsizetype at = right != claims.cend() ? *right : claims.isEmpty() ? -1 : claims.first();
            const Result *result = at >= 0 ? &results.at(at).first : nullptr;
            if (right != claims.cend()) {
                read.insert(at);
                if (result->rangeKnown) {
                    const auto same = [](std::optional<double> a, std::optional<double> b) {
                        return a.has_value() == b.has_value() && (!a || std::abs(*a - *b) < 1e-9 * std::max(1.0, std::abs(*a)));
                    };
                    const bool kept = same(line.low, result->low) && same(line.high, result->high);
                    for (Counts *counts : countsOf(*result)) {
                        ++counts->ranges;
                        counts->wrongRanges += !kept;
                    }
                    if (!kept) {
                        const auto limit = [](std::optional<double> v) { return v ? QString::number(*v) : QStringLiteral("-"); };
                        std::printf("WRONG RANGE | %s%s | stored %s = %s [%s] %s .. %s, the row prints %s .. %s | \"%s\"\n",
                                    where.c_str(), qPrintable(result->mutation.isEmpty() ? composed : result->mutation),
                                    qPrintable(line.code), qPrintable(line.value), qPrintable(line.unit),
                                    qPrintable(limit(line.low)), qPrintable(limit(line.high)), qPrintable(limit(result->low)),
                                    qPrintable(limit(result->high)), qPrintable(results.at(at).second));
                    }
                }
                if (result->kind != Kind::number || !result->flagKnown)
                    continue;
                const std::optional<ObservationFlag> flag = flagAsSaved(line);
                for (Counts *counts : countsOf(*result)) {
                    ++counts->flags;
                    counts->wrongFlags += flag != result->flag;
                    counts->printedFlagLost += flag != result->flag && !flag && result->flagPrintedOnly;
                }
                if (flag != result->flag) {
                    std::printf("WRONG FLAG | %s%s | stored %s = %s [%s] flag %s, the printed %s gives %s | \"%s\"\n",
                                where.c_str(), qPrintable(result->mutation.isEmpty() ? composed : result->mutation),
                                qPrintable(line.code), qPrintable(line.value), qPrintable(line.unit),
                                qPrintable(flagText(flag)), "range, band or flag", qPrintable(flagText(result->flag)),
                                qPrintable(results.at(at).second));
                }
                continue;
            }
            // The line it was read from tells best; else the result it claims.
            QString kind = mutationOf(report, line.sourceLine);
            if (kind.isEmpty() && result)
                kind = result->mutation;
            if (kind.isEmpty())
                kind = composed;
            ++tally.all.wrong;
            ++tally.byMutation[kind].wrong;
            const bool unitOnly = result && storedAsPrinted(*result, line.value);
            std::printf("WRONG VALUE | %s%s | %s: stored %s = %s [%s] from \"%s\"; the report prints %s\n", where.c_str(),
                        qPrintable(kind), unitOnly ? "unit" : "value", qPrintable(line.code), qPrintable(line.value),
                        qPrintable(line.unit), qPrintable(line.sourceLine),
                        result ? qPrintable("\"" + results.at(at).second + "\"") : "no such test");
        }
        // A line that prints no result is no line the review should be asked
        // about; a result's row it runs into (a category's cell) may be.
        const auto namesAResult = [&results](const QString &unread) {
            return std::any_of(results.cbegin(), results.cend(),
                               [&](const std::pair<Result, QString> &result) {
                                   return unread.contains(printedRowKey(result.first.name).left(12));
                               });
        };
        for (const Line &line : report.lines) {
            if (line.row || !line.results.isEmpty())
                continue;
            const QString key = printedRowKey(line.pasted(QString()));
            const bool named = !key.isEmpty()
                && std::any_of(reading.unread.cbegin(), reading.unread.cend(), [&](const QString &unread) {
                       const QString printed = printedRowKey(unread);
                       return printed.contains(key) && !namesAResult(printed);
                   });
            ++tally.all.noResultLines;
            tally.all.noResultNamed += named;
            if (named && qEnvironmentVariableIsSet("CORVANE_GENERATED_UNNAMED"))
                std::printf("NAMED, NO RESULT | %s | \"%s\"\n", where.c_str(),
                            qPrintable(line.pasted(QStringLiteral(" "))));
        }
        // A result's line is named once at most: no two lines named hold it whole.
        for (const Line &line : report.lines) {
            if (line.results.isEmpty())
                continue;
            const QString key = printedRowKey(line.pasted(QString()));
            const qsizetype holding
                = key.isEmpty() ? 0 : std::count_if(reading.unread.cbegin(), reading.unread.cend(), [&](const QString &unread) {
                      return printedRowKey(unread).contains(key);
                  });
            if (holding < 2)
                continue;
            ++tally.all.namedTwice;
            if (qEnvironmentVariableIsSet("CORVANE_GENERATED_UNNAMED"))
                std::printf("NAMED TWICE | %s | \"%s\"\n", where.c_str(), qPrintable(line.pasted(QStringLiteral(" "))));
        }
        for (qsizetype i = 0; i < results.size(); ++i) {
            const auto &[result, printed] = results.at(i);
            if (relaid && result.mutation.isEmpty())
                continue;
            const bool stored = read.contains(i);
            const bool named = !stored && isNamed(result, firstLines.at(i), reading.unread);
            // A result the path's text cannot tell is owed a name, not a read.
            const bool readable = !result.code.isEmpty() && !(result.columnLostWhenPasted && path == QLatin1String("pasted"));
            for (Counts *counts : countsOf(result)) {
                if (readable && !(relaid && counts == &tally.all)) {
                    ++counts->results;
                    counts->read += stored;
                }
                if (result.mustBeNamed) {
                    ++counts->owed;
                    counts->stored += stored;
                    counts->named += named;
                    counts->unnamed += !stored && !named;
                }
            }
            if (!stored && !named && result.mustBeNamed && qEnvironmentVariableIsSet("CORVANE_GENERATED_UNNAMED"))
                std::printf("UNNAMED | %s%s | left out without being named: \"%s\"\n", where.c_str(),
                            qPrintable(result.mutation.isEmpty() ? composed : result.mutation), qPrintable(printed));
            if (!stored && relaid && readable && qEnvironmentVariableIsSet("CORVANE_GENERATED_MISSED"))
                std::printf("MISSED | %s%s | %s: \"%s\"\n", where.c_str(), qPrintable(result.mutation),
                            named ? "named" : "left out unnamed", qPrintable(printed));
            if (!stored && !result.family.isEmpty() && result.mutation.isEmpty() && readable
                && (verbose || qEnvironmentVariableIsSet("CORVANE_GENERATED_MISSED")))
                std::printf("MISSED | %s%s | %s: \"%s\"\n", where.c_str(), qPrintable(result.family),
                            named ? "named" : "left out unnamed", qPrintable(printed));
        }
    }
};

unsigned fromEnvironment(const char *name, unsigned fallback)
{
    bool ok = false;
    const unsigned value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

const QStringList kPaths { "pasted", "PDF, table columns", "PDF, cells below the name" };

// The share read as printed, cut to two decimals: no path may read less.
// Measured for the default run (539, 552 and 553 of 568, 573 and 573
// results), for seeds 1-24 (837, 856 and 859 of 885, 892 and 892) and for
// the wider walk (63760, 64650 and 64820 of 67358, 67721 and 67721), with
// the names, units and values the catalogue does not read and the tables
// laid out anew among the results. Those took rows that were read out of
// the results, so the last two floors stand lower than the ones measured
// before them; on the composition of that time (seeds 1-24: 844, 862 and
// 867 of 890, 897 and 897) the reader still reads 845, 862 and 867. The
// results left out unnamed each run allows per path are as measured; the
// goal is none.
struct ReadFloor
{
    unsigned first;
    unsigned count;
    double percent[3]; // per path, in the order of kPaths
    int leftOutUnnamed[3]; // at most, per path
};
const ReadFloor kReadFloors[] {
    { 1, 16, { 94.89, 96.33, 96.50 }, { 0, 0, 0 } },
    { 1, 24, { 94.57, 95.96, 96.30 }, { 1, 3, 3 } },
    { 25, 2000, { 94.65, 95.46, 95.71 }, { 220, 282, 241 } },
};

// The gates, and a table of the figures they judge, per path: no path reads
// less than before, no wrong value and no wrong flag, few lines left out
// unnamed, and each family read back. Any gate missed fails the run.
QStringList summarize(const QHash<QString, Tally> &tallies, unsigned first, unsigned count)
{
    QStringList failed;
    const auto share = [](int part, int whole) { return whole ? 100.0 * part / whole : 0.0; };
    const auto row = [&](const QString &label, const std::function<QString(const Tally &)> &cell, const QString &gate,
                         const std::function<bool(const Tally &, qsizetype)> &passes) {
        QString line = label.leftJustified(44);
        bool ok = true;
        for (qsizetype i = 0; i < kPaths.size(); ++i) {
            const Tally &t = tallies.value(kPaths.at(i));
            line += cell(t).rightJustified(26);
            if (passes && !passes(t, i)) {
                ok = false;
                failed << label + QStringLiteral(" (") + kPaths.at(i) + QStringLiteral("): ") + cell(t)
                    + QStringLiteral(", gate ") + gate;
            }
        }
        line += QStringLiteral("   ") + gate.leftJustified(28) + (passes ? (ok ? "ok" : "FAIL") : "");
        std::printf("%s\n", qPrintable(line));
    };
    const ReadFloor *floor = nullptr;
    for (const ReadFloor &f : kReadFloors)
        floor = f.first == first && f.count == count ? &f : floor;
    std::printf("\n==== generated reports, seeds %u-%u: each seed's report and a report of one family's shape ====\n",
                first, first + count - 1);
    QString head = QStringLiteral("").leftJustified(44);
    for (const char *path : { "pasted", "PDF columns", "PDF below" })
        head += QString::fromLatin1(path).rightJustified(26);
    std::printf("%s   gate\n", qPrintable(head));
    row("results of the catalogue's tests", [](const Tally &t) { return QString::number(t.all.results); }, {}, {});
    row("read as printed",
        [&](const Tally &t) {
            return QStringLiteral("%1 % (%2)").arg(share(t.all.read, t.all.results), 0, 'f', 2).arg(t.all.read);
        },
        floor ? QStringLiteral(">= %1 / %2 / %3 %").arg(floor->percent[0]).arg(floor->percent[1]).arg(floor->percent[2])
              : QStringLiteral("no floor here"),
        floor ? std::function<bool(const Tally &, qsizetype)>([&](const Tally &t, qsizetype i) {
            return share(t.all.read, t.all.results) >= floor->percent[i] - 1e-9;
        })
              : nullptr);
    row("wrong values, rows not mutated",
        [](const Tally &t) {
            return QString::number(t.byMutation.value(QStringLiteral("none")).wrong
                                   + t.byMutation.value(QStringLiteral("none, a family's report")).wrong);
        },
        "0",
        [](const Tally &t, qsizetype) {
            return t.byMutation.value(QStringLiteral("none")).wrong == 0
                && t.byMutation.value(QStringLiteral("none, a family's report")).wrong == 0;
        });
    row("result lines: stored / named / left out",
        [](const Tally &t) {
            return QStringLiteral("%1 / %2 / %3").arg(t.all.stored).arg(t.all.named).arg(t.all.unnamed);
        },
        {}, {});
    row("left out unnamed",
        [&](const Tally &t) {
            return QStringLiteral("%1 % (%2/%3)").arg(share(t.all.unnamed, t.all.owed), 0, 'f', 2).arg(t.all.unnamed).arg(t.all.owed);
        },
        floor ? QStringLiteral("<= %1 / %2 / %3").arg(floor->leftOutUnnamed[0]).arg(floor->leftOutUnnamed[1]).arg(floor->leftOutUnnamed[2])
              : QStringLiteral("0"),
        [&](const Tally &t, qsizetype path) { return t.all.unnamed <= (floor ? floor->leftOutUnnamed[path] : 0); });
    row("lines of no result named",
        [](const Tally &t) {
            return QStringLiteral("%1 of %2").arg(t.all.noResultNamed).arg(t.all.noResultLines);
        },
        "0", [](const Tally &t, qsizetype) { return t.all.noResultNamed == 0; });
    row("lines named twice", [](const Tally &t) { return QString::number(t.all.namedTwice); }, "0",
        [](const Tally &t, qsizetype) { return t.all.namedTwice == 0; });
    row("wrong values", [](const Tally &t) { return QString::number(t.all.wrong); }, "0",
        [](const Tally &t, qsizetype) { return t.all.wrong == 0; });
    row("wrong flags, of the flags that can be told",
        [](const Tally &t) { return QStringLiteral("%1 of %2").arg(t.all.wrongFlags).arg(t.all.flags); }, "0",
        [](const Tally &t, qsizetype) { return t.all.wrongFlags == 0; });
    row("  of them, a printed H/L with no range, none kept",
        [](const Tally &t) { return QString::number(t.all.printedFlagLost); }, {}, {});
    row("wrong ranges, of the rows that must keep theirs",
        [](const Tally &t) { return QStringLiteral("%1 of %2").arg(t.all.wrongRanges).arg(t.all.ranges); }, "0",
        [](const Tally &t, qsizetype) { return t.all.wrongRanges == 0; });
    for (const QString &family : Generator::families()) {
        row("recall: " + family,
            [&](const Tally &t) {
                const Counts c = t.byFamily.value(family);
                return c.results ? QStringLiteral("%1 (%2/%3)").arg(double(c.read) / c.results, 0, 'f', 3).arg(c.read).arg(c.results)
                                 : QStringLiteral("none");
            },
            ">= 0.97", [&](const Tally &t, qsizetype) {
                const Counts c = t.byFamily.value(family);
                return c.results == 0 || c.read >= 0.97 * c.results;
            });
    }
    row("read as printed: tables laid out anew",
        [&](const Tally &t) {
            Counts c;
            for (const QString &kind : Mutator::tableKinds()) {
                c.results += t.byMutation.value(kind).results;
                c.read += t.byMutation.value(kind).read;
            }
            return QStringLiteral("%1 % (%2/%3)")
                .arg(share(c.read, c.results), 0, 'f', 2)
                .arg(c.read)
                .arg(c.results);
        },
        {}, {});
    std::printf("by mutation (wrong values / left out unnamed / wrong flags; rows; read of the catalogue's):\n");
    QStringList kinds { QStringLiteral("none"), QStringLiteral("none, a family's report") };
    kinds += Mutator::kinds() + Mutator::tableKinds();
    kinds += SurroundingsMutator::kinds();
    for (const QString &kind : std::as_const(kinds)) {
        row("  " + kind,
            [&](const Tally &t) {
                const Counts c = t.byMutation.value(kind);
                return QStringLiteral("%1/%2/%3; %4; %5/%6")
                    .arg(c.wrong)
                    .arg(c.unnamed)
                    .arg(c.wrongFlags)
                    .arg(c.owed)
                    .arg(c.read)
                    .arg(c.results);
            },
            {}, {});
    }
    return failed;
}

} // namespace

TEST_F(GeneratedReportsTest, NoStoredValueIsAnythingButItsTestsPrintedResult)
{
    const CatalogueSources sources;
    const Shapes shapes(sources, tables->textCatalog());
    ASSERT_GT(shapes.numeric.size(), 100);
    const unsigned first = fromEnvironment("CORVANE_GENERATED_SEED", 1);
    // Kept small: CI runs it under the sanitizers.
    const unsigned count = fromEnvironment("CORVANE_GENERATED_REPORTS", 16);
    // A small run prints each report that stores a wrong value, and each missed line of a family.
    const bool verbose = count <= 30;
    QHash<QString, Tally> tallies;
    QElapsedTimer timer;
    timer.start();
    for (unsigned seed = first; seed < first + count; ++seed) {
        Report report = Generator(seed, shapes, sources).compose(seed);
        Report titled = report;
        const bool relaid = Mutator(seed, shapes.numeric, tables->textCatalog()).tables(titled);
        Mutator(seed, shapes.numeric, tables->textCatalog()).mutate(report);
        SurroundingsMutator(seed, tables->textCatalog()).mutate(report);
        const Report family = Generator(Generator::familySeed(seed), shapes, sources).composeFamily(seed);
        QList<const Report *> reports { &report, &family };
        if (relaid)
            reports.append(&titled);
        for (const Report *each : std::as_const(reports)) {
            if (qEnvironmentVariableIsSet("CORVANE_GENERATED_PRINT")) {
                std::printf("seed %u%s, the report as pasted:\n%s\nits mutated lines:\n", seed,
                            qPrintable(each->family.isEmpty() ? QString() : " (" + each->family + ")"),
                            qPrintable(pastedText(*each)));
                for (const Line &line : each->lines) {
                    if (!line.mutation.isEmpty())
                        std::printf("  [%s] %s\n", qPrintable(line.mutation), qPrintable(line.pasted(QStringLiteral(" | "))));
                }
            }
            for (const QString &path : kPaths) {
                const LabReportReading reading = read(*each, path);
                const int failures = tallies[path].all.wrong;
                judge(*each, path, reading, tallies[path], verbose, each == &titled);
                if (verbose && tallies[path].all.wrong > failures) {
                    std::printf("seed %u, %s, the report as pasted:\n%s\nnamed as not read:\n%s\n", seed,
                                qPrintable(path), qPrintable(pastedText(*each)), qPrintable(reading.unread.join('\n')));
                }
            }
        }
    }
    std::printf("%u reports and %u of the families' in %lld ms\n", count, count, qint64(timer.elapsed()));
    for (const QString &failure : summarize(tallies, first, count))
        ADD_FAILURE() << "gate: " << failure.toStdString();
}
