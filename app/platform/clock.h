#pragma once

#include <QDateTime>

namespace corvane {

// The source of the current time, so that time can be set in tests.
class Clock
{
public:
    virtual ~Clock() = default;

    // The current time in the local zone.
    virtual QDateTime now() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

protected:
    Clock() = default;
    Q_DISABLE_COPY_MOVE(Clock)
};

class SystemClock : public Clock
{
public:
    SystemClock() = default;
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until it is set or advanced.
class FakeClock : public Clock
{
public:
    explicit FakeClock(const QDateTime &start = QDateTime(QDate(2024, 3, 11), QTime(9, 0)))
        : _now(start.toLocalTime())
    { }

    QDateTime now() const override { return _now; }
    void setNow(const QDateTime &now) { _now = now.toLocalTime(); }
    void advanceMs(qint64 ms) { _now = _now.addMSecs(ms); }

private:
    QDateTime _now;
};

} // namespace corvane
