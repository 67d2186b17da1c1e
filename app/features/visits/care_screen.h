#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class CareScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    CareScreen(LocalStore &store, std::function<void()> onChanged, bool desktop, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Visits"), parent)
    { }

    void addVisit() { _called(QStringLiteral("addVisit")); }
};

} // namespace corvane
