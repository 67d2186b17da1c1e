/*
 * Shows a stopwatch whose state lives in a DoseWaitController. The buttons call the controller
 * directly, and the view learns the result through the controller's changed signal, which runs
 * _tick. _tick refreshes the readout on each signal but calls _rebuild only when the running flag
 * or the number of laps differs from the cached pair, so the frequent clock signals leave the
 * buttons, the table and the layout alone. The laps reach the table through a small model that
 * keeps its own copy, which lets it tell one added lap from any other change.
 */
#include "features/medicines/dose_stopwatch_view.h"
#include "features/medicines/dose_wait_parts.h"

#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/kit_accessibility.h"
#include "widgets/page_route.h"
#include "widgets/pressable.h"
#include "widgets/slim_scroll_bar.h"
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
using Token = LumenaryColors::Token;

// The laps of the stopwatch as three columns: number, split and total.
class DoseWaitLapModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A lap added at the front becomes one inserted row; anything else resets.
    void setLaps(const QList<DoseWaitLap> &laps)
    {
        // The old list has to match the new one from its second entry on. With laps 2, 1 held and
        // 3, 2, 1 given, the sizes fit (3 = 2 + 1) and the tail is equal, so lap 3 is one
        // insertion. The size test must come first: it guarantees that the new list has an entry
        // to skip and enough entries left to compare.
        const bool oneMore
            = laps.size() == _laps.size() + 1 && std::equal(_laps.cbegin(), _laps.cend(), laps.cbegin() + 1);
        if (oneMore) {
            // Qt wants the insertion announced before the data changes and closed after it;
            // assigning the list outside this pair would leave attached views with a wrong row
            // count.
            beginInsertRows({}, 0, 0);
            _laps = laps;
            endInsertRows();
            return;
        }
        // An unchanged list also ends up here, for instance when the stopwatch is stopped and
        // _rebuild passes the same laps again.
        beginResetModel();
        _laps = laps;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent is a cell, and cells in a flat table have no children, so the count is 0
        // there.
        return parent.isValid() ? 0 : int(_laps.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // isValid() already rules out negative rows, so just the upper end is tested against the
        // current list.
        if (!index.isValid() || index.row() >= _laps.size())
            return {};
        const DoseWaitLap &lap = _laps.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0)
                return twoDigits(lap.lapNumber);
            return DoseWaitController::formatStopwatch(index.column() == 1 ? lap.split : lap.total);
        case Qt::TextAlignmentRole: {
            const Qt::Alignment across = index.column() == 0 ? Qt::AlignLeft
                : index.column() == 1                        ? Qt::AlignHCenter
                                                             : Qt::AlignRight;
            return (across | Qt::AlignVCenter).toInt();
        }
        case Qt::FontRole: {
            QFont font = LumenaryTheme::font(TextRole::BodyMedium);
            font.setWeight(index.column() == 0 ? QFont::DemiBold : QFont::Normal);
            return font;
        }
        case Qt::ForegroundRole:
            return LumenaryColors::ink();
        default:
            return {};
        }
    }

    // The view hides the table's own header and builds labels with the same three words, so a
    // changed name has to be changed in both places.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char *const names[] = { "Lap", "Lap time", "Overall" };
        return section >= 0 && section < 3 ? QString::fromLatin1(names[section]) : QVariant();
    }

private:
    QList<DoseWaitLap> _laps;
};

DoseStopwatchView::DoseStopwatchView(bool showHeading, QWidget *parent)
    : DoseStopwatchView(DoseWaitController::instance(), showHeading, parent)
{ }

