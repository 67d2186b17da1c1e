#include "widgets/stat_tile.h"

#include "widgets/text_label.h"

#include <QVBoxLayout>

namespace corvane {

StatTile::StatTile(const QString &caption, const QString &value, QWidget *parent)
    : QFrame(parent)
    , _caption(new TextLabel(caption, TextRole::BodySmall, this))
    , _value(new TextLabel(value, TextRole::TitleLarge, this))
{
    setProperty("kind", QStringLiteral("statTile"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    column->addWidget(_caption);
    column->addWidget(_value);
    setAccessibleName(caption);
    setAccessibleDescription(value);
}

void StatTile::setValue(const QString &value)
{
    _value->setText(value);
    setAccessibleDescription(value);
}

QString StatTile::value() const
{
    return _value->text();
}

} // namespace corvane
