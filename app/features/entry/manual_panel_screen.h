#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class ManualPanelScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    ManualPanelScreen(LocalStore &store, std::function<void()> onSaved, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Manual entry"), parent)
    { }
};

} // namespace corvane
