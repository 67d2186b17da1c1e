/*
 * Lays out a title and subtitle beside a switch in an ActionRow. The switch holds the on/off
 * state, so the row keeps no copy; its toggled signal is passed on as the row's own, except when
 * setOn moves it.
 */
#include "widgets/switch_row.h"

#include "widgets/action_row.h"
#include "widgets/text_label.h"
#include "widgets/toggle_switch.h"

#include <QVBoxLayout>

namespace corvane {

SwitchRow::SwitchRow(const QString &title, const QString &subtitle, bool on, QWidget *parent)
    : QWidget(parent)
    , _switch(new ToggleSwitch(title))
    , _subtitle(new TextLabel(subtitle, TextRole::BodySmall))
{
    auto *row = new ActionRow(this);
    // The style's gap, as a plain row has.
    row->setSpacing(-1);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new TextLabel(title, TextRole::TitleSmall);
    heading->setWordWrap(true);
    texts->addWidget(heading);
    _subtitle->setTone(LumenaryColors::Token::InkSubtle);
    _subtitle->setWordWrap(true);
    _subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(_subtitle);
    row->setText(texts);
    // Set before the connection below, so the starting state is not announced by toggled.
    _switch->setChecked(on);
    _switch->setAccessibleDescription(subtitle);
    row->addAction(_switch);
    connect(_switch, &QAbstractButton::toggled, this, &SwitchRow::toggled);
}

QAbstractButton *SwitchRow::toggle() const
{
    return _switch;
}

bool SwitchRow::isOn() const
{
    return _switch->isChecked();
}

void SwitchRow::setOn(bool on)
{
    // Blocks the switch's own signals until the end of the scope, so listeners connected directly
    // to toggle() hear nothing either.
    const QSignalBlocker blocker(_switch);
    _switch->setChecked(on);
}

void SwitchRow::setSubtitle(const QString &subtitle)
{
    _subtitle->setText(subtitle);
    _subtitle->setVisible(!subtitle.isEmpty());
    _switch->setAccessibleDescription(subtitle);
}

QString SwitchRow::subtitle() const
{
    return _subtitle->text();
}

} // namespace corvane
