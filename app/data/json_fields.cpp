/*
 * Reads typed fields out of parsed JSON and turns JSON values into SQL values. The optional
 * readers treat a missing key and null alike as absent, but throw StateError for a value of the
 * wrong kind, so a damaged field is not mistaken for an absent one.
 */
#include "data/json_fields.h"

#include "json_writer.h"
#include "state_error.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace corvane {

namespace {

// Being noreturn, it lets callers go on to convert the value right after the check. For key
// "reports" and "a list" the text is: Unexpected value for "reports": a list expected.
[[noreturn]] void wrongKind(const QString &key, const QString &wanted)
{
    throw StateError(QStringLiteral("Unexpected value for \"%1\": %2 expected.").arg(key, wanted));
}

} // namespace

// Broken JSON and a valid document with an array at the top give the same message, chosen by the
// caller.
QJsonObject parseJsonObject(const QByteArray &utf8, const QString &notAnObjectMessage)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw StateError(notAnObjectMessage);
    return document.object();
}

QJsonObject requireObject(const QJsonValue &value, const QString &what)
{
    if (!value.isObject())
        wrongKind(what, QStringLiteral("an object"));
    return value.toObject();
}

QJsonArray arrayOrEmpty(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        wrongKind(key, QStringLiteral("a list"));
    return value.toArray();
}

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongKind(key, QStringLiteral("text"));
    return value.toString();
}

// Null counts as missing and throws, but an empty string passes.
QString requireText(const QJsonObject &object, const QString &key)
{
    const std::optional<QString> text = optionalText(object, key);
    if (!text)
        wrongKind(key, QStringLiteral("text"));
    return *text;
}

std::optional<double> optionalNumber(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Qt reports whole numbers as doubles too, so 4 and 4.5 both pass, while the text "4" throws.
    if (!value.isDouble())
        wrongKind(key, QStringLiteral("a number"));
    return value.toDouble();
}

QVariant jsonToSqlValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return {};
    case QJsonValue::Bool:
        return qint64(value.toBool() ? 1 : 0);
    case QJsonValue::Double: {
        // The reader keeps "4" an integer and "4.0" a real, as the sender stored them.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return number.toLongLong();
        return value.toDouble();
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
    case QJsonValue::Object:
        // SQL has no nested values, so arrays and objects are stored as their JSON text.
        return jsonValueText(value);
    }
    return {};
}

} // namespace corvane