// _running and _laps start with the controller's present values, so a view opened while the
// stopwatch runs is right from the beginning. The controller is held by reference and not owned,
// so it must outlive the view.
DoseStopwatchView::DoseStopwatchView(DoseWaitController &controller, bool showHeading, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _running(controller.stopwatch().running)
    , _laps(controller.stopwatch().laps.size())
    , _column(new QVBoxLayout(this))
    , _readout(readoutLabel(48, QStringLiteral("00:00.00")))
    , _status(new TextLabel(QString(), TextRole::BodyMedium))
    , _lapSection(new QWidget)
    , _lapTable(new QTableView)
    , _lapModel(new DoseWaitLapModel(this))
    , _lap(roundButton(ButtonKind::Outlined, QStringLiteral("Lap")))
    , _stop(roundButton(ButtonKind::Danger, QStringLiteral("Stop")))
    , _reset(sizedButton(ButtonKind::Outlined, QStringLiteral("Reset"), { 100, 48 }))
    , _start(sizedButton(ButtonKind::Filled, QStringLiteral("Start"), { 140, 48 }))
{
    setAccessibleName(QStringLiteral("Stopwatch"));
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    if (showHeading)
        _column->addWidget(
            heading(QStringLiteral("Stopwatch"), QStringLiteral("Track elapsed time on this device.")));

    _readout->setAlignment(Qt::AlignCenter);
    _status->setTone(Token::InkSubtle);
    _status->setAlignment(Qt::AlignCenter);

    // The lap table: a header row of its own, then the laps.
    auto *lapColumn = new QVBoxLayout(_lapSection);
    lapColumn->setContentsMargins(0, 0, 0, 0);
    lapColumn->setSpacing(0);
    auto *header = new QHBoxLayout;
    // The alignments repeat those the model returns for its columns. The labels share the width
    // equally, as the stretched table sections do, which keeps each name above its values.
    const std::pair<const char *, Qt::Alignment> columns[]
        = { { "Lap", Qt::AlignLeft }, { "Lap time", Qt::AlignHCenter }, { "Overall", Qt::AlignRight } };
    for (const auto &[name, alignment] : columns) {
        auto *label = new TextLabel(QString::fromLatin1(name), TextRole::LabelMedium);
        label->setTone(Token::InkSubtle);
        label->setAlignment(alignment | Qt::AlignVCenter);
        header->addWidget(label, 1);
    }
    lapColumn->addLayout(header);
    lapColumn->addSpacing(7);
    lapColumn->addWidget(new Divider);
    lapColumn->addSpacing(8);
    // Laps taken before this view existed are loaded here, because the controller keeps them and
    // not the view.
    _lapModel->setLaps(controller.stopwatchLaps());
    _lapTable->setModel(_lapModel);
    _lapTable->setAccessibleName(QStringLiteral("Laps"));
    presentAsReadOnlyList(_lapTable);
    _lapTable->horizontalHeader()->hide();
    _lapTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _lapTable->verticalHeader()->hide();
    _lapTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font height plus 10 pixels, so a 16 pixel font gives rows of
    // 26.
    _lapTable->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 10);
    _lapTable->setShowGrid(false);
    _lapTable->setFrameShape(QFrame::NoFrame);
    _lapTable->setSelectionMode(QAbstractItemView::NoSelection);
    _lapTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    showSlimScrollBar(_lapTable);
    lapColumn->addWidget(_lapTable, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    // All four buttons live in this one row; _rebuild hides those that do not fit the current
    // state.
    buttons->addStretch(1);
    buttons->addWidget(_lap);
    buttons->addSpacing(16);
    buttons->addWidget(_stop);
    buttons->addWidget(_reset);
    buttons->addSpacing(12);
    buttons->addWidget(_start);
    buttons->addStretch(1);
    // No slot here touches the view. Each call changes the controller, whose changed signal then
    // brings the new state back through _tick.
    connect(_lap, &QAbstractButton::clicked, &_controller, &DoseWaitController::lap);
    connect(_stop, &QAbstractButton::clicked, &_controller, &DoseWaitController::stopStopwatch);
    connect(_reset, &QAbstractButton::clicked, &_controller, &DoseWaitController::resetStopwatch);
    connect(_start, &QAbstractButton::clicked, &_controller, &DoseWaitController::startStopwatch);

    // Without laps the readout and the buttons sit together in the middle;
    // with laps the list takes the height between them.
    _column->addStretch(1);
    _column->addWidget(_readout);
    _column->addSpacing(8);
    _column->addWidget(_status);
    _column->addSpacing(20);
    _column->addWidget(_lapSection, 1);
    _column->addSpacing(12);
    _column->addLayout(buttons);
    _column->addStretch(1);

    // _tick fills the readout but returns early, because the cached pair already equals the
    // controller's state. The explicit _rebuild therefore has to follow to set the status, the
    // buttons and the lap section for the first time.
    _tick();
    _rebuild();
    connect(&_controller, &DoseWaitController::changed, this, &DoseStopwatchView::_tick);
}

QString DoseStopwatchView::readout() const
{
    return _readout->text();
}

QString DoseStopwatchView::status() const
{
    return _status->text();
}

// Runs on every changed signal, including those caused by the countdown alone. A stopwatch with no
// elapsed time, as after a reset, shows zeros.
void DoseStopwatchView::_tick()
{
    const std::optional<DoseWaitDuration> elapsed = _controller.stopwatchElapsed();
    _readout->setText(elapsed ? DoseWaitController::formatStopwatch(*elapsed) : QStringLiteral("00:00.00"));
    const bool running = _controller.stopwatch().running;
    const qsizetype laps = _controller.stopwatch().laps.size();
    if (running == _running && laps == _laps)
        return;
    // The cache is updated before _rebuild because _rebuild reads the state from these two
    // members, not from the controller.
    _running = running;
    _laps = laps;
    _rebuild();
}

// Brings everything except the readout in line with _running and _laps. While idle, the presence
// of laps picks the status word, the label of Start and whether Reset and the lap section show. It
// needs the column to be filled already, since it looks items up by position.
void DoseStopwatchView::_rebuild()
{
    const bool hasLaps = _laps > 0;
    _status->setText(_running ? QStringLiteral("Running")
                              : (hasLaps ? QStringLiteral("Stopped") : QStringLiteral("Ready")));
    _lap->setVisible(_running);
    _stop->setVisible(_running);
    _reset->setVisible(!_running && hasLaps);
    _start->setVisible(!_running);
    _start->setText(hasLaps ? QStringLiteral("Start again") : QStringLiteral("Start"));
    _lapModel->setLaps(_controller.stopwatchLaps());
    _lapSection->setVisible(hasLaps);
    // The first and last items are the stretches around the readout block.
    const int first = _column->indexOf(_readout) - 1;
    // With both outer stretches at 0 the lap section, whose factor is 1, receives the spare
    // height.
    _column->setStretch(first, hasLaps ? 0 : 1);
    _column->setStretch(_column->count() - 1, hasLaps ? 0 : 1);
}

} // namespace corvane
