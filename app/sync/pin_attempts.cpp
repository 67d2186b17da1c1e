/*
 * Counts wrong PINs per key and across all keys, and answers from both counts whether a try has to
 * wait. noteBad counts even while a lock or pause runs, so rateLimited is to be asked first; time
 * comes only from the caller's `now`.
 */
#include "sync/pin_attempts.h"

namespace corvane {

bool PinAttempts::noteBad(const QString &key, const QDateTime &now)
{
    // Only a new key needs room, made before operator[] inserts it, so the table never outgrows
    // kMaxBuckets.
    if (!_buckets.contains(key))
        _makeRoom(now);
    Bucket &bucket = _buckets[key];
    bucket.count += 1;
    if (bucket.count >= kLockAfter) {
        bucket.lockedUntil = now.addMSecs(kLockMs);
        bucket.count = 0;
    }

    const QDateTime windowStart = now.addMSecs(-kGlobalWindowMs);
    while (!_recentFailures.isEmpty() && _recentFailures.first() <= windowStart)
        _recentFailures.removeFirst();
    _recentFailures.append(now);
    if (_recentFailures.size() < kGlobalBudget)
        return false;
    // Starting from empty, the next pause takes 20 new failures.
    _recentFailures.clear();
    _pausedUntil = now.addMSecs(kGlobalPauseMs);
    return true;
}

void PinAttempts::noteGood(const QString &key)
{
    // Drops the key's count and its lock; the shared failures stay.
    _buckets.remove(key);
}

bool PinAttempts::rateLimited(const QString &key, const QDateTime &now) const
{
    if (_pausedUntil && *_pausedUntil > now)
        return true;
    const auto found = _buckets.constFind(key);
    return found != _buckets.cend() && found->lockedUntil && *found->lockedUntil > now;
}

std::optional<PinAttempts::Bucket> PinAttempts::bucket(const QString &key) const
{
    const auto found = _buckets.constFind(key);
    if (found == _buckets.cend())
        return std::nullopt;
    return *found;
}

void PinAttempts::_makeRoom(const QDateTime &now)
{
    if (_buckets.size() < kMaxBuckets)
        return;
    // Unlocked counters go first; a full table of live locks drops one lock
    // rather than growing without bound.
    for (auto it = _buckets.begin(); it != _buckets.end(); ++it) {
        if (!it->lockedUntil || *it->lockedUntil <= now) {
            _buckets.erase(it);
            return;
        }
    }
    _buckets.erase(_buckets.begin());
}

} // namespace corvane
