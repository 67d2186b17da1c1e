/*
 * Swaps a page between a busy indicator and a list beside a detail pane, and decides when a
 * derived page reads its data. A page starts out stale, so its first show event calls load();
 * later rebuilds load at once when it is visible and otherwise wait for the next show. A derived
 * load() takes a number from startLoad(), reads, checks isNewest(), then calls setLoaded() and
 * renderPage(), which fills the pane through setDetail().
 */
#include "features/visits/care_page.h"

#include "features/visits/care_services.h"
#include "widgets/busy_indicator.h"
#include "widgets/card.h"
#include "widgets/page_scroll_area.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane {

CarePage::CarePage(const QString &accessibleName, QWidget *parent)
    : QWidget(parent)
    , _stack(new QStackedWidget)
    , _listColumn(new QVBoxLayout)
    , _pane(new Card)
    , _paneLayout(new QVBoxLayout(_pane))
    , _hint(new TextLabel(QString(), TextRole::BodyMedium))
{
    setAccessibleName(accessibleName);
    auto *outer = new QVBoxLayout(this);
    // The same side inset as the top bar's title, on every page.
    outer->setContentsMargins(32, 20, 32, 24);
    outer->addWidget(_stack);

    auto *busy = new QWidget;
    auto *busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(busyIndicator(QStringLiteral("Loading ") + accessibleName), 0, Qt::AlignCenter);
    // Added first, so the busy indicator is index 0 and is what the stack shows at the start;
    // setLoaded() relies on the panes being index 1.
    _stack->addWidget(busy);

    auto *panes = new QWidget;
    auto *row = new QHBoxLayout(panes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(paneGap);
    auto *list = new QWidget;
    list->setFixedWidth(listWidth);
    _listColumn->setParent(nullptr);
    list->setLayout(_listColumn);
    _listColumn->setContentsMargins(0, 0, 0, 0);
    _listColumn->setSpacing(10);
    row->addWidget(list);
    _paneLayout->setContentsMargins(0, 0, 0, 0);
    _hint->setAlignment(Qt::AlignCenter);
    _hint->setWordWrap(true);
    _hint->setTone(LumenaryColors::Token::InkSubtle);
    _paneLayout->addWidget(_hint);
    row->addWidget(_pane, 1);
    _stack->addWidget(panes);
}

void CarePage::rebuild()
{
    if (isVisible())
        load();
    else
        _stale = true;
}

// Also runs when a minimised window comes back; the stale flag keeps that from reading the data
// again.
void CarePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_stale)
        load();
}

QString CarePage::hint() const
{
    return _detail ? QString() : _hint->text();
}

void CarePage::addList(TextLabel *intro, QWidget *list, TextLabel *empty, Qt::Alignment emptyAlignment)
{
    intro->setTone(LumenaryColors::Token::InkSubtle);
    _listColumn->addWidget(intro);
    _listColumn->addWidget(list, 1);
    empty->setAlignment(emptyAlignment);
    _listColumn->addWidget(empty, 1);
}

void CarePage::setLoaded()
{
    _loading = false;
    _stack->setCurrentIndex(1);
}

void CarePage::setDetail(QWidget *detail, const QString &hint)
{
    // The old view is hidden at once but deleted later, because the call may come out of one of
    // its own handlers, such as an edit that ends in a reload.
    if (_detail && _detail != detail) {
        _detail->hide();
        _detail->deleteLater();
    }
    _detail = detail;
    _hint->setText(hint);
    _hint->setVisible(!detail);
    if (detail && _paneLayout->indexOf(detail) < 0)
        _paneLayout->addWidget(detail, 1);
}

void CarePage::loadFailed(int load, const QString &leadIn, const std::exception &error)
{
    reportStoreFailure(this, leadIn, error);
    // Only a failed first load goes on to show the panes; later failures leave what the page
    // already holds.
    if (isNewest(load) && _loading) {
        setLoaded();
        renderPage();
    }
}

// The returned function may be called after the page is gone, or its first step may remove the
// page, so it holds a QPointer.
std::function<void()> CarePage::refreshThenLoad(const std::function<void()> &onChanged)
{
    const QPointer<CarePage> self(this);
    return [self, onChanged] {
        if (onChanged)
            onChanged();
        if (self)
            self->load();
    };
}

int CarePage::startLoad()
{
    _stale = false;
    return ++_loadGeneration;
}

TextLabel *careSmallText(const QString &text, LumenaryColors::Token tone)
{
    auto *label = new TextLabel(text, TextRole::BodySmall);
    label->setTone(tone);
    label->setWordWrap(true);
    return label;
}

TextLabel *careHeading(const QString &text)
{
    auto *label = new TextLabel(text, TextRole::TitleSmall);
    label->setWeight(QFont::Bold);
    return label;
}

// Callers fill the returned inner column, which scrolls, not the pane's own layout.
QVBoxLayout *scrollingPaneColumn(QWidget *pane)
{
    auto *outer = new QVBoxLayout(pane);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(14);
    QScrollArea *scroll = pageScrollArea(content);
    // The attachments at the foot of a long record stay findable in a short window.
    showSlimScrollBar(scroll);
    outer->addWidget(scroll);
    return column;
}

} // namespace corvane
