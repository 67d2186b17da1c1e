#include "data/json_list_column.h"

#include "json_writer.h"
#include "number_text.h"
#include "text_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace corvane {

namespace {

QString elementText(const QJsonValue &element)
{
    switch (element.type()) {
    case QJsonValue::String:
        return element.toString();
    case QJsonValue::Double:
        return jsonNumberText(element.toDouble());
    case QJsonValue::Bool:
        return element.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(element.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(element.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

} // namespace

QString jsonListText(const QStringList &items)
{
    return OrderedJson::stringArray(items).toCompactText();
}

QStringList jsonList(const QVariant &value)
{
    if (DbRow::kindOf(value) != DbRow::Kind::Text)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList items;
    for (const QJsonValue &element : document.array()) {
        const QString text = trim(elementText(element));
        if (!text.isEmpty())
            items.append(text);
    }
    return items;
}

QStringList noteTags(const DbRow &note)
{
    return jsonList(note.value(QStringLiteral("tags_json")));
}

QStringList habitChartCodes(const DbRow &row)
{
    return jsonList(row.value(QStringLiteral("chart_codes_json")));
}

bool chartCodesAreAll(const QStringList &codes)
{
    return codes.contains(QStringLiteral("*"));
}

} // namespace corvane
