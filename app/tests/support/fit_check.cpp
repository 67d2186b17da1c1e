#include "support/fit_check.h"

#include "support/screenshot.h"
#include "theme/lumenary_theme.h"
#include "widgets/card.h"
#include "widgets/elided_label.h"
#include "widgets/navigator.h"
#include "widgets/page_scroll_area.h"
#include "widgets/rounded_box.h"
#include "widgets/selectable_card.h"
#include "widgets/text_label.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane {
namespace {

// Rounding in layouts and fractional font metrics.
constexpr int slack = 1;

QString textOf(const QWidget *w)
{
    if (const auto *elided = qobject_cast<const ElidedLabel *>(w))
        return elided->fullText();
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    return w->accessibleName();
}

QString describe(const QWidget *w)
{
    QStringList path;
    for (const QWidget *p = w; p && path.size() < 4; p = p->parentWidget())
        path.prepend(QString::fromLatin1(p->metaObject()->className()));
    QString text = textOf(w).simplified();
    if (text.size() > 48)
        text = text.left(47) + QChar(0x2026);
    return QStringLiteral("%1 \"%2\" (%3x%4)").arg(path.join(QLatin1Char('>')), text).arg(w->width()).arg(w->height());
}

QAbstractScrollArea *areaOfViewport(QWidget *w)
{
    auto *area = qobject_cast<QAbstractScrollArea *>(w ? w->parentWidget() : nullptr);
    return area && area->viewport() == w ? area : nullptr;
}

// How wide a line of the pane the widget stands in is: the nearest card, a
// scroll area's content or a dialog's panel, inside its layout's margins.
int paneRoom(const QWidget *w)
{
    const QWidget *pane = w->window();
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        QWidget *up = p->parentWidget();
        const auto *route = qobject_cast<const Route *>(up);
        if (qobject_cast<const Card *>(p) || qobject_cast<const SelectableCard *>(p)
            || qobject_cast<const RoundedBox *>(p) || areaOfViewport(up) || (route && route->panel() == p)) {
            pane = p;
            break;
        }
    }
    int room = pane->contentsRect().width();
    if (const QLayout *layout = pane->layout())
        room -= layout->contentsMargins().left() + layout->contentsMargins().right();
    return room;
}

// What of a wrapped kit label's text is not drawn as a person can read it:
// lines cut by the label's edges (a part from the middle of the text), text
// left out without a "…" that says so, a line that runs past the label's
// edge, or a run of text with no place to break inside it (a name, a word)
// broken where a line of its pane would hold it whole. Such a run breaks
// only when it is wider than the pane.
QString unreadText(const TextLabel *label)
{
    bool elided = false;
    const QList<TextLabel::DrawnLine> lines = label->drawnLines(&elided);
    if (lines.isEmpty())
        return {};
    const QRect box = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    const int width = box.width();
    const QString text = label->text();
    const QFontMetrics metrics(label->font());
    for (const TextLabel::DrawnLine &line : lines) {
        if (line.top < box.top() - slack || line.bottom > box.bottom() + 1 + slack)
            return QStringLiteral("draws \"%1\" cut by its edges (%2 to %3 px in %4)")
                .arg(text.mid(line.start, line.length).simplified())
                .arg(qFloor(line.top))
                .arg(qCeil(line.bottom))
                .arg(box.height());
        if (line.width > width + slack)
            return QStringLiteral("\"%1\" runs past its label: %2 px in %3")
                .arg(text.mid(line.start, line.length).simplified())
                .arg(qCeil(line.width))
                .arg(width);
    }
    const int shownEnd = lines.constLast().start + lines.constLast().length;
    if (!elided && !text.mid(shownEnd).trimmed().isEmpty())
        return QStringLiteral("shows less than its text without ending in \u2026");
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int at = lines.at(i).start;
        if (at <= 0 || at >= text.size())
            continue;
        // A break at a space parts two words, even where the rules for
        // lines would keep them together (a space before "/").
        if (text.at(at - 1).isSpace() || text.at(at).isSpace())
            continue;
        breaks.setPosition(at);
        if (breaks.isAtBoundary())
            continue;
        const qsizetype from = breaks.toPreviousBoundary();
        breaks.setPosition(at);
        const qsizetype to = breaks.toNextBoundary();
        const QString word = text.mid(from, to - from).trimmed();
        const int needs = metrics.horizontalAdvance(word);
        const int room = paneRoom(label);
        if (needs <= room)
            return QStringLiteral("splits \"%1\" inside itself at %2 px, where a line of its pane (%3 px) "
                                  "holds its %4 px")
                .arg(word)
                .arg(width)
                .arg(room)
                .arg(needs);
    }
    return {};
}

