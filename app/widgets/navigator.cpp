#include "widgets/navigator.h"

#include "theme/lumenary_colors.h"
#include "theme/lumenary_marks.h"
#include "widgets/snack_bar.h"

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
{ }

Navigator::~Navigator()
{
    // Routes still open finish as they are deleted with the navigator; by
    // then its own members are gone.
    for (const auto &route : std::as_const(_routes)) {
        if (route)
            disconnect(route, nullptr, this, nullptr);
    }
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
}

void Navigator::push(Route *route)
{
    route->_focusBefore = window()->focusWidget();
    route->setParent(this);
    route->setGeometry(rect());
    _routes.append(route);
    connect(route, &Route::finished, this, [this] {
        _routes.removeIf([](const QPointer<Route> &r) { return !r || r->isFinished(); });
        Q_EMIT routesChanged();
    });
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
