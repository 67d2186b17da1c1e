/*
 * Splits a day at its hyphens and parses each part, checking the range before narrowing to int. A
 * leading minus makes a fourth part, so "-5-01-02" gives none.
 */
#include "data/follow_up_day.h"

#include "number_text.h"

#include <QStringList>

#include <limits>

namespace corvane {

std::optional<std::array<int, 3>> followUpDayParts(const QString &day)
{
    const QStringList parts = day.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return std::nullopt;
    std::array<int, 3> fields {};
    for (int i = 0; i < 3; ++i) {
        const std::optional<qint64> value = parseInt(parts.at(i));
        if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
            return std::nullopt;
        fields[i] = int(*value);
    }
    return fields;
}

} // namespace corvane
