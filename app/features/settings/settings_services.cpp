/*
 * Binds the settings page's dependencies to the running desktop; the result holds a reference to
 * the caller's preferences, which must therefore outlive it.
 */
#include "features/settings/settings_services.h"

#include "data/drug_index.h"
#include "platform/file_picker.h"

#include <QDesktopServices>

namespace corvane {

SettingsServices SettingsServices::system(Preferences &preferences)
{
    FileServices files = FileServices::system();
    files.picker = std::make_shared<DialogFilePicker>(nullptr, QStringLiteral("Backups"));
    // Designated initializers must follow the order of the struct's fields, so move both together.
    return {
        .preferences = preferences,
        .files = files,
        .openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); },
        .checkAppUpdate = [] { return corvane::checkAppUpdate(); },
        .downloadCatalog = &CatalogHost::download,
        .drugIndex = DrugIndex::instance(),
        .helpDesk = HelpDeskSettings::maker(),
    };
}

} // namespace corvane
