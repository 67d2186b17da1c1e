/*
 * Checks the platform word on Linux and Windows builds, and that the default device name is the
 * trimmed host name, or "Linux" when that is empty.
 */
#include "platform/this_device.h"

#include <QSysInfo>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(ThisDevice, ThePlatformAndNameAreThisMachines)
{
#if defined(Q_OS_LINUX)
    EXPECT_EQ(thisPlatformWord(), QStringLiteral("linux"));
#elif defined(Q_OS_WIN)
    EXPECT_EQ(thisPlatformWord(), QStringLiteral("windows"));
#endif
    const QString host = QSysInfo::machineHostName().trimmed();
    EXPECT_EQ(thisDeviceDefaultName(), host.isEmpty() ? QStringLiteral("Linux") : host);
}

} // namespace
} // namespace corvane
