#pragma once

#include "flag.h"
#include "ref_band.h"

#include <QString>

#include <optional>

namespace corvane {

// The flag a row prints beside its value, the value ending at `valueEnd` in
// `line`: the mark right after the value ("5.5 Low g/dL", "6.4(H)", "48 H"),
// right after the row's unit there ("7.9 uIU/mL H 0.4 - 4.0"), or ending
// the line after the range ("104 mg/dL 70 - 110 H"). "HH", "LL" and marks
// called critical are critical; a bare "Critical" points the way `value`
// lies from `range`, and gives none where that tells no way. None where no
// mark stands there, and for a band's label ("Low: < 40", "High risk").
// Where `value` stands as a cell of its own in `line`, from `from` on: its
// first print that is neither part of a longer number nor a limit of a
// range ("1.00 to 1.03 1.00 L" prints the value after the range); else its
// first print; -1 where it is not printed.
qsizetype valueCellAt(const QString &line, const QString &value, qsizetype from = 0);

std::optional<ObservationFlag> printedFlagOf(const QString &line, qsizetype valueEnd, const QString &unit = {},
                                             std::optional<double> value = std::nullopt,
                                             const RefLimits &range = {});

} // namespace corvane
