/*
 * Builds catalogues for the lab matcher tests, runs the matchers on them and turns the results
 * into values a test can compare. One fixture writes its catalogue from SQL statements and builds
 * fresh tables for each call; the other opens a ready-made catalogue and keeps one set of tables
 * for the whole test. Tables are built on an open catalogue and its cache, so opening comes first.
 * The free functions prepare input (word boxes, a PDF's extracted text) or reduce parsed lines for
 * comparison.
 */
#include "lab_catalog_fixture.h"

#include "alias_keys.h"
#include "data/corvane_database.h"
#include "features/import/pdf_text.h"
#include "lab_box_match.h"
#include "lab_text_matcher.h"
#include "support/catalog_file.h"

namespace corvane {

// "PCT" is ambiguous on purpose: it is the short name of plateletcrit and an alias of
// procalcitonin, so only the unit (% or ng/mL) can decide. T4 and T3 likewise differ from their
// free forms by unit. Changing these rows changes what the matcher tests expect.
const QStringList kLabCatalog = {
    "INSERT INTO parameter VALUES "
    "('hb', 'Haemoglobin', 'HB', 'g/dL', 'blood'), "
    "('tsh', 'Thyroid-stimulating hormone', 'TSH', '\u00b5IU/mL', 'thyroid'), "
    "('t4', 'Thyroxine (total)', 'T4', '\u00b5g/dL', 'thyroid'), "
    "('ft4', 'Thyroxine (free)', 'Free T4', 'ng/dL', 'thyroid'), "
    "('t3', 'Triiodothyronine (total)', 'T3', 'ng/dL', 'thyroid'), "
    "('ft3', 'Triiodothyronine (free)', 'Free T3', 'pg/mL', 'thyroid'), "
    "('plateletcrit', 'Plateletcrit', 'PCT', '%', 'blood'), "
    "('procalcitonin', 'Procalcitonin', NULL, 'ng/mL', 'immune'), "
    "('glu_f', 'Glucose Fasting', NULL, 'mg/dL', 'metabolic'), "
    "('creat', 'Creatinine', NULL, 'mg/dL', 'kidney'), "
    "('vitd', 'Vitamin D (25-OH)', NULL, 'ng/mL', 'bones'), "
    "('wbc', 'Total leucocyte count', 'WBC', '10^3/\u00b5L', 'blood')",
    "INSERT INTO parameter_alias VALUES "
    "('haemoglobin', 'hb'), ('hemoglobin', 'hb'), ('pct', 'procalcitonin'), "
    "('thyroid stimulating hormone', 'tsh'), ('thyroidstimulatinghormone', 'tsh'), "
    "('glucose fasting', 'glu_f'), ('glucosefasting', 'glu_f'), ('fasting blood sugar', 'glu_f'), "
    "('fastingbloodsugar', 'glu_f'), ('serum creatinine', 'creat'), ('serumcreatinine', 'creat'), "
    "('vitamin d', 'vitd'), ('vitamind', 'vitd'), ('tlc', 'wbc')",
    "INSERT INTO unit_alias VALUES ('g/dl', 'g/dL'), ('gm%', 'g/dL'), ('mg/dl', 'mg/dL'), ('ng/ml', "
    "'ng/mL'), "
    "('uiu/ml', '\u00b5IU/mL'), ('/cumm', '/\u00b5L')",
    "INSERT INTO physical_limit VALUES ('hb', 1, 25, 'g/dL'), ('glu_f', 10, 1500, 'mg/dL'), "
    "('creat', 0.05, 30, 'mg/dL'), ('tsh', 0, 150, '\u00b5IU/mL')",
};

void LabCatalogFixture::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    useCatalog(kLabCatalog);
}

void LabCatalogFixture::useCatalog(const QStringList &statements)
{
    // What the cache holds was read from the previous catalogue, and the new file takes the same
    // path, so both cache and connection are let go before the file is written.
    cache.clear();
    catalog.close();
    const QString path = dir.filePath(QStringLiteral("catalog.db"));
    writeCatalogFile(path, QStringLiteral("1"), statements);
    catalog = openCorvaneDatabase(path, { .readOnly = true });
}

void ShippedCatalogFixture::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    catalog = openCorvaneDatabase(QString::fromUtf8(CORVANE_TEST_CATALOG_DB), { .readOnly = true });
    // Built here because the tables need the opened catalogue. Declared last in the class, they
    // are also destroyed before the catalogue and cache they were built on.
    tables.emplace(catalog, cache);
}

