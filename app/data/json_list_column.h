#pragma once

#include "data/db_row.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace corvane {

// The JSON list columns of habits and notes (tags_json, chart_codes_json):
// written as a JSON array of strings, read back from any JSON array.

// ["a","b"], in the order given.
QString jsonListText(const QStringList &items);

// The texts of a JSON array: strings as they are, other elements by their
// text form (3 -> "3", null -> "null"); each trimmed, empty ones dropped.
// Anything that is not the text of a JSON array reads as an empty list.
QStringList jsonList(const QVariant &value);

// The tags of a note row.
QStringList noteTags(const DbRow &note);
// The chart codes of a habit or note row.
QStringList habitChartCodes(const DbRow &row);
// True when the codes hold "*", which pins to every chart.
bool chartCodesAreAll(const QStringList &codes);

} // namespace corvane
