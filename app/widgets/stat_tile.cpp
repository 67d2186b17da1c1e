#include "widgets/stat_tile.h"

#include "widgets/text_label.h"

#include <QVBoxLayout>

namespace corvane {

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
    _detail->hide();
    setAccessibleName(caption);
    _describe();
}

void StatTile::setValue(const QString &value)
{
    _value->setText(value);
    _describe();
}

QString StatTile::value() const
{
    return _value->text();
}

void StatTile::setDetail(const QString &detail)
{
    _detail->setText(detail);
    _detail->setVisible(!detail.isEmpty());
    _describe();
}

QString StatTile::detail() const
{
    return _detail->text();
}

void StatTile::_describe()
{
    const QString detail = _detail->text();
    setAccessibleDescription(detail.isEmpty() ? _value->text() : _value->text() + QLatin1Char(' ') + detail);
}

} // namespace corvane
