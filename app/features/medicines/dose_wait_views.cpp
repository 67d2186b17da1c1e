/*
 * Implements the dose-wait widgets: the header chip, the number wheels, the timer and stopwatch
 * views, and the page that wraps one view. They share one DoseWaitController: buttons call its
 * operations, its changed() signal comes back, and the connected slots read the clocks again.
 * Since that signal comes many times a second while a clock runs, the chip and both views remember
 * the last state they showed and rebuild controls only when it differs, otherwise updating just
 * the time. The duration being chosen lives in the timer view until Start hands it to the
 * controller.
 */
#include "features/medicines/dose_wait_views.h"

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

namespace {

using Token = LumenaryColors::Token;

QString clockWord(DoseWaitMode mode)
{
    return mode == DoseWaitMode::countdown ? QStringLiteral("Timer") : QStringLiteral("Stopwatch");
}

QString twoDigits(int value)
{
    // The 2 is a minimum width, so lap 100 still reads "100" while lap 1 reads "01".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A readout whose width does not follow its digits, so that the text
// around it stays put while it counts.
QLabel *readoutLabel(int pixelSize, const QString &widest)
{
    auto *label = new TextLabel(QString(), TextRole::TitleLarge);
    label->setPixelSize(pixelSize);
    label->setWeight(QFont::ExtraBold);
    label->setTone(Token::Ink);
    // Uses the label's final font, so size and weight have to be set first. The caller passes the
    // widest text it expects; a wider one would still stretch the label.
    label->setMinimumWidth(QFontMetrics(label->font()).horizontalAdvance(widest) + 4);
    return label;
}

QWidget *heading(const QString &title, const QString &subtitle)
{
    // Has no parent until the caller adds it to a layout; both labels belong to the box and go
    // with it.
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *titleLabel = new TextLabel(title, TextRole::TitleLarge);
    titleLabel->setWeight(QFont::Bold);
    titleLabel->setPixelSize(22);
    column->addWidget(titleLabel);
    column->addWidget(new TextLabel(subtitle, TextRole::BodySmall));
    return box;
}

LumenaryButton *sizedButton(ButtonKind kind, const QString &text, QSize minimum)
{
    auto *button = new LumenaryButton(kind, text);
    button->setMinimumSize(minimum);
    return button;
}

LumenaryButton *roundButton(ButtonKind kind, const QString &text)
{
    auto *button = new LumenaryButton(kind, text);
    // Fixed rather than minimum, so Lap and Stop keep equal sizes whatever their texts.
    button->setFixedSize(88, 88);
    return button;
}

// The icon, word and time of the chip, pressed as one.
class ChipFace : public Pressable
{
public:
    using Pressable::Pressable;

protected:
    // Draws nothing without focus. The chip behind paints the pill and the child labels paint
    // themselves; the ring's radius of half the height less 1 follows the rounded ends.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        paintFocusRing(painter, QRectF(rect()), height() / 2.0 - 1);
    }
};

} // namespace

