#include "widgets/navigator.h"

#include "theme/lumenary_colors.h"
#include "theme/lumenary_marks.h"
#include "widgets/accessibility_curtain.h"
#include "widgets/kit_accessibility.h"
#include "widgets/snack_bar.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>

namespace corvane {

namespace {

QList<QWidget *> focusChainWithin(QWidget *root)
{
    QList<QWidget *> chain;
    QWidget *w = root;
    while ((w = w->nextInFocusChain()) != root) {
        if (!w)
            break;
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(root)
            && w->isEnabled())
            chain.append(w);
        if (chain.size() > 10000)
            break;
    }
    return chain;
}

} // namespace

Route::Route(Kind kind, QWidget *parent)
    : QWidget(parent)
    , _kind(kind)
{
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    if (kind == Kind::Page) {
        _panel = this;
        setAutoFillBackground(false);
    } else {
        auto *frame = new QFrame(this);
        frame->setObjectName(kind == Kind::Dialog ? QStringLiteral("dialogPanel")
                                                  : QStringLiteral("sheetPanel"));
        _panel = frame;
    }
    hide();
}

Route::~Route()
{
    if (!_finished) {
        _finished = true;
        Q_EMIT finished(QVariant());
    }
}

void Route::open(QWidget *context)
{
    if (Navigator *navigator = Navigator::of(context)) {
        navigator->push(this);
        return;
    }
    // Outside a navigator (a bare widget in a test or tool): cover its window.
    QWidget *host = context ? context->window() : nullptr;
    _focusBefore = host ? host->focusWidget() : nullptr;
    setParent(host);
    if (host)
        setGeometry(host->rect());
    show();
    raise();
    _layoutPanel();
    focusNextPrevChild(true);
}

QVariant Route::exec(QWidget *context)
{
    QVariant result;
    QEventLoop loop;
    connect(this, &Route::finished, &loop, [&](const QVariant &value) {
        result = value;
        loop.quit();
    });
    // A route deleted unfinished (its window or navigator going first) ends
    // the wait as a cancel; nothing of it is touched after the loop.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    open(context);
    if (!_finished)
        loop.exec(QEventLoop::DialogExec);
    return result;
}

void Route::finish(const QVariant &result)
{
    if (_finished)
        return;
    _finished = true;
    hide();
    // What it covered comes back before the focus returns there, so that a
    // screen reader hears where it went.
    if (auto *navigator = qobject_cast<Navigator *>(parentWidget()))
        navigator->_coverBeneathTop();
    if (_focusBefore)
        _focusBefore->setFocus(Qt::OtherFocusReason);
    Q_EMIT finished(result);
    deleteLater();
}

QRect Route::panelGeometry() const
{
    if (_kind == Kind::Page)
        return rect();
    const QSize hint = _panel->sizeHint();
    if (_kind == Kind::Dialog) {
        const int width = qMin(hint.width(), qMax(0, this->width() - 80));
        const int heightHint = _panel->hasHeightForWidth() ? _panel->heightForWidth(width) : hint.height();
        const int height = qMin(heightHint, qMax(0, this->height() - 56));
        QRect box(0, 0, width, height);
        box.moveCenter(rect().center());
        return box;
    }
    // A sheet rises from the bottom edge, at most 640 wide and 9/16 of the height.
    const int width = qMin(this->width(), 640);
    const int heightHint = _panel->hasHeightForWidth() ? _panel->heightForWidth(width) : hint.height();
    const int height = qMin(heightHint, this->height() * 9 / 16);
    return { (this->width() - width) / 2, this->height() - height, width, height };
}

void Route::_layoutPanel()
{
    if (_panel != this)
        _panel->setGeometry(panelGeometry());
}

void Route::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (_kind == Kind::Page) {
        painter.fillRect(rect(), LumenaryColors::paper());
        return;
    }
    painter.fillRect(rect(), LumenaryMarks::color(LumenaryMarks::Mark::Scrim));
}

void Route::mousePressEvent(QMouseEvent *event)
{
    if (_kind != Kind::Page && _barrierDismissible
        && !_panel->geometry().contains(event->position().toPoint())) {
        dismiss();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Route::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && (_kind == Kind::Page || _barrierDismissible)) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Route::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _layoutPanel();
}

bool Route::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        _layoutPanel();
    return QWidget::event(event);
}

