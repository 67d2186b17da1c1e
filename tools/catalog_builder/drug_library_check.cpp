/*
 * Parses a JSON file of medicine names and collects a message for each problem it finds. Faults
 * that make the entries unreachable (an unreadable file, bad JSON, no "items" array) end the check
 * at once with a single message. Later faults are gathered, so one run can show many of them.
 */
#include "drug_library_check.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace corvane {

// An empty result means that no check failed. entryCount may be null; it is set only when the
// entries were reached, and stays untouched on the early returns.
QStringList checkDrugLibrary(const QString &path, int *entryCount)
{
    const QString name = QFileInfo(path).fileName();
    QStringList errors;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {name + QLatin1String(": cannot read the file (") + file.errorString() + QLatin1Char(')')};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {name + QLatin1String(": not JSON (") + parseError.errorString() + QLatin1Char(')')};
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(QLatin1String("items")).isArray())
        return {name + QLatin1String(": needs an object with an \"items\" array")};
    if (!root.value(QLatin1String("version")).isDouble())
        errors << name + QLatin1String(": \"version\" must be a number");
    if (!root.value(QLatin1String("updated")).isString())
        errors << name + QLatin1String(": \"updated\" must be text");

    static const QStringList kinds{QStringLiteral("allopathic"), QStringLiteral("ayurvedic"),
                                   QStringLiteral("homeopathic"), QStringLiteral("supplement"),
                                   QStringLiteral("other")};
    const QJsonArray items = root.value(QLatin1String("items")).toArray();
    QSet<QString> names;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        // Positions in messages count from 1, so items.at(0) is reported as "item 1".
        const QString where = name + QLatin1String(" item ") + QString::number(i + 1);
        const QString generic = item.value(QLatin1String("name")).toString().trimmed();
        // toObject() and toString() give empty values for the wrong JSON type, so a missing,
        // non-text or blank name all end here. Without a name the entry cannot be labelled or
        // compared, so its other checks are skipped.
        if (!items.at(i).isObject() || generic.isEmpty()) {
            errors << where + QLatin1String(": needs a \"name\" text");
            continue;
        }
        if (!kinds.contains(item.value(QLatin1String("kind")).toString()))
            errors << where + QLatin1String(" (") + generic + QLatin1String("): \"kind\" must be one of ")
                    + kinds.join(QLatin1String(", "));
        const QJsonValue aliases = item.value(QLatin1String("aliases"));
        // The key may be absent, but a null or an empty text counts as present and is reported.
        if (!aliases.isUndefined()) {
            const QStringList brands = aliases.toString().split(QLatin1Char(','));
            // Splitting "A,,B" gives three parts, the middle one blank, so doubled, leading and
            // trailing commas are caught.
            const bool blank = std::any_of(brands.begin(), brands.end(),
                                           [](const QString &b) { return b.trimmed().isEmpty(); });
            if (!aliases.isString() || blank)
                errors << where + QLatin1String(" (") + generic
                        + QLatin1String("): \"aliases\" must be brand names separated by commas");
        }
        // Names are compared trimmed and in lower case, so " Abc" and "abc" clash. The message
        // falls on the later entry, and a third copy is reported again.
        if (names.contains(generic.toLower()))
            errors << where + QLatin1String(": \"") + generic + QLatin1String("\" listed twice");
        names.insert(generic.toLower());
    }
    // Counts the whole array, including entries that were reported.
    if (entryCount)
        *entryCount = int(items.size());
    return errors;
}

} // namespace corvane
