#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <optional>

namespace corvane {

// Typed reads of decoded JSON that arrived from a file or another device.
// A value of the wrong kind throws StateError naming the key, so a damaged
// document stops the operation reading it instead of being half understood.

// The document's top-level object; StateError with the given message for
// text that is not JSON or JSON that is not an object.
QJsonObject parseJsonObject(const QByteArray &utf8, const QString &notAnObjectMessage);

// The value as an object; anything else throws.
QJsonObject requireObject(const QJsonValue &value, const QString &what);
// An array member; absent or null reads as empty.
QJsonArray arrayOrEmpty(const QJsonObject &object, const QString &key);
// A text member; absent or null reads as none.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key);
// A text member that must be there.
QString requireText(const QJsonObject &object, const QString &key);
// A number member as a real; absent or null reads as none.
std::optional<double> optionalNumber(const QJsonObject &object, const QString &key);
// The value as the database stores it: null, an integer (qint64) for a JSON
// integer, a double for a number written with a fraction or exponent, text;
// true and false as 1 and 0; arrays and objects as compact JSON text.
QVariant jsonToSqlValue(const QJsonValue &value);

} // namespace corvane
