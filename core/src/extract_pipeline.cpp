#include "extract_pipeline.h"

#include "alias_keys.h"
#include "ecma_regex.h"
#include "header_columns.h"
#include "report_sections.h"
#include "result_columns.h"
#include "token_parse.h"
#include "zoning.h"

#include <QSet>

namespace corvane {

namespace {

// Unit texts the catalogue knows: unit alias keys, then canonical units.
QStringList knownUnitsOf(const MatchCatalog &catalog)
{
    QStringList units;
    QSet<QString> seen;
    auto add = [&](const QString &unit) {
        if (!seen.contains(unit)) {
            seen.insert(unit);
            units.append(unit);
        }
    };
    for (const auto &[alias, code] : catalog.unitAliases)
        add(alias);
    for (const auto &[code, unit] : catalog.canonicalUnits)
        add(unit);
    return units;
}

// Each row's specimen is its section's: which of two tests of one name a
// row is goes by it. A row of several cells ("Colour | Brown", a result in
// words) heads nothing. A heading among notes heads the rows of the table
// that go on after them, as it does in the report's text.
QList<ClassifiedRow> withSpecimenSections(QList<ClassifiedRow> rows, const MatchCatalog &catalog)
{
    SectionWalk walk;
    for (const ClassifiedRow &row : std::as_const(rows)) {
        const QString text = row.row.text();
        const bool heading = row.type == RowType::heading
            || ((row.type == RowType::note || row.type == RowType::noise) && row.row.cells.size() == 1);
        const bool printsTest = row.type == RowType::result || row.type == RowType::headerRepeat
            || (heading && row.row.cells.size() > 1);
        walk.pass(text, heading ? specimenOfSection(catalog, text) : std::nullopt, printsTest);
    }
    const QList<std::optional<Specimen>> specimens = walk.specimens();
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].specimen = specimens.at(i);
    return rows;
}

} // namespace

ExtractionPipelineResult runExtractionPipeline(const QList<WordBox> &boxes, const MatchCatalog &catalog)
{
    ExtractionPipelineResult result;
    // A name is a test's when the catalogue knows it whole, or before one of
    // its last parentheses ("Packed Cell Volume (PCV)", "Mean Corpuscular
    // Haemoglobin Concentration (MCHC) (Hexokinase)": an abbreviation and a
    // method).
    const NamesTest namesTest = [&catalog](const QString &text) {
        static const QRegularExpression trailingParenthesis = ecmaRegex(QStringLiteral(R"(\s*\([^)]*\)\s*$)"));
        QString name = text;
        for (int left = 3; left > 0; --left) {
            if (catalog.aliases.contains(spacedAliasKey(name)))
                return true;
            const QString shorter = replaceFirstMatch(name, trailingParenthesis,
                                                      [](const QRegularExpressionMatch &) { return QString(); });
            if (shorter == name || shorter.isEmpty())
                return false;
            name = shorter;
        }
        return catalog.aliases.contains(spacedAliasKey(name));
    };
    const UnitsTest unitsTest = [&catalog](const QString &text) {
        return catalog.unitAliases.contains(unitAliasKey(text));
    };
    // Of a cumulative report's columns, only this report's results are read;
    // a column its header titles as no part of a result is read as none.
    result.rows
        = withCurrentResultColumnOnly(splitSideBySideTables(withoutNamedColumnCells(
                                          withHeaderDatesApart(rebuildLayout(boxes, namesTest, unitsTest)))),
                                      &result.unsureRows);
    const QList<ClassifiedRow> classified
        = withSpecimenSections(classifyRows(result.rows, knownUnitsOf(catalog)), catalog);
    result.scored = matchAndScore(parseResultTokens(classified, catalog.unitAliases), catalog);
    return result;
}

} // namespace corvane
