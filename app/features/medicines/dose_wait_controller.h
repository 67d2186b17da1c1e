#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

namespace corvane {

enum class DoseWaitMode { countdown, stopwatch };

// Stand-in for the dose-wait controller while it is being built: no clock
// ever runs.
class DoseWaitController : public QObject
{
    Q_OBJECT

public:
    static DoseWaitController &instance()
    {
        static DoseWaitController controller;
        return controller;
    }

    // Reads the two clocks from the preferences; failures reach the caller.
    virtual void load() { }

    // The clock the header chip shows.
    DoseWaitMode headerMode() const { return DoseWaitMode::countdown; }
    bool isRunning() const { return false; }

Q_SIGNALS:
    void changed();
};

// The chip of a running dose-wait clock; it takes no room while none runs.
class DoseWaitHeaderChip : public QWidget
{
    Q_OBJECT

public:
    explicit DoseWaitHeaderChip(std::function<void()> onTap, bool iconOnly = false, QWidget *parent = nullptr)
        : QWidget(parent)
        , _onTap(std::move(onTap))
    {
        Q_UNUSED(iconOnly)
        setVisible(DoseWaitController::instance().isRunning());
    }

private:
    std::function<void()> _onTap;
};

} // namespace corvane
