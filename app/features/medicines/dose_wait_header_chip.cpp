/*
 * Draws the header pill of the running dose-wait clock and keeps it in step with the controller. A
 * pressable face holds the icon, word and time; a separate button switches to the other clock. The
 * controller owns the clocks, and its changed() signal leads to _showClock(), which hides the chip
 * when nothing runs, writes the time, and redoes the rest only when the mode or the both-running
 * state differs from _shown. Clicks go to the controller, the given callback or the clock page, so
 * the chip keeps no time of its own.
 */
#include "features/medicines/dose_wait_header_chip.h"
#include "features/medicines/dose_wait_parts.h"
#include "features/medicines/dose_wait_screen.h"

#include "theme/lumenary_colors.h"
#include "theme/material_icons.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/glyph_view.h"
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
using Token = LumenaryColors::Token;

namespace {

// The icon, word and time of the chip, pressed as one.
class ChipFace : public Pressable
{
public:
    using Pressable::Pressable;

protected:
    // Replaces the base class painting: the pill comes from DoseWaitHeaderChip::paintEvent() and
    // the contents from the child labels, so the face itself draws just the focus ring.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        paintFocusRing(painter, QRectF(rect()), height() / 2.0 - 1);
    }
};

} // namespace

DoseWaitHeaderChip::DoseWaitHeaderChip(std::function<void()> onTap, bool iconOnly, QWidget *parent)
    : DoseWaitHeaderChip(DoseWaitController::instance(), std::move(onTap), iconOnly, parent)
{ }

DoseWaitHeaderChip::DoseWaitHeaderChip(DoseWaitController &controller, std::function<void()> onTap,
                                       bool iconOnly, QWidget *parent)
    : QWidget(parent)
    , _controller(controller)
    , _onTap(std::move(onTap))
    , _iconOnly(iconOnly)
    , _face(new ChipFace)
    , _icon(new GlyphView(Glyph::HourglassEmpty, 16, Token::Teal))
    , _word(new TextLabel(QString(), TextRole::LabelMedium))
    , _time(new TextLabel(QString(), TextRole::TitleSmall))
    , _switch(new IconButton(Glyph::SwapHoriz, QStringLiteral("Show stopwatch"), 18, Token::Teal))
    , _row(new QHBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    _word->setTone(Token::InkSubtle);
    // Only hidden here: shown while it has no parent yet, it would open as a
    // window of its own and be styled again once placed.
    if (iconOnly)
        _word->hide();
    _time->setWeight(QFont::ExtraBold);
    _time->setTone(Token::Ink);
    // Measured after the weight is set, because the width depends on the font. It keeps the chip
    // steady while digits change; being a minimum, it still lets a longer stopwatch text such as
    // "120:00.00" widen the chip.
    _time->setMinimumWidth(QFontMetrics(_time->font()).horizontalAdvance(QStringLiteral("00:00:00")) + 2);

    auto *faceRow = new QHBoxLayout(_face);
    faceRow->setContentsMargins(0, 0, 0, 0);
    faceRow->setSpacing(8);
    faceRow->addWidget(_icon);
    faceRow->addWidget(_word);
    faceRow->addWidget(_time);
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
    connect(&_controller, &DoseWaitController::changed, this, &DoseWaitHeaderChip::_showClock);
    // Sets the chip up before the first changed() arrives; with no clock running it starts hidden.
    _showClock();
}

void DoseWaitHeaderChip::openClock(QWidget *context, DoseWaitController &controller)
{
    // Read once, so the page and its title stay with this clock even if the header switches later.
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

void DoseWaitHeaderChip::_showClock()
{
    if (!_controller.isRunning()) {
        // Forgetting the last set-up matters: if the same clock started again, the pair would
        // compare equal below and the function would return before show(), leaving the chip
        // hidden.
        _shown.reset();
        hide();
        return;
    }
    const DoseWaitMode mode = _controller.headerMode();
    const bool both = _controller.countdown().running && _controller.stopwatch().running;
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
    _icon->setGlyph(mode == DoseWaitMode::countdown ? Glyph::HourglassEmpty : Glyph::Timer);
    // Where no tooltip can show, the name still tells what the part does.
    _face->setToolTip(word);
    _face->setAccessibleName(word);
    const QString other
        = mode == DoseWaitMode::countdown ? QStringLiteral("Show stopwatch") : QStringLiteral("Show timer");
    _switch->setToolTip(other);
    _switch->setAccessibleName(other);
    _switch->setVisible(both);
    // The switch stands nearer the rounded end than the time does, hence 4 instead of 10 on the
    // right.
    _row->setContentsMargins(10, 8, both ? 4 : 10, 8);
    show();
}

void DoseWaitHeaderChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(LumenaryColors::selectedWash());
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
}

} // namespace corvane
