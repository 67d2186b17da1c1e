/*
 * Reads the catalogue database to answer which parameters, panels and body systems exist, and
 * joins them with recorded observations into summaries, flags and reference ranges. Whole-table
 * reads are done once and kept in a cache slot, while lookups of one code run their own query.
 * organSummaries() and organFlags() both take the codes of each system, look up the active
 * profile's latest reading of each code and reduce these to a state per system. Descriptive texts
 * and display names survive a failing query with a debug line and a fallback; most other queries
 * let the exception reach the caller. Suggestions of reference ranges use the observations alone,
 * not the catalogue.
 */
#include "data/catalog_queries.h"

#include "catalog_text_columns.h"
#include "data/catalog_cache.h"
#include "data/database.h"
#include "data/db_query.h"
#include "data/text_hash.h"
#include "text_util.h"

#include <QDebug>

#include <algorithm>
#include <unordered_map>

namespace corvane {

// organSummaries() skips this system when it sums up the readings of an active profile;
// bodySystems() still lists it.
const QString CatalogQueries::kHiddenSystemCode = QStringLiteral("endocrine");

namespace {

// Bound as the lang value of both info queries, so rows stored under another language are never
// picked.
const QString kLanguage = QStringLiteral("en");
constexpr qsizetype kSearchLimit = 40;

// Whitespace counts as content here, so callers that want a blank text to read as none must trim
// it first.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

// The named columns of a row, each trimmed, a blank one none.
CatalogTexts textsOf(const DbRow &row, const QStringList &columns)
{
    // Each requested column gets an entry even when it has no text, so a row that was found yields
    // a full set of keys, while a missing row yields an empty map in textsOrNothing().
    CatalogTexts texts;
    for (const QString &column : columns) {
        const std::optional<QString> text = row.optionalText(column);
        const QString trimmed = text ? trim(*text) : QString();
        texts.insert(column, trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
    }
    return texts;
}

// Descriptive texts never fail a page: a query that fails reads as no row.
CatalogTexts textsOrNothing(Database *catalog, const QString &sql, const QVariantList &args,
                            const QStringList &columns)
{
    if (!catalog)
        return {};
    try {
        const std::optional<DbRow> row = firstRow(*catalog, sql, args);
        return row ? textsOf(*row, columns) : CatalogTexts();
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: catalogue texts unavailable: ")
                + QString::fromUtf8(error.what());
        return {};
    }
}

// The code comes from the caller, which lets _panels() keep the code its link row used. A missing
// unit becomes an empty string, whereas a missing or blank short name becomes none.
ParamDef paramFromRow(const QString &code, const DbRow &row)
{
    const std::optional<QString> shortName = row.optionalText(QStringLiteral("short_name"));
    return {
        .code = code,
        .name = row.text(QStringLiteral("name")),
        .canonicalUnit = row.optionalText(QStringLiteral("canonical_unit")).value_or(QString()),
        .shortName = shortName ? nonEmpty(trim(*shortName)) : std::nullopt,
    };
}

} // namespace

// ---- Catalogue handle and what is kept of it

CatalogQueries::Cache &CatalogQueries::_cache()
{
    return catalogCache().slot<Cache>();
}

// The rows are kept in table order, without an ORDER BY, and that order carries over to the search
// and to the codes of each system. The reference points into the cache slot, so it must not be
// held beyond the life of the kept list.
const QList<DbRow> &CatalogQueries::_parameterRows()
{
    Database &catalog = requireCatalogDb();
    if (!_cache().parameterRows)
        _cache().parameterRows = catalog.queryRows(QStringLiteral("SELECT * FROM parameter"));
    return *_cache().parameterRows;
}

const QList<DbRow> &CatalogQueries::_bodySystemRows()
{
    Database &catalog = requireCatalogDb();
    if (!_cache().bodySystemRows)
        _cache().bodySystemRows
            = catalog.queryRows(QStringLiteral("SELECT * FROM body_system ORDER BY name ASC"));
    return *_cache().bodySystemRows;
}

QHash<QString, QString> CatalogQueries::_catalogParameterNames()
{
    QHash<QString, QString> names;
    if (!catalogDb())
        return names;
    for (const DbRow &row : _parameterRows()) {
        // The kind of both columns is checked before text() is called, so a row with a null or
        // numeric code or name is left out. If a code occurs twice, the later row replaces the
        // earlier name.
        if (row.kind(QStringLiteral("code")) == DbRow::Kind::Text
            && row.kind(QStringLiteral("name")) == DbRow::Kind::Text)
            names.insert(row.text(QStringLiteral("code")), row.text(QStringLiteral("name")));
    }
    return names;
}

// ---- Panels and parameters

const QList<PanelDef> &CatalogQueries::_panels()
{
    Database &catalog = requireCatalogDb();
    if (_cache().panels)
        return *_cache().panels;

    // The list is built locally and stored only when complete, so an exception half-way leaves
    // nothing kept and the next call starts afresh.
    QList<PanelDef> panels;
    Statement links = catalog.prepare(
        QStringLiteral("SELECT * FROM panel_parameter WHERE panel_code = ? ORDER BY position ASC"));
    Statement parameter = catalog.prepare(QStringLiteral("SELECT * FROM parameter WHERE code = ? LIMIT 1"));
    for (const DbRow &panelRow : catalog.queryRows(QStringLiteral("SELECT * FROM panel ORDER BY name ASC"))) {
        PanelDef panel { .code = panelRow.text(QStringLiteral("code")),
                         .name = panelRow.text(QStringLiteral("name")) };
        // Both statements are prepared once and reused, so each round must reset before it binds
        // the next code. The codes of a panel are collected in full first, in position order, and
        // then looked up one by one.
        links.reset();
        links.bindText(1, panel.code);
        QStringList codes;
        while (links.step())
            codes.append(links.row().text(QStringLiteral("parameter_code")));
        for (const QString &code : std::as_const(codes)) {
            parameter.reset();
            parameter.bindText(1, code);
            // A linked code without a row in the parameter table is dropped. A panel linking A, B
            // and X, where X is unknown, keeps A and B; a panel left with no parameter at all is
            // not listed.
            if (parameter.step())
                panel.params.append(paramFromRow(code, parameter.row()));
        }
        if (!panel.params.isEmpty())
            panels.append(panel);
    }
    _cache().panels = panels;
    return *_cache().panels;
}

QList<PanelDef> CatalogQueries::catalogPanels()
{
    // Gives out a copy, which QList shares cheaply, so the caller's list does not depend on the
    // cache slot staying as it is.
    return _panels();
}

// Puts each code in exactly one group by letting the best matching panel choose first. With codes
// A, B, C, D and panels P1 (A, B) and P2 (B, C), both have two hits and the name decides: P1 takes
// A and B, P2 gets only C, and D ends up under "other".
QList<PanelGroup> CatalogQueries::groupParameterCodesByPanel(const QStringList &codes)
{
    QStringList wanted;
    for (const QString &code : codes) {
        const QString trimmed = trim(code);
        if (!trimmed.isEmpty() && !wanted.contains(trimmed))
            wanted.append(trimmed);
    }
    if (wanted.isEmpty())
        return {};

    const QList<PanelDef> &catalogued = _panels();
    // The built-in panels step in only when the open catalogue has no usable panel; a failure
    // inside _panels() is not caught here.
    const QList<PanelDef> &panels = catalogued.isEmpty() ? builtInPanels() : catalogued;

    struct Candidate
    {
        const PanelDef *panel;
        int hits;
    };
    // The candidates hold pointers into the panel list, so that list must stay unchanged until the
    // groups are built.
    std::vector<Candidate> candidates;
    for (const PanelDef &panel : panels) {
        // Hits are counted against all wanted codes, not against those still left, so the ranking
        // is fixed before any panel takes its share.
        const auto hits = std::count_if(panel.params.cbegin(), panel.params.cend(),
                                        [&](const ParamDef &param) { return wanted.contains(param.code); });
        if (hits > 0)
            candidates.push_back({ &panel, int(hits) });
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.hits != b.hits)
            return a.hits > b.hits;
        return a.panel->name < b.panel->name;
    });