// Why the widget's own text or minimum does not fit the room it has.
QString cutText(QWidget *w)
{
    const QSize has = w->size();
    if (const auto *elided = qobject_cast<const ElidedLabel *>(w)) {
        if (elided->text().contains(QChar(0x2026)) && elided->toolTip().isEmpty()
            && !elided->fullText().contains(QChar(0x2026)))
            return QStringLiteral("elided without the whole text as tooltip");
        const int needHeight = elided->sizeHint().height();
        if (needHeight > has.height() + slack)
            return QStringLiteral("lines need %1 px height, has %2").arg(needHeight).arg(has.height());
        return {};
    }
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        if (label->wordWrap()) {
            // However the rest wraps, a word longer than the line is cut.
            const int word = label->minimumSizeHint().width();
            if (word > has.width() + slack)
                return QStringLiteral("a word needs %1 px width, has %2").arg(word).arg(has.width());
            if (const auto *kit = qobject_cast<const TextLabel *>(label)) {
                if (const QString why = unreadText(kit); !why.isEmpty())
                    return why;
            }
            const int need = label->heightForWidth(has.width());
            if (need > has.height() + slack)
                return QStringLiteral("wrapped text needs %1 px height, has %2").arg(need).arg(has.height());
            return {};
        }
        const QSize need = label->minimumSizeHint();
        if (need.width() > has.width() + slack || need.height() > has.height() + slack)
            return QStringLiteral("text needs %1x%2").arg(need.width()).arg(need.height());
        return {};
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        if (button->text().isEmpty())
            return {};
        if (const auto *tool = qobject_cast<const QToolButton *>(w); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        // A button too narrow for its caption that carries the whole caption
        // as its tooltip shows it there, as an elided label does (an icon
        // rail's items).
        if (QTextDocumentFragment::fromHtml(button->toolTip()).toPlainText().simplified()
            == QString(button->text())
                   .replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"))
                   .simplified())
            return {};
        if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
            const int need = button->sizeHint().width();
            return need > has.width() + slack ? QStringLiteral("needs %1 px width").arg(need) : QString();
        }
        int need = button->fontMetrics().horizontalAdvance(button->text());
        if (!button->icon().isNull())
            need += button->iconSize().width();
        return need > has.width() + slack ? QStringLiteral("caption needs %1 px width").arg(need) : QString();
    }
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // A value shown in a field too narrow for it reads cut mid-word.
        if (edit->text().isEmpty() || edit->hasFocus() || edit->echoMode() != QLineEdit::Normal)
            return {};
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QRect inside = edit->style()
                                 ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                                 .marginsRemoved(edit->textMargins());
        // Qt's line edit keeps 2 px clear on each side of the text.
        const int room = inside.width() - 4;
        const int need = edit->fontMetrics().horizontalAdvance(edit->text());
        return need > room + slack ? QStringLiteral("value needs %1 px, field shows %2").arg(need).arg(room) : QString();
    }
    if (qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QScrollBar *>(w))
        return {};
    // Widgets that paint to their own size (pills, marks): nothing may squeeze
    // them below the minimum they ask for.
    if (w->layout() == nullptr) {
        const QSize need = w->minimumSizeHint();
        if (need.isValid() && (need.width() > has.width() + slack || need.height() > has.height() + slack))
            return QStringLiteral("squeezed below its minimum %1x%2").arg(need.width()).arg(need.height());
        if (w->hasHeightForWidth() && w->heightForWidth(has.width()) > has.height() + slack)
            return QStringLiteral("needs %1 px height at its width").arg(w->heightForWidth(has.width()));
        // A painted label (a tag, a pill) that asks for no minimum still
        // needs its size when it is not one that stretches.
        const QSizePolicy::Policy across = w->sizePolicy().horizontalPolicy();
        const bool stretches = (across & QSizePolicy::ExpandFlag) || across == QSizePolicy::Ignored;
        if (!w->accessibleName().isEmpty() && !stretches && w->findChildren<QWidget *>().isEmpty()
            && w->sizeHint().width() > has.width() + slack)
            return QStringLiteral("squeezed below its width %1").arg(w->sizeHint().width());
    }
    return {};
}

// Content past an area's edge is there to find only when the area scrolls
// that way and shows a bar that says so; an area can turn its bar off.
bool scrollsWithCue(const QAbstractScrollArea *area, Qt::Orientation orientation)
{
    const QScrollBar *bar
        = orientation == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    const int thickness = orientation == Qt::Vertical ? bar->width() : bar->height();
    return bar->maximum() > 0 && bar->isVisibleTo(area) && thickness > 0;
}

