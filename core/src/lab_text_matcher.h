#pragma once

#include "lab_text_catalog.h"
#include "parsed_lab_line.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// Reads the result lines of a report's text: at most one line per catalogue
// parameter and page, with the value as printed (its comparison sign kept),
// the unit, the printed limits and, where `bandText` prints them under the
// test's name, two or more labelled reference bands. Pages start at lines
// "--- page N"; text without them is page 1. Ordered by page, then name.
// Pure: never fails on any text. A line of a known test whose value cannot
// be read as printed (a sign, a broken number) gives no line; its text goes
// to `unread` when given. So does any other line that prints a test's row
// and a result no line was stored from; to `unstored` instead where given,
// for a caller that refuses the rows of `unread` on another path too.
QList<ParsedLabLine> matchLabText(const LabTextCatalog &catalog, const QString &text, const QString &bandText,
                                  QStringList *unread = nullptr, QStringList *unstored = nullptr);

// Reads a report's text as printed, before its clean-up: its tables without
// the cells of the columns their headers title as no part of a result
// (withoutNamedColumnCells), then cleaned up and matched as matchLabText
// reads it; the band text is read without those cells too.
QList<ParsedLabLine> matchPrintedLabText(const LabTextCatalog &catalog, const QString &text, const QString &bandText,
                                         QStringList *unread = nullptr);

// Gives each line without bands the two or more labelled bands that
// `bandText` prints for its test (limitsWithBands gives its limits then);
// the catalogue tells which printed names are tests. False when the text
// prints no band block at all.
bool attachLabelledBands(QList<ParsedLabLine> &lines, const QString &bandText, const LabTextCatalog &catalog);

// The code a printed label names: the catalogue key of the label or of its
// parts, else the longest key of five or more characters the label starts or
// ends with; among several codes, the one whose unit is `unit`. None for a
// label that names no test ("Severe deficiency", "Normal").
std::optional<QString> resolveLabelCode(const LabTextCatalog &catalog, const QString &label,
                                        const QString &unit = QString());

// The code the catalogue spells `label` as, whole; none for any other label.
std::optional<QString> exactLabelCode(const LabTextCatalog &catalog, const QString &label,
                                      const QString &unit = QString());

// True when a slash joins two tests' names ("TC/HDL Cholesterol",
// "LDL/HDL"): the label prints their ratio, neither test, unless the
// catalogue spells it whole.
bool namesRatioOfTwoTests(const LabTextCatalog &catalog, const QString &label);

// True when a name that ends in a number ("Glucose tolerance 1") is the
// start of a longer name the catalogue knows ("Glucose Tolerance 1 Hr"): the
// number is the name's, not a value.
bool numberGoesOnIntoAName(const LabTextCatalog &catalog, const QString &nameWithNumber);

// The key that allows one line per page and code: "<page>::<code>".
QString pageCodeKey(int page, const QString &code);

} // namespace corvane