bool ShippedCatalogFixture::isPrintedUnit(const QString &printed, const ParsedLabLine &line)
{
    const LabTextCatalog &catalog = tables->textCatalog();
    if (printed.isEmpty())
        return line.unit.isEmpty() || line.unit == catalog.canonicalUnits.value(line.code);
    // Drops one leading "x" from the key, so that "x10^3/ul" and "10^3/ul" compare equal.
    const auto key = [](const QString &unit) {
        const QString k = unitAliasKey(unit);
        return k.startsWith(QLatin1Char('x')) ? k.mid(1) : k;
    };
    const QString canonical = catalog.unitAliases.value(unitAliasKey(printed));
    // Tries the spelling itself first, then the catalogue's own unit for it, then whether both
    // spellings are aliases of one unit.
    return key(printed) == key(line.unit) || canonical == line.unit
        || (!canonical.isEmpty() && canonical == catalog.unitAliases.value(unitAliasKey(line.unit)));
}

bool ShippedCatalogFixture::isUnitAsPrinted(const QString &printed, const ParsedLabLine &line)
{
    return printed.isEmpty() ? line.unit.isEmpty() : isPrintedUnit(printed, line);
}

// "13.5 g/dL" gives 13, 5, g and dl: punctuation splits a number too, and a repeated word counts
// once.
QSet<QString> wordsOf(const QString &text)
{
    QSet<QString> words;
    QString word;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            word.append(c.toLower());
        } else if (!word.isEmpty()) {
            words.insert(word);
            word.clear();
        }
    }
    // A word that ends the text has no separator after it to store it.
    if (!word.isEmpty())
        words.insert(word);
    return words;
}

// Tables are made per call, so a test may call useCatalog between two readings and the second uses
// the new catalogue.
QList<ParsedLabLine> LabCatalogFixture::text(const QString &text, const QString &bandText)
{
    LabCatalogTables tables(catalog, cache);
    return matchLabText(tables.textCatalog(), text, bandText);
}

QList<ParsedLabLine> LabCatalogFixture::boxes(const QList<WordBox> &boxes, const QString &text)
{
    LabCatalogTables tables(catalog, cache);
    return matchLabBoxes(tables, boxes, text, text);
}

// Each character is 6 points wide. For "Gamma GT" and "40", Gamma starts at 40, GT at 40 + 30 + 4
// = 74, and the next cell at 74 + 12 + 4 + 40 = 130.
QList<WordBox> printedRow(const QStringList &cells, double y, int page)
{
    QList<WordBox> row;
    double x = 40;
    for (const QString &cell : cells) {
        for (const QString &word : cell.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            WordBox box;
            box.text = word;
            box.x = x;
            box.y = y;
            box.w = 6.0 * double(word.size());
            box.h = 10;
            box.page = page;
            row.append(box);
            x += box.w + 4;
        }
        // An empty cell adds no box but still moves the next one 40 points on.
        x += 40;
    }
    return row;
}

// Leaves out name, score, status and bands; a test that cares about those checks the parsed line
// itself.
LineView viewOf(const ParsedLabLine &line)
{
    return { line.code, line.value, line.unit, line.low, line.high, line.page };
}

QList<LineView> viewsOf(const QList<ParsedLabLine> &lines)
{
    QList<LineView> views;
    for (const ParsedLabLine &line : lines)
        views.append(viewOf(line));
    return views;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LineView.
void PrintTo(const LineView &line, std::ostream *os)
{
    const auto number = [](std::optional<double> v) { return v ? std::to_string(*v) : std::string("none"); };
    *os << "{" << line.code.toStdString() << " | " << line.value.toStdString() << " | "
        << line.unit.toStdString() << " | " << number(line.low) << " | " << number(line.high) << " | p"
        << line.page << "}";
}

LabReportReading readReportPdf(LabCatalogSource &tables, const QString &path, const QDateTime &now,
                               const QString &sex)
{
    // The checks below are EXPECT, since ASSERT cannot be used in a function that returns a value.
    // Reading therefore goes on after a failure, with empty text if none was extracted.
    const PdfExtractResult extracted = extractPdfText(path, QByteArray(), QString());
    EXPECT_EQ(extracted.status, PdfExtractStatus::ok);
    EXPECT_TRUE(extracted.wordBoxes && extracted.wordBoxes->size() >= 4);
    return readLabReport(tables, extracted.sourceText.value_or(QString()), extracted.wordBoxes, now, sex);
}

} // namespace corvane
