#pragma once

#include "features/medicines/dose_wait_controller.h"

#include <QWidget>

namespace corvane {

// The page of one clock, as the compact chip opens it.
class DoseWaitScreen : public QWidget
{
    Q_OBJECT

public:
    explicit DoseWaitScreen(DoseWaitMode mode, QWidget *parent = nullptr);
    DoseWaitScreen(DoseWaitController &controller, DoseWaitMode mode, QWidget *parent = nullptr);

    static QString title(DoseWaitMode mode);
    DoseWaitMode mode() const { return _mode; }

private:
    DoseWaitMode _mode;
};

} // namespace corvane
