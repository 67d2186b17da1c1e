/*
 * Gives GoogleTest text for the range types, so a failed comparison shows their values. The
 * printers sit in the types' own namespace because GoogleTest finds PrintTo by argument-dependent
 * lookup.
 */
#pragma once

#include "support/qt_printers.h"
#include "widgets/ref_range_edit_state.h"

#include <ostream>

// Readable failure messages for the range editor's values.
namespace corvane {

// Found by ordinary lookup from inside this namespace, as both argument types belong to std.
inline std::ostream &operator<<(std::ostream &os, std::optional<double> value)
{
    return value ? os << *value : os << "none";
}

// A band Desirable with no low and a high of 200 prints as (Desirable none..200 unset).
inline void PrintTo(const RefBand &band, std::ostream *os)
{
    *os << '(' << band.label().value_or(QStringLiteral("-")).toStdString() << ' ' << band.low() << ".."
        << band.high() << ' ' << (band.safe() ? (*band.safe() ? "safe" : "unsafe") : "unset") << ')';
}

inline void PrintTo(const RefRangeSnapshot &snapshot, std::ostream *os)
{
    *os << "low " << snapshot.low << " high " << snapshot.high << " bands ";
    // Absent bands print as none, while an empty list prints nothing, so the two can be told
    // apart.
    if (!snapshot.bands) {
        *os << "none";
        return;
    }
    for (const RefBand &band : *snapshot.bands)
        PrintTo(band, os);
}

inline void PrintTo(const RefBandRow &row, std::ostream *os)
{
    *os << "[" << row.label.toStdString() << "|" << row.low.toStdString() << "|" << row.high.toStdString()
        << "|" << (row.safe ? (*row.safe ? "safe" : "unsafe") : "unset") << "]";
}

inline void PrintTo(RefRangeMode mode, std::ostream *os)
{
    *os << (mode == RefRangeMode::single ? "single" : mode == RefRangeMode::stage ? "stage" : "condition");
}

} // namespace corvane
