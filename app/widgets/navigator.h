#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

namespace corvane {

class AccessibilityCurtain;
class Navigator;

// One layer on the navigator: a full page, a modal dialog or a bottom sheet.
// Dialogs and sheets draw a barrier over what lies beneath; a click on it or
// Escape dismisses them with no result. Keyboard focus stays inside the top
// layer while it is open, and what lies beneath is out of a screen reader's
// reach as it is out of the mouse's, yet keeps the objects the reader knows.
class Route : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Page, Dialog, Sheet };

    explicit Route(Kind kind, QWidget *parent = nullptr);
    ~Route() override;

    Kind kind() const { return _kind; }
    bool isFinished() const { return _finished; }
    void setBarrierDismissible(bool dismissible) { _barrierDismissible = dismissible; }

    // Pushes the route on the navigator that holds the context (or, outside
    // any navigator, over the context's window).
    void open(QWidget *context);
    // open(), then waits in a local event loop until the route finishes; a
    // route deleted meanwhile returns an invalid QVariant, as a dismissal.
    // Callers guard what they touch after it: the window may be gone.
    QVariant exec(QWidget *context);

    // Closes the route with a result; an invalid QVariant means dismissed.
    void finish(const QVariant &result = {});
    void dismiss() { finish(); }

    // The box that holds a dialog's or sheet's content; the route itself
    // for a page.
    QWidget *panel() const { return _panel; }

Q_SIGNALS:
    void finished(const QVariant &result);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent *event) override;

    // Where the panel sits inside the route; dialogs and sheets override the
    // default placement through their panel's size hints.
    virtual QRect panelGeometry() const;

private:
    friend class Navigator;
    void _layoutPanel();

    Kind _kind;
    QWidget *_panel;
    bool _finished = false;
    bool _barrierDismissible = true;
    QPointer<QWidget> _focusBefore;
};

// The one stack of the main window: the home view at the bottom and every
// page, dialog and sheet above it. Whatever covers the whole app (the lock)
// sits above the navigator, so it covers the routes too.
//
// The top route alone can be used: the home and the routes beneath it stand
// behind an inert curtain for accessibility clients (a screen reader's walk
// does not reach them; a reference it kept from before reads them as neither
// showing nor enabled and presses nothing) and the focus does not go there,
// until the route above them closes; then that reference reads them again.
class Navigator : public QWidget
{
    Q_OBJECT

public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // Takes ownership; the previous home is deleted.
    void setHome(QWidget *home);
    QWidget *home() const { return _home; }

    // Takes ownership and shows the route on top.
    void push(Route *route);
    QList<Route *> routes() const;
    Route *top() const;

    // The navigator that holds the widget, else the one in its window.
    static Navigator *of(const QWidget *widget);

    // Keeps floating children (snack bars) above the routes.
    void raiseOverlays();

    // What a screen reader finds in the navigator: the top route and what
    // floats above it, or the home while no route is open.
    QList<QWidget *> accessibleChildren() const;

Q_SIGNALS:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    friend class Route;
    // Draws the curtains over what lies beneath the top route and opens
    // those over what no longer does.
    void _coverBeneathTop();
    bool _covers(const QWidget *widget) const;
    void _onFocusChanged(QWidget *now);

    QPointer<QWidget> _home;
    QList<QPointer<Route>> _routes;
    std::vector<std::unique_ptr<AccessibilityCurtain>> _curtains;
};

} // namespace corvane
