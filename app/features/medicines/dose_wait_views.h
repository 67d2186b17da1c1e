#pragma once

#include "features/medicines/dose_wait_controller.h"

#include <QAbstractSlider>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

namespace corvane {

class DoseWaitLapModel;
class IconButton;
class LumenaryButton;
class TextLabel;

// The chip of the running dose-wait clock that the controller's header
// mode names: its icon, its word ("Timer" or "Stopwatch", left out when
// icon-only) and its time, with a switch to the other clock while both run.
// It takes no room while no clock runs. A tap runs onTap, or opens the clock
// page when there is none.
class DoseWaitHeaderChip : public QWidget
{
    Q_OBJECT

public:
    explicit DoseWaitHeaderChip(std::function<void()> onTap, bool iconOnly = false,
                                QWidget *parent = nullptr);
    DoseWaitHeaderChip(DoseWaitController &controller, std::function<void()> onTap, bool iconOnly,
                       QWidget *parent = nullptr);

    // Opens the clock page for the clock the header shows now.
    static void openClock(QWidget *context, DoseWaitController &controller = DoseWaitController::instance());

    // The icon, word and time, pressed as one.
    QAbstractButton *face() const;
    QAbstractButton *switchButton() const;
    QString word() const;
    QString timeText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _refresh();

    DoseWaitController &_controller;
    std::function<void()> _onTap;
    bool _iconOnly;
    QAbstractButton *_face;
    QLabel *_icon;
    TextLabel *_word;
    TextLabel *_time;
    IconButton *_switch;
    QBoxLayout *_row;
    // What the controls were last set up for; only the time changes between.
    std::optional<std::pair<DoseWaitMode, bool>> _shown;
};

// A wheel of whole numbers from 0 to a maximum that always rests on one of
// them: turned by dragging, the mouse wheel or the arrow keys. valueChanged
// reports the value it came to rest on.
class TimeWheel : public QAbstractSlider
{
    Q_OBJECT

public:
    static constexpr int itemHeight = 36;
    static constexpr int wheelHeight = 120;

    TimeWheel(int maximum, const QString &caption, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int _pressY = 0;
    int _pressValue = 0;
    qreal _dragOffset = 0; // pixels the items trail the position by while dragged
};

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

    DoseWaitController &_controller;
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