// The laps of the stopwatch as three columns: number, split and total.
class DoseWaitLapModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A lap added at the front becomes one inserted row; anything else resets.
    void setLaps(const QList<DoseWaitLap> &laps)
    {
        // True when the new list is the old one with a single lap in front: from laps 2, 1 to laps
        // 3, 2, 1, say. The size test has to come first, because it guarantees that the new list
        // has an element to skip and that both ranges are equally long.
        const bool oneMore
            = laps.size() == _laps.size() + 1 && std::equal(_laps.cbegin(), _laps.cend(), laps.cbegin() + 1);
        if (oneMore) {
            // The list must change between the begin and end calls, or attached views would work
            // with a wrong row count. Row 0 is the new lap, as the list runs newest first.
            beginInsertRows({}, 0, 0);
            _laps = laps;
            endInsertRows();
            return;
        }
        // Also taken when the same laps are set again, for example when _rebuild() runs because
        // the stopwatch stopped.
        beginResetModel();
        _laps = laps;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: a valid parent is a cell, and cells have no children.
        return parent.isValid() ? 0 : int(_laps.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Covers the root index and a row beyond the present laps, either of which would make at()
        // fail.
        if (!index.isValid() || index.row() >= _laps.size())
            return {};
        const DoseWaitLap &lap = _laps.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            if (index.column() == 0)
                return twoDigits(lap.lapNumber);
            return DoseWaitController::formatStopwatch(index.column() == 1 ? lap.split : lap.total);
        // Must match the column labels DoseStopwatchView places above the table: left, centre,
        // right. The flags are returned as an int, a form item views accept for this role.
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

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // DoseStopwatchView hides the table's header and shows labels of its own, so a changed
        // column name has to be changed there too.
        static const char *const names[] = { "Lap", "Lap time", "Overall" };
        return section >= 0 && section < 3 ? QString::fromLatin1(names[section]) : QVariant();
    }

private:
    // The model's own list, which setLaps() needs to compare with the next one.
    QList<DoseWaitLap> _laps;
};

// --- DoseWaitHeaderChip ---------------------------------------------------

DoseWaitHeaderChip::DoseWaitHeaderChip(std::function<void()> onTap, bool iconOnly, QWidget *parent)
    : DoseWaitHeaderChip(DoseWaitController::instance(), std::move(onTap), iconOnly, parent)
{ }

