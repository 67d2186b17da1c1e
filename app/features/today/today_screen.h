#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class TodayScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    TodayScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                std::function<void()> onOpenAllHabits, std::function<void()> onOpenMedicines,
                QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Today"), parent)
    { }

    void load() { _called(QStringLiteral("load")); }
    void promptAdd() { _called(QStringLiteral("promptAdd")); }
};

} // namespace corvane
