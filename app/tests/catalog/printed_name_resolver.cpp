/*
 * Finds the catalogue parameters that a printed test name may mean, using exact key matches only.
 * The constructor loads the aliases, names and units into two ordered indexes and two unit tables,
 * which the look-ups only read afterwards. wordBoxBest cleans the name, gathers candidates and
 * scores them by unit, returning all that tie. textMatch tries several compact keys, keeps the
 * codes of the longest one that matches, and uses the unit to settle on a single code.
 */
#include "printed_name_resolver.h"

#include "alias_keys.h"
#include "text_util.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace corvane {

namespace {

// textMatch compares a whole compact key with these words, so a name that merely contains one of
// them, such as "red cell count value", is not turned away.
const QStringList &stopWords()
{
    static const QStringList words = QStringLiteral(
        "test tests result results unit units range ref reference method page patient doctor sample collected "
        "reported investigation parameter observed biological download report lab laboratory specimen "
        "technology interpretation note notes end of the and for name age sex male female mr mrs ms dr value "
        "values normal low high status print")
                                         .split(QLatin1Char(' '));
    return words;
}

QRegularExpression insensitive(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

QString replaceAll(QString text, const QRegularExpression &re, const QString &with)
{
    return text.replace(re, with);
}

// Units as the word-box matcher compares them: lower case, micro as u,
// without blanks, "/", "_" and "^"; equal or one inside the other.
bool unitsCompatible(const QString &a, const QString &b)
{
    static const QRegularExpression strip(QStringLiteral("[\\s/_^]"));
    auto fold = [](QString text) {
        text = text.toLower();
        text.replace(QChar(0x00B5), QLatin1Char('u')).replace(QChar(0x03BC), QLatin1Char('u'));
        return text.remove(strip);
    };
    const QString x = fold(a);
    const QString y = fold(b);
    return x == y || x.contains(y) || y.contains(x);
}

} // namespace

// The order of filling matters. Codes under one key keep the order in which they were added, and
// textMatch falls back on the first, so codes from the alias table come before those from a
// parameter's own code and names.
PrintedNameResolver::PrintedNameResolver(const CatalogDb &db)
{
    for (const auto &row : db.rows(QStringLiteral("SELECT alias_norm, parameter_code FROM parameter_alias"))) {
        const QString key = trim(row.at(0).toString());
        const QString code = trim(row.at(1).toString());
        if (key.size() >= 2 && !code.isEmpty()) {
            add(_wordBoxIndex, key, code);
            add(_textIndex, row.at(0).toString(), row.at(1).toString());
        }
    }
    for (const auto &row : db.rows(QStringLiteral("SELECT code, name, short_name, canonical_unit FROM parameter"))) {
        const QString code = row.at(0).toString();
        const QString name = row.at(1).toString();
        // A null unit is stored as an empty text, which both matchers treat as unknown and not as
        // a contradiction.
        _canonicalUnits.insert(code, row.at(3).toString());
        add(_wordBoxIndex, compactAliasKey(name), code);
        add(_wordBoxIndex, code, code);
        // The short name goes into the text index only; the word-box index knows it only if it is
        // also an alias, the name or the code.
        add(_textIndex, compactAliasKey(row.at(2).toString()), code);
        add(_textIndex, code, code);
        add(_textIndex, compactAliasKey(name), code);
    }
    for (const auto &row : db.rows(QStringLiteral("SELECT alias_norm, unit_code FROM unit_alias")))
        _unitAliases.insert(trim(row.at(0).toString()), trim(row.at(1).toString()));
}

// Keeps one entry per key and lists each code once, in order of arrival. find() stops at the first
// equal key, so a second entry for the same key would never be seen. Keys under two characters are
// dropped.
void PrintedNameResolver::add(std::vector<std::pair<QString, QStringList>> &index, const QString &key,
                              const QString &code)
{
    if (key.size() < 2)
        return;
    for (auto &[existing, codes] : index) {
        if (existing == key) {
            if (!codes.contains(code))
                codes << code;
            return;
        }
    }
    index.push_back({key, {code}});
}

// Returns null for an unknown key. The pointer refers into the index and stays good only while the
// index is unchanged, which holds once the constructor is done.
const QStringList *PrintedNameResolver::find(const std::vector<std::pair<QString, QStringList>> &index,
                                             const QString &key)
{
    for (const auto &[existing, codes] : index) {
        if (existing == key)
            return &codes;
    }
    return nullptr;
}

// The steps build on each other: list marks and a closing colon go first, then parentheses naming
// a method, then loose specimen and method words. For example, "1. Haemoglobin :" is cut to
// "Haemoglobin" before the key is made.
QString PrintedNameResolver::cleanName(const QString &printed)
{
    static const QRegularExpression lead(QStringLiteral("^[\\x{2022}\\-\\*\\d.)\\s]+"));
    static const QRegularExpression colon(QStringLiteral(":\\s*$"));
    static const QRegularExpression parenthesised(QStringLiteral("\\(([^)]+)\\)"));
    static const QRegularExpression specimen =
        insensitive(QStringLiteral("\\b(serum|sr\\.?|plasma|whole\\s+blood|edta|fluoride|heparin)\\b"));
    static const QRegularExpression method = insensitive(QStringLiteral(
        "\\b(clia|eclia|cmia|hplc|calculated|enzymatic|ise|elisa|photometry|immuno(?:assay|turbidimetry)?|"
        "cibc|ultrasensitive)\\b"));
    QString name = replaceAll(replaceAll(trim(printed), lead, QString()), colon, QString());
    QStringList methodParts;
    // A parenthesis goes as a whole if it holds a method word, so "TSH (CLIA)" leaves no empty
    // brackets behind. Others, such as "(Fasting)", stay because they may tell two tests apart.
    for (auto it = parenthesised.globalMatch(name); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (method.match(match.captured(1)).hasMatch())
            methodParts << match.captured(0);
    }
    for (const QString &part : std::as_const(methodParts))
        name.replace(part, QStringLiteral(" "));
    // Each word is replaced by a blank and not by nothing, so the words on either side do not run
    // together.
    name = replaceAll(name, specimen, QStringLiteral(" "));
    name = replaceAll(name, method, QStringLiteral(" "));
    return spacedAliasKey(name);
}

QStringList PrintedNameResolver::wordBoxBest(const QString &printed, const QString &unit) const
{
    static const QRegularExpression trailingPart(QStringLiteral("^(.*?)\\(([^)]+)\\)\\s*$"));
    const QString raw = trim(printed);
    QStringList keys{cleanName(raw)};
    const QRegularExpressionMatch part = trailingPart.match(raw);
    // "Haemoglobin (Hb)" is looked up three ways: as the cleaned whole, as the part before the
    // brackets and as the part inside them.
    if (part.hasMatch())
        keys << spacedAliasKey(part.captured(1)) << spacedAliasKey(part.captured(2));
    keys.removeDuplicates();

    QStringList candidates;
    for (const QString &key : std::as_const(keys)) {
        if (const QStringList *codes = key.isEmpty() ? nullptr : find(_wordBoxIndex, key)) {
            for (const QString &code : *codes) {
                if (!candidates.contains(code))
                    candidates << code;
            }
        }
    }
    // A unit without an alias is kept as printed, so it can still be compared after folding.
    const QString rowUnit = unit.isEmpty() ? QString() : _unitAliases.value(unitAliasKey(unit), unit);
    int best = INT_MIN;
    QStringList top;
    for (const QString &code : std::as_const(candidates)) {
        const QString canonical = _canonicalUnits.value(code);
        // Each candidate starts at 40. An agreeing unit makes it 60, a contradicting one 10, and
        // an unknown unit on either side leaves it at 40. A parameter without a unit thus beats
        // one whose unit contradicts, yet a lone contradicting candidate is still returned.
        int score = 40;
        if (!rowUnit.isEmpty() && !canonical.isEmpty())
            score += unitsCompatible(rowUnit, canonical) ? 20 : -30;
        if (score > best) {
            best = score;
            top.clear();
        }
        if (score == best)
            top << code;
    }
    return top;
}

QString PrintedNameResolver::textMatch(const QString &printed, const QString &unit) const
{
    static const QRegularExpression abbreviation(QStringLiteral("\\(([A-Za-z0-9\\-]+)\\)"));
    static const QRegularExpression trailingPart(QStringLiteral("\\s*\\([^)]*\\)\\s*$"));
    static const QRegularExpression pieces(QStringLiteral("[/|,]"));
    const QString n = compactAliasKey(printed);
    if (n.isEmpty() || stopWords().contains(n))
        return {};
    QStringList keys{n};
    for (auto it = abbreviation.globalMatch(printed); it.hasNext();)
        keys << compactAliasKey(it.next().captured(1));
    // Drops a closing parenthesis whatever it holds, unlike the abbreviation keys above, which
    // need letters, digits and hyphens only.
    const QString withoutPart = trim(QString(printed).remove(trailingPart));
    if (!withoutPart.isEmpty() && withoutPart != printed)
        keys << compactAliasKey(withoutPart);
    // Names joined by "/", "|" or "," are also tried apart, so "SGPT/ALT" gives a key for each
    // half.
    for (const QString &piece : printed.split(pieces)) {
        if (trim(piece).size() >= 2)
            keys << compactAliasKey(trim(piece));
    }
    keys.removeDuplicates();

    // Entries of the longest matching key win; equal lengths keep their order.
    qsizetype longest = 0;
    QStringList codes;
    for (const QString &key : std::as_const(keys)) {
        const QStringList *found = key.size() >= 2 ? find(_textIndex, key) : nullptr;
        if (!found || key.size() < longest)
            continue;
        // If keys of 3, 8 and 5 characters match in that order, the second clears the codes of the
        // first and the third is skipped above.
        if (key.size() > longest) {
            longest = key.size();
            codes.clear();
        }
        for (const QString &code : *found) {
            if (!codes.contains(code))
                codes << code;
        }
    }
    if (codes.isEmpty())
        return {};
    QString code = codes.first();
    if (codes.size() > 1) {
        const QString u = compactAliasKey(unit);
        // Takes the first code whose canonical unit equals the printed one in compact form. A
        // blank printed unit matches none, and the first code in index order then stands unless
        // the rule below applies.
        const auto byUnit = std::find_if(codes.begin(), codes.end(), [&](const QString &c) {
            const QString canonical = compactAliasKey(_canonicalUnits.value(c));
            return !trim(unit).isEmpty() && !canonical.isEmpty() && canonical == u;
        });
        if (byUnit != codes.end()) {
            code = *byUnit;
        } else if (codes.contains(QLatin1String("plateletcrit")) && codes.contains(QLatin1String("procalcitonin"))) {
            if (u.contains(QLatin1String("ng")) || u.contains(QLatin1String("ug")))
                code = QStringLiteral("procalcitonin");
            else if (trim(unit) == QLatin1String("%") || u == QLatin1String("percent"))
                code = QStringLiteral("plateletcrit");
        }
    }
    // A total thyroid hormone printed with a free hormone's unit is the free one.
    const QString u = compactAliasKey(unit);
    // Runs after the choice above and also when only one code matched, so "t4" printed with ng/dL
    // becomes "ft4" either way.
    if (code == QLatin1String("t4") && u == QLatin1String("ngdl"))
        return QStringLiteral("ft4");
    if (code == QLatin1String("t3") && (u == QLatin1String("pgml") || u == QLatin1String("pgdl")))
        return QStringLiteral("ft3");
    return code;
}

} // namespace corvane