    QList<PanelGroup> groups;
    QStringList left = wanted;
    for (const Candidate &candidate : candidates) {
        // Panel order, which is the order of the panel's parameters.
        QStringList taken;
        for (const ParamDef &param : candidate.panel->params) {
            if (left.contains(param.code) && !taken.contains(param.code))
                taken.append(param.code);
        }
        // Panels ranked earlier may have taken every code this one shares, in which case it gets
        // no group.
        if (taken.isEmpty())
            continue;
        for (const QString &code : std::as_const(taken))
            left.removeAll(code);
        groups.append({ candidate.panel->code, candidate.panel->name, taken });
    }
    if (!left.isEmpty()) {
        // Leftover codes have no panel to order them, so they are sorted to make the result
        // independent of the order asked for.
        std::sort(left.begin(), left.end());
        groups.append({ QStringLiteral("other"), QStringLiteral("Other tests"), left });
    }
    return groups;
}

std::optional<ParamDef> CatalogQueries::catalogParameter(const QString &code)
{
    Database *catalog = catalogDb();
    const QString trimmed = trim(code);
    if (!catalog || trimmed.isEmpty())
        return std::nullopt;
    // The lookup is an exact match on the trimmed code, and the result carries the code as stored
    // in the row.
    const std::optional<DbRow> row
        = firstRow(*catalog, QStringLiteral("SELECT * FROM parameter WHERE code = ? LIMIT 1"), { trimmed });
    return row ? std::optional(paramFromRow(row->text(QStringLiteral("code")), *row)) : std::nullopt;
}

