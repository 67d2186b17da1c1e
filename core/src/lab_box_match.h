#pragma once

#include "lab_text_catalog.h"
#include "line_account.h"
#include "parsed_lab_line.h"
#include "word_box.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

// Reads the result lines of a report from its word boxes. With 4 or more
// non-blank boxes the rows are rebuilt, zoned, parsed and scored against the
// catalogue; every accepted or reviewable row gives a line (with its score and
// status), and the lab-text matcher adds what it finds in the rebuilt text
// for pages and codes the rows did not give. With fewer boxes, or when no row
// gives a line, the lab-text matcher reads the text alone. Pure apart from
// reading the catalogue tables, which may throw. Where an account is given,
// it learns the report's lines (the rebuilt rows, or the text's lines when
// the rows are not read) and the rows named as not read.
QList<ParsedLabLine> matchLabBoxes(LabCatalogSource &tables, const QList<WordBox> &boxes,
                                   const QString &bandText, const QString &text,
                                   LineAccount *account = nullptr);

} // namespace corvane
