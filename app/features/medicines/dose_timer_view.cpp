/*
 * Shows a countdown as a readout above two stacked pages, one for choosing a duration and one for
 * stopping. Wheels and presets write the choice into three members, and Start turns them into
 * seconds for the DoseWaitController, which owns the running countdown. Its changed signal runs
 * _tick, which takes the readout from the controller while the countdown runs and switches the
 * page when the running state flips.
 */
#include "features/medicines/dose_timer_view.h"
#include "features/medicines/dose_wait_parts.h"
#include "features/medicines/time_wheel.h"

#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/page_route.h"
#include "widgets/pressable.h"
#include "widgets/text_label.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

using namespace dose_wait_parts;
using Token = LumenaryColors::Token;

DoseTimerView::DoseTimerView(bool showHeading, QWidget *parent)
    : DoseTimerView(DoseWaitController::instance(), showHeading, parent)
{ }

DoseTimerView::DoseTimerView(DoseWaitController &controller, bool showHeading, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _running(controller.countdown().running)
    , _readout(readoutLabel(48, QStringLiteral("00 : 00 : 00")))
    , _caption(new TextLabel(QString(), TextRole::BodyMedium))
    , _controls(new QStackedWidget)
    , _hours(new TimeWheel(23, QStringLiteral("Hours")))
    , _minutes(new TimeWheel(59, QStringLiteral("Minutes")))
    , _seconds(new TimeWheel(59, QStringLiteral("Seconds")))
{
    setAccessibleName(QStringLiteral("Timer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (showHeading)
        column->addWidget(heading(QStringLiteral("Timer"),
                                  QStringLiteral("Countdown after a dose. Alert stays on this device.")));
    column->addStretch(1);
    _readout->setAlignment(Qt::AlignCenter);
    column->addWidget(_readout);
    _caption->setTone(Token::InkSubtle);
    _caption->setAlignment(Qt::AlignCenter);
    column->addSpacing(4);
    column->addWidget(_caption);
    column->addSpacing(20);
    column->addWidget(_controls);
    column->addStretch(1);

    // While it runs: Stop alone.
    auto *runningPage = new QWidget;
    auto *runningRow = new QHBoxLayout(runningPage);
    runningRow->setContentsMargins(0, 0, 0, 0);
    auto *stop = sizedButton(ButtonKind::Ink, QStringLiteral("Stop"), { 140, 48 });
    // The page does not change here; that happens in _tick once the controller has signalled the
    // stop.
    connect(stop, &QAbstractButton::clicked, &_controller, &DoseWaitController::stopCountdown);
    runningRow->addWidget(stop, 0, Qt::AlignHCenter | Qt::AlignTop);

    // While idle: the wheels, the presets and Start.
    auto *idlePage = new QWidget;
    auto *idleColumn = new QVBoxLayout(idlePage);
    idleColumn->setContentsMargins(0, 0, 0, 0);
    idleColumn->setSpacing(16);
    auto *wheels = new QHBoxLayout;
    wheels->setSpacing(12);
    for (TimeWheel *wheel : { _hours, _minutes, _seconds }) {
        auto *wheelColumn = new QVBoxLayout;
        wheelColumn->setSpacing(6);
        // The visible caption is taken from the wheel's accessible name, so the two cannot drift
        // apart.
        auto *caption = new TextLabel(wheel->accessibleName(), TextRole::LabelMedium);
        caption->setTone(Token::InkSubtle);
        caption->setAlignment(Qt::AlignCenter);
        wheelColumn->addWidget(caption);
        wheelColumn->addWidget(wheel);
        wheels->addLayout(wheelColumn, 1);
        // One handler serves the three wheels and reads them all, so a change of any wheel
        // replaces the whole choice.
        connect(wheel, &QAbstractSlider::valueChanged, this, [this] {
            _chosenHours = _hours->value();
            _chosenMinutes = _minutes->value();
            _chosenSeconds = _seconds->value();
            _paintDuration();
        });
    }
    // The wheels are already connected, so this change runs the handler above and paints the
    // starting duration unless a countdown is running.
    _minutes->setValue(_chosenMinutes);
    idleColumn->addLayout(wheels);

    // One row whose width the column must give: a wrapping row under an
    // alignment would keep the height of one line and cut the last preset off.
    auto *presets = new QHBoxLayout;
    presets->setSpacing(8);
    presets->addStretch(1);
    for (const int minutes : { 10, 15, 30 }) {
        auto *preset = new LumenaryButton(ButtonKind::Outlined,
                                          QStringLiteral("00:") + twoDigits(minutes) + QStringLiteral(":00"));
        // The minutes are captured by value because the loop variable is gone by the time of a
        // click.
        connect(preset, &QAbstractButton::clicked, this, [this, minutes] { _choosePreset(minutes); });
        presets->addWidget(preset);
    }
    presets->addStretch(1);
    idleColumn->addLayout(presets);
    auto *start = sizedButton(ButtonKind::Filled, QStringLiteral("Start"), { 140, 48 });
    connect(start, &QAbstractButton::clicked, this, &DoseTimerView::_start);
    idleColumn->addWidget(start, 0, Qt::AlignHCenter);

    // The order sets the indexes that _showRunning relies on: 0 is the idle page, 1 the running
    // page.
    _controls->addWidget(idlePage);
    _controls->addWidget(runningPage);

    // A countdown may already be running when the view opens. _running was set from the
    // controller, so _tick would see no change; readout and page are therefore set here directly.
    _readout->setText(_running ? DoseWaitController::formatDuration(
                          _controller.countdownRemaining().value_or(DoseWaitDuration::zero()))
                               : _fmtHms());
    _showRunning(_running);
    connect(&_controller, &DoseWaitController::changed, this, &DoseTimerView::_tick);
}

QString DoseTimerView::readout() const
{
    return _readout->text();
}

QString DoseTimerView::caption() const
{
    return _caption->text();
}

// Gives the choice with all three fields and spaced colons, such as "00 : 30 : 00"; a running
// countdown uses the controller's formatDuration instead.
QString DoseTimerView::_fmtHms() const
{
    return twoDigits(_chosenHours) + QStringLiteral(" : ") + twoDigits(_chosenMinutes) + QStringLiteral(" : ")
        + twoDigits(_chosenSeconds);
}

void DoseTimerView::_tick()
{
    const bool running = _controller.countdown().running;
    if (running)
        _readout->setText(DoseWaitController::formatDuration(
            _controller.countdownRemaining().value_or(DoseWaitDuration::zero())));
    // The stopwatch triggers the same signal, so the caption and page are touched only when the
    // countdown itself starts or ends.
    if (running != _running) {
        _running = running;
        _showRunning(running);
    }
}

void DoseTimerView::_showRunning(bool running)
{
    _caption->setText(running ? QStringLiteral("Countdown running")
                              : QStringLiteral("Set a duration, then Start"));
    _controls->setCurrentIndex(running ? 1 : 0);
}

void DoseTimerView::_paintDuration()
{
    // While the countdown runs the readout belongs to _tick, and a wheel change must not overwrite
    // it.
    if (!_controller.countdown().running)
        _readout->setText(_fmtHms());
}

// Each setValue that changes a wheel runs the shared handler, so the choice passes through mixed
// values. From 01:30:20, preset 15 first stores 00:15:00, then the handler stores 00:30:20,
// 00:15:20 and finally 00:15:00. Setting the members first also covers wheels that already stand
// at their value and send no signal.
void DoseTimerView::_choosePreset(int minutes)
{
    _chosenHours = 0;
    _chosenMinutes = minutes;
    _chosenSeconds = 0;
    _paintDuration();
    _hours->setValue(0);
    _minutes->setValue(minutes);
    _seconds->setValue(0);
}

void DoseTimerView::_start()
{
    // 1 hour, 2 minutes and 3 seconds give 3600 + 120 + 3 = 3723 seconds. A choice of zero starts
    // nothing.
    const int total = _chosenHours * 3600 + _chosenMinutes * 60 + _chosenSeconds;
    if (total >= 1)
        _controller.startCountdown(std::chrono::seconds(total));
}

} // namespace corvane
