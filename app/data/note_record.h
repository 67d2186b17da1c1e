#pragma once

#include "data/db_row.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// A note as the pages read it. The store hands notes over as rows; this is
// the one place that knows their columns and reads them leniently: a column
// that is absent or of another type reads as empty (as "none" for the kind).
struct NoteRecord
{
    QString id {};
    QString title {};
    QString body {};
    QString whenKind = QStringLiteral("none"); // "none", "day", "period", or as stored
    // "yyyy-MM-dd" as stored (not checked); none when not text.
    std::optional<QString> startYmd {};
    std::optional<QString> endYmd {};
    QStringList tags {};
    QStringList chartCodes {};
    bool includeInDoctorSummary = false;
    // Milliseconds since the epoch, from an integer, a real or a numeric text; else 0.
    qint64 updatedAtMs = 0;

    static NoteRecord fromRow(const DbRow &row);

    friend bool operator==(const NoteRecord &, const NoteRecord &) = default;
};

QList<NoteRecord> noteRecordsOf(const QList<DbRow> &rows);

} // namespace corvane
