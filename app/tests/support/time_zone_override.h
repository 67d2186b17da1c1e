#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace corvane {

// Sets the process's local time zone (TZ) while it lives, for tests of
// local-time arithmetic across clock changes, and restores it after.
class TimeZoneOverride
{
public:
    explicit TimeZoneOverride(const QByteArray &zone);
    ~TimeZoneOverride();
    Q_DISABLE_COPY_MOVE(TimeZoneOverride)

private:
    bool _hadZone;
    QByteArray _previous;
};

} // namespace corvane
