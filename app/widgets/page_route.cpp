#include "widgets/page_route.h"

#include "widgets/buttons.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvane {

PageRoute::PageRoute(QWidget *page, const QString &title)
    : Route(Kind::Page)
    , _page(page)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(20, 16, 20, 0);
    auto *back = new IconButton(Glyph::ChevronLeft, QStringLiteral("Back"), 24, LumenaryColors::Token::Ink);
    connect(back, &QToolButton::clicked, this, [this] { dismiss(); });
    bar->addWidget(back);
    if (!title.isEmpty()) {
        bar->addSpacing(8);
        auto *heading = new TextLabel(title, TextRole::TitleLarge);
        // One line: a long title is cut rather than widening the bar.
        heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        bar->addWidget(heading, 1);
    } else {
        bar->addStretch(1);
    }
    column->addLayout(bar);
    column->addWidget(page, 1);
    setAccessibleName(page->accessibleName());
}

Route *PageRoute::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(const_cast<QWidget *>(w)))
            return route;
    }
    return nullptr;
}

} // namespace corvane
