/*
 * Reads a folder of tab-separated tables into one CatalogContent and checks them against each
 * other on the way. CatalogSourceReader::read() runs one step per subject, and each step looks up
 * codes in what earlier steps put into the shared content, so their order matters. Problems are
 * collected in _errors with the place they were found, and reading goes on, so that one run
 * reports as many as it can. The content is handed out only if that list is still empty at the
 * end. Several steps finish with a sweep over the panels, parameters or systems to find those that
 * a table left out.
 */
#include "catalog_source_reader.h"

#include "alias_keys.h"
#include "catalog_text_columns.h"
#include "tsv_table.h"

#include <QDir>
#include <QHash>
#include <QSet>

#include <cmath>
#include <map>

namespace corvane {

namespace {

// Cannot clash with a parameter code, since isCodeShaped refuses the asterisk.
const QString kAny = QStringLiteral("*");

std::optional<double> toNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// Twelve significant digits without trailing zeros, for messages: 0.1 prints as "0.1" and 1500 as
// "1500".
QString numberText(double value)
{
    return QString::number(value, 'g', 12);
}

// Compares with plain ASCII ranges on purpose of the rule it enforces: letters with accents,
// capitals, blanks and the empty code all fail.
bool isCodeShaped(const QString &code)
{
    return !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

// Empty parts are kept by the split, so "1..2", "1." and the empty text each yield an empty part
// and fail. A single number such as "3" passes, as does "1.2.0".
bool isDottedVersion(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    return std::all_of(parts.begin(), parts.end(), [](const QString &part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
    });
}

// The codes of an "often tested with" text: parts between runs of ";" and ",".
QStringList listedCodes(QString text)
{
    // Turning one separator into the other leaves a single split to do: "a; b,,c" becomes "a,
    // b,,c" and yields a, b and c.
    text.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList codes;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops only parts of zero length. In "a, ; b" the middle part is a blank,
        // which has to be caught here.
        if (!part.trimmed().isEmpty())
            codes << part.trimmed();
    }
    return codes;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Returns a pointer into content.parameters, or null for an unknown code. The pointer is good only
// until that vector grows, so don't hold it across a push_back. The search is linear.
const CatalogParameter *findParameter(const CatalogContent &content, const QString &code)
{
    for (const CatalogParameter &parameter : content.parameters) {
        if (parameter.code == code)
            return &parameter;
    }
    return nullptr;
}

bool hasSystem(const CatalogContent &content, const QString &code)
{
    return std::any_of(content.systems.begin(), content.systems.end(),
                       [&](const CatalogBodySystem &system) { return system.code == code; });
}

// Texts keyed by owner code and field; the owner "*" gives every owner's default.
class LongTexts
{
public:
    void set(const QString &owner, const QString &field, const QString &text) { _texts[owner][field] = text; }
    bool has(const QString &owner, const QString &field) const
    {
        // Looks at this owner alone and ignores the default, so a text of its own beside a "*"
        // text is an override and not a duplicate.
        return _texts.contains(owner) && _texts.value(owner).contains(field);
    }
    QString text(const QString &owner, const QString &field) const
    {
        // A missing owner or field reads as an empty string here. The callers refuse empty texts
        // before set(), so an empty result means that neither the owner nor "*" has the text.
        const QString own = _texts.value(owner).value(field);
        return own.isEmpty() ? _texts.value(kAny).value(field) : own;
    }

private:
    // The outer key is the owner and the inner key the field.
    QHash<QString, QHash<QString, QString>> _texts;
};

} // namespace

CatalogSourceReader::CatalogSourceReader(QString folder)
    : _folder(std::move(folder))
{
}

// Can be called again, since old errors are cleared and the content starts empty. Systems and
// units come before parameters, which refer to both; parameters come before the tables that name
// them; limits come before ranges, which are compared with them. A step moved ahead of its source
// would report valid codes as unknown.
std::optional<CatalogContent> CatalogSourceReader::read()
{
    _errors.clear();
    CatalogContent content;
    _readSystems(content);
    _readSystemInfo(content);
    _readUnits(content);
    _readParameters(content);
    _readPanels(content);
    _readAliases(content);
    _readLimits(content);
    _readAlternativeUnits(content);
    _readRanges(content);
    _readParameterInfo(content);
    _readMeta(content);
    // Later steps also run after an earlier one has failed, so one bad row can cause follow-up
    // errors: a parameter refused for its code is then unknown to each table that names it. Fix
    // the first messages first.
    if (!_errors.isEmpty())
        return std::nullopt;
    return content;
}

QString CatalogSourceReader::_path(const QString &file) const
{
    return QDir(_folder).filePath(file);
}

// The place is a row's position for a fault in one row, or a bare file name for something absent
// from the whole table.
void CatalogSourceReader::_error(const QString &where, const QString &message)
{
    _errors << where + QLatin1String(": ") + message;
}

void CatalogSourceReader::_readSystems(CatalogContent &content)
{
    TsvTable table;
    if (!table.load(_path(QStringLiteral("body_systems.tsv")), {"code", "name", "covers"}, _errors))
        return;
    // Refused rows are not added, so a later reference to such a system is reported as unknown.
    // The rows kept here stay in file order, which is also the order of the system texts.
    for (const TsvRow &row : table.rows()) {
        const CatalogBodySystem system{row.value("code"), row.value("name"), row.value("covers")};
        if (system.code.isEmpty() || system.name.isEmpty()) {
            _error(row.at().text(), QStringLiteral("a body system needs a code and a name"));
            continue;
        }
        if (hasSystem(content, system.code)) {
            _error(row.at().text(), QStringLiteral("body system ") + quoted(system.code) + " listed twice");
            continue;
        }
        content.systems.push_back(system);
    }
}

// Works in two passes: the rows fill a lookup of texts, then each known system takes one text per
// field from it, with the "*" text filling the gaps.
void CatalogSourceReader::_readSystemInfo(CatalogContent &content)
{
    TsvTable table;
    if (!table.load(_path(QStringLiteral("system_info.tsv")), {"system_code", "field", "text"}, _errors))
        return;
    const QStringList &fields = systemInfoColumns();
    LongTexts texts;
    for (const TsvRow &row : table.rows()) {
        const QString code = row.value("system_code");
        const QString field = row.value("field");
        // The tests form one chain, so a row reports at most one error, and only a row that passes
        // them all reaches set(). The first test lets "*" through because it is no system's code.
        if (code != kAny && !hasSystem(content, code))
            _error(row.at().text(), QStringLiteral("unknown body system ") + quoted(code));
        else if (!fields.contains(field))
            _error(row.at().text(), QStringLiteral("unknown system text ") + quoted(field));
        else if (row.value("text").isEmpty())
            _error(row.at().text(), QStringLiteral("empty text"));
        else if (texts.has(code, field))
            _error(row.at().text(), quoted(field) + " of " + quoted(code) + " given twice");
        else
            texts.set(code, field, row.value("text"));
    }
    for (const CatalogBodySystem &system : content.systems) {
        CatalogSystemInfo info{system.code, {}};
        for (const QString &field : fields) {
            const QString text = texts.text(system.code, field);
            if (text.isEmpty())
                _error(QStringLiteral("system_info.tsv"),
                       QStringLiteral("body system ") + quoted(system.code) + " has no " + quoted(field));
            // Added even when empty, because a text is found by its position. Skipping one would
            // move the later texts under the wrong fields.
            info.texts << text;
        }
        content.systemInfos.push_back(info);
    }
}

// Builds the map from normalized unit spelling to unit code. _readParameters and
// _readAlternativeUnits both take their list of known units from it.
void CatalogSourceReader::_readUnits(CatalogContent &content)
{
    TsvTable table;
    if (!table.load(_path(QStringLiteral("unit_aliases.tsv")), {"unit_code", "printed"}, _errors))
        return;
    // Holds one unit per key, so content.unitAliases never gets the same key twice.
    std::map<QString, QString> unitByKey;
    auto add = [&](const QString &key, const QString &unit, const SourceLine &at) {
        if (key.isEmpty()) {
            _error(at.text(), QStringLiteral("empty unit"));
            return;
        }
        const auto known = unitByKey.find(key);
        // The first use of a key wins. Meeting it again for the same unit is normal, since a unit
        // with three rows adds its own spelling three times, and does nothing. Only a different
        // unit under the same key is an error.
        if (known == unitByKey.end()) {
            unitByKey.emplace(key, unit);
            content.unitAliases.push_back({key, unit});
        } else if (known->second != unit) {
            _error(at.text(), QStringLiteral("unit alias ") + quoted(key) + " points at " + quoted(known->second)
                       + " and " + quoted(unit));
        }
    };
    for (const TsvRow &row : table.rows()) {
        const QString unit = row.value("unit_code");
        // Each unit answers to its own spelling before any variant.
        add(unitAliasKey(unit), unit, row.at());
        // The variant may be left empty, so a row can declare a unit that has no other spelling.
        if (!row.value("printed").isEmpty())
            add(unitAliasKey(row.value("printed")), unit, row.at());
    }
}

// A malformed or repeated code drops the row. The other faults are reported but the parameter is
// still added, so that tables naming it don't produce false "unknown parameter" errors.
void CatalogSourceReader::_readParameters(CatalogContent &content)
{
    TsvTable table;
    if (!table.load(_path(QStringLiteral("parameters.tsv")),
                    {"code", "name", "short_name", "canonical_unit", "system", "result"}, _errors))
        return;
    // Holds unit codes and not their variants, so a canonical unit must be written exactly as its
    // code.
    QSet<QString> units;
    for (const CatalogUnitAlias &alias : content.unitAliases)
        units.insert(alias.unitCode);
    for (const TsvRow &row : table.rows()) {
        CatalogParameter parameter;
        parameter.code = row.value("code");
        parameter.name = row.value("name");
        parameter.shortName = row.value("short_name");
        parameter.systemCode = row.value("system");
        const QString unit = row.value("canonical_unit");
        const QString result = row.value("result");
        const QString where = row.at().text();
        if (!isCodeShaped(parameter.code)) {
            _error(where, QStringLiteral("parameter code ") + quoted(parameter.code)
                       + " must be lower-case letters, digits and underscores");
            continue;
        }
        if (findParameter(content, parameter.code)) {
            _error(where, QStringLiteral("parameter ") + quoted(parameter.code) + " listed twice");
            continue;
        }
        if (parameter.name.isEmpty())
            _error(where, QStringLiteral("parameter ") + quoted(parameter.code) + " has no name");
        if (!hasSystem(content, parameter.systemCode))
            _error(where, QStringLiteral("unknown body system ") + quoted(parameter.systemCode) + " of "
                       + quoted(parameter.code));
        if (result != QLatin1String("number") && result != QLatin1String("text"))
            _error(where, QStringLiteral("result of ") + quoted(parameter.code) + " must be number or text");
        // A wrong word in the result column has been reported just above and counts as text from
        // here on.
        parameter.numeric = result == QLatin1String("number");
        // "-" states that the result has no unit; an empty cell is an omission.
        if (unit.isEmpty()) {
            _error(where, QStringLiteral("missing canonical unit of ") + quoted(parameter.code)
                       + " (write - when the result has none)");
        } else if (unit != QLatin1String("-")) {
            if (!parameter.numeric)
                _error(where, QStringLiteral("text result ") + quoted(parameter.code) + " cannot have a unit");
            else if (!units.contains(unit))
                _error(where, QStringLiteral("canonical unit ") + quoted(unit) + " of " + quoted(parameter.code)
                           + " is missing from unit_aliases.tsv");
            // Left empty for "-", which is how later steps recognise a parameter without a unit.
            parameter.canonicalUnit = unit;
        }
        content.parameters.push_back(parameter);
    }
}

// Reads the panels and then which parameters belong to each. It also makes sure that no accepted
// panel is empty and no parameter is without a panel.
void CatalogSourceReader::_readPanels(CatalogContent &content)
{
    TsvTable panels;
    // A failed load does not return here, so the link table is still read and its own faults are
    // reported in the same run.
    if (panels.load(_path(QStringLiteral("panels.tsv")), {"code", "name"}, _errors)) {
        for (const TsvRow &row : panels.rows()) {
            const CatalogPanel panel{row.value("code"), row.value("name")};
            const bool twice = std::any_of(content.panels.begin(), content.panels.end(),
                                           [&](const CatalogPanel &p) { return p.code == panel.code; });
            if (panel.code.isEmpty() || panel.name.isEmpty())
                _error(row.at().text(), QStringLiteral("a panel needs a code and a name"));
            else if (twice)
                _error(row.at().text(), QStringLiteral("panel ") + quoted(panel.code) + " listed twice");
            else
                content.panels.push_back(panel);
        }
    }
    TsvTable links;
    if (!links.load(_path(QStringLiteral("panel_parameters.tsv")), {"panel_code", "parameter_code"}, _errors))
        return;
    // Serves as the counter for positions and as the record of panels that have at least one link.
    QHash<QString, int> nextPosition;
    QSet<QString> linked;
    QSet<QString> seen;
    for (const TsvRow &row : links.rows()) {
        const QString panel = row.value("panel_code");
        const QString code = row.value("parameter_code");
        const bool knownPanel = std::any_of(content.panels.begin(), content.panels.end(),
                                            [&](const CatalogPanel &p) { return p.code == panel; });
        if (!knownPanel) {
            _error(row.at().text(), QStringLiteral("unknown panel ") + quoted(panel));
            continue;
        }
        if (!findParameter(content, code)) {
            _error(row.at().text(), QStringLiteral("unknown parameter ") + quoted(code));
            continue;
        }
        // The code has been matched to a known parameter and so contains no tab, which keeps the
        // joined pair unambiguous.
        const QString link = panel + QLatin1Char('\t') + code;
        if (seen.contains(link)) {
            _error(row.at().text(), quoted(code) + " listed twice in panel " + quoted(panel));
            continue;
        }
        seen.insert(link);
        linked.insert(code);
        // A new panel's counter starts at 0 and is raised before use, so positions run 1, 2, 3 in
        // file order. Rows refused above use up no number and leave no gap.
        content.links.push_back({panel, code, ++nextPosition[panel]});
    }
    // contains() is used and not the index operator, which would create an entry for the panel
    // being tested.
    for (const CatalogPanel &panel : content.panels) {
        if (!nextPosition.contains(panel.code))
            _error(QStringLiteral("panel_parameters.tsv"), QStringLiteral("panel ") + quoted(panel.code)
                       + " has no parameters");
    }
    for (const CatalogParameter &parameter : content.parameters) {
        if (!linked.contains(parameter.code))
            _error(QStringLiteral("panel_parameters.tsv"), QStringLiteral("parameter ") + quoted(parameter.code)
                       + " belongs to no panel");
    }
}

// Gathers the keys by which a parameter can be found, from the parameters themselves and from the
// alias table. Two helpers keep separate records: use() notes who claims a key, for the conflict
// check at the end, and store() fills the catalogue. Conflicts are judged after all rows are in,
// because a later row can still mark a key as shared.
void CatalogSourceReader::_readAliases(CatalogContent &content)
{
    TsvTable table;
    if (!table.load(_path(QStringLiteral("aliases.tsv")), {"parameter_code", "alias", "shared"}, _errors))
        return;

    // Every key either matcher can meet, with the parameters it names and
    // whether each of them marks the key as shared on purpose.
    struct KeyUse
    {
        // One parameter's claim on a key, with the place where it was first made.
        QString code;
        bool shared = false;
        QString where;
    };
    std::map<QString, std::vector<KeyUse>> uses;
    // Keeps one entry per parameter under each key, so the length of a list is the number of
    // different parameters claiming it.
    auto use = [&](const QString &key, const QString &code, bool shared, const QString &where) {
        if (key.size() < 2)
            return;
        auto &list = uses[key];
        for (KeyUse &existing : list) {
            if (existing.code == code) {
                // One mark is enough for a parameter: if its name already claims the key unmarked,
                // an alias row with the same key and "shared" turns that claim into a shared one.
                existing.shared = existing.shared || shared;
                return;
            }
        }
        list.push_back({code, shared, where});
    };
    QSet<QString> stored;
    // Drops repeated pairs of key and code, which arise when the spaced and compact forms are the
    // same. One key may still be stored for several parameters.
    auto store = [&](const QString &key, const QString &code) {
        const QString pair = key + QLatin1Char('\t') + code;
        if (!stored.contains(pair)) {
            stored.insert(pair);
            content.aliases.push_back({key, code});
        }
    };

    // A parameter answers to its own name and short name in both key forms;
    // the matchers also take its code as a key.
    for (const CatalogParameter &parameter : content.parameters) {
        const QString where = QStringLiteral("parameters.tsv (") + parameter.code + QLatin1Char(')');
        // The code takes part in the conflict check but is not stored, so another parameter's
        // alias cannot silently equal it.
        use(parameter.code, parameter.code, false, where);
        for (const QString &name : {parameter.name, parameter.shortName}) {
            for (const QString &key : {spacedAliasKey(name), compactAliasKey(name)}) {
                // A name too short to match is passed over here without an error, unlike a short
                // alias in the table below.
                if (key.size() >= 2) {
                    use(key, parameter.code, false, where);
                    store(key, parameter.code);
                }
            }
        }
    }
    for (const TsvRow &row : table.rows()) {
        const QString code = row.value("parameter_code");
        const QString alias = row.value("alias");
        const QString sharedText = row.value("shared");
        const QString where = row.at().text();
        if (!findParameter(content, code)) {
            _error(where, QStringLiteral("unknown parameter ") + quoted(code));
            continue;
        }
        // Any other word is refused, so a misspelled mark cannot pass for a shared key.
        if (!sharedText.isEmpty() && sharedText != QLatin1String("shared")) {
            _error(where, QStringLiteral("the shared column holds \"shared\" or nothing"));
            continue;
        }
        const QString spaced = spacedAliasKey(alias);
        const QString compact = compactAliasKey(alias);
        // Checked before the keys are recorded: use() ignores short keys, but store() takes
        // whatever it is given.
        if (compact.size() < 2) {
            _error(where, QStringLiteral("alias ") + quoted(alias) + " is too short to be matched");
            continue;
        }
        const bool shared = !sharedText.isEmpty();
        store(spaced, code);
        store(compact, code);
        use(spaced, code, shared, where);
        use(compact, code, shared, where);
    }
    for (const auto &[key, list] : uses) {
        if (list.size() < 2)
            continue;
        // Each parameter has to agree to the sharing. If two claim a key and only one marks it,
        // the key is still reported.
        const bool allShared = std::all_of(list.begin(), list.end(), [](const KeyUse &u) { return u.shared; });
        if (allShared)
            continue;
        QStringList codes;
        for (const KeyUse &u : list)
            codes << u.code + QLatin1String(" (") + u.where + QLatin1Char(')');
        // Placed at the last parameter to claim the key, while the message lists each claimant
        // with its own place.
        _error(list.back().where, QStringLiteral("alias key ") + quoted(key) + " points at two parameters: "
                   + codes.join(QLatin1String(", ")) + "; mark it shared on each if that is meant");
    }
}

// Gives each numeric parameter one pair of outer bounds. _readRanges compares its values with them
// later.
void CatalogSourceReader::_readLimits(CatalogContent &content)
{
    TsvTable table;
    if (!table.load(_path(QStringLiteral("physical_limits.tsv")), {"parameter_code", "low", "high"}, _errors))
        return;
    for (const TsvRow &row : table.rows()) {
        const QString code = row.value("parameter_code");
        const QString where = row.at().text();
        const CatalogParameter *parameter = findParameter(content, code);
        if (!parameter) {
            _error(where, QStringLiteral("unknown parameter ") + quoted(code));
            continue;
        }
        const std::optional<double> low = toNumber(row.value("low"));
        const std::optional<double> high = toNumber(row.value("high"));
        // Equal bounds are refused as well, so a limit of 5 to 5 is an error.
        if (!low || !high || !std::isfinite(*low) || !std::isfinite(*high) || *low >= *high) {
            _error(where, QStringLiteral("physical limit of ") + quoted(code)
                       + " needs two finite numbers, low below high");
            continue;
        }
        if (!parameter->numeric) {
            _error(where, QStringLiteral("text result ") + quoted(code) + " cannot have a physical limit");
            continue;
        }
        const bool twice = std::any_of(content.limits.begin(), content.limits.end(),
                                       [&](const CatalogLimit &l) { return l.parameterCode == code; });
        if (twice) {
            _error(where, QStringLiteral("physical limit of ") + quoted(code) + " given twice");
            continue;
        }
        // The table has no unit column: the bounds are taken to be in the parameter's canonical
        // unit, which is copied along with them.
        content.limits.push_back({code, *low, *high, parameter->canonicalUnit});
    }
    // Runs over the parameters and not the rows, to find those the table never mentions. A row
    // refused above leads to a second message here, because its limit was not stored.
    for (const CatalogParameter &parameter : content.parameters) {
        const bool has = std::any_of(content.limits.begin(), content.limits.end(),
                                     [&](const CatalogLimit &l) { return l.parameterCode == parameter.code; });
        if (parameter.numeric && !has)
            _error(QStringLiteral("physical_limits.tsv"), QStringLiteral("numeric parameter ")
                       + quoted(parameter.code) + " has no physical limit");
    }
}

// Accepts further units for parameters that have a canonical unit. The checks go from the
// parameter to the unit to the factor, and a row stops at its first error.
void CatalogSourceReader::_readAlternativeUnits(CatalogContent &content)
{
    TsvTable table;
    if (!table.load(_path(QStringLiteral("alternative_units.tsv")), {"parameter_code", "unit", "factor"}, _errors))
        return;
    // Finds the unit code behind a spelling. With it, a differently written canonical unit is
    // recognised, which the plain comparison of texts would miss.
    QHash<QString, QString> unitOfKey;
    for (const CatalogUnitAlias &alias : content.unitAliases)
        unitOfKey.insert(alias.key, alias.unitCode);
    QSet<QString> units;
    for (const CatalogUnitAlias &alias : content.unitAliases)
        units.insert(alias.unitCode);
    for (const TsvRow &row : table.rows()) {
        const QString code = row.value("parameter_code");
        const QString unit = row.value("unit");
        const QString where = row.at().text();
        const CatalogParameter *parameter = findParameter(content, code);
        if (!parameter) {
            _error(where, QStringLiteral("unknown parameter ") + quoted(code));
            continue;
        }
        if (!parameter->numeric || parameter->canonicalUnit.isEmpty()) {
            _error(where, quoted(code) + " has no canonical unit to convert to");
            continue;
        }
        if (!units.contains(unit)) {
            _error(where, QStringLiteral("alternative unit ") + quoted(unit) + " of " + quoted(code)
                       + " is missing from unit_aliases.tsv");
            continue;
        }
        // A spelling of the canonical unit converts by 1 through the unit aliases already.
        if (unit == parameter->canonicalUnit
            || unitOfKey.value(unitAliasKey(unit)) == parameter->canonicalUnit) {
            _error(where, quoted(unit) + " is the canonical unit of " + quoted(code));
            continue;
        }
        const std::optional<double> factor = toNumber(row.value("factor"));
        // The factor multiplies the printed value: with 18, a printed 5 becomes 90. Zero would
        // turn each value into 0 and a negative factor would flip its sign, so both are refused.
        if (!factor || *factor <= 0) {
            _error(where, QStringLiteral("factor of ") + quoted(unit) + " for " + quoted(code)
                       + " must be a positive number");
            continue;
        }
        const bool twice = std::any_of(content.alternativeUnits.begin(), content.alternativeUnits.end(),
                                       [&](const CatalogAlternativeUnit &u) {
                                           // The same unit may serve many parameters, so only the
                                           // pair of parameter and unit has to be unique.
                                           return u.parameterCode == code && u.unit == unit;
                                       });
        if (twice) {
            _error(where, quoted(unit) + " of " + quoted(code) + " given twice");
            continue;
        }
        content.alternativeUnits.push_back({code, unit, *factor});
    }
}

// Reads the default ranges by parameter, sex and lowest age. An unknown parameter, unusable bounds
// or a repeated key drop the row; the other faults are reported and checking continues, so one row
// can give several messages.
void CatalogSourceReader::_readRanges(CatalogContent &content)
{
    TsvTable table;
    if (!table.load(_path(QStringLiteral("default_ranges.tsv")),
                    {"parameter_code", "sex", "age_min_days", "low", "high"}, _errors))
        return;
    for (const TsvRow &row : table.rows()) {
        const QString code = row.value("parameter_code");
        const QString where = row.at().text();
        const CatalogParameter *parameter = findParameter(content, code);
        if (!parameter) {
            _error(where, QStringLiteral("unknown parameter ") + quoted(code));
            continue;
        }
        CatalogRange range;
        range.parameterCode = code;
        range.sex = row.value("sex");
        bool ageOk = false;
        // toInt gives 0 on failure, so the flag is needed to tell a bad cell from a real age of 0
        // days.
        const int age = row.value("age_min_days").toInt(&ageOk);
        if (range.sex != QLatin1String("M") && range.sex != QLatin1String("F") && range.sex != QLatin1String("any"))
            _error(where, QStringLiteral("sex must be M, F or any"));
        if (!ageOk || age < 0)
            _error(where, QStringLiteral("age_min_days must be a whole number of days"));
        range.ageMinDays = age;
        // An empty cell means the range is open on that side. A cell that is no number leaves the
        // bound unset too, so the test below has to look at the cell again to tell the two apart.
        if (!row.value("low").isEmpty())
            range.low = toNumber(row.value("low"));
        if (!row.value("high").isEmpty())
            range.high = toNumber(row.value("high"));
        // An empty low with a high of 200 passes as "up to 200". A low of "abc" with the same high
        // fails on its first part, and two empty cells fail on the last.
        if ((!row.value("low").isEmpty() && !range.low) || (!row.value("high").isEmpty() && !range.high)
            || (!range.low && !range.high)) {
            _error(where, QStringLiteral("range of ") + quoted(code) + " needs a low, a high or both, as numbers");
            continue;
        }
        // Equal bounds are allowed here, unlike in a physical limit.
        if (range.low && range.high && *range.low > *range.high)
            _error(where, QStringLiteral("range of ") + quoted(code) + " has its low above its high");
        if (!parameter->numeric)
            _error(where, QStringLiteral("text result ") + quoted(code) + " cannot have a range");
        const auto limit = std::find_if(content.limits.begin(), content.limits.end(),
                                        [&](const CatalogLimit &l) { return l.parameterCode == code; });
        // A parameter without a stored limit skips this comparison. If it is numeric, _readLimits
        // has already reported the missing limit.
        if (limit != content.limits.end()) {
            // Each bound that is present is compared with both ends. With a limit of 0 to 100, a
            // range of 20 to 120 is outside because of its high, while 0 to 100 itself fits. An
            // open side is not compared.
            const bool outside = (range.low && (*range.low < limit->low || *range.low > limit->high))
                || (range.high && (*range.high < limit->low || *range.high > limit->high));
            if (outside)
                _error(where, QStringLiteral("range of ") + quoted(code) + " lies outside its physical limit "
                           + numberText(limit->low) + " to " + numberText(limit->high));
        }
        // Sex is compared as written, so a row for "any" and one for "M" from the same age are
        // different ranges and can stand side by side.
        const bool twice = std::any_of(content.ranges.begin(), content.ranges.end(), [&](const CatalogRange &r) {
            return r.parameterCode == code && r.sex == range.sex && r.ageMinDays == range.ageMinDays;
        });
        if (twice) {
            _error(where, QStringLiteral("range of ") + quoted(code) + " for " + range.sex + " given twice");
            continue;
        }
        content.ranges.push_back(range);
    }
}

// Fills in the texts of each parameter in the same two passes as _readSystemInfo. It needs the
// complete parameter list, both to check the owners and to check the codes named inside one of the
// texts.
void CatalogSourceReader::_readParameterInfo(CatalogContent &content)
{
    TsvTable table;
    if (!table.load(_path(QStringLiteral("parameter_info.tsv")), {"parameter_code", "field", "text"}, _errors))
        return;
    const QStringList &fields = parameterInfoColumns();
    LongTexts texts;
    for (const TsvRow &row : table.rows()) {
        const QString code = row.value("parameter_code");
        const QString field = row.value("field");
        const QString where = row.at().text();
        if (code != kAny && !findParameter(content, code))
            _error(where, QStringLiteral("unknown parameter ") + quoted(code));
        else if (!fields.contains(field))
            _error(where, QStringLiteral("unknown parameter text ") + quoted(field));
        else if (row.value("text").isEmpty())
            _error(where, QStringLiteral("empty text"));
        else if (texts.has(code, field))
            _error(where, quoted(field) + " of " + quoted(code) + " given twice");
        else
            texts.set(code, field, row.value("text"));
        // Stands outside the chain above, so the listed codes are also checked in a row that was
        // refused and in a "*" row. Each unknown code gets its own message.
        if (field == QLatin1String("often_tested_with")) {
            for (const QString &other : listedCodes(row.value("text"))) {
                if (!findParameter(content, other))
                    _error(where, QStringLiteral("often_tested_with names unknown parameter ") + quoted(other));
            }
        }
    }
    // Makes one entry per parameter, in the order of content.parameters, even for a parameter with
    // no rows of its own. A field missing from both the parameter and "*" is an error, so accepted
    // content has no gaps.
    for (const CatalogParameter &parameter : content.parameters) {
        CatalogParameterInfo info{parameter.code, {}};
        for (const QString &field : fields) {
            const QString text = texts.text(parameter.code, field);
            if (text.isEmpty())
                _error(QStringLiteral("parameter_info.tsv"),
                       QStringLiteral("parameter ") + quoted(parameter.code) + " has no " + quoted(field));
            info.texts << text;
        }
        content.parameterInfos.push_back(info);
    }
}

// Takes over the key and value pairs as they are written. Only the version has a required form.
void CatalogSourceReader::_readMeta(CatalogContent &content)
{
    TsvTable table;
    if (!table.load(_path(QStringLiteral("catalog_meta.tsv")), {"key", "value"}, _errors))
        return;
    for (const TsvRow &row : table.rows())
        content.meta.push_back({row.value("key"), row.value("value")});
    const auto version = std::find_if(content.meta.begin(), content.meta.end(),
                                      [](const CatalogMeta &m) { return m.key == QLatin1String("version"); });
    // The test for a missing entry has to come first, because the iterator must not be read when
    // it is at the end. If the key occurs more than once, the first row is the one tested.
    if (version == content.meta.end() || !isDottedVersion(version->value))
        _error(QStringLiteral("catalog_meta.tsv"), QStringLiteral("needs a dotted numeric \"version\""));
}

} // namespace corvane
