/*
 * Keeps one set of hidden codes per profile as a JSON array in the preferences. load falls back to
 * an empty set when the entry is missing or is not an array, and save writes under the same key.
 */
#include "data/attention_prefs.h"

#include "json_writer.h"
#include "platform/preferences.h"
#include "text_util.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace corvane {

QString AttentionPrefs::_key(const QString &profileId)
{
    return QStringLiteral("attention_hidden_") + profileId;
}

AttentionPrefs AttentionPrefs::load(const Preferences &preferences, const std::optional<QString> &profileId)
{
    AttentionPrefs prefs;
    if (!profileId)
        return prefs;
    const std::optional<QString> text = preferences.getString(_key(*profileId));
    if (!text || text->isEmpty())
        return prefs;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isArray())
        return prefs;
    // A bad element is skipped without losing the rest, and the set folds duplicates: "A", " A "
    // and 3 give just A.
    for (const QJsonValue &element : document.array()) {
        const QString code = element.isString() ? trim(element.toString()) : QString();
        if (!code.isEmpty())
            prefs.hidden.insert(code);
    }
    return prefs;
}

void AttentionPrefs::save(Preferences &preferences, const QString &profileId) const
{
    QStringList codes(hidden.cbegin(), hidden.cend());
    // QSet has no dependable order; sorting gives equal sets the same stored text.
    std::sort(codes.begin(), codes.end());
    preferences.setString(_key(profileId), OrderedJson::stringArray(codes).toCompactText());
}

} // namespace corvane
