#include "widgets/snack_bar.h"

#include "error_report.h"
#include "widgets/layout_swap.h"
#include "widgets/navigator.h"

#include <QEvent>

namespace corvane {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMargin = 24;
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
    setGeometry((host->width() - width) / 2, host->height() - height - kMargin, width, height);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return TextLabel::eventFilter(watched, event);
}

} // namespace corvane
