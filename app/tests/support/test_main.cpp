#include "support/test_deadline.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Widget tests need a QApplication; the platform is offscreen (set by ctest).
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    // ctest runs tests side by side and the fake clock gives them the same
    // timestamps, so files named after the time would collide in one shared
    // temporary folder: each process gets its own.
    QTemporaryDir processTemp;
    if (processTemp.isValid())
        qputenv("TMPDIR", QFile::encodeName(processTemp.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Inside ctest's own limit (200 s), so the log names the test that hung;
    // the report generator takes most of a minute under the sanitizers on a
    // busy machine and must not be cut there. A run that makes pictures on a
    // loaded machine may ask for longer.
    bool custom = false;
    const int seconds = qEnvironmentVariableIntValue("CORVANE_TEST_DEADLINE_SECONDS", &custom);
    ::testing::UnitTest::GetInstance()->listeners().Append(
        new corvane::TestDeadline(std::chrono::seconds(custom && seconds > 0 ? seconds : 100)));
    return RUN_ALL_TESTS();
}
