#pragma once

#include <QString>

namespace corvane {

// The platform word this device gives other devices: "windows", "linux",
// "macos", or the kernel's own name on any other system.
QString thisPlatformWord();

// The name other devices see until the user gives one: the machine's host
// name, or the system's name ("Linux") when it has none.
QString thisDeviceDefaultName();

} // namespace corvane
