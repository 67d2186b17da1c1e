/*
 * Reads note rows into records without rejecting a row for a column of the wrong type. Text
 * columns, the update time and the summary flag are checked by stored kind here, while tags and
 * chart codes come from the JSON list readers. The list function converts rows one by one and
 * keeps their order.
 */
#include "data/note_record.h"

#include "data/json_list_column.h"
#include "text_util.h"

namespace corvane {

namespace {

std::optional<QString> textColumn(const DbRow &row, const QString &column)
{
    return row.kind(column) == DbRow::Kind::Text ? std::optional(row.value(column).toString()) : std::nullopt;
}

qint64 millisOf(const DbRow &row, const QString &column)
{
    const QVariant value = row.value(column);
    switch (row.kind(column)) {
    case DbRow::Kind::Integer:
        return value.toLongLong();
    case DbRow::Kind::Real: {
        // The bounds lie just inside the qint64 range. The test is negated because comparisons
        // with NaN are false, so NaN takes this branch too.
        const double real = value.toDouble();
        // Out of range (or not a number) reads as no time rather than as garbage.
        if (!(real > -9.2e18 && real < 9.2e18))
            return 0;
        return qint64(real);
    }
    case DbRow::Kind::Text: {
        const QString text = trim(value.toString());
        bool ok = false;
        // Whole numbers are tried first because a double cannot hold all large integers exactly.
        // "1500.7" fails here, parses as a real below and is cut to 1500.
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        const double real = text.toDouble(&ok);
        return ok && real > -9.2e18 && real < 9.2e18 ? qint64(real) : 0;
    }
    default:
        return 0;
    }
}

} // namespace

NoteRecord NoteRecord::fromRow(const DbRow &row)
{
    NoteRecord note;
    note.id = textColumn(row, QStringLiteral("id")).value_or(QString());
    note.title = textColumn(row, QStringLiteral("title")).value_or(QString());
    note.body = textColumn(row, QStringLiteral("body")).value_or(QString());
    note.whenKind = textColumn(row, QStringLiteral("when_kind")).value_or(QStringLiteral("none"));
    note.startYmd = textColumn(row, QStringLiteral("start_ymd"));
    note.endYmd = textColumn(row, QStringLiteral("end_ymd"));
    note.tags = noteTags(row);
    note.chartCodes = habitChartCodes(row);
    // Only an integer 1 switches this on; a text "1" or a real 1.0 reads as false.
    note.includeInDoctorSummary
        = row.kind(QStringLiteral("include_in_doctor_summary")) == DbRow::Kind::Integer
        && row.value(QStringLiteral("include_in_doctor_summary")).toLongLong() == 1;
    note.updatedAtMs = millisOf(row, QStringLiteral("updated_at"));
    return note;
}

QList<NoteRecord> noteRecordsOf(const QList<DbRow> &rows)
{
    QList<NoteRecord> notes;
    notes.reserve(rows.size());
    for (const DbRow &row : rows)
        notes.append(NoteRecord::fromRow(row));
    return notes;
}

} // namespace corvane
