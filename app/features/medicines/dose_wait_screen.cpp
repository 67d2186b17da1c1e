/*
 * Builds the page of one dose-wait clock: the mode given at construction picks the timer or the
 * stopwatch view, and that view then works with the controller directly, so the page only supplies
 * margins, background and name.
 */
#include "features/medicines/dose_wait_screen.h"
#include "features/medicines/dose_stopwatch_view.h"
#include "features/medicines/dose_timer_view.h"
#include "features/medicines/dose_wait_parts.h"

#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/page_route.h"
#include "widgets/pressable.h"
#include "widgets/text_label.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane {

using namespace dose_wait_parts;

DoseWaitScreen::DoseWaitScreen(DoseWaitMode mode, QWidget *parent)
    : DoseWaitScreen(DoseWaitController::instance(), mode, parent)
{ }

DoseWaitScreen::DoseWaitScreen(DoseWaitController &controller, DoseWaitMode mode, QWidget *parent)
    : QWidget(parent)
    , _mode(mode)
{
    setAccessibleName(title(mode));
    // A plain QWidget subclass does not draw a style sheet background without this attribute; the
    // property gives a sheet something to select on.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", QStringLiteral("paper"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 24);
    // Neither view shows its own heading here, as openClock() passes title() to the route.
    if (mode == DoseWaitMode::countdown)
        column->addWidget(new DoseTimerView(controller, false));
    else
        column->addWidget(new DoseStopwatchView(controller, false));
}

QString DoseWaitScreen::title(DoseWaitMode mode)
{
    return clockWord(mode);
}

} // namespace corvane
