/*
 * Declares a widget that shows and operates the stopwatch of a DoseWaitController, keeping only
 * enough state of its own to notice when its buttons and lap list must be rebuilt.
 */
#pragma once

#include "features/medicines/dose_wait_controller.h"

#include <QWidget>

class QLabel;
class QTableView;

namespace corvane {

class DoseWaitLapModel;
class LumenaryButton;
class TextLabel;

// The stopwatch: the readout and its status, Start, Lap, Stop and Reset,
// and the laps, newest first.
class DoseStopwatchView : public QWidget
{
    Q_OBJECT

public:
    explicit DoseStopwatchView(bool showHeading, QWidget *parent = nullptr);
    DoseStopwatchView(DoseWaitController &controller, bool showHeading, QWidget *parent = nullptr);

    QString readout() const;
    QString status() const;
    QTableView *lapTable() const { return _lapTable; }

private:
    void _tick();
    void _rebuild();

    // Not owned; it must outlive the view.
    DoseWaitController &_controller;
    // The running flag and lap count last shown, compared by _tick with the controller's.
    bool _running = false;
    qsizetype _laps = 0;
    QVBoxLayout *_column;
    QLabel *_readout;
    TextLabel *_status;
    QWidget *_lapSection;
    QTableView *_lapTable;
    DoseWaitLapModel *_lapModel;
    LumenaryButton *_lap;
    LumenaryButton *_stop;
    LumenaryButton *_reset;
    LumenaryButton *_start;
};

} // namespace corvane
