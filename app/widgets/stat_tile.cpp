#include "widgets/stat_tile.h"

#include "widgets/text_label.h"

#include <QTextLayout>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The text as it fits in `lines` lines of the width, the last one cut with
// an ellipsis when the text goes on.
QString fitLines(const QString &text, const QFont &font, int width, int lines)
{
    if (width <= 0 || text.isEmpty())
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList kept;
    int start = 0;
    while (kept.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        start = line.textStart();
        kept.append(text.mid(start, line.textLength()));
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (!more)
        return text;
    // The last kept line runs on to the end of the text, elided.
    kept.last() = QFontMetrics(font).elidedText(text.mid(start), Qt::ElideRight, width);
    return kept.join(QLatin1Char('\n'));
}

} // namespace

StatTile::StatTile(const QString &caption, const QString &value, QWidget *parent)
    : QFrame(parent)
    , _caption(new TextLabel(caption, TextRole::BodySmall, this))
    , _value(new TextLabel(value, TextRole::TitleLarge, this))
    , _detail(new TextLabel(QString(), TextRole::BodySmall, this))
{
    setProperty("kind", QStringLiteral("statTile"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    column->addWidget(_caption);
    column->addWidget(_value);
    column->addWidget(_detail);
    column->addStretch(1);
    // The detail is fitted to the tile, never the tile to the detail.
    _detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _detail->hide();
    _value->setVisible(!value.isEmpty());
    setAccessibleName(caption);
    _describe();
}

void StatTile::setValue(const QString &value)
{
    _value->setText(value);
    _value->setVisible(!value.isEmpty());
    _fitDetail();
    _describe();
}

QString StatTile::value() const
{
    return _value->text();
}

void StatTile::setDetail(const QString &detail)
{
    _detailText = detail;
    _detail->setVisible(!detail.isEmpty());
    _fitDetail();
    _describe();
}

void StatTile::setLargeValue(bool large)
{
    const TextRole role = large ? TextRole::HeadlineSmall : TextRole::TitleLarge;
    _value->setFont(LumenaryTheme::font(role));
}

void StatTile::setAccent(std::optional<LumenaryColors::Token> accent)
{
    _value->setTone(accent.value_or(LumenaryColors::Token::Ink));
    _detail->setTone(accent.value_or(LumenaryColors::Token::InkSubtle));
    _detail->setWeight(accent ? QFont::DemiBold : QFont::Normal);
    _fitDetail();
}

void StatTile::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    _fitDetail();
}

void StatTile::_fitDetail()
{
    const int lines = _value->text().isEmpty() ? 2 : 1;
    const QMargins margins = layout()->contentsMargins();
    const int width = contentsRect().width() - margins.left() - margins.right();
    _detail->setText(fitLines(_detailText, _detail->font(), width, lines));
}

void StatTile::_describe()
{
    QStringList parts { _value->text(), _detailText };
    parts.removeAll(QString());
    setAccessibleDescription(parts.join(QLatin1Char(' ')));
}

} // namespace corvane
