#pragma once

#include "data/store_context.h"
#include "parsed_lab_line.h"
#include "word_box.h"

#include <QList>
#include <QString>

namespace corvane {

// The store's word-box path of report import.
class LabBoxEntry : protected virtual StoreContext
{
public:
    // `bandText` and `text` are both the report's extracted text. Throws
    // StateError while the catalogue is closed and DatabaseError (or
    // RowError) when it cannot be read.
    QList<ParsedLabLine> parseLabFromBoxes(const QList<WordBox> &boxes, const QString &bandText,
                                           const QString &text);
};

} // namespace corvane
