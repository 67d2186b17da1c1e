/*
 * Scalar getters share _text() and turn text that does not parse into none; string lists bypass
 * it, because the file gives short lists back as another type. Setters funnel through _set(), and
 * both it and remove() end in _sync(), so a failed save surfaces as a StateError from the call
 * that made the change.
 */
#include "platform/preferences.h"

#include "state_error.h"

namespace corvane {

Preferences::Preferences(const QString &filePath)
    : _settings(filePath, QSettings::IniFormat)
{ }

std::optional<QString> Preferences::_text(const QString &key) const
{
    const QVariant value = _settings.value(key);
    // A list never reads as a scalar; one that was read back from the file as
    // a single string cannot be told apart and reads as its one item.
    if (!value.isValid() || value.typeId() == QMetaType::QStringList)
        return std::nullopt;
    return value.toString();
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    return _text(key);
}

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const auto text = _text(key);
    bool ok = false;
    // ok stays false when the key is absent, so a missing entry and text such as "12x" both end as
    // none, while a stored "0" comes back as 0.
    const qint64 value = text ? text->toLongLong(&ok) : 0;
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const auto text = _text(key);
    // Only these exact lowercase spellings count, so "1" or "True" reads as none. An empty
    // optional equals neither, so an absent key falls through as well.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<double> Preferences::getDouble(const QString &key) const
{
    const auto text = _text(key);
    bool ok = false;
    const double value = text ? text->toDouble(&ok) : 0.0;
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<QStringList> Preferences::getStringList(const QString &key) const
{
    // Has to come first: an empty list read back from the file and a missing key both give an
    // invalid QVariant, and the UnknownType case below would turn the missing key into an empty
    // list.
    if (!_settings.contains(key))
        return std::nullopt;
    const QVariant value = _settings.value(key);
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString: // a one-item list, as the file gives it back
        return QStringList { value.toString() };
    case QMetaType::UnknownType: // an empty list, as the file gives it back
        return QStringList();
    default:
        return std::nullopt;
    }
}

void Preferences::setString(const QString &key, const QString &value)
{
    _set(key, value);
}

void Preferences::setInt(const QString &key, qint64 value)
{
    _set(key, QString::number(value));
}

void Preferences::setBool(const QString &key, bool value)
{
    _set(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void Preferences::setDouble(const QString &key, double value)
{
    // The shortest text that parses back to the same double: 0.1 is stored as "0.1" and loses
    // nothing.
    _set(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void Preferences::setStringList(const QString &key, const QStringList &value)
{
    _set(key, value);
}

bool Preferences::containsKey(const QString &key) const
{
    return _settings.contains(key);
}

void Preferences::remove(const QString &key)
{
    _settings.remove(key);
    _sync();
}

void Preferences::_set(const QString &key, const QVariant &value)
{
    _settings.setValue(key, value);
    _sync();
}

void Preferences::_sync()
{
    // sync() returns nothing, so a failed write shows only in status(). The change is already made
    // in memory by then, so a caller that catches the StateError may still read the new value
    // back.
    _settings.sync();
    if (_settings.status() != QSettings::NoError)
        throw StateError(QStringLiteral("Could not save the settings file."));
}

} // namespace corvane
