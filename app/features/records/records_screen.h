#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class RecordsScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    RecordsScreen(LocalStore &store, bool desktop, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Records"), parent)
    { }

    // The records page reads the store afresh on every rebuild of the shell.
    void rebuild() { _called(QStringLiteral("rebuild")); }
};

} // namespace corvane
