#pragma once

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <functional>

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

// Waits for the condition while the event loop serves the bridge. Unlike
// QTest::qWaitFor, which sleeps 10 ms between its rounds, the loop wakes at
// a client's next request: a client asking thousands of questions in a row
// is not held up to 10 ms on each.
inline bool serveUntil(const std::function<bool()> &done, int deadlineMs)
{
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done() || clock.hasExpired(deadlineMs))
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

// The script's lines once it has ended; the event loop serves the bridge meanwhile.
inline QList<QJsonObject> linesWhenDone(QProcess &process, int deadlineMs = 40'000)
{
    EXPECT_TRUE(serveUntil([&] { return process.state() == QProcess::NotRunning; }, deadlineMs));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    return parseLines(process.readAllStandardOutput());
}

// Where the bridge puts an object on the bus.
const QString kPathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
// The path of no object: what the bridge answers for no such child.
const QString kNullPath = QStringLiteral("/org/a11y/atspi/null");

inline QString pathOf(QObject *object)
{
    return kPathPrefix
        + QString::number(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object)));
}

// A client of the app's accessibility objects on the AT-SPI bus
// (atspi_probe.py beside the reader), asked one thing at a time while the
// event loop serves the bridge.
class Probe
{
public:
    explicit Probe(const QString &script)
    {
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start(script, { QString::number(QCoreApplication::applicationPid()) });
        EXPECT_TRUE(_process.waitForStarted(5000));
        _ready = _answer().value(QLatin1String("ready")).toBool();
    }

    ~Probe()
    {
        _process.closeWriteChannel();
        if (!QTest::qWaitFor([this] { return _process.state() == QProcess::NotRunning; }, 5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    bool ready() const { return _ready; }

    QList<QJsonObject> nodes(const QString &command)
    {
        _process.write(command.toUtf8() + '\n');
        QList<QJsonObject> found;
        for (const QJsonValue &node : _answer().value(QLatin1String("nodes")).toArray())
            found.append(node.toObject()); // an object that did not answer is empty
        return found;
    }

    // The path of the object's child at the index, as the object answers it.
    QString child(const QString &path, int index)
    {
        _process.write(QStringLiteral("child %1 %2\n").arg(path).arg(index).toUtf8());
        return _answer().value(QLatin1String("child")).toString();
    }

    // Presses the object through its press action, as a reader's user does;
    // {"pressed": bool}, or {"error": message} when it has none or does not answer.
    QJsonObject press(const QString &path)
    {
        _process.write(QStringLiteral("press %1\n").arg(path).toUtf8());
        return _answer();
    }

    // The answer to whether the cell of the object's table is selected.
    QJsonObject selected(const QString &path, int row, int column)
    {
        _process.write(QStringLiteral("selected %1 %2 %3\n").arg(path).arg(row).arg(column).toUtf8());
        return _answer();
    }

    // What the app sent since the last call, each with its source as read now.
    QList<QJsonObject> events()
    {
        _process.write("events\n");
        QList<QJsonObject> found;
        for (const QJsonValue &event : _answer().value(QLatin1String("events")).toArray())
            found.append(event.toObject());
        return found;
    }

private:
    QJsonObject _answer()
    {
        const bool answered = QTest::qWaitFor(
            [this] { return _process.canReadLine() || _process.state() == QProcess::NotRunning; }, 45'000);
        EXPECT_TRUE(answered && _process.canReadLine()) << "the probe did not answer";
        return QJsonDocument::fromJson(_process.readLine()).object();
    }

    QProcess _process;
    bool _ready = false;
};

} // namespace atspi_client

} // namespace corvane
