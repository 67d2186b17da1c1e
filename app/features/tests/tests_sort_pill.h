#pragma once

#include "widgets/menu_pill.h"

#include <QList>

namespace corvane {

// The orders of the tests list, in menu order; a fresh page sorts by mostTested.
enum class TestsSortMode { alpha, mostTested, lastTested };
const QList<TestsSortMode> &testsSortModes();
// "A–Z", "Most tested", "Last tested"
QString testsSortLabel(TestsSortMode mode);

// The chip over the tests list that names the order and opens the menu of
// orders. It stays quiet on the default order and is filled in ink on any
// other, so a changed order stands out.
class TestsSortPill : public MenuPill
{
    Q_OBJECT

public:
    explicit TestsSortPill(TestsSortMode mode = TestsSortMode::mostTested, QWidget *parent = nullptr);

    TestsSortMode mode() const { return _mode; }
    void setMode(TestsSortMode mode);

Q_SIGNALS:
    // The page stores the mode (setMode) and sorts again.
    void modeChosen(TestsSortMode mode);

private:
    void _fillMenu();
    TestsSortMode _mode;
};

} // namespace corvane
