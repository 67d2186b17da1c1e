#pragma once

#include "ref_band.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// The catalogue's usual range of a test for one sex.
struct DefaultRefRange
{
    std::optional<double> low {};
    std::optional<double> high {};

    friend bool operator==(const DefaultRefRange &, const DefaultRefRange &) = default;
};

// The range and unit an earlier report of a test carried.
struct RefRangeHistoryRow
{
    std::optional<double> low {};
    std::optional<double> high {};
    QString unit {}; // empty when the report had none
};

// The band set and unit an earlier report of a test carried.
struct RefBandSetHistoryRow
{
    std::optional<QList<RefBand>> bands {};
    QString unit {};
};

// A range that earlier reports carried, with how often and in which unit.
struct RefRangeSuggestion
{
    std::optional<double> low {};
    std::optional<double> high {};
    std::optional<QString> unit {}; // the unit seen most often with it
    int count = 0;

    // "4–10"; a missing bound is "—".
    QString rangeLabel() const;

    friend bool operator==(const RefRangeSuggestion &, const RefRangeSuggestion &) = default;
};

// A band set that earlier reports carried.
struct RefBandSetSuggestion
{
    QList<RefBand> bands {};
    std::optional<QString> unit {};
    int count = 0;

    // Up to three bands and the unit ("Desirable ≤ 200 · High ≥ 240 mg/dL"),
    // then " · +N more" for the rest: the count stands apart from the last
    // limit, so that "240 +1 mg/dL" cannot read as a sum.
    QString chipLabel() const;

    friend bool operator==(const RefBandSetSuggestion &, const RefBandSetSuggestion &) = default;
};

// Groups equal ranges (a missing bound is a value of its own), most frequent
// first, then by low, high (missing last) and unit.
QList<RefRangeSuggestion> buildRefRangeSuggestions(const QList<RefRangeHistoryRow> &rows);
// Groups band sets by their normalised key, most frequent first, then by key.
QList<RefBandSetSuggestion> buildRefBandSetSuggestions(const QList<RefBandSetHistoryRow> &rows);

// A limit as the range fields show it: "150", "0.5".
QString formatRefNum(double value);

// True when neither limit text holds anything but blanks.
bool refsBothEmpty(const QString &low, const QString &high);
// True when no band has a limit and neither limit text holds anything.
bool refsAndBandsEmpty(const std::optional<QList<RefBand>> &bands, const QString &low, const QString &high);

} // namespace corvane
