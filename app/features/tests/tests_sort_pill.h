#pragma once

#include "features/tests/tests_logic.h"
#include "widgets/menu_pill.h"

namespace corvane {

// The tests page's sort order as a pill with a menu of the three orders.
// It stays quiet on the default order and fills in ink on the others.
class TestsSortPill : public MenuPill
{
    Q_OBJECT

public:
    explicit TestsSortPill(TestsSortMode mode = TestsSortMode::mostTested, QWidget *parent = nullptr);

    TestsSortMode mode() const { return _mode; }
    void setMode(TestsSortMode mode);

Q_SIGNALS:
    void modeChosen(TestsSortMode mode);

private:
    void _fillMenu();

    TestsSortMode _mode;
};

} // namespace corvane
