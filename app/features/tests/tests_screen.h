#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>
#include <optional>

namespace corvane {

class LocalStore;

// Placeholder until the page itself lands.
class TestsScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    TestsScreen(LocalStore &store, std::function<void()> onChanged, bool desktop,
                const std::optional<QString> &initialCode, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Tests"), parent)
        , _initialCode(initialCode)
    { }

    std::optional<QString> initialCode() const { return _initialCode; }
    // The page reads the store's lists afresh on every rebuild of the shell.
    void rebuild() { _called(QStringLiteral("rebuild")); }

private:
    std::optional<QString> _initialCode;
};

} // namespace corvane
