#pragma once

#include <QDateTime>

namespace corvane {

// The bridge to the health-data store of a phone's operating system. This
// desktop has none, so every call does nothing and answers false.
class HealthConnectService
{
public:
    HealthConnectService() = default;
    virtual ~HealthConnectService() = default;

    virtual bool isSupported() const { return false; }
    virtual bool connect() { return false; }
    // Records a reading taken at `at`; true when the health store took it.
    virtual bool writeReading(const QDateTime &at, double value)
    {
        Q_UNUSED(at);
        Q_UNUSED(value);
        return false;
    }

protected:
    Q_DISABLE_COPY_MOVE(HealthConnectService)
};

} // namespace corvane
