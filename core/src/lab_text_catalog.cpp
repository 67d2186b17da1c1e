#include "lab_text_catalog.h"

#include "alias_keys.h"

#include <algorithm>

namespace corvane {

void LabTextCatalog::addAlias(const QString &key, const QString &code)
{
    if (key.size() < 2)
        return;
    QStringList &codes = aliases[key];
    if (!codes.contains(code))
        codes.append(code);
}

void LabTextCatalog::addParameter(const QString &code, const QString &name, const QString &shortName,
                                  const QString &canonicalUnit)
{
    names.insert(code, name);
    canonicalUnits.insert(code, canonicalUnit);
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
    std::stable_sort(keysLongestFirst.begin(), keysLongestFirst.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
}

} // namespace corvane
