#pragma once

#include "data/models.h"
#include "widgets/ref_range_edit_state.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

class LocalStore;

// One matched line of a report as the review and import screens edit it.
struct EditableMatch
{
    int page = 1;
    QString code {};
    QString name {};
    QString value {};
    QString unit {};
    RefRangeEditState range {};
    QString sourceLine {};
    bool included = true;

    // Counts towards what is saved: ticked and with a value.
    bool isSaveable() const;

    // A row for a parsed line, with the household's earlier ranges of the
    // test as suggestions (none without an active profile) and, where the
    // line printed no range, the most usual earlier one filled in.
    static std::unique_ptr<EditableMatch> fromLine(const ParsedLabLine &line, const LocalStore &store);
};

} // namespace corvane
