/*
 * Builds a small catalogue database for tests from scratch: the old file goes, then one
 * transaction creates the tables, stores the version and runs the caller's statements. That order
 * lets the statements fill any of the tables.
 */
#include "support/catalog_file.h"

#include "data/database.h"

#include <QFile>

namespace corvane {

namespace {

// Each entry is what follows CREATE TABLE. Neighbouring literals without a comma between them join
// into one entry, so a comma ends a table and must not be added inside one.
const QStringList kTables = {
    "catalog_meta (key TEXT PRIMARY KEY, value TEXT)",
    "body_system (code TEXT, name TEXT, covers TEXT)",
    "system_info (system_code TEXT, lang TEXT, name TEXT, what_it_does TEXT, why_its_tested TEXT, "
    "key_tests TEXT, good_to_know TEXT, closing_line TEXT)",
    "panel (code TEXT, name TEXT)",
    "parameter (code TEXT, name TEXT, short_name TEXT, canonical_unit TEXT, system_code TEXT)",
    "panel_parameter (panel_code TEXT, parameter_code TEXT, position INTEGER)",
    "parameter_system (parameter_code TEXT, system_code TEXT)",
    "parameter_alias (alias_norm TEXT, parameter_code TEXT)",
    "unit_alias (alias_norm TEXT, unit_code TEXT)",
    "physical_limit (parameter_code TEXT, low REAL, high REAL, unit TEXT)",
    "default_ref_range (parameter_code TEXT, sex TEXT, age_min_days INTEGER, low REAL, high REAL)",
    "parameter_info (parameter_code TEXT, lang TEXT, what_it_measures TEXT, why_its_tested TEXT, "
    "before_the_test TEXT, what_can_shift_it TEXT, above_range_general TEXT, below_range_general TEXT, "
    "closing_line TEXT, often_tested_with TEXT, reminder_default TEXT, sources TEXT, review_status TEXT, "
    "version TEXT)",
};

} // namespace

void writeCatalogFile(const QString &path, const QString &version, const QStringList &statements)
{
    // The tables are created without IF NOT EXISTS, so a file left from an earlier call would make
    // them fail.
    QFile::remove(path);
    // No NOT NULL constraints: tests plant the malformed rows a catalogue might hold.
    Database db = Database::open(path);
    db.transaction([&] {
        for (const QString &table : kTables)
            db.execute(QStringLiteral("CREATE TABLE ") + table);
        // The key is the primary key, so a statement that inserts 'version' again fails unless the
        // version given here is empty.
        if (!version.isEmpty())
            db.execute(QStringLiteral("INSERT INTO catalog_meta (key, value) VALUES ('version', ?)"),
                       { version });
        // Run in the given order, so a later statement can build on the rows of an earlier one.
        for (const QString &statement : statements)
            db.execute(statement);
    });
}

} // namespace corvane
