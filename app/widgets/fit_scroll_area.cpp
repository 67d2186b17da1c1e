#include "widgets/fit_scroll_area.h"

#include "widgets/kit_accessibility.h"
#include "widgets/slim_scroll_bar.h"
#include <QEvent>

#include <algorithm>

namespace corvane {

FitScrollArea::FitScrollArea(QWidget *parent)
    : ColumnScrollArea(parent)
{
    // Tab goes through the content, which the area scrolls into view.
    setFocusPolicy(Qt::NoFocus);
    // A form taller than the dialog says there is more below.
    showSlimScrollBar(this);
    // Its accessible interface is the kit's, which checks every index asked.
    installKitAccessibility(this);
}

QSize FitScrollArea::sizeHint() const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return { content.width(), content.height() + 2 * frameWidth() };
}

bool FitScrollArea::hasHeightForWidth() const
{
    return widget() && widget()->hasHeightForWidth();
}

int FitScrollArea::heightForWidth(int width) const
{
    if (!hasHeightForWidth())
        return ColumnScrollArea::heightForWidth(width);
    // The area never makes its content shorter than the content's minimum,
    // which a wrapped line can make taller than its height for the width.
    const QWidget *content = widget();
    const int minimum = std::max(content->minimumSizeHint().height(), content->minimumHeight());
    return std::max(content->heightForWidth(width - 2 * frameWidth()), minimum) + 2 * frameWidth();
}

bool FitScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // A field shown or hidden inside changes the height this area asks for.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return ColumnScrollArea::eventFilter(watched, event);
}

} // namespace corvane
