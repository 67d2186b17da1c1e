/*
 * Builds one row for a body system from its summary and paints the divider at its lower edge. The
 * constructor does all the work once: a dot, the label, then either an information button when the
 * summary has no flag or a status text when it has one. Nothing updates the row later, so a
 * changed summary needs a new row.
 */
#include "features/home/organ_status_row.h"

#include "data/body_panel_prefs.h"
#include "widgets/buttons.h"
#include "widgets/elided_label.h"
#include "widgets/kit_accessibility.h"
#include "widgets/snack_bar.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace corvane {

namespace {

// A round dot of a token's colour.
class Dot : public QWidget
{
public:
    explicit Dot(LumenaryColors::Token token, QWidget *parent = nullptr)
        : QWidget(parent)
        , _token(token)
    {
        // The ellipse fills the widget's rectangle, so this square size is what makes it round.
        setFixedSize(10, 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(LumenaryColors::color(_token));
        painter.drawEllipse(rect());
    }

private:
    LumenaryColors::Token _token;
};

} // namespace

OrganStatusRow::OrganStatusRow(const OrganSummary &summary, QWidget *parent)
    : PressableBox(0, {}, {}, parent)
    , _summary(summary)
    , _label(new ElidedLabel(BodyPanelPrefs::shortLabel(summary.code, summary.name), TextRole::BodyMedium))
{
    // Set before the information button is made, because nameForRow is given this name below.
    setAccessibleName(_label->text());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(8);
    row->addWidget(new Dot(dotToken(summary.flag)), 0, Qt::AlignVCenter);

    _label->setPixelSize(14);
    _label->setWeight(QFont::DemiBold);
    // The stretch of 1 gives the label the spare width and pushes what follows to the right edge.
    row->addWidget(_label, 1);

    // Leaving here keeps _status null and guards the dereference of the flag below.
    if (!summary.flag) {
        QFont font = _label->font();
        font.setStrikeOut(true);
        _label->setFont(font);
        _label->setTone(LumenaryColors::Token::InkSubtle);
        _info = new IconButton(Glyph::Info, QStringLiteral("Not tested"), 16, LumenaryColors::Token::InkSubtle);
        nameForRow(_info, accessibleName());
        connect(_info, &QToolButton::clicked, this, [this] {
            SnackBar::show(this, QStringLiteral("Not tested — no results for this area yet."),
                           std::chrono::milliseconds(2000));
        });
        row->addWidget(_info, 0, Qt::AlignVCenter);
        return;
    }
    _label->setTone(LumenaryColors::Token::Ink);
    const ObservationFlag flag = *summary.flag;
    _status = new TextLabel(summary.statusText(), TextRole::BodySmall);
    _status->setPixelSize(12);
    _status->setWeight(flag == ObservationFlag::normal ? QFont::Medium : QFont::Bold);
    // A normal reading is muted here although its dot is teal; the other flags share the dot's
    // blue or orange.
    _status->setTone(flag == ObservationFlag::normal ? LumenaryColors::Token::InkSubtle
                         : isLowSideFlag(flag)       ? LumenaryColors::Token::Blue
                                                     : LumenaryColors::Token::Orange);
    row->addWidget(_status, 0, Qt::AlignVCenter);
}

LumenaryColors::Token OrganStatusRow::dotToken(const std::optional<ObservationFlag> &flag)
{
    if (!flag)
        return LumenaryColors::Token::Untested;
    if (*flag == ObservationFlag::normal)
        return LumenaryColors::Token::Teal;
    return isLowSideFlag(*flag) ? LumenaryColors::Token::Blue : LumenaryColors::Token::Orange;
}

void OrganStatusRow::paintEvent(QPaintEvent *event)
{
    PressableBox::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(LumenaryColors::divider(), 1));
    // The half pixel centres the 1-wide pen on the last pixel row: at height 40 the line lies at
    // 39.5 and covers 39 to 40.
    painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

} // namespace corvane
