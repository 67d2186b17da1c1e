/*
 * Builds a CSV text from observations and writes it to a temporary export file. Each record
 * becomes one line, with its text fields escaped and its numeric limits formatted separately. The
 * export takes the store's observations and clock, and encodes the text as UTF-8.
 */
#include "data/observations_csv.h"

#include "dart_date.h"
#include "data/export_files.h"
#include "data/local_store.h"
#include "number_text.h"
#include "platform/clock.h"

#include <QStringList>

namespace corvane {

namespace {

// Quoted only for a comma, a double quote or a line feed; a lone carriage
// return is written as it stands.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, so a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString limitField(const std::optional<double> &limit)
{
    // A missing limit leaves the field empty, which keeps it distinct from a limit of 0.
    return limit ? doubleText(*limit) : QString();
}

} // namespace

QString observationsCsvText(const QList<ObservationRecord> &observations)
{
    QString csv = QStringLiteral(
        "profile_id,report_id,parameter_code,parameter_name,observed_at,value,unit,ref_low,ref_high,flag\n");
    for (const ObservationRecord &observation : observations) {
        // The order must match the ten header names above, as nothing else ties a value to its
        // column.
        const QStringList fields {
            csvField(observation.profileId),
            csvField(observation.reportId),
            csvField(observation.parameterCode),
            csvField(observation.parameterName),
            csvField(localIsoText(observation.observedAt)),
            csvField(observation.valueReported),
            csvField(observation.unitReported),
            limitField(observation.refLow),
            limitField(observation.refHigh),
            csvField(observation.flag ? flagToDb(*observation.flag) : QString()),
        };
        csv += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return csv;
}

QString exportObservationsCsv(LocalStore &store)
{
    // The clock's milliseconds go into the name, so exports made at different times get different
    // files.
    return writeTempExportFile(QStringLiteral("lumenary-observations-%1.csv").arg(store.clock().nowMs()),
                               observationsCsvText(store.observations()).toUtf8());
}

} // namespace corvane
