#pragma once

#include "widgets/navigator.h"

namespace corvane {

// A full page pushed over the shell: a bar with a way back and an optional
// title, then the page.
class PageRoute : public Route
{
    Q_OBJECT

public:
    // Takes ownership of the page.
    explicit PageRoute(QWidget *page, const QString &title = QString());

    QWidget *page() const { return _page; }

    // The route that holds the widget, if any.
    static Route *of(const QWidget *widget);

private:
    QWidget *_page;
};

} // namespace corvane
