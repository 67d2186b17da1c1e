#pragma once

#include <QObject>

namespace corvane {

// Stand-in for the app lock controller while it is being built; the frame
// only hands it on to the settings page.
class AppLockController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
};

} // namespace corvane
