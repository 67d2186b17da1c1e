/*
 * Fills a page that has no screen of its own with one card, holding the page's name and a fixed
 * line of text; the stretch below keeps the card at the top at its natural height.
 */
#include "features/shell/placeholder_page.h"

#include "widgets/card.h"
#include "widgets/text_label.h"

#include <QVBoxLayout>

namespace corvane {

PlaceholderPage::PlaceholderPage(const QString &name, QWidget *parent)
    : QWidget(parent)
    , _name(name)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 16, 32, 32);
    auto *card = new Card(this);
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(24, 22, 24, 22);
    inner->setSpacing(6);
    inner->addWidget(new TextLabel(name, TextRole::TitleMedium, card));
    inner->addWidget(new TextLabel(QStringLiteral("Nothing here yet."), TextRole::BodyMedium, card));
    column->addWidget(card);
    column->addStretch(1);
    setAccessibleName(name);
}

} // namespace corvane
