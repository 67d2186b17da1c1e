#include "desktop.h"

#include <QWidget>

#include <gtest/gtest.h>

TEST(DesktopWindow, HasTitleSizeAndMinimum)
{
    QWidget window;
    corvane::configureDesktopWindow(window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane"));
    EXPECT_EQ(window.size(), QSize(1440, 900));
    EXPECT_EQ(window.minimumSize(), QSize(1100, 700));
}
