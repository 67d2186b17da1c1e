#pragma once

#include "theme/lumenary_colors.h"

#include <QObject>

#include <optional>

class QDBusVariant;

namespace corvane {

// The desktop's light or dark preference. The desktop portal's colour-scheme
// setting wins when a portal answers; otherwise the brightness of the
// platform palette as it was before the app installed its own.
class SystemBrightness : public QObject
{
    Q_OBJECT

public:
    // With useDesktopPortal off (tests) only the palette is read.
    explicit SystemBrightness(bool useDesktopPortal = true, QObject *parent = nullptr);

    Brightness current() const;

    // The portal's "color-scheme" value: 1 prefers dark, 2 prefers light,
    // anything else states no preference.
    static std::optional<Brightness> fromPortalColorScheme(uint value);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void _onPortalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void _readPortal();

    Brightness _paletteBrightness = Brightness::light;
    std::optional<Brightness> _portal;
};

} // namespace corvane
