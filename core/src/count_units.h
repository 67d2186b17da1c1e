#pragma once

#include <QString>

#include <optional>

namespace corvane {

// How many cells a count of one in `unit` stands for in a microlitre: 1 for
// "/cumm", "/µL", "cells/cumm"; 1000 for "10^3/µL", "thou/cumm", "10^9/L";
// 100000 for "lakhs/cumm"; a million for "10^6/µL", "mill/cumm", "mill/cmm",
// "Mio/µL", "10^12/L".
// None for a unit that is no count per volume.
std::optional<double> countPerMicrolitre(const QString &unit);

} // namespace corvane
