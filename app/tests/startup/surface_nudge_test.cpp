/*
 * Runs nudgeWindowsSurface on real widgets and checks the sizes it requests, the gaps between
 * them, and when it stops. The steps arrive later through the event loop, so each test waits with
 * qWait before it looks at the results.
 */
#include "desktop.h"
#include "state_error.h"
#include "support/debug_capture.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

const QString kNudgeFailed = QStringLiteral("Corvane: Windows surface nudge failed: ");

TEST(SurfaceNudge, GrowsByOnePixelAndGoesBackThreeTimes)
{
    QWidget window;
    window.resize(1200, 800);
    QList<QSize> sizes;
    QElapsedTimer clock;
    QList<qint64> times;
    clock.start();
    nudgeWindowsSurface(window, [&](QWidget &w, const QSize &size) {
        sizes.append(size);
        times.append(clock.elapsed());
        w.resize(size);
    });
    // The gaps checked below add up to at least 536 ms (16 + 120 + 400), so 800 ms leaves room for
    // all six steps.
    QTest::qWait(800);

    const QSize grown(1201, 801), before(1200, 800);
    EXPECT_EQ(sizes, QList<QSize>({ grown, before, grown, before, grown, before }));
    EXPECT_EQ(window.size(), before);
    ASSERT_EQ(times.size(), 6);
    EXPECT_GE(times[0], 16);
    // Odd entries are the returns to the old size, so times[2] - times[1] is the pause between two
    // passes.
    EXPECT_GE(times[2] - times[1], 120);
    EXPECT_GE(times[4] - times[3], 400);
}

TEST(SurfaceNudge, AFailedPassIsLoggedAndEndsTheNudges)
{
    DebugCapture capture;
    QWidget window;
    window.resize(1200, 800);
    int calls = 0;
    nudgeWindowsSurface(window, [&](QWidget &, const QSize &) {
        ++calls;
        throw StateError(QStringLiteral("The window manager said no."));
    });
    QTest::qWait(800);

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(capture.linesWith({ kNudgeFailed }),
              QStringList { kNudgeFailed + "The window manager said no.\ncorvane::StateError" });
}

TEST(SurfaceNudge, AWindowThatIsGoneIsLeftAlone)
{
    DebugCapture capture;
    auto *window = new QWidget;
    nudgeWindowsSurface(*window);
    // Deletes the window between passes: the first step comes after 16 ms at the earliest, and
    // later ones are still pending.
    QTest::qWait(30);
    delete window;
    QTest::qWait(600);
    EXPECT_TRUE(capture.linesWith({ kNudgeFailed }).isEmpty());
}

} // namespace
