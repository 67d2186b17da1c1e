/*
 * Holds one person's order and visibility of the body systems, fits a saved choice to the current
 * catalogue, and gives the fixed names and regions of the body map. Loading starts from the
 * catalogue's defaults and lets the stored JSON rearrange or hide what they contain, so text from
 * an older catalogue can neither bring in an unknown system nor lose a new one. Saving writes the
 * same two lists that loading reads, under a key made from the profile's id.
 */
#include "data/body_panel_prefs.h"

#include "data/catalog_queries.h"
#include "json_writer.h"
#include "platform/preferences.h"
#include "text_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace corvane {

namespace {

const QString kMetabolic = QStringLiteral("metabolic");
const QString kPancreas = QStringLiteral("pancreas");

const QHash<QString, QString> &shortLabels()
{
    // "pancreas" and "metabolic" share the label "Metabolic", because the map draws the metabolic
    // system in the pancreas region.
    static const QHash<QString, QString> labels = {
        { QStringLiteral("general"), QStringLiteral("General") },
        { QStringLiteral("lungs"), QStringLiteral("Lungs") },
        { QStringLiteral("bones"), QStringLiteral("Bones") },
        { QStringLiteral("blood"), QStringLiteral("Blood") },
        { QStringLiteral("heart"), QStringLiteral("Heart") },
        { QStringLiteral("liver"), QStringLiteral("Liver") },
        { QStringLiteral("immune"), QStringLiteral("Immune") },
        { QStringLiteral("pancreas"), QStringLiteral("Metabolic") },
        { QStringLiteral("kidney"), QStringLiteral("Kidneys") },
        { QStringLiteral("adrenal"), QStringLiteral("Adrenal") },
        { QStringLiteral("thyroid"), QStringLiteral("Thyroid") },
        { QStringLiteral("metabolic"), QStringLiteral("Metabolic") },
        { QStringLiteral("parathyroid"), QStringLiteral("Parathyroid") },
        { QStringLiteral("pituitary"), QStringLiteral("Pituitary") },
        { QStringLiteral("prostate"), QStringLiteral("Prostate") },
        { QStringLiteral("reproductive"), QStringLiteral("Reproductive") },
    };
    return labels;
}

QStringList textsOf(const QJsonValue &value)
{
    QStringList texts;
    // A value that is not an array gives an empty one here, so a missing or wrongly typed field
    // reads as no entries.
    for (const QJsonValue &element : value.toArray()) {
        if (element.isString())
            texts.append(element.toString());
    }
    return texts;
}

} // namespace

const QStringList &BodyPanelPrefs::mapRegions()
{
    static const QStringList regions = {
        QStringLiteral("general"),   QStringLiteral("lungs"),    QStringLiteral("bones"),
        QStringLiteral("blood"),     QStringLiteral("heart"),    QStringLiteral("liver"),
        QStringLiteral("immune"),    QStringLiteral("pancreas"), QStringLiteral("kidney"),
        QStringLiteral("adrenal"),   QStringLiteral("thyroid"),  QStringLiteral("parathyroid"),
        QStringLiteral("pituitary"), QStringLiteral("prostate"), QStringLiteral("reproductive"),
    };
    return regions;
}

std::optional<QString> BodyPanelPrefs::mapRegionOf(const QString &systemCode)
{
    // "metabolic" becomes "pancreas" before the lookup, as it is no region itself; "heart" passes
    // unchanged, and a code outside the list gives none.
    const QString region = systemCode == kMetabolic ? kPancreas : systemCode;
    return mapRegions().contains(region) ? std::optional(region) : std::nullopt;
}

QString BodyPanelPrefs::_key(const QString &profileId)
{
    return QStringLiteral("body_panel_prefs_") + profileId;
}

QStringList BodyPanelPrefs::visibleOrder() const
{
    QStringList visible;
    std::copy_if(order.cbegin(), order.cend(), std::back_inserter(visible),
                 [this](const QString &code) { return !hidden.contains(code); });
    return visible;
}

BodyPanelPrefs BodyPanelPrefs::defaultsFromCatalog(const QStringList &systemCodes)
{
    BodyPanelPrefs prefs;
    // load takes this list as the set of known systems, so a code left out here is also dropped
    // from a stored order or hidden list.
    std::copy_if(systemCodes.cbegin(), systemCodes.cend(), std::back_inserter(prefs.order),
                 [](const QString &code) { return code != CatalogQueries::kHiddenSystemCode; });
    return prefs;
}

BodyPanelPrefs BodyPanelPrefs::load(const Preferences &preferences, const QStringList &systemCodes,
                                    const std::optional<QString> &profileId)
{
    const BodyPanelPrefs defaults = defaultsFromCatalog(systemCodes);
    if (!profileId)
        return defaults;
    const std::optional<QString> text = preferences.getString(_key(*profileId));
    if (!text || text->isEmpty())
        return defaults;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return defaults;
    const QJsonObject stored = document.object();

    // The known systems are exactly the defaults' order.
    BodyPanelPrefs prefs;
    // The first mention of a code fixes its place. With the catalogue general, heart, liver, a
    // stored order of liver, x, liver gives liver here, and the next loop appends general and
    // heart.
    for (const QString &code : textsOf(stored.value(QStringLiteral("order")))) {
        if (defaults.order.contains(code) && !prefs.order.contains(code))
            prefs.order.append(code);
    }
    for (const QString &code : defaults.order) {
        if (!prefs.order.contains(code))
            prefs.order.append(code);
    }
    for (const QString &code : textsOf(stored.value(QStringLiteral("hidden")))) {
        if (defaults.order.contains(code))
            prefs.hidden.insert(code);
    }
    return prefs;
}

void BodyPanelPrefs::save(Preferences &preferences, const QString &profileId) const
{
    // A QSet has no fixed iteration order; sorting makes the same choice give the same text on
    // each save.
    QStringList hiddenCodes(hidden.cbegin(), hidden.cend());
    std::sort(hiddenCodes.begin(), hiddenCodes.end());
    OrderedJson json = OrderedJson::object();
    json.insert(QStringLiteral("order"), OrderedJson::stringArray(order));
    json.insert(QStringLiteral("hidden"), OrderedJson::stringArray(hiddenCodes));
    preferences.setString(_key(profileId), json.toCompactText());
}

QString BodyPanelPrefs::shortLabel(const QString &code, const QString &name)
{
    const auto fixed = shortLabels().constFind(code);
    if (fixed != shortLabels().cend())
        return *fixed;
    const QString trimmed = trim(name);
    if (trimmed.isEmpty())
        return code;
    // "Skin & hair" is cut to "Skin". A name without either sign is kept whole, and one that
    // begins with a sign leaves nothing, so the code is shown.
    const auto cut = std::find_if(trimmed.cbegin(), trimmed.cend(),
                                  [](QChar c) { return c == QLatin1Char('&') || c == QLatin1Char('/'); });
    const QString first = trim(trimmed.first(std::distance(trimmed.cbegin(), cut)));
    return first.isEmpty() ? code : first;
}

} // namespace corvane
