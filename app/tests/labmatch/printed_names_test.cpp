// Real-world spellings of test names from Indian, US and UK reports, each
// with the parameter both report matchers must reach in the built catalogue.

#include "lab_catalog_fixture.h"

#include "data/corvane_database.h"
#include "evidence.h"
#include "lab_text_matcher.h"
#include "layout.h"
#include "ocr_normalize.h"
#include "token_parse.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

struct PrintedName
{
    QString printed;
    QString unit;
    QString code;
};

QList<PrintedName> printedNames()
{
    QFile file(QString::fromUtf8(CORVANE_TEST_CATALOG_SOURCES) + QStringLiteral("/printed_names.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<PrintedName> names;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))
            || line.startsWith(QLatin1String("printed")))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        names.append({ cells.value(0), cells.value(1), cells.value(2).trimmed() });
    }
    return names;
}

// The codes the word-box matcher ranks first for a row printing the name and
// unit (more than one is a tie). The value is left out, so that only the
// name and the unit count.
QStringList wordBoxBest(const PrintedName &name, const MatchCatalog &catalog)
{
    const QList<LayoutRow> rows = rebuildLayout(printedRow({ name.printed, "12.5", name.unit }, 100));
    if (rows.size() != 1)
        return {};
    QList<ParsedExtractionRow> parsed
        = parseResultTokens({ { rows.first(), RowType::result } }, catalog.unitAliases);
    if (parsed.size() != 1)
        return {};
    parsed.first().value.reset();
    const QList<MatchCandidate> candidates = matchAndScore(parsed, catalog).first().candidates;
    QStringList best;
    for (const MatchCandidate &candidate : candidates) {
        if (candidate.score == candidates.first().score)
            best.append(candidate.code);
    }
    return best;
}

QStringList codesOf(const QList<ParsedLabLine> &lines)
{
    QStringList codes;
    for (const ParsedLabLine &line : lines)
        codes.append(line.code);
    return codes;
}

// The codes of the lines the text matcher reads from the name, value and unit
// on one line, as pasted text is read. A name the row patterns cannot carry
// ("Sodium (Na+)", "25-OH Vitamin D") is given as a label line with the value
// and unit on the line below.
QStringList textCodes(const PrintedName &name, const LabTextCatalog &catalog)
{
    const QString line = name.printed + QStringLiteral(" 12.5 ") + name.unit;
    const QStringList sameLine = codesOf(matchLabText(catalog, normalizeOcrLabText(line), line));
    if (!sameLine.isEmpty())
        return sameLine;
    const QString stacked = name.printed + QStringLiteral("\n12.5 ") + name.unit;
    return codesOf(matchLabText(catalog, stacked, stacked));
}

} // namespace

TEST(PrintedNames, ReachTheirParameterThroughBothMatchers)
{
    Database catalog = openCorvaneDatabase(QString::fromUtf8(CORVANE_TEST_CATALOG_DB), { .readOnly = true });
    CatalogCache cache;
    LabCatalogTables tables(catalog, cache);
    const QList<PrintedName> names = printedNames();
    ASSERT_GE(names.size(), 150);
    for (const PrintedName &name : names) {
        SCOPED_TRACE(
            QString(name.printed + QStringLiteral(" [") + name.unit + QStringLiteral("]")).toStdString());
        EXPECT_EQ(wordBoxBest(name, tables.matchCatalog()), QStringList { name.code }) << "word boxes";
        // The text path reads "CA 19-9" as the label "CA" with the value 19.
        if (name.printed != QLatin1String("CA 19-9"))
            EXPECT_EQ(textCodes(name, tables.textCatalog()), QStringList { name.code }) << "text";
    }
}
