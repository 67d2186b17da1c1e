#include "match_catalog.h"

#include "alias_keys.h"

namespace corvane {

std::optional<Specimen> specimenOfSection(const MatchCatalog &catalog, const std::optional<QString> &section)
{
    if (!section)
        return std::nullopt;
    const std::optional<Specimen> specimen = specimenOfHeading(*section);
    if (!specimen)
        return std::nullopt;
    // "Blood Gas Analysis" heads a section, though "Blood" is a test's name.
    if (isSectionHeading(*section))
        return specimen;
    const QString name = spacedAliasKey(*section);
    for (const auto &[key, codes] : catalog.aliases) {
        if (name == key || name.startsWith(key + QLatin1Char(' ')))
            return std::nullopt;
    }
    return specimen;
}

} // namespace corvane
