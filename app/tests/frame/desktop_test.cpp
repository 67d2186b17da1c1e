/*
 * Hands configureDesktopWindow a frameless window in each of four states and checks that the
 * state, frame, title and sizes are set without the window being shown.
 */
#include "desktop.h"

#include <QWidget>

#include <gtest/gtest.h>

TEST(DesktopWindow, ComesOutNormalSizedTitledAndHiddenFromAnyState)
{
    // Window states are flags, so full screen and maximized can hold at once; both must be
    // cleared.
    const Qt::WindowStates states[] = { Qt::WindowNoState, Qt::WindowMaximized, Qt::WindowMinimized,
                                        Qt::WindowFullScreen | Qt::WindowMaximized };
    for (const Qt::WindowStates state : states) {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.setWindowState(state);
        corvane::configureDesktopWindow(window);
        EXPECT_EQ(window.windowState(), Qt::WindowNoState);
        EXPECT_FALSE(window.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane"));
        EXPECT_EQ(window.size(), QSize(1440, 900));
        EXPECT_EQ(window.minimumSize(), QSize(1100, 700));
    }
}