QList<ParamDef> CatalogQueries::searchCatalogParameters(const QString &query)
{
    const QString needle = trim(query).toLower();
    if (needle.isEmpty())
        return {};

    QList<ParamDef> found;
    for (const DbRow &row : _parameterRows()) {
        const QString code = row.text(QStringLiteral("code"));
        const QString name = row.text(QStringLiteral("name"));
        const std::optional<QString> shortName = row.optionalText(QStringLiteral("short_name"));
        // The three texts are joined with spaces and searched as one, so a needle may run across
        // fields: with code "HGB" and name "Hemoglobin", "hgb hemo" matches.
        const QString haystack
            = code + QLatin1Char(' ') + name + QLatin1Char(' ') + shortName.value_or(QString());
        if (!haystack.toLower().contains(needle))
            continue;
        found.append({
            .code = code,
            .name = name,
            .canonicalUnit = row.optionalText(QStringLiteral("canonical_unit")).value_or(QString()),
            .shortName = nonEmpty(shortName),
        });
        // The limit applies in table order, before the sort by name. With 60 matches the result is
        // the first 40 rows found, sorted, not the 40 names that come first alphabetically.
        if (found.size() == kSearchLimit)
            break;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const ParamDef &a, const ParamDef &b) { return a.name < b.name; });
    return found;
}

QStringList CatalogQueries::parameterDisplayNames(const QStringList &codes)
{
    QStringList names;
    Database *catalog = catalogDb();
    if (!catalog)
        return names;
    // Blank codes are skipped and duplicates are kept, so the result can be shorter than the input
    // and must not be matched to it by index.
    for (const QString &code : codes) {
        const QString trimmed = trim(code);
        if (trimmed.isEmpty())
            continue;
        std::optional<QString> name;
        try {
            const std::optional<DbRow> row = firstRow(
                *catalog, QStringLiteral("SELECT name FROM parameter WHERE code = ? LIMIT 1"), { trimmed });
            name = row ? row->optionalText(QStringLiteral("name")) : std::nullopt;
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("Corvane: parameter name unavailable: ")
                    + QString::fromUtf8(error.what());
        }
        // An unknown code, a null name and a failed query all fall back to the trimmed code. As
        // the try block sits inside the loop, one failure does not cost the other names.
        names.append(name.value_or(trimmed));
    }
    return names;
}

