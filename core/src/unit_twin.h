#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// A cell type printed both as a share and as a count under one name
// ("Lymphocytes 32 %", "Lymphocytes 2.1 x10^9/L") is two tests of the
// catalogue: "<stem>_pct" and its twin "<stem>_abs". The twin the printed
// unit names instead of `code`: the count for a count per volume, the share
// for "%"; none when the unit is code's own kind or neither, or when code has
// no twin that `isTest` knows.
std::optional<QString> twinByUnit(const QString &code, const QString &unit,
                                  const std::function<bool(const QString &)> &isTest);

} // namespace corvane
