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
};

} // namespace corvane
