#pragma once

#include "features/medicines/dose_wait_controller.h"
#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class RemindersScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    RemindersScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                    QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Reminders"), parent)
    { }

    void add() { _called(QStringLiteral("add")); }
    void openTool(DoseWaitMode mode)
    {
        _called(mode == DoseWaitMode::countdown ? QStringLiteral("openTool:countdown")
                                                : QStringLiteral("openTool:stopwatch"));
    }
};

} // namespace corvane
