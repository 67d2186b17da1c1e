#pragma once

#include "data/models.h"
#include "data/ref_range_suggestions.h"
#include "ref_band.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

class LocalStore;

// The limits and bands a reading's range stores.
struct RangeSnapshot
{
    std::optional<QList<RefBand>> bands {};
    std::optional<double> high {};
    std::optional<double> low {};
};

// A reading's reference range as the user edits it: the low and high texts
// and the bands the report printed.
struct ReviewRange
{
    QString low {};
    QString high {};
    std::optional<QList<RefBand>> bands {};
    QList<RefRangeSuggestion> suggestions {};
    QList<RefBandSetSuggestion> bandSuggestions {};

    RangeSnapshot snapshot() const;
};

// One matched line of a report as the review and import screens edit it.
struct EditableMatch
{
    int page = 1;
    QString code {};
    QString name {};
    QString value {};
    QString unit {};
    ReviewRange range {};
    QString sourceLine {};
    bool included = true;

    // Counts towards what is saved: ticked and with a value.
    bool isSaveable() const;

    // A row for a parsed line, with the household's earlier ranges of the
    // test as suggestions (none without an active profile) and, where the
    // line printed no range, the most usual earlier one filled in.
    static std::unique_ptr<EditableMatch> fromLine(const ParsedLabLine &line, const LocalStore &store,
                                                   const std::optional<QString> &profileId);
};

} // namespace corvane
