#pragma once

#include "data/models.h"
#include "widgets/ref_range_edit_state.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

class LocalStore;
struct LabTextCatalog;

// "Haemoglobin cannot be 99999 g/dL (possible: 1 – 25 g/dL). Check the
// value." for a value outside what the test can physically take; none for
// any other value or text.
std::optional<QString> impossibleValueWarning(const LabTextCatalog &catalog, const QString &code,
                                              const QString &value, const QString &unit);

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
    // Why the value needs a second look (a value the test cannot take); such
    // a row starts unticked.
    std::optional<QString> warning {};

    // Counts towards what is saved: ticked and with a value.
    bool isSaveable() const;

    // A row for a parsed line, with the household's earlier ranges of the
    // test as suggestions (none without an active profile) and, where the
    // line printed no range, the most usual earlier one filled in.
    // With the catalogue's tables, a value the test cannot take comes with
    // a warning and unticked.
    static std::unique_ptr<EditableMatch> fromLine(const ParsedLabLine &line, const LocalStore &store,
                                                   const LabTextCatalog *catalog = nullptr);
};

} // namespace corvane
