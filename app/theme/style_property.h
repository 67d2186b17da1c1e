#pragma once

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace corvane {

// Sets a property the style sheet selects on, and restyles the widget when
// it changed (a sheet does not notice property changes by itself).
inline void setStyleProperty(QWidget *widget, const char *name, const QVariant &value)
{
    if (widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // A widget not polished yet reads the property at its first polish.
    if (!widget->testAttribute(Qt::WA_WState_Polished))
        return;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace corvane
