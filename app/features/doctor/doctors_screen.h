#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class DoctorsScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    DoctorsScreen(LocalStore &store, std::function<void()> onChanged, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Doctors"), parent)
    { }

    void addDoctor() { _called(QStringLiteral("addDoctor")); }
};

} // namespace corvane
