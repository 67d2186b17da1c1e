#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class FamilyScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    FamilyScreen(LocalStore &store, std::function<void()> onChanged, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Family"), parent)
        , onChanged(std::move(onChanged))
    { }

    void addMember() { _called(QStringLiteral("addMember")); }

    // Run after a profile was switched, added, edited or deleted.
    const std::function<void()> onChanged;
};

} // namespace corvane
