/*
 * Builds the tables by which the lab-text matcher resolves printed names to codes. Aliases and
 * parameters go in first; finish() then derives the length-sorted keys and the pooled words, so a
 * key added later is missing from both.
 */
#include "lab_text_catalog.h"

#include "alias_keys.h"

#include <algorithm>

namespace corvane {

void LabTextCatalog::addAlias(const QString &key, const QString &code)
{
    // A one-letter code gets no key here; bestKeyCodes looks it up in names instead.
    if (key.size() < 2)
        return;
    // Order matters: pickAmong falls back to the first code when the unit does not decide.
    QStringList &codes = aliases[key];
    if (!codes.contains(code))
        codes.append(code);
}

void LabTextCatalog::addParameter(const QString &code, const QString &name, const QString &shortName,
                                  const QString &canonicalUnit)
{
    names.insert(code, name);
    canonicalUnits.insert(code, canonicalUnit);
    for (const QString &named : { name, shortName }) {
        for (const QString &word : spacedAliasKey(named).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            nameWords[code].insert(compactAliasKey(word));
    }
    addAlias(compactAliasKey(shortName), code);
    addAlias(code, code);
    addAlias(compactAliasKey(name), code);
}

void LabTextCatalog::finish()
{
    keysLongestFirst.clear();
    keysLongestFirst.reserve(aliases.size());
    for (const auto &[key, codes] : aliases)
        keysLongestFirst.append(key);
    // numberGoesOnIntoAName binary-searches this list by length, so it must stay descending.
    std::stable_sort(keysLongestFirst.begin(), keysLongestFirst.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const auto &[key, codes] : aliases) {
        for (const QString &word : key.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString folded = compactAliasKey(word);
            for (const QString &code : codes)
                nameWords[code].insert(folded);
        }
    }
    for (const QSet<QString> &words : std::as_const(nameWords))
        anyNameWords.unite(words);
}

} // namespace corvane
