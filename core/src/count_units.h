#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// How many cells a count of one in `unit` stands for in a microlitre: 1 for
// "/cumm", "/µL", "cells/cumm"; 1000 for "10^3/µL", "thou/cumm", "10^9/L";
// 100000 for "lakhs/cumm"; a million for "10^6/µL", "mill/cumm", "mill/cmm",
// "Mio/µL", "10^12/L".
// None for a unit that is no count per volume.
std::optional<double> countPerMicrolitre(const QString &unit);

// What a count printed without its unit is multiplied by to be in
// `canonical`, for each scale labs print counts in (per microlitre, in
// thousands, lakhs and millions); none when `canonical` is no count.
QList<double> countScaleFactors(const QString &canonical);

} // namespace corvane
