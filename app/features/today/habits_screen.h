#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class HabitsScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    HabitsScreen(LocalStore &store, std::function<void()> onChanged, bool desktop, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Habits"), parent)
    { }

    void load() { _called(QStringLiteral("load")); }
    void promptAdd() { _called(QStringLiteral("promptAdd")); }
};

} // namespace corvane
