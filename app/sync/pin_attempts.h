#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// Wrong join PINs. Per client address: the fifth wrong PIN in a row locks
// that address for 60 s (the count then starts again). Across all addresses:
// 20 wrong PINs within 10 minutes pause pairing for 60 s and ask for a new
// PIN, so many addresses cannot multiply the tries. In memory only.
class PinAttempts
{
public:
    static constexpr int kLockAfter = 5;
    static constexpr qint64 kLockMs = 60'000;
    static constexpr int kGlobalBudget = 20;
    static constexpr qint64 kGlobalWindowMs = 10 * 60'000;
    static constexpr qint64 kGlobalPauseMs = 60'000;
    static constexpr int kMaxBuckets = 1024;

    struct Bucket
    {
        int count = 0;
        std::optional<QDateTime> lockedUntil;
    };

    // True when the global budget ran out with this wrong PIN: the caller
    // issues a new PIN.
    bool noteBad(const QString &key, const QDateTime &now);
    void noteGood(const QString &key);
    // Locked address, or pairing paused for everyone.
    bool rateLimited(const QString &key, const QDateTime &now) const;

    std::optional<Bucket> bucket(const QString &key) const;
    int bucketCount() const { return int(_buckets.size()); }

private:
    void _makeRoom(const QDateTime &now);

    QHash<QString, Bucket> _buckets;
    QList<QDateTime> _recentFailures; // oldest first
    std::optional<QDateTime> _pausedUntil;
};

} // namespace corvane
