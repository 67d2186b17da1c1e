#pragma once

#include "ordered_map.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

class Preferences;

// The order and visibility of the body systems on a person's home page, and
// the body map's fixed vocabulary.
struct BodyPanelPrefs
{
    QStringList order {};
    QSet<QString> hidden {};

    // The codes of order that are not hidden, in order.
    QStringList visibleOrder() const;

    // Every given system but "endocrine", in the given order, none hidden.
    static BodyPanelPrefs defaultsFromCatalog(const QStringList &systemCodes);
    // The stored choice fitted to the catalogue's systems: unknown codes
    // dropped, new ones appended in catalogue order. Never fails on the
    // stored text.
    static BodyPanelPrefs load(const Preferences &preferences, const QStringList &systemCodes,
                               const std::optional<QString> &profileId);
    // Writes {"order":[…],"hidden":[…sorted]}.
    void save(Preferences &preferences, const QString &profileId) const;

    static QString _key(const QString &profileId);

    // The items of the visible systems in the user's order; key gives an
    // item's system code, and of two items with one code the later counts.
    template<typename Item, typename Key>
    static QList<Item> applyToSummaries(const BodyPanelPrefs &prefs, const QList<Item> &items, Key key);

    // The visible systems' values by body-map region ("metabolic" is drawn
    // as "pancreas"); systems that are no region are dropped.
    template<typename Value>
    static OrderedMap<QString, Value> mapFlags(const BodyPanelPrefs &prefs,
                                               const OrderedMap<QString, Value> &flags);

    // The label of an organ row: a fixed one for the map's systems, else
    // the name up to its first "&" or "/", else the code.
    static QString shortLabel(const QString &code, const QString &name);

    // The fifteen regions the body map draws.
    static const QStringList &mapRegions();
    // The region a system is drawn as, when it is drawn at all.
    static std::optional<QString> mapRegionOf(const QString &systemCode);

    friend bool operator==(const BodyPanelPrefs &, const BodyPanelPrefs &) = default;
};

template<typename Item, typename Key>
QList<Item> BodyPanelPrefs::applyToSummaries(const BodyPanelPrefs &prefs, const QList<Item> &items, Key key)
{
    QHash<QString, qsizetype> byCode;
    for (qsizetype i = 0; i < items.size(); ++i)
        byCode.insert(key(items.at(i)), i);
    QList<Item> ordered;
    for (const QString &code : prefs.visibleOrder()) {
        const auto found = byCode.constFind(code);
        if (found != byCode.cend())
            ordered.append(items.at(*found));
    }
    return ordered;
}

template<typename Value>
OrderedMap<QString, Value> BodyPanelPrefs::mapFlags(const BodyPanelPrefs &prefs,
                                                    const OrderedMap<QString, Value> &flags)
{
    const QStringList visibleList = prefs.visibleOrder();
    const QSet<QString> visible(visibleList.cbegin(), visibleList.cend());
    OrderedMap<QString, Value> regions;
    for (const auto &[code, value] : flags) {
        if (!visible.contains(code))
            continue;
        if (const std::optional<QString> region = mapRegionOf(code))
            regions.insert(*region, value);
    }
    return regions;
}

} // namespace corvane
