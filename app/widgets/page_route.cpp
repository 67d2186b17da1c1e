/*
 * Wraps a page widget in a route, with a bar above it and the page taking the remaining height.
 * The back button ends the route through Route::finish, with an invalid result.
 */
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
    // finish() deletes the route with deleteLater(), so the button outlives its own click handler.
    connect(back, &QToolButton::clicked, this, [this] { dismiss(); });
    // Aligned, so that it keeps to the left while the bar has no title.
    bar->addWidget(back, 0, Qt::AlignLeft);
    bar->addSpacing(8);
    _heading = new TextLabel(title, TextRole::TitleLarge);
    // One line: a long title is cut rather than widening the bar.
    _heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _heading->setVisible(!title.isEmpty());
    bar->addWidget(_heading, 1);
    column->addLayout(bar);
    column->addWidget(page, 1);
    // Copied once: later changes to the page's accessible name or to the title do not update it.
    setAccessibleName(page->accessibleName());
}

QString PageRoute::title() const
{
    return _heading->text();
}

void PageRoute::setTitle(const QString &title)
{
    _heading->setText(title);
    _heading->setVisible(!title.isEmpty());
}

// Starts at the widget itself and stops at the nearest Route of whatever kind, so inside a dialog
// it returns the dialog.
Route *PageRoute::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(const_cast<QWidget *>(w)))
            return route;
    }
    return nullptr;
}

} // namespace corvane
