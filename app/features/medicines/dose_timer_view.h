#pragma once

#include "features/medicines/dose_wait_controller.h"

#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace corvane {

class LumenaryButton;
class TextLabel;
class TimeWheel;

// The countdown: the readout, and either Stop while it runs or three wheels,
// three presets and Start. Every new view starts at 00:30:00.
class DoseTimerView : public QWidget
{
    Q_OBJECT

public:
    explicit DoseTimerView(bool showHeading, QWidget *parent = nullptr);
    DoseTimerView(DoseWaitController &controller, bool showHeading, QWidget *parent = nullptr);

    QString readout() const;
    QString caption() const;
    TimeWheel *hoursWheel() const { return _hours; }
    TimeWheel *minutesWheel() const { return _minutes; }
    TimeWheel *secondsWheel() const { return _seconds; }

private:
    void _tick();
    void _showRunning(bool running);
    void _paintDuration();
    void _choosePreset(int minutes);
    void _start();
    QString _fmtHms() const;

    DoseWaitController &_controller;
    int _chosenHours = 0;
    int _chosenMinutes = 30;
    int _chosenSeconds = 0;
    bool _running = false;
    QLabel *_readout;
    TextLabel *_caption;
    QStackedWidget *_controls;
    TimeWheel *_hours;
    TimeWheel *_minutes;
    TimeWheel *_seconds;
};

} // namespace corvane
