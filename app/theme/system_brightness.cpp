/*
 * Derives the desktop's brightness from two sources: the platform palette, sampled once in the
 * constructor, and the portal's colour-scheme setting, read once over D-Bus and then followed
 * through its SettingChanged signal. A portal preference overrides the sample, and losing that
 * preference falls back to it.
 */
#include "theme/system_brightness.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace corvane {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// Read() wraps the value in one variant more than ReadOne(); unwrap all.
QVariant unwrap(QVariant value)
{
    // One variant may hold another, so this repeats until the type differs: a uint wrapped twice
    // takes two passes and comes out as a number toUInt() can convert.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

SystemBrightness::SystemBrightness(bool useDesktopPortal, QObject *parent)
    : QObject(parent)
{
    // Taken before the app installs its own palette, which would otherwise
    // read back as the system's.
    _paletteBrightness = QGuiApplication::palette().color(QPalette::Window).lightness() < 128
        ? Brightness::dark
        : Brightness::light;
    if (!useDesktopPortal)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kPortalService))
        return;
    // Read directly first, because the signal reports later changes only.
    _readPortal();
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(_onPortalSettingChanged(QString, QString, QDBusVariant)));
}

Brightness SystemBrightness::current() const
{
    return _portal.value_or(_paletteBrightness);
}

std::optional<Brightness> SystemBrightness::fromPortalColorScheme(uint value)
{
    switch (value) {
    case 1:
        return Brightness::dark;
    case 2:
        return Brightness::light;
    default:
        return std::nullopt;
    }
}

void SystemBrightness::_readPortal()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    call << kAppearance << kColorScheme;
    // Blocks the calling thread for at most one second. On a timeout or an error reply _portal
    // stays empty and the palette decides.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    bool ok = false;
    const uint scheme = unwrap(reply.arguments().constFirst()).toUInt(&ok);
    if (ok)
        _portal = fromPortalColorScheme(scheme);
}

void SystemBrightness::_onPortalSettingChanged(const QString &group, const QString &key,
                                               const QDBusVariant &value)
{
    if (group != kAppearance || key != kColorScheme)
        return;
    bool ok = false;
    const uint scheme = unwrap(value.variant()).toUInt(&ok);
    // The resulting brightness is compared, not the raw setting: over a dark palette, a change
    // from 1 to 0 leaves current() dark and changed() is not emitted.
    const auto before = current();
    // A value that is not a number clears the preference instead of keeping the old one.
    _portal = ok ? fromPortalColorScheme(scheme) : std::nullopt;
    if (current() != before)
        Q_EMIT changed();
}

} // namespace corvane