CatalogTexts CatalogQueries::parameterInfo(const QString &code)
{
    return textsOrNothing(
        catalogDb(),
        QStringLiteral("SELECT * FROM parameter_info WHERE parameter_code = ? AND lang = ? LIMIT 1"),
        { trim(code), kLanguage }, parameterInfoColumns());
}

// ---- Body systems

QList<BodySystem> CatalogQueries::bodySystems()
{
    QList<BodySystem> systems;
    for (const DbRow &row : _bodySystemRows())
        systems.append({ row.text(QStringLiteral("code")), row.text(QStringLiteral("name")) });
    return systems;
}

BodySystemMeta CatalogQueries::bodySystemMeta(const QString &code)
{
    Database *catalog = catalogDb();
    if (!catalog)
        return {};
    // The code is used as given, without trimming. An unknown code yields a default
    // BodySystemMeta, while a failing query passes its exception on.
    const std::optional<DbRow> row = firstRow(
        *catalog, QStringLiteral("SELECT name, covers FROM body_system WHERE code = ? LIMIT 1"), { code });
    if (!row)
        return {};
    return { row->optionalText(QStringLiteral("covers")), row->optionalText(QStringLiteral("name")) };
}

CatalogTexts CatalogQueries::systemInfo(const QString &code)
{
    return textsOrNothing(
        catalogDb(), QStringLiteral("SELECT * FROM system_info WHERE system_code = ? AND lang = ? LIMIT 1"),
        { code, kLanguage }, systemInfoColumns());
}

QStringList CatalogQueries::parameterNamesForSystem(const QString &code)
{
    Database *catalog = catalogDb();
    if (!catalog)
        return {};
    try {
        QStringList texts;
        for (const DbRow &row : catalog->queryRows(
                 QStringLiteral("SELECT name, code FROM parameter WHERE system_code = ?"), { code })) {
            // Name and code are added as separate entries, so one parameter gives up to two texts
            // and the list length is no count of parameters.
            for (const QString &column : { QStringLiteral("name"), QStringLiteral("code") }) {
                if (const std::optional<QString> text = nonEmpty(row.optionalText(column)))
                    texts.append(*text);
            }
        }
        return texts;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: system parameters unavailable: ")
                + QString::fromUtf8(error.what());
        return {};
    }
}

