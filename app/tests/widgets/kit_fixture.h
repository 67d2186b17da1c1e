#pragma once

#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// A shown window whose whole area is one navigator over an empty home.
class KitFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        corvane::registerBundledFonts();
        corvane::applyLumenaryTheme(corvane::Brightness::light);
        window.resize(1000, 700);
        navigator = new corvane::Navigator(&window);
        navigator->setGeometry(window.rect());
        home = new QWidget;
        navigator->setHome(home);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Runs the step once the event loop is running (inside a route's exec()).
    static void later(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

    QWidget window;
    corvane::Navigator *navigator = nullptr;
    QWidget *home = nullptr;
};
