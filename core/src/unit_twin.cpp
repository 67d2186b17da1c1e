/*
 * Swaps a test code's share or count ending for the other when the printed unit contradicts it,
 * then lets the caller's isTest decide whether that code exists.
 */
#include "unit_twin.h"

#include "alias_keys.h"
#include "count_units.h"
#include "text_util.h"

namespace corvane {

std::optional<QString> twinByUnit(const QString &code, const QString &unit,
                                  const std::function<bool(const QString &)> &isTest)
{
    static const QString share = QStringLiteral("_pct");
    static const QString count = QStringLiteral("_abs");
    const bool printedShare = trim(unit) == QLatin1String("%") || compactAliasKey(unit) == QLatin1String("percent");
    const bool printedCount = countPerMicrolitre(unit).has_value();
    QString twin;
    if (code.endsWith(share) && printedCount)
        twin = code.chopped(share.size()) + count;
    else if (code.endsWith(count) && printedShare)
        twin = code.chopped(count.size()) + share;
    // An ending that agrees with the unit leaves twin empty, so isTest is not asked.
    if (twin.isEmpty() || !isTest(twin))
        return std::nullopt;
    return twin;
}

} // namespace corvane