// Asks the parameter's own system_code first and turns to parameter_system when that row is
// missing, null or blank, or when the query fails. The first query therefore has its own try
// block: its failure must lead on to the second, not end the method.
std::optional<QString> CatalogQueries::systemForParameter(const QString &code)
{
    Database *catalog = catalogDb();
    if (!catalog)
        return std::nullopt;
    try {
        const std::optional<DbRow> row = firstRow(
            *catalog, QStringLiteral("SELECT system_code FROM parameter WHERE code = ? LIMIT 1"), { code });
        const std::optional<QString> system
            = row ? row->optionalText(QStringLiteral("system_code")) : std::nullopt;
        if (system && !trim(*system).isEmpty())
            return system;
    } catch (const std::exception &) {
        // An older catalogue without the column names systems in parameter_system only.
    }
    try {
        const std::optional<DbRow> link = firstRow(
            *catalog, QStringLiteral("SELECT * FROM parameter_system WHERE parameter_code = ? LIMIT 1"),
            { code });
        return link ? link->optionalText(QStringLiteral("system_code")) : std::nullopt;
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: system of a parameter unavailable: ")
                + QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

OrderedMap<QString, QStringList> CatalogQueries::_catalogParamsBySystem()
{
    if (!catalogDb())
        return {};
    if (_cache().paramsBySystem)
        return *_cache().paramsBySystem;

    // The column in the parameter table is the first source; the link table is read only if that
    // gave no system at all or stopped with an exception. One parameter with a system_code is thus
    // enough for the link table to be ignored.
    OrderedMap<QString, QStringList> bySystem;
    bool readAll = true;
    try {
        for (const DbRow &row : _parameterRows()) {
            const QString system = trim(row.optionalText(QStringLiteral("system_code")).value_or(QString()));
            const std::optional<QString> code = nonEmpty(row.optionalText(QStringLiteral("code")));
            if (!system.isEmpty() && code)
                bySystem[system].append(*code);
        }
    } catch (const std::exception &) {
        readAll = false; // what was read so far stays
    }
    if (bySystem.isEmpty() || !readAll) {
        try {
            for (const DbRow &row :
                 catalogDb()->queryRows(QStringLiteral("SELECT * FROM parameter_system"))) {
                if (row.kind(QStringLiteral("system_code")) == DbRow::Kind::Null
                    || row.kind(QStringLiteral("parameter_code")) == DbRow::Kind::Null)
                    break;
                bySystem[row.text(QStringLiteral("system_code"))].append(
                    row.text(QStringLiteral("parameter_code")));
            }
        } catch (const std::exception &) {
            // A catalogue without the table maps no system.
        }
    }
    _cache().paramsBySystem = bySystem;
    return bySystem;
}

// The pointers lead into the list behind observations(), so the result is for immediate use and
// must not outlive a change to that list.
QHash<QString, const ObservationRecord *> CatalogQueries::_latestObservationsOfActiveProfile() const
{
    QHash<QString, const ObservationRecord *> latest;
    const std::optional<QString> &profileId = activeProfileId();
    if (!profileId)
        return latest;
    // Asked once per reading, of a few codes: kept without Qt's seeded string
    // hash until the few results are handed over.
    std::unordered_map<QString, const ObservationRecord *, TextHash> byCode;
    for (const ObservationRecord &observation : observations()) {
        if (observation.profileId != *profileId)
            continue;
        // The subscript inserts a null pointer for a code seen for the first time, hence the null
        // test. The strict comparison keeps the earlier entry on a tie: of readings at times 1, 3
        // and 3, the second stays.
        const ObservationRecord *&kept = byCode[observation.parameterCode];
        if (!kept || kept->observedAt < observation.observedAt)
            kept = &observation;
    }
    latest.reserve(qsizetype(byCode.size()));
    for (const auto &[code, observation] : byCode)
        latest.insert(code, observation);
    return latest;
}

QList<OrganSummary> CatalogQueries::organSummaries()
{
    const QList<BodySystem> systems = bodySystems();
    QList<OrganSummary> summaries;
    // Without a profile there are no readings to judge, so each system is listed by code and name
    // alone.
    if (!activeProfileId()) {
        for (const BodySystem &system : systems)
            summaries.append({ .code = system.code, .name = system.name });
        return summaries;
    }

    const OrderedMap<QString, QStringList> bySystem = _catalogParamsBySystem();
    const QHash<QString, const ObservationRecord *> latest = _latestObservationsOfActiveProfile();
    for (const BodySystem &system : systems) {
        if (system.code == kHiddenSystemCode)
            continue;
        OrganSummary summary { .code = system.code, .name = system.name };
        bool measured = false;
        for (const QString &code : bySystem.value(system.code)) {
            const ObservationRecord *observation = latest.value(code);
            if (!observation)
                continue;
            measured = true;
            // A reading without a flag counts as normal: it marks the system as measured but
            // raises neither count.
            const ObservationFlag flag = observation->flag.value_or(ObservationFlag::normal);
            summary.highCount += isHighSideFlag(flag) ? 1 : 0;
            summary.lowCount += isLowSideFlag(flag) ? 1 : 0;
        }
        if (measured) {
            // One high reading outweighs any number of low ones: one high and three low give the
            // flag high, with both counts kept in the summary. An unmeasured system is left
            // without this assignment, which keeps it distinct from a normal one.
            summary.flag = summary.highCount > 0 ? ObservationFlag::high
                : summary.lowCount > 0           ? ObservationFlag::low
                                                 : ObservationFlag::normal;
        }
        summaries.append(summary);
    }
    return summaries;
}

OrganFlags CatalogQueries::organFlags()
{
    if (!activeProfileId() || !catalogDb())
        return {};
    const QList<DbRow> &systems = _bodySystemRows();
    const OrderedMap<QString, QStringList> bySystem = _catalogParamsBySystem();
    const QHash<QString, const ObservationRecord *> latest = _latestObservationsOfActiveProfile();

    OrganFlags flags;
    for (const DbRow &row : systems) {
        const QString code = row.text(QStringLiteral("code"));
        // Stays none when no parameter of the system has a reading, which callers can tell apart
        // from normal.
        std::optional<ObservationFlag> systemFlag;
        for (const QString &parameterCode : bySystem.value(code)) {
            const ObservationRecord *observation = latest.value(parameterCode);
            if (!observation)
                continue;
            const ObservationFlag flag = observation->flag.value_or(ObservationFlag::normal);
            // The first flag other than normal decides and ends the search, so the order of the
            // codes matters: normal, low, high gives low. This differs from organSummaries(),
            // where high takes precedence.
            if (flag != ObservationFlag::normal) {
                systemFlag = flag;
                break;
            }
            systemFlag = ObservationFlag::normal;
        }
        flags.insert(code, systemFlag);
    }
    return flags;
}

// ---- Reference ranges

std::optional<DefaultRefRange> CatalogQueries::defaultRefRange(const QString &code,
                                                               const std::optional<QString> &sex)
{
    Database *catalog = catalogDb();
    const QString trimmed = trim(code);
    if (!catalog || trimmed.isEmpty())
        return std::nullopt;
    // No age is taken into account; the row with the greatest lower age limit wins. Of rows
    // starting at 0 and 6570 days, the second is used.
    const QString sql = QStringLiteral("SELECT * FROM default_ref_range WHERE parameter_code = ? AND sex = ? "
                                       "ORDER BY age_min_days DESC LIMIT 1");
    std::optional<DbRow> row;
    // An empty optional equals no string, so sex is dereferenced only when it holds M or F. Any
    // other value goes straight to the "any" row, which also serves when the sex has no row of its
    // own.
    if (sex == QStringLiteral("M") || sex == QStringLiteral("F"))
        row = firstRow(*catalog, sql, { trimmed, *sex });
    if (!row)
        row = firstRow(*catalog, sql, { trimmed, QStringLiteral("any") });
    if (!row)
        return std::nullopt;
    return DefaultRefRange { row->optionalReal(QStringLiteral("low")),
                             row->optionalReal(QStringLiteral("high")) };
}

// Puts the profile's own readings first and those of all other profiles after them, each part from
// oldest to newest. Own readings at day 5 and others at days 9 and 2 come out as 5, 2, 9, so the
// whole list is not in time order.
QList<ObservationRecord> CatalogQueries::_familyParamHistory(const QString &profileId,
                                                             const QString &code) const
{
    QList<ObservationRecord> own;
    QList<ObservationRecord> others;
    for (const ObservationRecord &observation : observations()) {
        if (observation.parameterCode == code)
            (observation.profileId == profileId ? own : others).append(observation);
    }
    const auto byTime
        = [](const ObservationRecord &a, const ObservationRecord &b) { return a.observedAt < b.observedAt; };
    // The sort is stable, so readings taken at the same time keep their order from observations().
    std::stable_sort(own.begin(), own.end(), byTime);
    std::stable_sort(others.begin(), others.end(), byTime);
    return own + others;
}

// Reduces each reading to its limits and reported unit and passes the rows on in history order,
// own readings first.
QList<RefRangeSuggestion> CatalogQueries::refRangeSuggestions(const QString &profileId,
                                                              const QString &code) const
{
    QList<RefRangeHistoryRow> rows;
    for (const ObservationRecord &observation : _familyParamHistory(profileId, code))
        rows.append({ observation.refLow, observation.refHigh, observation.unitReported });
    return buildRefRangeSuggestions(rows);
}

QList<RefBandSetSuggestion> CatalogQueries::refBandSetSuggestions(const QString &profileId,
                                                                  const QString &code) const
{
    // Same history as refRangeSuggestions(), but each row carries the whole set of bands instead
    // of a low and a high limit.
    QList<RefBandSetHistoryRow> rows;
    for (const ObservationRecord &observation : _familyParamHistory(profileId, code))
        rows.append({ observation.refBands, observation.unitReported });
    return buildRefBandSetSuggestions(rows);
}

} // namespace corvane
