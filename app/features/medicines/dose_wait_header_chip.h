#pragma once

#include "features/medicines/dose_wait_controller.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace corvane {

class GlyphView;
class IconButton;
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
    void _showClock();

    DoseWaitController &_controller;
    std::function<void()> _onTap;
    bool _iconOnly;
    QAbstractButton *_face;
    GlyphView *_icon;
    TextLabel *_word;
    TextLabel *_time;
    IconButton *_switch;
    QBoxLayout *_row;
    // What the controls were last set up for; only the time changes between.
    std::optional<std::pair<DoseWaitMode, bool>> _shown;
};

} // namespace corvane
