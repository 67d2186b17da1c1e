#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class ProfileScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    ProfileScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                  std::function<void(int)> onOpenTab, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Health profile"), parent)
        , onOpenTab(std::move(onOpenTab))
    { }

    const std::function<void(int)> onOpenTab;
};

} // namespace corvane
