/*
 * Builds the map from parameter code to system in two passes over the catalogue. The first takes
 * systems named in the parameter table itself, the second fills codes still unmapped from the link
 * table. Each pass has its own catch, so a failure in one keeps what the other finds.
 */
#include "data/parameter_systems.h"

#include "data/database.h"
#include "data/db_row.h"
#include "text_util.h"

#include <QDebug>
#include <QSet>

namespace corvane {

QHash<QString, QString> parameterSystems(Database *catalog)
{
    QHash<QString, QString> systems;
    if (!catalog)
        return systems;
    // Codes whose first parameter row has been seen, with or without a system.
    QSet<QString> seen;
    try {
        for (const DbRow &row : catalog->queryRows(QStringLiteral("SELECT code, system_code FROM parameter"))) {
            const std::optional<QString> code = row.optionalText(QStringLiteral("code"));
            if (!code || seen.contains(*code))
                continue;
            // Marked before the system is looked at, so the first row decides even when it names
            // none: with rows (A, null) and (A, X), A stays unmapped here and is left to the link
            // table.
            seen.insert(*code);
            const std::optional<QString> system = row.optionalText(QStringLiteral("system_code"));
            if (system && !trim(*system).isEmpty())
                systems.insert(*code, *system);
        }
    } catch (const std::exception &) {
        // An older catalogue without the column names systems in parameter_system only.
    }
    try {
        QSet<QString> linked;
        for (const DbRow &row :
             catalog->queryRows(QStringLiteral("SELECT parameter_code, system_code FROM parameter_system"))) {
            const std::optional<QString> code = row.optionalText(QStringLiteral("parameter_code"));
            if (!code || systems.contains(*code) || linked.contains(*code))
                continue;
            // The same rule for links: a first link without a system also blocks the later links
            // of that code.
            linked.insert(*code);
            if (const std::optional<QString> system = row.optionalText(QStringLiteral("system_code")))
                systems.insert(*code, *system);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("Corvane: systems of parameters unavailable: ")
                + QString::fromUtf8(error.what());
    }
    return systems;
}

} // namespace corvane