bool Route::focusNextPrevChild(bool next)
{
    const QList<QWidget *> chain = focusChainWithin(this);
    if (chain.isEmpty()) {
        setFocus(Qt::TabFocusReason);
        return true;
    }
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    qsizetype target = 0;
    if (at < 0)
        target = next ? 0 : chain.size() - 1;
    else
        target = (at + (next ? 1 : chain.size() - 1)) % chain.size();
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

Navigator::Navigator(QWidget *parent)
    : QWidget(parent)
{
    // Its accessible interface is the kit's, which lists only what is not covered.
    installKitAccessibility(this);
    // Before anything it will cover gets an interface: what a route covers
    // keeps the objects a screen reader knows.
    AccessibilityCurtain::prepare();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { _onFocusChanged(now); });
}

Navigator::~Navigator()
{
    // Routes still open finish as they are deleted with the navigator; by
    // then its own members are gone.
    for (const auto &route : std::as_const(_routes)) {
        if (route)
            disconnect(route, nullptr, this, nullptr);
    }
    // So does the focus, leaving the widgets deleted with it.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void Navigator::setHome(QWidget *home)
{
    if (_home == home)
        return;
    delete _home;
    _home = home;
    if (!home)
        return;
    // A home made on the navigator stays put: moving it would restyle it all.
    if (home->parentWidget() != this)
        home->setParent(this);
    home->setGeometry(rect());
    home->show();
    home->lower();
    _coverBeneathTop();
}

void Navigator::push(Route *route)
{
    route->_focusBefore = window()->focusWidget();
    route->setParent(this);
    route->setGeometry(rect());
    _routes.append(route);
    connect(route, &Route::finished, this, [this] {
        _routes.removeIf([](const QPointer<Route> &r) { return !r || r->isFinished(); });
        _coverBeneathTop();
        Q_EMIT routesChanged();
    });
    // Before anything beneath loses the focus, which a screen reader would hear.
    _coverBeneathTop();
    route->show();
    route->raise();
    route->_layoutPanel();
    raiseOverlays();
    route->focusNextPrevChild(true);
    Q_EMIT routesChanged();
}

QList<Route *> Navigator::routes() const
{
    QList<Route *> live;
    for (const auto &route : _routes) {
        if (route && !route->isFinished())
            live.append(route);
    }
    return live;
}

Route *Navigator::top() const
{
    const QList<Route *> live = routes();
    return live.isEmpty() ? nullptr : live.constLast();
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return navigator;
    }
    return widget ? widget->window()->findChild<Navigator *>() : nullptr;
}

void Navigator::raiseOverlays()
{
    for (SnackBar *snack : findChildren<SnackBar *>(Qt::FindDirectChildrenOnly))
        snack->raise();
}

QList<QWidget *> Navigator::accessibleChildren() const
{
    QList<QWidget *> children;
    for (QObject *object : this->children()) {
        auto *widget = qobject_cast<QWidget *>(object);
        if (widget && !widget->isWindow() && widget->isVisibleTo(this) && !_covers(widget))
            children.append(widget);
    }
    return children;
}

void Navigator::_coverBeneathTop()
{
    QList<QWidget *> beneath;
    const QList<Route *> live = routes();
    if (!live.isEmpty()) {
        if (_home)
            beneath.append(_home);
        for (qsizetype i = 0; i + 1 < live.size(); ++i)
            beneath.append(live.at(i));
    }
    // A curtain opens as it goes.
    bool changed = std::erase_if(_curtains, [&beneath](const std::unique_ptr<AccessibilityCurtain> &curtain) {
        return !curtain->content() || !beneath.contains(curtain->content());
    }) > 0;
    for (QWidget *widget : std::as_const(beneath)) {
        if (_covers(widget))
            continue;
        _curtains.push_back(
            std::make_unique<AccessibilityCurtain>(widget, AccessibilityCurtain::Kind::Inert));
        _curtains.back()->draw();
        changed = true;
    }
    if (changed) {
        // Screen readers read the navigator's children again.
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

bool Navigator::_covers(const QWidget *widget) const
{
    for (const std::unique_ptr<AccessibilityCurtain> &curtain : _curtains) {
        const QWidget *content = curtain->content();
        if (content && (content == widget || content->isAncestorOf(widget)))
            return true;
    }
    return false;
}

void Navigator::_onFocusChanged(QWidget *now)
{
    // Code behind a dialog (a page reloading) that takes the focus gives it
    // back to the dialog.
    Route *route = top();
    if (now && route && _covers(now))
        route->focusNextPrevChild(true);
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_home)
        _home->setGeometry(rect());
    for (Route *route : routes())
        route->setGeometry(rect());
}

void Navigator::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    if (event->type() == QEvent::ChildRemoved && event->child() == _home.data())
        _home = nullptr;
}

} // namespace corvane
