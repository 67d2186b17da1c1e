#pragma once

#include "ref_band.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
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
    // `row` is the row with its own value the bands were printed on or
    // under (its name and value, folded), none for a heading's.
    void insert(const QString &key, const QList<RefBand> &bands, const QString &row = QString());

    // The row a key's bands belong to, none for a heading's.
    QString rowOf(const QString &key) const { return _rowOfKey.value(key); }
    // The bands printed on or under the row `line` is, or none.
    const QList<RefBand> *findRow(const QString &line) const;

private:
    std::vector<Entry> _entries;
    QHash<QString, size_t> _index;
    QHash<QString, QString> _rowOfKey;
    std::vector<std::pair<QString, QList<RefBand>>> _rows; // by their row, folded
};

// A label made of band words only ("Borderline High", "Very high", "Near
// Optimal", "Pregnant women 1st trimester"), never a test's name.
bool isBandLabel(const QString &label);

// The longest run of last words of `text` that reads as a band's label
// ("bpm Low" gives "Low", "Vitamin D 75 Deficiency" "Deficiency"); empty
// where none does.
QString bandLabelAtEnd(const QString &text);

// True for a line that reads a range in a sentence ("HbA1c 42-47 mmol/mol
// suggests prediabetes", "values above 126 indicate diabetes"): an
// interpretation, no band and no range of the test.
bool isInterpretationSentence(const QString &line);

// True for a limit printed after a test's name and a band's label ("Total
// Cholesterol Desirable" "< 200", "Vitamin D Deficiency" "<20"): the band's
// limit, not the test's result.
bool isBandLimitAfterName(const QString &label, const QString &value);

// The code of the test a printed label names, or none.
using TestNameResolver = std::function<std::optional<QString>(const QString &label)>;

// The band blocks of a report text: only tests with a key of two or more
// characters and two or more bands are kept. A block belongs to the test whose
// row or heading it follows; a line starts another test's block only when it
// carries its own value or its name resolves as a test (by `resolveTest`;
// without one, a name line followed by bands does). Any other labelled range
// is a band of the block, its label kept whole ("Severe deficiency", "Iron
// deficiency"); lists separated by "/" and wrapped over several lines are
// read whole.
LabelledBandMap extractBiologicalRefBandsByLabel(const QString &text, const TestNameResolver &resolveTest = {});

// The labelled bands printed in a run of text: "Normal : <150 / Borderline
// High : 150 - 199", "Male: 13.0-17.0 Female: 12.0-15.0", "Desirable < 200".
// `rest` takes the text after the last whole band (a label or range that
// wraps onto the next line), or the whole text when it holds none.
QList<RefBand> readBandRun(const QString &text, QString *rest = nullptr);

// The bands of one parsed line, by its name, code or source line; exact keys
// first, then keys that start with one another, except the `claimed` keys
// (those another line of the report has exactly: "tchdlratio" is no
// cholesterol's). None unless two or more.
std::optional<QList<RefBand>> lookupBiologicalRefBands(const LabelledBandMap &map, const QString &code,
                                                       const QString &name, const QString &sourceLine,
                                                       const QSet<QString> &claimed = {});
// The key lookupBiologicalRefBands takes the bands of, or none.
std::optional<QString> biologicalRefBandsKey(const LabelledBandMap &map, const QString &code,
                                             const QString &name, const QString &sourceLine,
                                             const QSet<QString> &claimed = {});
// The key a line's bands have exactly, or none.
std::optional<QString> exactBiologicalRefBandsKey(const LabelledBandMap &map, const QString &code,
                                                  const QString &name, const QString &sourceLine);

} // namespace corvane
