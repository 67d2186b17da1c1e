/*
 * Shows the current sort order on a pill and refills its menu whenever the order is set; picking
 * an entry only emits modeChosen, so the pill keeps its old label and tick until setMode is
 * called.
 */
#include "features/tests/tests_sort_pill.h"

#include <QMenu>

namespace corvane {

namespace {
// The Material "sort" glyph.
constexpr Glyph kSortGlyph = Glyph(0xe164);
} // namespace

TestsSortPill::TestsSortPill(TestsSortMode mode, QWidget *parent)
    : MenuPill(kSortGlyph, QStringLiteral("Sort tests"), parent)
    , _mode(mode)
{
    _fillMenu();
}

void TestsSortPill::setMode(TestsSortMode mode)
{
    _mode = mode;
    _fillMenu();
}

void TestsSortPill::_fillMenu()
{
    setLabel(testsSortLabel(_mode));
    setActive(_mode != TestsSortMode::mostTested);
    menu()->clear();
    for (const TestsSortMode mode :
         { TestsSortMode::alpha, TestsSortMode::mostTested, TestsSortMode::lastTested }) {
        QAction *action = addChoice(testsSortLabel(mode), mode == _mode);
        // The mode is copied into the slot, since a click comes after the loop has ended.
        connect(action, &QAction::triggered, this, [this, mode] { Q_EMIT modeChosen(mode); });
    }
}

} // namespace corvane
