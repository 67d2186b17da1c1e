#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// The plain key-value preference store. Values are kept as text in the
// settings file, so every typed read parses that text: a key that is missing
// or does not hold a value of the asked kind reads as absent, the same
// before and after a restart. Writes reach the disk before they return.
class Preferences
{
public:
    // The application's own settings file.
    Preferences() = default;
    // A settings file at the given path (INI format); tests use a temporary one.
    explicit Preferences(const QString &filePath);

    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setInt(const QString &key, qint64 value);
    void setBool(const QString &key, bool value);
    void setDouble(const QString &key, double value);
    void setStringList(const QString &key, const QStringList &value);

    bool containsKey(const QString &key) const;
    void remove(const QString &key);

private:
    std::optional<QString> _text(const QString &key) const;
    void _set(const QString &key, const QVariant &value);
    void _sync();

    mutable QSettings _settings;
};

} // namespace corvane
