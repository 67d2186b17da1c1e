/*
 * Holds the chosen theme mode in memory and mirrors it to secure storage as text. load() and
 * setMode() both end by emitting changed(), even when the mode is the same as before.
 * effectiveBrightness() combines a mode with the system's brightness and touches no state.
 */
#include "theme/theme_controller.h"

#include "platform/secure_storage.h"

#include <QDebug>

#include <exception>

namespace corvane {

ThemeController::ThemeController(SecureStorage &storage, QObject *parent)
    : QObject(parent)
    , _storage(storage)
{ }

void ThemeController::load()
{
    // If the read throws, _mode keeps its earlier value and changed() is not emitted.
    _mode = modeFromText(_storage.read(storageKey));
    Q_EMIT changed();
}

void ThemeController::setMode(ThemeMode mode)
{
    _mode = mode;
    // The choice applies to this run at once; the keyring, which may first
    // ask to be unlocked, keeps it when it can.
    _storage.writeLater(storageKey, modeToText(mode), this, [](const SecureStorageAnswer &answer) {
        if (!answer.ok())
            qDebug().noquote() << QStringLiteral("Corvane: the theme was not stored:") << answer.error->what();
    });
    Q_EMIT changed();
}

QString ThemeController::modeToText(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    return QStringLiteral("system");
}

ThemeMode ThemeController::modeFromText(const std::optional<QString> &text)
{
    if (text == QLatin1String("light"))
        return ThemeMode::light;
    if (text == QLatin1String("dark"))
        return ThemeMode::dark;
    // Nothing stored yet also ends here, since an empty optional equals neither text.
    return ThemeMode::system;
}

Brightness ThemeController::effectiveBrightness(ThemeMode mode, Brightness system)
{
    switch (mode) {
    case ThemeMode::light:
        return Brightness::light;
    case ThemeMode::dark:
        return Brightness::dark;
    case ThemeMode::system:
        break;
    }
    return system;
}

} // namespace corvane
