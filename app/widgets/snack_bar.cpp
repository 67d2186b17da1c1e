#include "widgets/snack_bar.h"

#include "error_report.h"
#include "widgets/layout_swap.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QEvent>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMargin = 24;

// Whether any button of the route shows inside the area (of the route's
// parent): a button in a scrolling column shows only where its viewport does.
bool coversAButton(const Route &route, const QRect &area)
{
    const QWidget *host = route.parentWidget();
    const QList<QAbstractButton *> buttons = route.findChildren<QAbstractButton *>();
    return std::any_of(buttons.cbegin(), buttons.cend(), [&](const QAbstractButton *button) {
        if (!button->isVisible())
            return false;
        QRect shown(button->mapTo(host, QPoint()), button->size());
        for (const QWidget *up = button->parentWidget(); up && up != host; up = up->parentWidget())
            shown &= QRect(up->mapTo(host, QPoint()), up->size());
        return shown.intersects(area);
    });
}

} // namespace

SnackBar::SnackBar(QWidget *host)
    : TextLabel(QString(), TextRole::BodyMedium, host)
{
    setObjectName(QStringLiteral("snackBar"));
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleDescription(QStringLiteral("Message"));
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &QObject::deleteLater);
    host->installEventFilter(this);
    // Placed again when a route opens or closes above or beneath it, once
    // the route has laid out its buttons.
    if (auto *navigator = qobject_cast<Navigator *>(host))
        connect(navigator, &Navigator::routesChanged, this,
                [this] { QTimer::singleShot(0, this, &SnackBar::_place); });
}

SnackBar *SnackBar::showFailure(QWidget *context, const QString &what, const std::exception &error)
{
    logFailure(what, error);
    return show(context, QStringLiteral("Could not ") + what + QStringLiteral(": ") + errorText(error));
}

SnackBar *SnackBar::show(QWidget *context, const QString &text, std::chrono::milliseconds duration)
{
    QWidget *host = Navigator::of(context);
    if (!host)
        host = context->window();
    for (SnackBar *old : host->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly))
        retireWidget(old);
    auto *snack = new SnackBar(host);
    snack->setText(text);
    snack->setAccessibleName(text);
    snack->_timer.start(duration);
    snack->ensurePolished(); // the sheet's padding counts in the height
    snack->_place();
    snack->QLabel::show();
    snack->raise();
    return snack;
}

void SnackBar::_place()
{
    const QWidget *host = parentWidget();
    const int width = qMin(kMaxWidth, host->width() - 2 * kMargin);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    QRect area((host->width() - width) / 2, host->height() - height - kMargin, width, height);
    // Over a dialog or a sheet whose buttons reach the foot (a refusal of its
    // Save), the message goes to the top, so that the buttons stay in sight.
    const auto *navigator = qobject_cast<const Navigator *>(host);
    const Route *top = navigator ? navigator->top() : nullptr;
    if (top && top->kind() != Route::Kind::Page && coversAButton(*top, area)) {
        const QRect atTop = area.translated(0, kMargin - area.top());
        if (!coversAButton(*top, atTop))
            area = atTop;
    }
    setGeometry(area);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return TextLabel::eventFilter(watched, event);
}

} // namespace corvane