// Where the widget runs past what one of its parents shows and no scrolling
// brings it into view.
QString overflow(QWidget *w, QWidget *root)
{
    QRect rect(QPoint(0, 0), w->size());
    for (QWidget *c = w; c != root && !c->isWindow(); c = c->parentWidget()) {
        QWidget *p = c->parentWidget();
        if (p == nullptr)
            break;
        rect.translate(c->pos());
        const QRect visible = p->rect();
        if (!visible.adjusted(-slack, -slack, slack, slack).contains(rect)) {
            QAbstractScrollArea *area = areaOfViewport(p);
            const bool sideways = rect.left() < visible.left() - slack || rect.right() > visible.right() + slack;
            const bool upDown = rect.top() < visible.top() - slack || rect.bottom() > visible.bottom() + slack;
            const bool reachable = area && (!sideways || scrollsWithCue(area, Qt::Horizontal))
                && (!upDown || scrollsWithCue(area, Qt::Vertical));
            if (!reachable) {
                return QStringLiteral("runs past %1 (%2,%3 %4x%5 in %6x%7)")
                    .arg(QString::fromLatin1(p->metaObject()->className()))
                    .arg(rect.x())
                    .arg(rect.y())
                    .arg(rect.width())
                    .arg(rect.height())
                    .arg(visible.width())
                    .arg(visible.height());
            }
        }
        rect = rect.intersected(visible);
        if (rect.isEmpty())
            return {};
    }
    return {};
}

// A list paints its rows rather than holding them as widgets: rows past its
// view need the same cue.
QString hiddenRows(QWidget *w)
{
    const auto *view = qobject_cast<QAbstractItemView *>(w);
    if (view == nullptr)
        return {};
    for (const Qt::Orientation orientation : { Qt::Vertical, Qt::Horizontal }) {
        const QScrollBar *bar
            = orientation == Qt::Vertical ? view->verticalScrollBar() : view->horizontalScrollBar();
        if (bar->maximum() > 0 && !scrollsWithCue(view, orientation))
            return QStringLiteral("rows run on %1 with no scroll bar")
                .arg(orientation == Qt::Vertical ? QStringLiteral("below") : QStringLiteral("sideways"));
    }
    return {};
}

// A dialog keeps this much of its window clear above and below it.
constexpr int kDialogInset = 28;

// A dialog's or sheet's own edges run past its window (its text may still
// be inside), or a dialog scrolls its form while the window has room to
// show more of it.
QString panelFit(QWidget *w)
{
    const auto *route = qobject_cast<const Route *>(w);
    if (route == nullptr || route->kind() == Route::Kind::Page || route->isFinished() || !route->isVisible())
        return {};
    const QRect panel = route->panel()->geometry();
    if (!route->rect().adjusted(-slack, -slack, slack, slack).contains(panel))
        return QStringLiteral("its panel (%1,%2 %3x%4) runs past its %5x%6 window")
            .arg(panel.x())
            .arg(panel.y())
            .arg(panel.width())
            .arg(panel.height())
            .arg(route->width())
            .arg(route->height());
    if (route->kind() != Route::Kind::Dialog)
        return {};
    const int room = route->height() - 2 * kDialogInset - panel.height();
    if (room <= slack)
        return {};
    for (const QAbstractScrollArea *area : route->panel()->findChildren<QAbstractScrollArea *>()) {
        const int hidden = area->verticalScrollBar()->maximum();
        if (area->isVisibleTo(route) && hidden > 0)
            return QStringLiteral("scrolls %1 px of its form with %2 px of window to spare").arg(hidden).arg(room);
    }
    return {};
}

// No area scrolls sideways: a page is a column, and what runs past its
// side is cut for whoever does not think to scroll that way (a row of
// chips wraps instead). Any range counts, however few the pixels; and every
// scroll area is the kit's column, so that none scrolls sideways in a state
// that no check opens.
QString sidewaysScroll(QWidget *w)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(w);
    if (area == nullptr)
        return {};
    const int hidden = area->horizontalScrollBar()->maximum();
    if (hidden > 0)
        return QStringLiteral("scrolls sideways for %1 px").arg(hidden);
    if (qobject_cast<const QScrollArea *>(w) && !qobject_cast<const ColumnScrollArea *>(w))
        return QStringLiteral("is a scroll area made outside the kit's column");
    return {};
}

// An area scrolled to its end shows blank space when its content is made
// taller than what the content holds (text measured at one width and shown
// at another).
QString blankEnd(QWidget *w)
{
    const auto *area = qobject_cast<const QScrollArea *>(w);
    const QWidget *content = area ? area->widget() : nullptr;
    if (content == nullptr || !area->widgetResizable() || !content->isVisibleTo(area))
        return {};
    int holds = 0;
    for (const QWidget *child : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(content))
            holds = std::max(holds, child->geometry().bottom() + 1);
    }
    if (holds == 0)
        return {};
    if (const QLayout *layout = content->layout())
        holds += layout->contentsMargins().bottom();
    const int blank = content->height() - std::max(holds, area->viewport()->height());
    return blank > slack ? QStringLiteral("shows %1 px of blank space at its end").arg(blank) : QString();
}

} // namespace

