#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class AllTestsScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    AllTestsScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                   QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("All tests"), parent)
    { }

    // The page reads the store's lists afresh on every rebuild of the shell.
    void rebuild() { _called(QStringLiteral("rebuild")); }
};

} // namespace corvane
