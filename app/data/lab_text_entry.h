#pragma once

#include "data/store_context.h"
#include "parsed_lab_line.h"

#include <QList>
#include <QString>

namespace corvane {

// The store's text path of report import.
class LabTextMatcher : protected virtual StoreContext
{
public:
    // `text` is the report text after normalizeOcrLabText, `bandText` the
    // text before it. Throws StateError while the catalogue is closed and
    // DatabaseError when it cannot be read.
    QList<ParsedLabLine> parseLabText(const QString &text, const QString &bandText);
};

} // namespace corvane
