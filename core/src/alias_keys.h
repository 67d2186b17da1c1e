#pragma once

#include <QString>

namespace corvane {

// The key forms under which test names and units are looked up in the
// catalogue. The catalogue stores every alias in both name forms, because the
// word-box matcher and the text matcher compare different ones.

// Lower case, "&" read as "and", the micro sign and Greek mu read as "u",
// words of a-z and 0-9 separated by one blank: "HDL-Cholesterol" -> "hdl cholesterol".
QString spacedAliasKey(const QString &text);

// Lower case, only a-z and 0-9, the American spellings of haemoglobin and
// haematocrit folded into the British ones: "Hemoglobin A1c" -> "haemoglobina1c".
QString compactAliasKey(const QString &text);

// A printed unit as the unit aliases key it: lower case, the micro sign and
// Greek mu read as "u", no white space: "µg / dL" -> "ug/dl".
QString unitAliasKey(const QString &text);

} // namespace corvane
