#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class HomeScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    HomeScreen(LocalStore &store, std::function<void()> onChanged, bool desktop, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Overview"), parent)
    { }

    // The home page reloads on every rebuild of the shell.
    void rebuild() { _called(QStringLiteral("rebuild")); }
};

} // namespace corvane
