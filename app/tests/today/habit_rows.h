#pragma once

#include "data/db_row.h"

#include <QVariant>

#include <optional>

namespace corvane::habit_rows {

// Adds a habit row's kind, goal and unit (both null when not given) to the fields.
inline DbRow habit(DbRow fields, const QString &kind, std::optional<double> goal, const QString &unit)
{
    fields.insert(QStringLiteral("kind"), kind);
    fields.insert(QStringLiteral("goal_value"), goal ? QVariant(*goal) : QVariant());
    fields.insert(QStringLiteral("unit_label"), unit.isEmpty() ? QVariant() : QVariant(unit));
    return fields;
}

// A day's log of one entry.
inline DbRow day(double value, bool done = false)
{
    return { { QStringLiteral("value"), value },
             { QStringLiteral("done"), done ? 1 : 0 },
             { QStringLiteral("entry_count"), 1 } };
}

} // namespace corvane::habit_rows
