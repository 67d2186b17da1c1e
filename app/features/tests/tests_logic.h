#pragma once

#include "data/models.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

class LocalStore;

// Local date-times as milliseconds since the epoch. Converting a local time
// costs a time-zone look-up, and the readings of one report share their
// time, so each distinct wall-clock time (with its daylight-saving state,
// which tells apart the two passes of a repeated hour) is converted once.
class EpochMsOf
{
public:
    qint64 operator()(const QDateTime &local);

private:
    QHash<qint64, qint64> _byWallClock;
};

enum class TestsFilter { all, flagged };
enum class TestsSortMode { alpha, mostTested, lastTested };

// "A–Z", "Most tested", "Last tested".
QString testsSortLabel(TestsSortMode mode);

// Any flag but normal: low, high, abnormal and the critical ones.
bool isFlaggedReading(const ObservationRecord &reading);
// Whether the reading shows as text (no sparkline, wrapping) rather than as a
// number: blank, not numeric, or 7 characters or more with a letter.
bool isTextResult(const ObservationRecord &reading);

// Everything the tests page needs from the store that does not depend on
// what is typed or chosen, worked out once per store content.
struct TestsDerived
{
    // The newest reading of each test of the active profile, by name.
    QList<ObservationRecord> latest;
    // Readings per code, numeric or not.
    QHash<QString, int> counts;
    // The numeric values per code, oldest first.
    QHash<QString, QList<double>> history;
    int flaggedCount = 0;
};

TestsDerived deriveTests(const QList<ObservationRecord> &observations,
                         const std::optional<QString> &profileId);

// The latest readings the list shows: the query (trimmed, any case) within
// name or code, the filter, then the sort with the name breaking ties.
QList<ObservationRecord> filterTests(const TestsDerived &derived, const QString &query, TestsFilter filter,
                                     TestsSortMode sort);

// The code the trend pane follows: the chosen one while it is listed, else
// the first listed; none for an empty list.
std::optional<QString> effectiveTestCode(const QList<ObservationRecord> &listed,
                                         const std::optional<QString> &selected);

// Keeps the derived lists for as long as the store's content and active
// profile stay the same, so typing in the search field only filters.
class TestsDerivation
{
public:
    explicit TestsDerivation(const LocalStore &store);

    const TestsDerived &current();
    // The store's content changed: derive again on the next use.
    void invalidate() { _valid = false; }
    int derivations() const { return _derivations; }

private:
    const LocalStore &_store;
    TestsDerived _derived;
    std::optional<QString> _profileId;
    bool _valid = false;
    int _derivations = 0;
};

} // namespace corvane