// Takes a reference, so the controller must outlive the chip. The child widgets are created
// without a parent and get one when they are added to the layouts of the face and the chip.
DoseWaitHeaderChip::DoseWaitHeaderChip(DoseWaitController &controller, std::function<void()> onTap,
                                       bool iconOnly, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _onTap(std::move(onTap))
    , _iconOnly(iconOnly)
    , _face(new ChipFace)
    , _icon(new QLabel)
    , _word(new TextLabel(QString(), TextRole::LabelMedium))
    , _time(new TextLabel(QString(), TextRole::TitleSmall))
    , _switch(new IconButton(Glyph::SwapHoriz, QStringLiteral("Show stopwatch"), 18, Token::Teal))
    , _row(new QHBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _word->setTone(Token::InkSubtle);
    _word->setVisible(!iconOnly);
    _time->setWeight(QFont::ExtraBold);
    _time->setTone(Token::Ink);
    // Reserves room for eight characters so that ticking digits do not shift the header. The
    // weight is set before this, as it affects the measured width.
    _time->setMinimumWidth(QFontMetrics(_time->font()).horizontalAdvance(QStringLiteral("00:00:00")) + 2);
    // Reserves the icon's square even while no pixmap is set, matching the 16 given to
    // renderGlyph().
    _icon->setFixedSize(16, 16);

    auto *faceRow = new QHBoxLayout(_face);
    faceRow->setContentsMargins(0, 0, 0, 0);
    faceRow->setSpacing(8);
    faceRow->addWidget(_icon);
    faceRow->addWidget(_word);
    faceRow->addWidget(_time);
    // An empty callback counts as none and falls back to the clock page. Using the chip as context
    // ends the connection when the chip is destroyed.
    connect(_face, &QAbstractButton::clicked, this, [this] {
        if (_onTap)
            _onTap();
        else
            openClock(this, _controller);
    });
    connect(_switch, &QAbstractButton::clicked, &_controller, &DoseWaitController::showOtherClock);

    _row->setSpacing(4);
    _row->addWidget(_face);
    _row->addWidget(_switch);
    connect(&_controller, &DoseWaitController::changed, this, &DoseWaitHeaderChip::_refresh);
    _refresh();
}

void DoseWaitHeaderChip::openClock(QWidget *context, DoseWaitController &controller)
{
    // The mode is taken at the moment of the tap and handed to both screen and title, so the two
    // cannot disagree.
    const DoseWaitMode mode = controller.headerMode();
    auto *route = new PageRoute(new DoseWaitScreen(controller, mode), DoseWaitScreen::title(mode));
    route->open(context);
}

QAbstractButton *DoseWaitHeaderChip::face() const
{
    return _face;
}

QAbstractButton *DoseWaitHeaderChip::switchButton() const
{
    return _switch;
}

QString DoseWaitHeaderChip::word() const
{
    return _word->text();
}

QString DoseWaitHeaderChip::timeText() const
{
    return _time->text();
}

// Runs on construction and on each changed(). The time is written on each run with a clock going;
// everything after the comparison with _shown is done only when the mode or the presence of a
// second running clock has changed.
void DoseWaitHeaderChip::_refresh()
{
    if (!_controller.isRunning()) {
        // An empty _shown equals no pair, so the next start passes the comparison below and
        // reaches show() even if it is the same clock as before.
        _shown.reset();
        hide();
        return;
    }
    const DoseWaitMode mode = _controller.headerMode();
    const bool both = _controller.countdown().running && _controller.stopwatch().running;
    // Both getters return an optional, and a missing value is shown as zero instead of being
    // dereferenced.
    _time->setText(mode == DoseWaitMode::countdown
                       ? DoseWaitController::formatDuration(
                           _controller.countdownRemaining().value_or(DoseWaitDuration::zero()))
                       : DoseWaitController::formatStopwatch(
                           _controller.stopwatchElapsed().value_or(DoseWaitDuration::zero())));
    if (_shown == std::pair(mode, both))
        return;
    _shown = std::pair(mode, both);

    const QString word = clockWord(mode);
    _word->setText(word);
    // Rendered at the widget's pixel ratio so that the 16-pixel glyph stays sharp on dense
    // screens.
    _icon->setPixmap(renderGlyph(mode == DoseWaitMode::countdown ? Glyph::HourglassEmpty : Glyph::Timer,
                                 LumenaryColors::teal(), 16, devicePixelRatioF()));
    // Where no tooltip can show, the name still tells what the part does.
    _face->setToolTip(word);
    _face->setAccessibleName(word);
    // Names the clock the switch leads to, not the one on show.
    const QString other
        = mode == DoseWaitMode::countdown ? QStringLiteral("Show stopwatch") : QStringLiteral("Show timer");
    _switch->setToolTip(other);
    _switch->setAccessibleName(other);
    _switch->setVisible(both);
    _row->setContentsMargins(10, 8, both ? 4 : 10, 8);
    show();
}

void DoseWaitHeaderChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(LumenaryColors::selectedWash());
    // Half the height turns the short sides into half circles.
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

// --- TimeWheel --------------------------------------------------------------

TimeWheel::TimeWheel(int maximum, const QString &caption, QWidget *parent)
    : QAbstractSlider(parent)
{
    // The range starts at zero and both ends are included: 23 gives 24 hours to choose from. The
    // value starts at 0.
    setRange(0, maximum);
    setOrientation(Qt::Vertical);
    // Down and a downward scroll go to the next, larger number, as in a list.
    setInvertedControls(true);
    // During a drag only the slider position moves; value() and valueChanged() wait for the
    // release. The timer view therefore does not take over each number passed on the way.
    setTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(wheelHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(caption);
    // The position moves without a value change while dragging, so repainting hangs on
    // sliderMoved. The empty qOverload picks the update() without arguments.
    connect(this, &QAbstractSlider::sliderMoved, this, qOverload<>(&QWidget::update));
}

QSize TimeWheel::sizeHint() const
{
    return { 72, wheelHeight };
}

void TimeWheel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal centre = box.height() / 2;

    // The band of the number at rest.
    painter.setPen(Qt::NoPen);
    painter.setBrush(LumenaryColors::chip());
    painter.drawRoundedRect(QRectF(0, centre - itemHeight / 2.0, box.width(), itemHeight), 10, 10);
    if (hasFocus())
        paintFocusRing(painter, QRectF(0, centre - itemHeight / 2.0, box.width(), itemHeight), 9);

    // The numbers sit on a cylinder 1.35 times as tall as the wheel: those
    // away from the middle shrink and fade as they turn away.
    const qreal radius = box.height() * 1.35 / 2;
    QFont font = LumenaryTheme::font(TextRole::TitleLarge);
    font.setPixelSize(22);
    font.setWeight(QFont::Bold);
    // The position rather than the value, because during a drag the value is still the old number.
    const int position = sliderPosition();
    // Three numbers on either side are tried; those outside the range are skipped, so at 0 nothing
    // stands above the middle. The wheel does not wrap around.
    for (int value = position - 3; value <= position + 3; ++value) {
        if (value < minimum() || value > maximum())
            continue;
        // The distance from the middle as if the numbers lay on a flat strip. Dividing it by the
        // radius turns it into an angle on the cylinder, and from a quarter turn on a number would
        // face away, so it is left out.
        const qreal offset = (value - position) * itemHeight + _dragOffset;
        const qreal angle = offset / radius;
        if (std::abs(angle) >= std::numbers::pi / 2)
            continue;
        const qreal y = centre + radius * std::sin(angle);
        // The cosine squeezes the height only. At a 60 degree turn it is 0.5, so the digits are
        // half as tall and the opacity is 0.25 + 0.75 * 0.25 = 0.4375; in the middle both are 1.
        const qreal scale = std::cos(angle);
        // Each number moves and scales the painter, so the state is restored before the next one;
        // otherwise the transforms would add up.
        painter.save();
        painter.translate(box.width() / 2, y);
        painter.scale(1, scale);
        QColor ink = LumenaryColors::ink();
        ink.setAlphaF(0.25 + 0.75 * scale * scale);
        painter.setPen(ink);
        painter.setFont(font);
        painter.drawText(QRectF(-box.width() / 2, -itemHeight / 2.0, box.width(), itemHeight),
                         Qt::AlignCenter, twoDigits(value));
        painter.restore();
    }
}

void TimeWheel::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Lets the parent widget handle other buttons.
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The start point and start value stay fixed for the whole drag. Each move is computed from
    // them and not from the move before, so rounding errors do not build up.
    _pressY = event->position().toPoint().y();
    _pressValue = value();
    _dragOffset = 0;
    setSliderDown(true);
}

