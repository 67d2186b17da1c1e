#pragma once

#include "data/ref_range_suggestions.h"
#include "ref_band.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// How a lab printed the reference of one test: one low/high range, stage
// bands (adults, children…), or condition bands of which one applies to the
// person (trimesters, fasting or not).
enum class RefRangeMode { single, stage, condition };

// A limit as typed: thousands separators ignored ("1,250" is 1250); blank
// or anything that is not a number is no limit.
std::optional<double> parseRefLimit(const QString &text);

// Condition bands name a state the person is in; stage bands a group of people.
RefRangeMode modeFromBands(const QList<RefBand> &bands);

// One band row as the user left it.
struct RefBandRow
{
    QString label {};
    QString low {};
    QString high {};
    std::optional<bool> safe {};

    static RefBandRow fromBand(const RefBand &band);
    // None while the row has no limit.
    std::optional<RefBand> toBand() const;

    friend bool operator==(const RefBandRow &, const RefBandRow &) = default;
};

// What a reading stores of its reference.
struct RefRangeSnapshot
{
    std::optional<QList<RefBand>> bands {};
    std::optional<double> high {};
    std::optional<double> low {};

    friend bool operator==(const RefRangeSnapshot &, const RefRangeSnapshot &) = default;
};

// What a reading arrives with.
struct RefRangeStart
{
    QString low {};
    QString high {};
    // Parsed or stored bands; a non-empty list decides the mode.
    std::optional<QList<RefBand>> initialBands {};
    // Without bands, start with two empty stage rows instead of one range.
    bool preferStages = false;
};

// The editable reference of one reading: a low/high range, band rows and
// the mode saying which of them counts. Rows survive a switch to single, so
// switching back shows them again. A plain value: the editor view and the
// owning screen both work on it.
class RefRangeEditState
{
public:
    RefRangeEditState() = default;
    RefRangeEditState(QList<RefBandSetSuggestion> bandSuggestions, QList<RefRangeSuggestion> suggestions,
                      const RefRangeStart &start = {});

    RefRangeMode mode() const { return _mode; }
    const QString &low() const { return _low; }
    const QString &high() const { return _high; }
    void setLow(const QString &text) { _low = text; }
    void setHigh(const QString &text) { _high = text; }

    const QList<RefBandRow> &rows() const { return _rows; }
    void setRow(qsizetype index, const RefBandRow &row);

    // The row chosen as the condition that applies; meaningful in condition
    // mode only.
    std::optional<qsizetype> selectedCondition() const { return _selectedCondition; }
    void selectCondition(std::optional<qsizetype> index) { _selectedCondition = index; }

    // Earlier ranges and band sets of the test in the family, most frequent first.
    const QList<RefRangeSuggestion> &suggestions() const { return _suggestions; }
    const QList<RefBandSetSuggestion> &bandSuggestions() const { return _bandSuggestions; }

    std::optional<double> parsedLow() const { return parseRefLimit(_low); }
    std::optional<double> parsedHigh() const { return parseRefLimit(_high); }
    // The bands of the rows that have a limit; none in single mode or when
    // no row has one.
    std::optional<QList<RefBand>> parsedBands() const;
    // False only in condition mode without a valid chosen band.
    bool hasSelectedCondition() const;

    // Rows without a limit drop out; with no band left the reading is a
    // single range. A condition reading with no choice takes the first band.
    RefRangeSnapshot snapshot() const;

    // Leaving bands for single asks first, since the range then takes the
    // outer limits of the bands.
    bool switchNeedsConfirmation(RefRangeMode mode) const;
    // Switches as confirmed. Rows stay; entering a band mode without rows
    // starts one from the single range and an empty one.
    void switchMode(RefRangeMode mode);

    void addRow();
    // Keeps the chosen condition on the same band where it can; does nothing
    // to the last row, which always stays.
    void removeRow(qsizetype index);

    // A history range chip: its limits become the range.
    void applySuggestion(const RefRangeSuggestion &suggestion);
    // Replaces the rows with a band set; the range holds its outer limits.
    void applyBandSet(const QList<RefBand> &bands);

    // Fills a blank range from the most frequent earlier one.
    void autofillRefsFromHistory();
    // Applies the most frequent earlier band set to a reading with no
    // limit anywhere.
    void autofillBandsFromHistory();

    // Chip texts: the first three ranges ("3.5–5 mmol/L"), then every band set
    // (all but the first with their count), under the first one's caption.
    QStringList rangeChipLabels() const;
    QStringList bandSetChipLabels() const;
    QString bandHistoryCaption() const;

    friend bool operator==(const RefRangeEditState &, const RefRangeEditState &) = default;

private:
    void _setOuterLimits(const QList<RefBand> &bands);

    QString _low;
    QString _high;
    RefRangeMode _mode = RefRangeMode::single;
    QList<RefBandRow> _rows;
    std::optional<qsizetype> _selectedCondition;
    QList<RefRangeSuggestion> _suggestions;
    QList<RefBandSetSuggestion> _bandSuggestions;
};

} // namespace corvane
