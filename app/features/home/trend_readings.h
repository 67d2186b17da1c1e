#pragma once

#include "data/catalog_queries.h"
#include "data/models.h"
#include "data/note_record.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// The period of readings the trend panel shows.
enum class TrendRange { y1, y3, all };

// What the panel derives from the store on every build.
namespace trend_panel {

// Local midnight of the same day one or three calendar years back (a
// 29 February the earlier year lacks becomes 1 March); invalid for all.
QDateTime rangeCutoff(TrendRange range, const QDate &today);
// The readings of the range, oldest first; one exactly at the cut-off stays.
QList<ObservationRecord> seriesOf(const QList<ObservationRecord> &readings, TrendRange range,
                                  const QDate &today);
// The reading with that id when the series has it, else the newest.
std::optional<ObservationRecord> selectedOf(const QList<ObservationRecord> &series,
                                            const std::optional<QString> &selectedId);

struct SummaryCard
{
    QString value;
    QString subLine; // empty: none
};
struct Summary
{
    SummaryCard highest;
    SummaryCard lowest;
    SummaryCard tests;
};
// "Highest" and "Lowest" among the numeric readings (the earlier one wins a
// tie), and how many readings there are since which year.
Summary summaryOf(const QList<ObservationRecord> &series);

// "Lab 3.5-5.0", "Lab --5.0", "Lab 3.5--", or "No printed range on this reading".
QString rangeBoundsLabel(const ObservationRecord &reading);
// "Range as printed · " and the report's title, when it has one.
QString rangeAttribution(const ObservationRecord &reading, const QList<ReportRecord> &reports);
// "1 Mar 2024 → 5 Mar 2024" for a period, the day for a day note, else "undated".
QString noteWhen(const NoteRecord &note);
// The body when it has one, else the title, else "Note".
QString noteText(const NoteRecord &note);
// "often_tested_with" as catalogue names joined by " · "; the text as it
// stands when it names no code.
QString oftenTestedWithNames(const QString &codes, CatalogQueries &catalog);

} // namespace trend_panel

} // namespace corvane
