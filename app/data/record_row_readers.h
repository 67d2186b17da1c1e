#pragma once

#include "dart_date.h"
#include "data/models.h"
#include "data/statement_row.h"

#include <QString>

#include <optional>
#include <utility>

namespace corvane {

// The rules that turn a stored report or observation row into its record,
// written once for both kinds of row: a DbRow (columns by name) and a
// StatementRow (columns looked up once, cells read from the engine). The
// reader is made from the row's columns and then reads any row of them.

template<typename Row> using RowColumn = decltype(rowColumn(std::declval<const Row &>(), QString()));

// Profiles, codes, units, flags, sources and bands: a handful of texts
// repeated over thousands of rows, read as one shared text each.

template<typename Row> class ReportRowReader
{
public:
    explicit ReportRowReader(const Row &columns)
        : _id(rowColumn(columns, QStringLiteral("id")))
        , _profileId(rowSharedColumn(columns, QStringLiteral("profile_id")))
        , _title(rowColumn(columns, QStringLiteral("title")))
        , _collectedAt(rowColumn(columns, QStringLiteral("collected_at")))
    { }

    // Throws RowError for a missing id, profile_id or collected_at, or a wrong kind.
    ReportRecord read(const Row &row) const { return read(row, fromEpochMs); }
    // localTime(ms) is the local date and time of an instant, as fromEpochMs gives it.
    template<typename LocalTime> ReportRecord read(const Row &row, const LocalTime &localTime) const
    {
        return {
            .id = row.text(_id),
            .profileId = row.text(_profileId),
            .title = row.optionalText(_title).value_or(QStringLiteral("Report")),
            .collectedAt = localTime(row.integer(_collectedAt)),
        };
    }

private:
    RowColumn<Row> _id, _profileId, _title, _collectedAt;
};

template<typename Row> class ObservationRowReader
{
public:
    explicit ObservationRowReader(const Row &columns)
        : _id(rowColumn(columns, QStringLiteral("id")))
        , _profileId(rowSharedColumn(columns, QStringLiteral("profile_id")))
        , _reportId(rowColumn(columns, QStringLiteral("report_id")))
        , _parameterCode(rowSharedColumn(columns, QStringLiteral("parameter_code")))
        , _observedAt(rowColumn(columns, QStringLiteral("observed_at")))
        , _valueReported(rowColumn(columns, QStringLiteral("value_reported")))
        , _unitReported(rowSharedColumn(columns, QStringLiteral("unit_reported")))
        , _valueNum(rowColumn(columns, QStringLiteral("value_num")))
        , _refLow(rowColumn(columns, QStringLiteral("ref_low")))
        , _refHigh(rowColumn(columns, QStringLiteral("ref_high")))
        , _refBandsJson(rowSharedColumn(columns, QStringLiteral("ref_bands_json")))
        , _flag(rowSharedColumn(columns, QStringLiteral("flag")))
        , _source(rowSharedColumn(columns, QStringLiteral("source")))
        , _savedAt(rowColumn(columns, QStringLiteral("saved_at")))
    { }

    // nameOf(code) is the catalogue's name of a code, or none (the code
    // stands in); decodeBands(text) reads the stored band text. Throws
    // RowError for a missing id, profile_id, parameter_code, observed_at or
    // value_reported, or a wrong kind; the code is checked first.
    template<typename NameOf, typename DecodeBands>
    ObservationRecord read(const Row &row, const NameOf &nameOf, DecodeBands &&decodeBands) const
    {
        return read(row, nameOf, std::forward<DecodeBands>(decodeBands), fromEpochMs);
    }
    // localTime(ms) is the local date and time of an instant, as fromEpochMs gives it.
    template<typename NameOf, typename DecodeBands, typename LocalTime>
    ObservationRecord read(const Row &row, const NameOf &nameOf, DecodeBands &&decodeBands,
                           const LocalTime &localTime) const
    {
        const QString code = row.text(_parameterCode);
        return {
            .id = row.text(_id),
            .profileId = row.text(_profileId),
            .reportId = row.optionalText(_reportId).value_or(QString()),
            .parameterCode = code,
            .parameterName = std::optional<QString>(nameOf(code)).value_or(code),
            .observedAt = localTime(row.integer(_observedAt)),
            .valueReported = row.text(_valueReported),
            .unitReported = row.optionalText(_unitReported).value_or(QString()),
            .valueNum = row.optionalReal(_valueNum),
            .refLow = row.optionalReal(_refLow),
            .refHigh = row.optionalReal(_refHigh),
            .refBands = decodeBands(row.optionalText(_refBandsJson)),
            .flag = flagFromDb(row.optionalText(_flag)),
            .source = row.optionalText(_source),
            .savedAt = row.optionalInteger(_savedAt).value_or(0),
        };
    }

private:
    RowColumn<Row> _id, _profileId, _reportId, _parameterCode, _observedAt, _valueReported, _unitReported,
        _valueNum, _refLow, _refHigh, _refBandsJson, _flag, _source, _savedAt;
};

} // namespace corvane
