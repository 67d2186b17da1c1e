#include "widgets/fit_scroll_area.h"

namespace corvane {

FitScrollArea::FitScrollArea(QWidget *parent)
    : QScrollArea(parent)
{ }

QSize FitScrollArea::sizeHint() const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return { content.width(), content.height() + 2 * frameWidth() };
}

} // namespace corvane
