#pragma once

#include "flag.h"
#include "widgets/pill.h"

namespace corvane {

// A value's flag as a pill: "In range", "Low", "High", or "Out" for a value
// outside every band.
class StatusPill : public Pill
{
    Q_OBJECT

public:
    explicit StatusPill(ObservationFlag flag, QWidget *parent = nullptr);

    static QString textFor(ObservationFlag flag);
    static PillTone toneFor(ObservationFlag flag);
};

} // namespace corvane
