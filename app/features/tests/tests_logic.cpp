/*
 * Turns the store's flat list of readings into what the tests page lists. deriveTests makes the
 * full pass over the readings, and filterTests then narrows and orders its result without going
 * back to them. effectiveTestCode picks which of the listed tests the page follows.
 * TestsDerivation keeps one derived result between calls: it notices a change of profile by
 * itself, but a change of content only when invalidate() was called first.
 */
#include "features/tests/tests_logic.h"

#include "data/local_store.h"
#include "text_util.h"

#include <algorithm>

namespace corvane {

qint64 EpochMsOf::operator()(const QDateTime &local)
{
    // The key below holds no zone or offset, so only local times may share it; a time of another
    // kind is converted directly.
    if (local.timeSpec() != Qt::LocalTime)
        return local.toMSecsSinceEpoch();
    // The hour repeated when the clocks go back shows the same wall-clock
    // time twice, once in daylight time and once not: both go in the key.
    const qint64 wall = local.date().toJulianDay() * 86'400'000LL + local.time().msecsSinceStartOfDay();
    // Doubling frees the lowest bit for the daylight state: a wall time of 1000 gives 2000 in
    // standard time and 2001 in daylight time.
    const qint64 key = wall * 2 + (local.isDaylightTime() ? 1 : 0);
    auto found = _byWallClock.constFind(key);
    if (found == _byWallClock.cend())
        found = _byWallClock.insert(key, local.toMSecsSinceEpoch());
    return *found;
}

QString testsSortLabel(TestsSortMode mode)
{
    switch (mode) {
    case TestsSortMode::alpha:
        return QStringLiteral("A–Z");
    case TestsSortMode::lastTested:
        return QStringLiteral("Last tested");
    case TestsSortMode::mostTested:
        break;
    }
    return QStringLiteral("Most tested");
}

bool isFlaggedReading(const ObservationRecord &reading)
{
    // A reading without a flag counts as normal.
    return reading.flag && *reading.flag != ObservationFlag::normal;
}

bool isTextResult(const ObservationRecord &reading)
{
    const QString text = trim(reading.valueReported);
    if (text.isEmpty() || !reading.valueNum)
        return true;
    // "5.4 H" with a numeric value stays a number, being 5 characters long; "12.5 mg/L" has 9 with
    // letters and shows as text, while "1234567" has no letter and stays a number.
    if (text.size() < 7)
        return false;
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    });
}

TestsDerived deriveTests(const QList<ObservationRecord> &observations,
                         const std::optional<QString> &profileId)
{
    TestsDerived derived;
    if (!profileId)
        return derived;
    // Times in milliseconds, worked out once: comparing local date-times
    // converts them on every comparison.
    EpochMsOf epochMs;
    // The pointers lead into the caller's list, so they hold only during this call; what is
    // returned is copied.
    QList<std::pair<qint64, const ObservationRecord *>> mine;
    for (const ObservationRecord &o : observations) {
        if (o.profileId == *profileId)
            mine.append({ epochMs(o.observedAt), &o });
    }
    // Oldest first, so the history comes out in order and the newest of a
    // code is the last one met; equal times keep the store's order, and the
    // first of them in that order counts as the newest.
    std::stable_sort(mine.begin(), mine.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    struct PerCode
    {
        qint64 newestMs = 0;
        const ObservationRecord *newest = nullptr;
        int count = 0;
        QList<double> history;
    };
    QHash<QString, PerCode> byCode;
    for (const auto &[ms, o] : std::as_const(mine)) {
        PerCode &code = byCode[o->parameterCode];
        ++code.count;
        // A reading without a number still counts, so a code's history can be shorter than its
        // count.
        if (o->valueNum)
            code.history.append(*o->valueNum);
        // Strictly later only: with times 10, 20, 20 the second reading replaces the first and the
        // third changes nothing.
        if (!code.newest || code.newestMs < ms) {
            code.newestMs = ms;
            code.newest = o;
        }
    }
    derived.latest.reserve(byCode.size());
    // A hash has no useful order, so the list is put in order only after this loop.
    for (auto it = byCode.begin(); it != byCode.end(); ++it) {
        derived.latest.append(*it->newest);
        derived.counts.insert(it.key(), it->count);
        derived.history.insert(it.key(), std::move(it->history));
    }
    std::sort(derived.latest.begin(), derived.latest.end(),
              [](const ObservationRecord &a, const ObservationRecord &b) {
                  if (a.parameterName != b.parameterName)
                      return a.parameterName < b.parameterName;
                  // Each code occurs once here, so name and then code settle every pair and the
                  // sort need not be stable.
                  return a.parameterCode < b.parameterCode;
              });
    // Counts tests whose newest reading is flagged; an older flagged reading adds nothing.
    derived.flaggedCount
        = int(std::count_if(derived.latest.cbegin(), derived.latest.cend(), isFlaggedReading));
    return derived;
}

QList<ObservationRecord> filterTests(const TestsDerived &derived, const QString &query, TestsFilter filter,
                                     TestsSortMode sort)
{
    const QString q = trim(query).toLower();
    QList<ObservationRecord> rows;
    for (const ObservationRecord &o : derived.latest) {
        // An empty query lets every test through.
        if (!q.isEmpty() && !o.parameterName.toLower().contains(q) && !o.parameterCode.toLower().contains(q))
            continue;
        if (filter == TestsFilter::flagged && !isFlaggedReading(o))
            continue;
        rows.append(o);
    }
    // The rows come by name already, so a stable sort breaks every tie by name.
    switch (sort) {
    case TestsSortMode::alpha:
        break;
    case TestsSortMode::mostTested:
        std::stable_sort(
            rows.begin(), rows.end(), [&derived](const ObservationRecord &a, const ObservationRecord &b) {
                return derived.counts.value(a.parameterCode) > derived.counts.value(b.parameterCode);
            });
        break;
    case TestsSortMode::lastTested:
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ObservationRecord &a, const ObservationRecord &b) {
                             return a.observedAt > b.observedAt;
                         });
        break;
    }
    return rows;
}

std::optional<QString> effectiveTestCode(const QList<ObservationRecord> &listed,
                                         const std::optional<QString> &selected)
{
    if (listed.isEmpty())
        return std::nullopt;
    if (selected) {
        for (const ObservationRecord &o : listed) {
            if (o.parameterCode == *selected)
                return selected;
        }
    }
    // The chosen test was filtered out or none was chosen, so the top row stands in.
    return listed.constFirst().parameterCode;
}

TestsDerivation::TestsDerivation(const LocalStore &store)
    : _store(store)
{ }

const TestsDerived &TestsDerivation::current()
{
    // The flag is needed besides the profile: before the first call both profiles can be empty and
    // so equal, with nothing derived yet.
    if (!_valid || _profileId != _store.activeProfileId()) {
        _profileId = _store.activeProfileId();
        _derived = deriveTests(_store.observations(), _profileId);
        _valid = true;
        ++_derivations;
    }
    // The reference stays valid, but the next derivation overwrites what it refers to.
    return _derived;
}

} // namespace corvane
