#include "theme/theme_controller.h"

#include "platform/secure_storage.h"

#include <QDebug>

#include <exception>

namespace corvane {

ThemeController::ThemeController(SecureStorage &storage, QObject *parent)
    : QObject(parent)
    , _storage(storage)
{
}

void ThemeController::load()
{
    _mode = modeFromText(_storage.read(storageKey));
    Q_EMIT changed();
}

void ThemeController::setMode(ThemeMode mode)
{
    _mode = mode;
    try {
        _storage.write(storageKey, modeToText(mode));
    } catch (const std::exception &) {
        // The choice still applies to this run.
    }
    Q_EMIT changed();
}

QString ThemeController::modeToText(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::Light:
        return QStringLiteral("light");
    case ThemeMode::Dark:
        return QStringLiteral("dark");
    case ThemeMode::System:
        break;
    }
    return QStringLiteral("system");
}

ThemeMode ThemeController::modeFromText(const std::optional<QString> &text)
{
    if (text == QLatin1String("light"))
        return ThemeMode::Light;
    if (text == QLatin1String("dark"))
        return ThemeMode::Dark;
    return ThemeMode::System;
}

Brightness ThemeController::effectiveBrightness(ThemeMode mode, Brightness system)
{
    switch (mode) {
    case ThemeMode::Light:
        return Brightness::Light;
    case ThemeMode::Dark:
        return Brightness::Dark;
    case ThemeMode::System:
        break;
    }
    return system;
}

} // namespace corvane
