/*
 * Keeps string lists in text columns as JSON; the note and habit readers both go through jsonList
 * and so share its trimming and its empty result for unreadable text.
 */
#include "data/json_list_column.h"

#include "json_writer.h"
#include "text_util.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace corvane {

QString jsonListText(const QStringList &items)
{
    return OrderedJson::stringArray(items).toCompactText();
}

QStringList jsonList(const QVariant &value)
{
    // A null or numeric column ends here as an empty list, before any parsing.
    if (DbRow::kindOf(value) != DbRow::Kind::Text)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList items;
    for (const QJsonValue &element : document.array()) {
        // Trimming comes before the empty test, so [" a ", 3, " "] gives "a" and "3".
        const QString text = trim(jsonValueText(element));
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

// One "*" among other codes is enough, but it must be a whole element.
bool chartCodesAreAll(const QStringList &codes)
{
    return codes.contains(QStringLiteral("*"));
}

} // namespace corvane
