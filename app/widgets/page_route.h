#pragma once

#include "widgets/navigator.h"

namespace corvane {

class TextLabel;

// A full page pushed over the shell: a bar with a way back and an optional
// title, then the page.
class PageRoute : public Route
{
    Q_OBJECT

public:
    // Takes ownership of the page.
    explicit PageRoute(QWidget *page, const QString &title = QString());

    QWidget *page() const { return _page; }
    // The top bar's title, for a page whose subject can be renamed on it.
    QString title() const;
    void setTitle(const QString &title);

    // The route that holds the widget, if any.
    static Route *of(const QWidget *widget);

private:
    QWidget *_page;
    TextLabel *_heading;
};

} // namespace corvane
