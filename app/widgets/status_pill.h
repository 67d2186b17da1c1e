#pragma once

#include "flag.h"
#include "widgets/pill.h"

namespace corvane {

// A value's flag as a dense pill (corners of 8): "In range", "Low", "High", or "Out" for a value
// outside every band.
class StatusPill : public Pill
{
    Q_OBJECT

public:
    explicit StatusPill(ObservationFlag flag, QWidget *parent = nullptr);

    ObservationFlag flag() const { return _flag; }

    static QString textFor(ObservationFlag flag);
    static PillTone toneFor(ObservationFlag flag);

private:
    ObservationFlag _flag;
};

} // namespace corvane