void TimeWheel::mouseMoveEvent(QMouseEvent *event)
{
    if (!isSliderDown())
        return;
    // A number becomes the target once the drag passes half a row: 0.3 rows up gives 0 steps, 0.6
    // rows up gives 1. At the ends of the range the target stops at the limit.
    const qreal moved = _pressY - event->position().y(); // dragging up shows larger numbers
    const int steps = int(std::lround(moved / itemHeight));
    const int target = std::clamp(_pressValue + steps, minimum(), maximum());
    // What the whole steps leave over, so the numbers follow the pointer. At 0.3 rows up the old
    // number sits 0.3 rows above the middle; at 0.6 the next one sits 0.4 rows below it. The clamp
    // lets the last number be pulled half a row at most.
    _dragOffset
        = std::clamp((target - _pressValue) * itemHeight - moved, -itemHeight / 2.0, itemHeight / 2.0);
    setSliderPosition(target);
    update();
}

void TimeWheel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isSliderDown())
        return;
    // Cleared before the release, so the wheel is drawn with its number exactly in the band when
    // the value changes.
    _dragOffset = 0;
    // With tracking off, the value follows here: the number it rests on.
    setSliderDown(false);
    update();
}

// --- DoseTimerView ----------------------------------------------------------

DoseTimerView::DoseTimerView(bool showHeading, QWidget *parent)
    : DoseTimerView(DoseWaitController::instance(), showHeading, parent)
{ }

