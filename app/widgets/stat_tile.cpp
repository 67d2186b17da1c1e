/*
 * Stacks a caption, a value and a detail line in a framed column. The setters write straight into
 * the labels, which hold the only copy of the texts, and an empty value or detail hides its label.
 * setValue also decides how many lines the detail may take, and both text setters end by
 * rebuilding the accessible description.
 */
#include "widgets/stat_tile.h"

#include "widgets/elided_label.h"
#include "widgets/text_label.h"

#include <QVBoxLayout>

namespace corvane {

StatTile::StatTile(const QString &caption, const QString &value, QWidget *parent)
    : QFrame(parent)
    , _caption(new TextLabel(caption, TextRole::BodySmall, this))
    , _value(new TextLabel(value, TextRole::TitleLarge, this))
    , _detail(new ElidedLabel(QString(), TextRole::BodySmall, value.isEmpty() ? 2 : 1, this))
{
    setProperty("kind", QStringLiteral("statTile"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    column->addWidget(_caption);
    column->addWidget(_value);
    column->addWidget(_detail);
    // Takes up the spare height, so that the texts stay together at the top of a tall tile.
    column->addStretch(1);
    // The detail asks for no width: it is fitted to the tile, never the tile to it.
    _detail->hide();
    _value->setVisible(!value.isEmpty());
    setAccessibleName(caption);
    _describe();
}

void StatTile::setValue(const QString &value)
{
    _value->setText(value);
    _value->setVisible(!value.isEmpty());
    _detail->setMaxLines(value.isEmpty() ? 2 : 1);
    _describe();
}

QString StatTile::value() const
{
    return _value->text();
}

void StatTile::setDetail(const QString &detail)
{
    _detail->setFullText(detail);
    _detail->setVisible(!detail.isEmpty());
    _describe();
}

QString StatTile::detail() const
{
    return _detail->fullText();
}

void StatTile::setLargeValue(bool large)
{
    const TextRole role = large ? TextRole::HeadlineSmall : TextRole::TitleLarge;
    // Only the font changes; the tone set by setAccent stays.
    _value->setFont(LumenaryTheme::font(role));
}

void StatTile::setAccent(std::optional<LumenaryColors::Token> accent)
{
    _value->setTone(accent.value_or(LumenaryColors::Token::Ink));
    _detail->setTone(accent.value_or(LumenaryColors::Token::InkSubtle));
    _detail->setWeight(accent ? QFont::DemiBold : QFont::Normal);
}

void StatTile::_describe()
{
    QStringList parts { _value->text(), _detail->fullText() };
    // Drops the empty parts so that no stray space is left: "12" without a detail gives "12", with
    // "since 2019" it gives "12 since 2019".
    parts.removeAll(QString());
    setAccessibleDescription(parts.join(QLatin1Char(' ')));
}

} // namespace corvane
