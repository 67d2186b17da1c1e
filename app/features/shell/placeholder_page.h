#pragma once

#include <QWidget>

#include <type_traits>

namespace corvane {

// The stand-in for a page whose own screen is still being built. It shows
// the page's name, and reports every operation the frame asks of it.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    explicit PlaceholderPage(const QString &name, QWidget *parent = nullptr);

    QString name() const { return _name; }

Q_SIGNALS:
    // "load", "promptAdd", "openTool:countdown", …
    void operationCalled(const QString &operation);

protected:
    void _called(const QString &operation) { Q_EMIT operationCalled(operation); }

private:
    QString _name;
};

// Whether the page class is a real page yet: it is while it stands on
// PlaceholderPage. Buttons and actions that lead to a page ask this and stay
// hidden until the page is built, so they are never a silent no-op; a page
// that lands drops the PlaceholderPage base and they appear.
template<typename Page> inline constexpr bool isPageBuilt = !std::is_base_of_v<PlaceholderPage, Page>;

} // namespace corvane
