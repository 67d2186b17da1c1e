#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {

// The client scripts that read the app over AT-SPI, as a screen reader does.
// They run only inside with_atspi_bus.sh (ctest's AtSpi… suites), which
// gives the app a display and the accessibility bus and names the reader.
namespace atspi_client {

inline bool available()
{
    return !qEnvironmentVariable("CORVANE_ATSPI_READER").isEmpty()
        && QGuiApplication::platformName() == QLatin1String("xcb");
}

// A script of the harness by its file name, beside the reader.
inline QString script(const QString &fileName)
{
    return QFileInfo(qEnvironmentVariable("CORVANE_ATSPI_READER")).dir().filePath(fileName);
}

// Starts the script on this process; its errors go to the test's output.
inline void start(QProcess &process, const QString &script, const QStringList &extra = {})
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(script, QStringList { QString::number(QCoreApplication::applicationPid()) } + extra);
    ASSERT_TRUE(process.waitForStarted(5000));
}

inline QList<QJsonObject> parseLines(const QByteArray &output)
{
    QList<QJsonObject> lines;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.trimmed().isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

// The script's lines once it has ended; the event loop serves the bridge meanwhile.
inline QList<QJsonObject> linesWhenDone(QProcess &process, int deadlineMs = 40'000)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, deadlineMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    return parseLines(process.readAllStandardOutput());
}

} // namespace atspi_client

} // namespace corvane
