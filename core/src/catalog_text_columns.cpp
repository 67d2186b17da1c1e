/*
 * Holds two fixed lists of column names, each built on the first call and then handed out by
 * reference, so callers share one list that lives until the program ends.
 */
#include "catalog_text_columns.h"

namespace corvane {

const QStringList &parameterInfoColumns()
{
    static const QStringList columns = {
        QStringLiteral("what_it_measures"),    QStringLiteral("why_its_tested"),
        QStringLiteral("before_the_test"),     QStringLiteral("what_can_shift_it"),
        QStringLiteral("above_range_general"), QStringLiteral("below_range_general"),
        QStringLiteral("closing_line"),        QStringLiteral("often_tested_with"),
        QStringLiteral("reminder_default"),    QStringLiteral("sources"),
        QStringLiteral("review_status"),       QStringLiteral("version"),
    };
    return columns;
}

const QStringList &systemInfoColumns()
{
    // Two names, why_its_tested and closing_line, are in both lists, so a column name alone does
    // not tell its table.
    static const QStringList columns = {
        QStringLiteral("name"),      QStringLiteral("what_it_does"), QStringLiteral("why_its_tested"),
        QStringLiteral("key_tests"), QStringLiteral("good_to_know"), QStringLiteral("closing_line"),
    };
    return columns;
}

} // namespace corvane
