#pragma once

#include "evidence.h"
#include "extraction_outcome.h"
#include "layout.h"
#include "match_catalog.h"
#include "word_box.h"

#include <QList>
#include <QStringList>

namespace corvane {

struct ExtractionPipelineResult
{
    QList<LayoutRow> rows;              // the rebuilt layout of all pages
    QList<ScoredExtractionRow> scored;  // in row order
    // Rows under columns of several results whose current cell is not
    // certain, as printed: none of their values may be read.
    QStringList unsureRows;
};

// Word boxes of a whole report -> its layout and its scored result rows:
// layout rebuild, zoning, token parsing, then matching against the catalogue.
ExtractionPipelineResult runExtractionPipeline(const QList<WordBox> &boxes, const MatchCatalog &catalog);

} // namespace corvane
