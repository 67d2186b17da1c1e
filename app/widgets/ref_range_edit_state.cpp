/*
 * Keeps the reference as the texts the user typed and parses them only when a number or band is
 * asked for, so half-typed input survives. The single range and the band rows are held side by
 * side, and the mode decides which of them snapshot() reads first. Switching modes and applying a
 * band set carry limits from one to the other.
 */
#include "widgets/ref_range_edit_state.h"

#include "number_text.h"
#include "text_util.h"

#include <algorithm>

namespace corvane {

namespace {

// A qsizetype, as std::min needs both arguments of one type.
constexpr qsizetype kRangeChips = 3;

QString limitText(std::optional<double> value)
{
    // No limit becomes blank text, which parseRefLimit() reads back as no limit.
    return value ? formatRefNum(*value) : QString();
}

} // namespace

std::optional<double> parseRefLimit(const QString &text)
{
    QString digits = trim(text);
    digits.remove(QLatin1Char(','));
    if (digits.isEmpty())
        return std::nullopt;
    return parseDouble(digits);
}

RefRangeMode modeFromBands(const QList<RefBand> &bands)
{
    // Never gives single, even for an empty list.
    return isConditionBandSet(bands) ? RefRangeMode::condition : RefRangeMode::stage;
}

RefBandRow RefBandRow::fromBand(const RefBand &band)
{
    return { band.label().value_or(QString()), limitText(band.low()), limitText(band.high()), band.safe() };
}

std::optional<RefBand> RefBandRow::toBand() const
{
    const std::optional<double> lowLimit = parseRefLimit(low);
    const std::optional<double> highLimit = parseRefLimit(high);
    // One limit is enough, so a row with only a high of 5 is a band, while a row with only a name
    // is not. The test is for presence, so a limit of 0 counts.
    if (!lowLimit && !highLimit)
        return std::nullopt;
    const QString name = trim(label);
    return RefBand(name.isEmpty() ? std::nullopt : std::optional(name), lowLimit, highLimit, safe);
}

RefRangeEditState::RefRangeEditState(QList<RefBandSetSuggestion> bandSuggestions,
                                     QList<RefRangeSuggestion> suggestions, const RefRangeStart &start)
    : _low(start.low)
    , _high(start.high)
    , _suggestions(std::move(suggestions))
    , _bandSuggestions(std::move(bandSuggestions))
{
    // Initial bands win over preferStages. No condition is chosen here even when the bands are
    // conditions, unlike in applyBandSet(), so the choice is left to the user.
    if (start.initialBands && !start.initialBands->isEmpty()) {
        _mode = modeFromBands(*start.initialBands);
        for (const RefBand &band : *start.initialBands)
            _rows.append(RefBandRow::fromBand(band));
    } else if (start.preferStages) {
        _mode = RefRangeMode::stage;
        _rows = { RefBandRow {}, RefBandRow {} };
    }
}

void RefRangeEditState::setRow(qsizetype index, const RefBandRow &row)
{
    // An index outside the rows is ignored.
    if (index >= 0 && index < _rows.size())
        _rows[index] = row;
}

std::optional<QList<RefBand>> RefRangeEditState::parsedBands() const
{
    if (_mode == RefRangeMode::single)
        return std::nullopt;
    QList<RefBand> bands;
    for (const RefBandRow &row : _rows) {
        if (std::optional<RefBand> band = row.toBand())
            bands.append(*band);
    }
    if (bands.isEmpty())
        return std::nullopt;
    return bands;
}

bool RefRangeEditState::hasSelectedCondition() const
{
    // The other modes have nothing to choose, so they count as complete.
    if (_mode != RefRangeMode::condition)
        return true;
    const std::optional<QList<RefBand>> bands = parsedBands();
    return bands && _selectedCondition && *_selectedCondition >= 0 && *_selectedCondition < bands->size();
}

RefRangeSnapshot RefRangeEditState::snapshot() const
{
    const std::optional<QList<RefBand>> bands = parsedBands();
    if (!bands)
        return { std::nullopt, parsedHigh(), parsedLow() };
    if (_mode == RefRangeMode::condition) {
        const RefLimits band = conditionBandLimits(*bands, _selectedCondition).value_or(RefLimits {});
        return { bands, band.high, band.low };
    }
    // Typed single limits win over the bands' envelope, even when the rows
    // were edited after the limits were carried over into them.
    const RefLimits limits = limitsWithBands({ parsedLow(), parsedHigh() }, *bands);
    return { bands, limits.high, limits.low };
}

bool RefRangeEditState::switchNeedsConfirmation(RefRangeMode mode) const
{
    // Rows without any limit have nothing to carry over, so leaving them asks nothing.
    return mode == RefRangeMode::single && _mode != RefRangeMode::single && parsedBands().has_value();
}

void RefRangeEditState::switchMode(RefRangeMode mode)
{
    if (mode == _mode)
        return;
    if (mode == RefRangeMode::single) {
        // Must run before the mode changes, since parsedBands() gives none in single mode. Without
        // bands the typed low and high stay as they are.
        if (const std::optional<QList<RefBand>> bands = parsedBands())
            _setOuterLimits(*bands);
        _mode = mode;
        return;
    }
    // A range of 3.5 to 5 starts as one unnamed row with those limits and a blank row after it.
    // Existing rows are left alone, even if the range has changed since.
    if (_rows.isEmpty())
        _rows = { RefBandRow { .low = trim(_low), .high = trim(_high) }, RefBandRow {} };
    _mode = mode;
    if (mode == RefRangeMode::condition) {
        // A choice made earlier is kept, as switching to single does not clear it; only stage mode
        // does.
        if (!_selectedCondition)
            _selectedCondition = 0;
    } else {
        _selectedCondition.reset();
    }
}

void RefRangeEditState::addRow()
{
    _rows.append(RefBandRow {});
}

void RefRangeEditState::removeRow(qsizetype index)
{
    if (_rows.size() < 2 || index < 0 || index >= _rows.size())
        return;
    _rows.removeAt(index);
    if (!_selectedCondition)
        return;
    const qsizetype left = _rows.size();
    qsizetype &selected = *_selectedCondition;
    // With three rows and the last chosen (2), removing row 0 leaves two, so the choice becomes 1,
    // still the same band. Removing the chosen row itself falls back to the first row, or to the
    // new last row if it was the last.
    if (selected >= left)
        selected = left - 1;
    else if (selected == index)
        selected = 0;
    else if (index < selected)
        --selected;
}

void RefRangeEditState::applySuggestion(const RefRangeSuggestion &suggestion)
{
    // Both texts are replaced, so a limit the suggestion lacks is blanked. Mode and rows stay
    // untouched.
    _low = limitText(suggestion.low);
    _high = limitText(suggestion.high);
}

void RefRangeEditState::applyBandSet(const QList<RefBand> &bands)
{
    _rows.clear();
    _mode = modeFromBands(bands);
    for (const RefBand &band : bands)
        _rows.append(RefBandRow::fromBand(band));
    // An empty set still leaves one blank row to type in.
    if (_rows.isEmpty())
        _rows.append(RefBandRow {});
    _selectedCondition = _mode == RefRangeMode::condition ? std::optional<qsizetype>(0) : std::nullopt;
    _setOuterLimits(bands);
}

void RefRangeEditState::autofillRefsFromHistory()
{
    if (_suggestions.isEmpty() || !refsBothEmpty(_low, _high))
        return;
    applySuggestion(_suggestions.first());
}

void RefRangeEditState::autofillBandsFromHistory()
{
    if (_bandSuggestions.isEmpty() || !refsAndBandsEmpty(parsedBands(), _low, _high))
        return;
    applyBandSet(_bandSuggestions.first().bands);
}

QStringList RefRangeEditState::rangeChipLabels() const
{
    QStringList labels;
    for (const RefRangeSuggestion &suggestion :
         _suggestions.first(std::min(_suggestions.size(), kRangeChips))) {
        const QString unit = suggestion.unit ? trim(*suggestion.unit) : QString();
        labels.append(unit.isEmpty() ? suggestion.rangeLabel()
                                     : suggestion.rangeLabel() + QLatin1Char(' ') + *suggestion.unit);
    }
    return labels;
}

QStringList RefRangeEditState::bandSetChipLabels() const
{
    QStringList labels;
    for (qsizetype i = 0; i < _bandSuggestions.size(); ++i) {
        const RefBandSetSuggestion &suggestion = _bandSuggestions.at(i);
        // The first set's count is already in bandHistoryCaption(), so its chip leaves it out; a
        // later set seen 4 times ends in "(4×)".
        labels.append(i == 0 ? suggestion.chipLabel()
                             : suggestion.chipLabel() + QStringLiteral(" (")
                              + QString::number(suggestion.count) + QStringLiteral("\u00d7)"));
    }
    return labels;
}

QString RefRangeEditState::bandHistoryCaption() const
{
    if (_bandSuggestions.isEmpty())
        return {};
    return QStringLiteral("From your history (") + QString::number(_bandSuggestions.first().count)
        + QStringLiteral("\u00d7)");
}

void RefRangeEditState::_setOuterLimits(const QList<RefBand> &bands)
{
    // Overwrites both texts; an end without a limit in the envelope becomes blank.
    const RefBandEnvelope envelope = envelopeFromBands(bands);
    _low = limitText(envelope.low);
    _high = limitText(envelope.high);
}

} // namespace corvane
