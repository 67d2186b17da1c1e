#pragma once

#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

class Preferences;

// The tests a person keeps out of the home page's "Needs attention" list.
struct AttentionPrefs
{
    QSet<QString> hidden {};

    // Empty without a profile id or a readable entry; never fails on the
    // stored text.
    static AttentionPrefs load(const Preferences &preferences, const std::optional<QString> &profileId);
    // Writes the hidden codes, sorted, as a JSON array.
    void save(Preferences &preferences, const QString &profileId) const;

    static QString _key(const QString &profileId);

    friend bool operator==(const AttentionPrefs &, const AttentionPrefs &) = default;
};

} // namespace corvane
