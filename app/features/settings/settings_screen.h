#pragma once

#include "features/shell/placeholder_page.h"

#include <functional>

namespace corvane {

class AppLockController;
class LanSyncService;
class LocalStore;
class ThemeController;

// Placeholder until the page itself lands.
class SettingsScreen : public PlaceholderPage
{
    Q_OBJECT

public:
    SettingsScreen(LocalStore &store, AppLockController &lock, ThemeController &theme, LanSyncService &sync,
                   std::function<void()> onChanged, bool desktop, QWidget *parent = nullptr)
        : PlaceholderPage(QStringLiteral("Settings"), parent)
    { }
};

} // namespace corvane
