#pragma once

#include "widgets/buttons.h"

namespace corvane {

// A chip that picks one of several views: outlined, and filled with ink
// while it is the chosen one.
class TabChip : public Chip
{
    Q_OBJECT

public:
    explicit TabChip(const QString &text, QWidget *parent = nullptr);
};

} // namespace corvane
