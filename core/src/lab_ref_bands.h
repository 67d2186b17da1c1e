#pragma once

#include "ref_band.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// Reference intervals printed as several labelled ranges under a test
// (adult/child, male/female, trimesters, desirable/borderline/high), read
// from report text by test label.
namespace corvane {

// Test label key (lower case, letters and digits only) to its bands, in the
// order the tests were first found.
class LabelledBandMap
{
public:
    using Entry = std::pair<QString, QList<RefBand>>;

    bool isEmpty() const { return _entries.empty(); }
    const std::vector<Entry> &entries() const { return _entries; }
    const QList<RefBand> *find(const QString &key) const;

    // A key that is already present keeps its place and takes the new bands.
    void insert(const QString &key, const QList<RefBand> &bands);

private:
    std::vector<Entry> _entries;
    QHash<QString, size_t> _index;
};

// The band blocks of a report text: only tests with a key of two or more
// characters and two or more bands are kept.
LabelledBandMap extractBiologicalRefBandsByLabel(const QString &text);

// The bands of one parsed line, by its name, code or source line; exact keys
// first, then keys that start with one another, except the `claimed` keys
// (those another line of the report has exactly: "tchdlratio" is no
// cholesterol's). None unless two or more.
std::optional<QList<RefBand>> lookupBiologicalRefBands(const LabelledBandMap &map, const QString &code,
                                                       const QString &name, const QString &sourceLine,
                                                       const QSet<QString> &claimed = {});
// The key a line's bands have exactly, or none.
std::optional<QString> exactBiologicalRefBandsKey(const LabelledBandMap &map, const QString &code,
                                                  const QString &name, const QString &sourceLine);

} // namespace corvane
