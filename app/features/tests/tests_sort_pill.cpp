#include "features/tests/tests_sort_pill.h"

#include <QMenu>

namespace corvane {

const QList<TestsSortMode> &testsSortModes()
{
    static const QList<TestsSortMode> modes { TestsSortMode::alpha, TestsSortMode::mostTested,
                                              TestsSortMode::lastTested };
    return modes;
}

QString testsSortLabel(TestsSortMode mode)
{
    switch (mode) {
    case TestsSortMode::alpha:
        return QStringLiteral("A–Z");
    case TestsSortMode::mostTested:
        return QStringLiteral("Most tested");
    case TestsSortMode::lastTested:
        break;
    }
    return QStringLiteral("Last tested");
}

TestsSortPill::TestsSortPill(TestsSortMode mode, QWidget *parent)
    : MenuPill(Glyph::FilterList, QStringLiteral("Sort tests"), parent)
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
    for (const TestsSortMode mode : testsSortModes()) {
        QAction *action = addChoice(testsSortLabel(mode), mode == _mode);
        connect(action, &QAction::triggered, this, [this, mode] { Q_EMIT modeChosen(mode); });
    }
}

} // namespace corvane
