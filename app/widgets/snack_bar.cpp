#include "widgets/snack_bar.h"

#include "error_report.h"
#include "widgets/layout_swap.h"
#include "widgets/navigator.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {
constexpr int kMaxWidth = 560;
constexpr int kMargin = 24;
// Narrower than this, a message beside a dialog wraps into a column.
constexpr int kMinWidth = 240;
// How far a message moves at a time when it looks for a clear place.
constexpr int kStep = 8;

// Whether a person reads or presses the widget: a button, a text, a field.
bool isReadOrPressed(const QWidget *w, bool buttonsOnly)
{
    if (qobject_cast<const QAbstractButton *>(w))
        return true;
    if (buttonsOnly)
        return false;
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty();
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w);
}

// Where the route shows what a person reads or presses (or only its
// buttons), in its parent's terms: a widget in a scrolling column shows
// only where its viewport does.
QList<QRect> shownParts(const Route &route, bool buttonsOnly)
{
    const QWidget *host = route.parentWidget();
    QList<QRect> parts;
    for (const QWidget *w : route.findChildren<QWidget *>()) {
        if (!w->isVisible() || !isReadOrPressed(w, buttonsOnly))
            continue;
        QRect shown(w->mapTo(host, QPoint()), w->size());
        for (const QWidget *up = w->parentWidget(); up && up != host; up = up->parentWidget())
            shown &= QRect(up->mapTo(host, QPoint()), up->size());
        if (!shown.isEmpty())
            parts.append(shown);
    }
    return parts;
}

// The message at its host's foot, this wide, ending at right.
QRect atTheFoot(const QLabel &message, int width, int right)
{
    const int height
        = message.heightForWidth(width) > 0 ? message.heightForWidth(width) : message.sizeHint().height();
    return QRect(right - width, message.parentWidget()->height() - height - kMargin, width, height);
}

bool coversAny(const QList<QRect> &parts, const QRect &area)
{
    return std::any_of(parts.cbegin(), parts.cend(),
                       [&](const QRect &part) { return part.intersects(area); });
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
    const QRect foot = atTheFoot(*this, width, (host->width() + width) / 2);
    const auto *navigator = qobject_cast<const Navigator *>(host);
    const Route *top = navigator ? navigator->top() : nullptr;
    if (!top || top->kind() == Route::Kind::Page) {
        setGeometry(foot);
        return;
    }
    // Over a dialog or a sheet (a refusal of its Save), the message covers
    // none of what the user reads or presses there: the foot when it is
    // clear, else beside the panel at the foot, else the top, else the
    // place nearest the foot that is clear. Where none is, it covers no
    // button at least.
    QList<QRect> places { foot };
    const QRect panel(top->panel()->mapTo(host, QPoint()), top->panel()->size());
    const int beside = qMin(kMaxWidth, host->width() - panel.right() - 1 - 2 * kMargin);
    if (beside >= kMinWidth)
        places.append(atTheFoot(*this, beside, host->width() - kMargin));
    places.append(foot.translated(0, kMargin - foot.top()));
    for (int y = foot.top() - kStep; y > kMargin; y -= kStep)
        places.append(foot.translated(0, y - foot.top()));
    for (const bool buttonsOnly : { false, true }) {
        const QList<QRect> parts = shownParts(*top, buttonsOnly);
        for (const QRect &place : std::as_const(places)) {
            if (!coversAny(parts, place)) {
                setGeometry(place);
                return;
            }
        }
    }
    setGeometry(foot);
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return TextLabel::eventFilter(watched, event);
}

} // namespace corvane
