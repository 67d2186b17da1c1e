#pragma once

#include "data/catalog_host.h"
#include "platform/file_services.h"
#include "updates/app_update.h"
#include "updates/help_desk.h"

#include <QUrl>

#include <functional>

namespace corvane {

class DrugIndex;
class Preferences;

// What the settings page reaches beyond the store, lock, theme and sync:
// the desktop's own services, or fakes in tests.
struct SettingsServices
{
    Preferences &preferences;
    FileServices files;
    // Opens an address in the browser; false when nothing opened it.
    std::function<bool(const QUrl &)> openUrl;
    // Both run away from the UI thread; neither may touch a widget.
    std::function<AppUpdateStatus()> checkAppUpdate;
    std::function<CatalogDownload(const CatalogUpdateQuery &)> downloadCatalog;
    DrugIndex &drugIndex;
    HelpDeskSettings helpDesk;

    // The desktop's: file dialogs, the browser, the maker's release feed and
    // hosts, the application's medicine library.
    static SettingsServices system(Preferences &preferences);
};

} // namespace corvane
