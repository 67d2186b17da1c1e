#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class MedicinesScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    MedicinesScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                    QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Medicines"), parent)
    { }

    void addMedicine() { _called(QStringLiteral("addMedicine")); }
};

} // namespace corvane
