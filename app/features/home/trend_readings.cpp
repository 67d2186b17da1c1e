/*
 * Derives the values and texts the trend panel shows from stored readings, reports and notes, as
 * free functions that keep no state. seriesOf cuts the readings down to a range, and its result
 * suits selectedOf and summaryOf. Both read list order as time order, the last entry being the
 * newest and the first giving the "since" year. Nothing here sorts, so the readings must come in
 * oldest first.
 */
#include "features/home/trend_readings.h"

#include "dart_date.h"
#include "data/range_text.h"
#include "number_text.h"
#include "text_util.h"
#include "widgets/date_text.h"
#include "widgets/report_title.h"

namespace corvane {

namespace trend_panel {

QDateTime rangeCutoff(TrendRange range, const QDate &today)
{
    const int years = range == TrendRange::y1 ? 1 : range == TrendRange::y3 ? 3 : 0;
    // Zero years means no cut-off; the invalid QDateTime returned here is what seriesOf tests for.
    if (years == 0)
        return {};
    // Only the year moves: y3 on 15 June 2024 gives midnight of 15 June 2021.
    return localMidnight(lenientDate(today.year() - years, today.month(), today.day()));
}

QList<ObservationRecord> seriesOf(const QList<ObservationRecord> &readings, TrendRange range,
                                  const QDate &today)
{
    const QDateTime cutoff = rangeCutoff(range, today);
    if (!cutoff.isValid())
        return readings;
    QList<ObservationRecord> kept;
    for (const ObservationRecord &reading : readings) {
        if (reading.observedAt >= cutoff)
            kept.append(reading);
    }
    return kept;
}

std::optional<ObservationRecord> selectedOf(const QList<ObservationRecord> &series,
                                            const std::optional<QString> &selectedId)
{
    if (series.isEmpty())
        return std::nullopt;
    // An id the series lacks, such as a reading a shorter range has cut off, falls through to the
    // last reading.
    if (selectedId) {
        for (const ObservationRecord &reading : series) {
            if (reading.id == *selectedId)
                return reading;
        }
    }
    return series.last();
}

Summary summaryOf(const QList<ObservationRecord> &series)
{
    const ObservationRecord *highest = nullptr;
    const ObservationRecord *lowest = nullptr;
    for (const ObservationRecord &reading : series) {
        // Readings without a number cannot be ranked, but they still count in the tests card.
        if (!reading.valueNum)
            continue;
        // The strict comparison keeps the first of equals: in 5, 7, 7 the second reading stays
        // highest.
        if (!highest || *reading.valueNum > *highest->valueNum)
            highest = &reading;
        if (!lowest || *reading.valueNum < *lowest->valueNum)
            lowest = &reading;
    }
    const auto card = [](const ObservationRecord *reading) -> SummaryCard {
        if (!reading)
            return { QStringLiteral("—"), {} };
        // The card shows the value as reported, not the number it was ranked by.
        return { reading->valueReported,
                 chartMonthText(reading->observedAt.date()) };
    };
    Summary summary { card(highest), card(lowest), { QString::number(series.size()), {} } };
    // first() needs a non-empty list; an empty series gives "0" with no line below it.
    if (!series.isEmpty())
        summary.tests.subLine = QStringLiteral("since %1").arg(series.first().observedAt.date().year());
    return summary;
}

QString rangeBoundsLabel(const ObservationRecord &reading)
{
    if (!reading.refLow && !reading.refHigh)
        return QStringLiteral("No printed range on this reading");
    return QStringLiteral("Lab ") + rangeText(reading.refLow, reading.refHigh, &doubleText);
}

QString rangeAttribution(const ObservationRecord &reading, const QList<ReportRecord> &reports)
{
    for (const ReportRecord &report : reports) {
        if (report.id != reading.reportId)
            continue;
        const QString title = report.title.trimmed();
        if (!title.isEmpty())
            return QStringLiteral("Range as printed · ") + displayReportTitle(title);
        // The matching report decides, so a blank title ends the search and gives the general
        // wording.
        break;
    }
    return QStringLiteral("Range as printed on this reading");
}

QString noteWhen(const NoteRecord &note)
{
    const QString &kind = note.whenKind;
    const QString start = note.startYmd.value_or(QString());
    if (kind == QLatin1String("period"))
        return storedDayText(start) + QStringLiteral(" → ") + storedDayText(note.endYmd.value_or(QString()));
    if (kind == QLatin1String("day"))
        return storedDayText(start);
    return QStringLiteral("undated");
}

QString noteText(const NoteRecord &note)
{
    const QString body = note.body.trimmed();
    if (!body.isEmpty())
        return body;
    return note.title.isEmpty() ? QStringLiteral("Note") : note.title;
}

QString oftenTestedWithNames(const QString &codes, CatalogQueries &catalog)
{
    QStringList parts;
    // Semicolons and commas both separate codes, and blank parts are dropped: "A; B,,C" gives A, B
    // and C.
    for (const QString &part :
         QString(codes).replace(QLatin1Char(';'), QLatin1Char(',')).split(QLatin1Char(','))) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    if (parts.isEmpty())
        return codes;
    const QStringList names = catalog.parameterDisplayNames(parts);
    return names.isEmpty() ? codes : names.join(kDot);
}

} // namespace trend_panel

} // namespace corvane