QStringList cutWidgets(QWidget *root)
{
    QStringList found;
    // The root itself may be the dialog.
    QList<QWidget *> routes = root->findChildren<QWidget *>();
    routes.append(root);
    for (QWidget *w : std::as_const(routes)) {
        if (const QString why = panelFit(w); !why.isEmpty())
            found << describe(w) + QStringLiteral(": ") + why;
    }
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0 || w->window() != root->window())
            continue;
        // Qt's own parts of a composite control (a spin box's edit, a scroll
        // area's bars) are laid out by the control.
        if (w->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QScrollBar *>(w))
            continue;
        if (const QString why = cutText(w); !why.isEmpty())
            found << describe(w) + QStringLiteral(": ") + why;
        else if (const QString why = sidewaysScroll(w); !why.isEmpty())
            found << describe(w) + QStringLiteral(": ") + why;
        else if (const QString why = blankEnd(w); !why.isEmpty())
            found << describe(w) + QStringLiteral(": ") + why;
        else if (const QString why = hiddenRows(w); !why.isEmpty())
            found << describe(w) + QStringLiteral(": ") + why;
        else if (!textOf(w).isEmpty() || w->layout() == nullptr) {
            if (const QString why = overflow(w, root); !why.isEmpty())
                found << describe(w) + QStringLiteral(": ") + why;
        }
    }
    return found;
}

QStringList widgetsSaying(QWidget *root, const QString &word)
{
    QStringList found;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || w->window() != root->window())
            continue;
        QStringList texts { textOf(w), w->toolTip(), w->accessibleName(), w->accessibleDescription() };
        if (const auto *edit = qobject_cast<const QLineEdit *>(w))
            texts << edit->placeholderText();
        for (const QString &text : std::as_const(texts)) {
            if (text.contains(word, Qt::CaseInsensitive)) {
                found << describe(w) + QStringLiteral(": ") + text;
                break;
            }
        }
    }
    return found;
}

void expectNothingCut(QWidget *window, const QString &what, const std::function<void(const FitCheck &check)> &show)
{
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        for (const QSize size : { smallestWindow, commonWindow }) {
            applyLumenaryTheme(brightness);
            const QRect before = window->rect();
            window->resize(size);
            for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (child->geometry() == before)
                    child->setGeometry(window->rect());
            }
            const QString windowTag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            const auto checkNow = [&](QWidget *root, const QString &themeTag) {
                // A change inside a dialog's form reaches its panel over a
                // few passes of the event loop, as a person sees it settled.
                for (int pass = 0; pass < 4; ++pass) {
                    QTest::qWait(0);
                    QCoreApplication::sendPostedEvents();
                }
                const QStringList cut = cutWidgets(root);
                const QString tag = themeTag + QLatin1Char('-') + windowTag;
                EXPECT_TRUE(cut.isEmpty()) << what.toStdString() << " " << tag.toStdString() << ":\n  "
                                           << cut.join(QStringLiteral("\n  ")).toStdString();
                const QStringList named = widgetsSaying(root, QStringLiteral("lumenary"));
                EXPECT_TRUE(named.isEmpty()) << what.toStdString() << " names the design system:\n  "
                                             << named.join(QStringLiteral("\n  ")).toStdString();
                // The same views as pictures, when a run asks for them.
                if (const QString dir = screenshotDir(); !dir.isEmpty()) {
                    QString name = QStringLiteral("fit-") + what.toLower() + QLatin1Char('-') + tag;
                    name.replace(QRegularExpression(QStringLiteral("[^a-z0-9x-]+")), QStringLiteral("-"));
                    EXPECT_TRUE(saveScreenshot(root->window(), dir, name));
                }
            };
            bool checked = false;
            show([&](QWidget *root) {
                checked = true;
                if (brightness == Brightness::dark) {
                    checkNow(root, QStringLiteral("dark"));
                    return;
                }
                checkNow(root, QStringLiteral("light"));
                // A theme switched while the view is open restyles it in place.
                applyLumenaryTheme(Brightness::dark);
                checkNow(root, QStringLiteral("light-switched-to-dark"));
                applyLumenaryTheme(Brightness::light);
            });
            EXPECT_TRUE(checked) << what.toStdString() << " was never checked";
        }
    }
    applyLumenaryTheme(Brightness::light);
}

} // namespace corvane