// Takes the running state as it is now, so a view opened during a countdown starts on the Stop
// page. The controller must outlive the view.
DoseTimerView::DoseTimerView(DoseWaitController &controller, bool showHeading, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _running(controller.countdown().running)
    , _readout(readoutLabel(48, QStringLiteral("00 : 00 : 00")))
    , _caption(new TextLabel(QString(), TextRole::BodyMedium))
    , _controls(new QStackedWidget)
    , _hours(new TimeWheel(23, QStringLiteral("Hours")))
    , _minutes(new TimeWheel(59, QStringLiteral("Minutes")))
    , _seconds(new TimeWheel(59, QStringLiteral("Seconds")))
{
    setAccessibleName(QStringLiteral("Timer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (showHeading)
        column->addWidget(heading(QStringLiteral("Timer"),
                                  QStringLiteral("Countdown after a dose. Alert stays on this device.")));
    // This stretch and the one after the controls share the spare height, which centres the block.
    column->addStretch(1);
    _readout->setAlignment(Qt::AlignCenter);
    column->addWidget(_readout);
    _caption->setTone(Token::InkSubtle);
    _caption->setAlignment(Qt::AlignCenter);
    column->addSpacing(4);
    column->addWidget(_caption);
    column->addSpacing(20);
    column->addWidget(_controls);
    column->addStretch(1);

    // While it runs: Stop alone.
    auto *runningPage = new QWidget;
    auto *runningRow = new QHBoxLayout(runningPage);
    runningRow->setContentsMargins(0, 0, 0, 0);
    auto *stop = sizedButton(ButtonKind::Ink, QStringLiteral("Stop"), { 140, 48 });
    connect(stop, &QAbstractButton::clicked, &_controller, &DoseWaitController::stopCountdown);
    runningRow->addWidget(stop, 0, Qt::AlignHCenter | Qt::AlignTop);

    // While idle: the wheels, the presets and Start.
    auto *idlePage = new QWidget;
    auto *idleColumn = new QVBoxLayout(idlePage);
    idleColumn->setContentsMargins(0, 0, 0, 0);
    idleColumn->setSpacing(16);
    auto *wheels = new QHBoxLayout;
    wheels->setSpacing(12);
    for (TimeWheel *wheel : { _hours, _minutes, _seconds }) {
        auto *wheelColumn = new QVBoxLayout;
        wheelColumn->setSpacing(6);
        auto *caption = new TextLabel(wheel->accessibleName(), TextRole::LabelMedium);
        caption->setTone(Token::InkSubtle);
        caption->setAlignment(Qt::AlignCenter);
        wheelColumn->addWidget(caption);
        wheelColumn->addWidget(wheel);
        wheels->addLayout(wheelColumn, 1);
        // Reads all three wheels whichever one moved, so the chosen numbers always match the
        // wheels once a change has been handled.
        connect(wheel, &QAbstractSlider::valueChanged, this, [this] {
            _chosenHours = _hours->value();
            _chosenMinutes = _minutes->value();
            _chosenSeconds = _seconds->value();
            _paintDuration();
        });
    }
    // Done with the handler connected: if this moves the wheel, the chosen numbers and the readout
    // are brought in line with it at once.
    _minutes->setValue(_chosenMinutes);
    idleColumn->addLayout(wheels);

    // One row whose width the column must give: a wrapping row under an
    // alignment would keep the height of one line and cut the last preset off.
    auto *presets = new QHBoxLayout;
    presets->setSpacing(8);
    presets->addStretch(1);
    for (const int minutes : { 10, 15, 30 }) {
        auto *preset = new LumenaryButton(ButtonKind::Outlined,
                                          QStringLiteral("00:") + twoDigits(minutes) + QStringLiteral(":00"));
        // The minutes are captured by value, since the loop variable is gone by the time of a
        // click.
        connect(preset, &QAbstractButton::clicked, this, [this, minutes] { _choosePreset(minutes); });
        presets->addWidget(preset);
    }
    presets->addStretch(1);
    idleColumn->addLayout(presets);
    auto *start = sizedButton(ButtonKind::Filled, QStringLiteral("Start"), { 140, 48 });
    connect(start, &QAbstractButton::clicked, this, &DoseTimerView::_start);
    idleColumn->addWidget(start, 0, Qt::AlignHCenter);

    // The order sets the page numbers that _showRunning() uses: 0 for idle, 1 for running.
    _controls->addWidget(idlePage);
    _controls->addWidget(runningPage);

    _readout->setText(_running ? DoseWaitController::formatDuration(
                          _controller.countdownRemaining().value_or(DoseWaitDuration::zero()))
                               : _fmtHms());
    // Called directly because _tick() switches pages only on a change, and _running already holds
    // the present state.
    _showRunning(_running);
    connect(&_controller, &DoseWaitController::changed, this, &DoseTimerView::_tick);
}

QString DoseTimerView::readout() const
{
    return _readout->text();
}

QString DoseTimerView::caption() const
{
    return _caption->text();
}

QString DoseTimerView::_fmtHms() const
{
    return twoDigits(_chosenHours) + QStringLiteral(" : ") + twoDigits(_chosenMinutes) + QStringLiteral(" : ")
        + twoDigits(_chosenSeconds);
}

// The signal also comes from the stopwatch. While the countdown is idle the readout is left alone,
// so a running stopwatch does not overwrite the duration being chosen.
void DoseTimerView::_tick()
{
    const bool running = _controller.countdown().running;
    if (running)
        _readout->setText(DoseWaitController::formatDuration(
            _controller.countdownRemaining().value_or(DoseWaitDuration::zero())));
    if (running != _running) {
        _running = running;
        _showRunning(running);
    }
}

void DoseTimerView::_showRunning(bool running)
{
    _caption->setText(running ? QStringLiteral("Countdown running")
                              : QStringLiteral("Set a duration, then Start"));
    _controls->setCurrentIndex(running ? 1 : 0);
}

void DoseTimerView::_paintDuration()
{
    // A running countdown has the readout to itself; _tick() fills it then.
    if (!_controller.countdown().running)
        _readout->setText(_fmtHms());
}

// Sets the numbers first and then the wheels, each of which may call the valueChanged handler.
// From 01:20:30 with preset 15, the hours wheel brings back 00:20:30 for a moment, the minutes
// wheel makes it 00:15:30 and the seconds wheel ends at 00:15:00. If the wheels already stand
// there, no signal comes and the first assignments hold.
void DoseTimerView::_choosePreset(int minutes)
{
    _chosenHours = 0;
    _chosenMinutes = minutes;
    _chosenSeconds = 0;
    _paintDuration();
    _hours->setValue(0);
    _minutes->setValue(minutes);
    _seconds->setValue(0);
}

void DoseTimerView::_start()
{
    // Ranges from 0 to 23:59:59, that is 86399 seconds. The 15-minute preset gives 900. Zero
    // starts nothing. The page is not switched here: the controller's changed() does that through
    // _tick().
    const int total = _chosenHours * 3600 + _chosenMinutes * 60 + _chosenSeconds;
    if (total >= 1)
        _controller.startCountdown(std::chrono::seconds(total));
}

// --- DoseStopwatchView ------------------------------------------------------

DoseStopwatchView::DoseStopwatchView(bool showHeading, QWidget *parent)
    : DoseStopwatchView(DoseWaitController::instance(), showHeading, parent)
{ }

// Stores the present running state and lap count, against which _tick() later looks for changes.
// The child widgets are made before the layouts exist and get their parents when added.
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
    // Names, order and alignment have to agree with DoseWaitLapModel, whose cells stand below
    // these labels.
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
    _lapModel->setLaps(controller.stopwatchLaps());
    _lapTable->setModel(_lapModel);
    _lapTable->setAccessibleName(QStringLiteral("Laps"));
    _lapTable->horizontalHeader()->hide();
    // Three equal columns, like the labels above with their equal stretch, so headings and cells
    // line up.
    _lapTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _lapTable->verticalHeader()->hide();
    _lapTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One height for all rows, taken from the font plus 10 pixels, so rows need not be measured as
    // laps are added.
    _lapTable->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 10);
    _lapTable->setShowGrid(false);
    _lapTable->setFrameShape(QFrame::NoFrame);
    _lapTable->setSelectionMode(QAbstractItemView::NoSelection);
    _lapTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lapColumn->addWidget(_lapTable, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addStretch(1);
    buttons->addWidget(_lap);
    buttons->addSpacing(16);
    buttons->addWidget(_stop);
    buttons->addWidget(_reset);
    buttons->addSpacing(12);
    buttons->addWidget(_start);
    buttons->addStretch(1);
    // The buttons change no widget themselves. The controller changes the clock and notifies, and
    // _tick() then shows the result.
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

    _tick();
    // Needed besides _tick(): the stored state was just read from the controller, so _tick()
    // writes the time but sees no change and would leave buttons and status unset.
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

// Writes the time on each notification and compares the running state and lap count with the
// stored ones. A lap pressed while running changes only the count, a stop only the running flag;
// either leads to one _rebuild(), while plain ticks return early.
void DoseStopwatchView::_tick()
{
    const std::optional<DoseWaitDuration> elapsed = _controller.stopwatchElapsed();
    _readout->setText(elapsed ? DoseWaitController::formatStopwatch(*elapsed) : QStringLiteral("00:00.00"));
    const bool running = _controller.stopwatch().running;
    const qsizetype laps = _controller.stopwatch().laps.size();
    if (running == _running && laps == _laps)
        return;
    _running = running;
    _laps = laps;
    _rebuild();
}

void DoseStopwatchView::_rebuild()
{
    const bool hasLaps = _laps > 0;
    _status->setText(_running ? QStringLiteral("Running")
                              : (hasLaps ? QStringLiteral("Stopped") : QStringLiteral("Ready")));
    // Lap and Stop share the row with Reset and Start; the running flag decides which pair may
    // show, and Reset also needs laps.
    _lap->setVisible(_running);
    _stop->setVisible(_running);
    _reset->setVisible(!_running && hasLaps);
    _start->setVisible(!_running);
    _start->setText(hasLaps ? QStringLiteral("Start again") : QStringLiteral("Start"));
    // After a lap the model gets one more entry in front and inserts a single row; other changes
    // reset the table.
    _lapModel->setLaps(_controller.stopwatchLaps());
    _lapSection->setVisible(hasLaps);
    // The first and last items are the stretches around the readout block.
    const int first = _column->indexOf(_readout) - 1;
    // The position is looked up because a heading may come first: the stretch is item 1 with a
    // heading and item 0 without. With laps both outer stretches drop to 0, and the lap section
    // with its stretch of 1 takes the height.
    _column->setStretch(first, hasLaps ? 0 : 1);
    _column->setStretch(_column->count() - 1, hasLaps ? 0 : 1);
}

// --- DoseWaitScreen ---------------------------------------------------------

DoseWaitScreen::DoseWaitScreen(DoseWaitMode mode, QWidget *parent)
    : DoseWaitScreen(DoseWaitController::instance(), mode, parent)
{ }

// The mode is fixed for the life of the page; showing the other clock takes a new screen.
DoseWaitScreen::DoseWaitScreen(DoseWaitController &controller, DoseWaitMode mode, QWidget *parent)
    : QWidget(parent)
    , _mode(mode)
{
    setAccessibleName(title(mode));
    // Without it a plain QWidget subclass ignores a background from a style sheet, which can
    // select on the property below.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("surface", QStringLiteral("paper"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 24);
    // The view is built without its heading, since title() already names the page.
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
