/*
 * Checks that the sort control's label, active state and menu agree with its mode, and that
 * picking a menu entry is announced with the chosen mode.
 */
#include "features/tests/tests_sort_pill.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace corvane;

TEST(TestsSortPill, QuietOnTheDefaultOrderAndFilledOnAnyOther)
{
    TestsSortPill pill;
    EXPECT_EQ(pill.label(), QStringLiteral("Most tested"));
    EXPECT_FALSE(pill.isActive());
    EXPECT_EQ(pill.toolTip(), QStringLiteral("Sort tests"));

    QSignalSpy chosen(&pill, &TestsSortPill::modeChosen);
    QStringList labels;
    for (QAction *action : pill.menu()->actions())
        labels.append(action->text());
    EXPECT_EQ(labels, (QStringList { "A–Z", "Most tested", "Last tested" }));
    // The bold entry marks the current mode, here the default at index 1.
    EXPECT_EQ(pill.menu()->actions().at(1)->font().weight(), QFont::Bold);

    pill.menu()->actions().at(0)->trigger();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.at(0).at(0).value<TestsSortMode>(), TestsSortMode::alpha);
    // Sets the mode directly, so these checks do not depend on what the menu click did.
    for (const TestsSortMode mode : { TestsSortMode::alpha, TestsSortMode::lastTested }) {
        pill.setMode(mode);
        EXPECT_TRUE(pill.isActive());
        EXPECT_EQ(pill.label(), testsSortLabel(mode));
    }
    pill.setMode(TestsSortMode::mostTested);
    EXPECT_FALSE(pill.isActive());
}
