#pragma once

#include "theme/lumenary_colors.h"

#include <QObject>
#include <QString>

namespace corvane {

class SecureStorage;

enum class ThemeMode { system, light, dark };

// The user's choice of light, dark or the system's brightness, kept in
// secure storage with the other settings of the app frame.
class ThemeController : public QObject
{
    Q_OBJECT

public:
    static inline const QString storageKey = QStringLiteral("corvane_theme_mode_v1");

    explicit ThemeController(SecureStorage &storage, QObject *parent = nullptr);

    ThemeMode mode() const { return _mode; }

    // Reads the stored mode; a storage failure reaches the caller.
    void load();
    // Takes effect at once; a failed write is ignored, so the mode holds for
    // this run only.
    void setMode(ThemeMode mode);

    static QString modeToText(ThemeMode mode);
    // Exactly "light" and "dark"; anything else is the system's mode.
    static ThemeMode modeFromText(const std::optional<QString> &text);
    static Brightness effectiveBrightness(ThemeMode mode, Brightness system);

Q_SIGNALS:
    void changed();

private:
    SecureStorage &_storage;
    ThemeMode _mode = ThemeMode::system;
};

} // namespace corvane
