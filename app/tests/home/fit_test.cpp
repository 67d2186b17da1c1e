#include "features/shell/desktop_shell.h"
#include "shell_history_fixture.h"
#include "support/fit_check.h"

#include "features/doctor/doctors_screen.h"
#include "features/shell/desktop_top_bar.h"
#include "features/sync/sync_screen.h"
#include "features/tests/tests_screen.h"
#include "features/today/habit_amount_dialogs.h"
#include "features/today/habit_day_log_dialog.h"
#include "features/today/habit_detail.h"
#include "features/today/habit_editor.h"
#include "features/visits/reminders_screen.h"
#include "widgets/card.h"
#include "widgets/page_route.h"
#include "widgets/pressable.h"

#include <QLayout>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>

using namespace corvane;

namespace {

// What a view of the shell shows: each page, the family page, the home
// page beside the collapsed sidebar, the reminders page with its today's
// doses pane, and the tests and doctors pages on their longest names.
constexpr int testsPage = 3;
constexpr int remindersPage = 8;
constexpr int doctorsPage = 10;
constexpr int familyView = DesktopShell::pageCount;
constexpr int collapsedSidebarView = DesktopShell::pageCount + 1;
constexpr int dosesPaneView = DesktopShell::pageCount + 2;
constexpr int longTestView = DesktopShell::pageCount + 3;
constexpr int longDoctorView = DesktopShell::pageCount + 4;
constexpr int viewCount = DesktopShell::pageCount + 5;

// The page of the shown page's kind, whether it is the page or inside it.
template<typename Page> Page *pageOf(DesktopShell *shell)
{
    if (auto *page = qobject_cast<Page *>(shell->currentPage()))
        return page;
    return shell->currentPage()->findChild<Page *>();
}

QString viewName(int view)
{
    if (view == familyView)
        return QStringLiteral("Family");
    if (view == collapsedSidebarView)
        return QStringLiteral("Collapsed sidebar");
    if (view == dosesPaneView)
        return QStringLiteral("Reminders, today's doses");
    if (view == longTestView)
        return QStringLiteral("Tests, the longest name");
    if (view == longDoctorView)
        return QStringLiteral("Doctors, the longest name");
    return DesktopShell::pageTitle(view, false);
}

void showView(DesktopShell *shell, int view)
{
    if (view == familyView) {
        shell->openFamily();
    } else if (view == collapsedSidebarView) {
        shell->selectPage(0);
        if (!shell->sidebarCollapsed())
            shell->toggleSidebar();
    } else if (view == dosesPaneView) {
        shell->selectPage(remindersPage);
        auto *reminders = pageOf<RemindersScreen>(shell);
        ASSERT_NE(reminders, nullptr);
        reminders->showDoses();
    } else if (view == longTestView) {
        shell->selectPage(testsPage);
        auto *tests = pageOf<TestsScreen>(shell);
        ASSERT_NE(tests, nullptr);
        tests->selectTest(QStringLiteral("hba1c"));
    } else if (view == longDoctorView) {
        shell->selectPage(doctorsPage);
        auto *doctors = pageOf<DoctorsScreen>(shell);
        ASSERT_NE(doctors, nullptr);
        doctors->select(longDoctorName().toLower());
    } else {
        shell->selectPage(view);
    }
}

// Each view of the shell at the smallest window and a common one, light and
// dark; one test per view, so that each keeps its own deadline.
class ShellFitTest
    : public ShellHistoryFixture
    , public testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(ShellFitTest, ViewFitsTheSmallestAndACommonWindow)
{
    auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
    show(shell);
    const int view = GetParam();
    expectNothingCut(window.get(), viewName(view), [&](const FitCheck &check) {
        showView(shell, view);
        check(window.get());
    });
}

INSTANTIATE_TEST_SUITE_P(
    Views, ShellFitTest, testing::Range(0, viewCount),
    [](const testing::TestParamInfo<int> &info) {
        return viewName(info.param).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]"))).toStdString();
    });

namespace {

// What of the widget its parents show, in the page's coordinates.
QRect shownPart(QWidget *w, QWidget *page)
{
    // A label's contents margins are room around its text, not text.
    QRect box = qobject_cast<Card *>(w) ? w->rect() : w->contentsRect();
    for (QWidget *c = w; c != page; c = c->parentWidget()) {
        box.translate(c->pos());
        box = box.intersected(c->parentWidget()->rect());
    }
    return box;
}

// Where what a page paints begins and ends, across, in the page's own
// coordinates: its cards, its tiles and its leaf widgets, leaving out what
// spans the whole page (a backdrop) and scroll bars. Names the widgets at
// both ends.
struct PaintedSpan
{
    int left = 0;
    int right = 0;
    QString leftmost;
    QString rightmost;
};

PaintedSpan paintedSpan(QWidget *page)
{
    PaintedSpan span { page->width(), -1, {}, {} };
    const auto name = [](const QWidget *w) {
        return QStringLiteral("%1 \"%2\"")
            .arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName());
    };
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(page) || w->width() <= 0 || w->height() <= 0 || qobject_cast<QScrollBar *>(w)
            || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QList<QWidget *> children = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        const bool leaf = std::none_of(children.cbegin(), children.cend(),
                                       [w](const QWidget *c) { return c->isVisibleTo(w); });
        // A card, and a tile of a list that holds a row (a habit), is painted to its edges.
        if (!leaf && !qobject_cast<Card *>(w) && !qobject_cast<Pressable *>(w))
            continue;
        const QRect box = shownPart(w, page);
        if (box.isEmpty() || box.width() >= page->width())
            continue;
        if (box.left() < span.left) {
            span.left = box.left();
            span.leftmost = name(w);
        }
        if (box.right() > span.right) {
            span.right = box.right();
            span.rightmost = name(w);
        }
    }
    return span;
}

} // namespace

// Switching pages does not move content sideways: every view starts where
// the top bar's title does and ends no further right than its actions.
TEST_P(ShellFitTest, ViewStartsAndEndsAtTheTopBarsInsets)
{
    auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
    show(shell);
    auto *topBar = shell->findChild<DesktopTopBar *>();
    ASSERT_NE(topBar, nullptr);
    const int view = GetParam();
    for (const QSize size : { smallestWindow, commonWindow }) {
        window->resize(size);
        navigator->setGeometry(window->rect());
        showView(shell, view);
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents();
        QWidget *page = shell->currentPage();
        ASSERT_NE(page, nullptr);
        const QMargins insets = topBar->layout()->contentsMargins();
        const int barLeft = topBar->mapTo(shell, QPoint(0, 0)).x() - page->mapTo(shell, QPoint(0, 0)).x();
        const int start = barLeft + insets.left();
        const int end = barLeft + topBar->width() - insets.right() - 1;
        const PaintedSpan span = paintedSpan(page);
        const std::string where = viewName(view).toStdString() + " at " + std::to_string(size.width());
        EXPECT_EQ(span.left, start) << where << ": " << span.leftmost.toStdString() << " starts the content";
        EXPECT_LE(span.right, end) << where << ": " << span.rightmost.toStdString()
                                   << " runs past the top bar's inset";
    }
}

// The pages that open over the shell: settings, and devices and sync.
using ShellRouteFitTest = ShellHistoryFixture;

TEST_F(ShellRouteFitTest, SettingsAndDevicesFitTheSmallestAndACommonWindow)
{
    auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
    show(shell);
    expectNothingCut(window.get(), QStringLiteral("Settings"), [&](const FitCheck &check) {
        shell->openSettings();
        check(window.get());
        top()->dismiss();
    });
    expectNothingCut(window.get(), QStringLiteral("Devices and sync"), [&](const FitCheck &check) {
        (new PageRoute(new SyncScreen(*sync, std::nullopt), QStringLiteral("Devices & sync")))->open(shell);
        check(window.get());
        top()->dismiss();
    });
}

// A habit with a long name, an amount, a note and a chart link, as a page
// of its own (opened from the today page), in its editor, in its day's log
// and in the amount dialog of the today page.
TEST_F(ShellRouteFitTest, AHabitsPageAndDialogsFitTheSmallestAndACommonWindow)
{
    auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
    show(shell);
    const DbRow walk = store->listHabits(ann.id).constFirst();
    const QString title = walk.value(QStringLiteral("title")).toString();
    const QString noteDay = clock.now().date().addDays(-3).toString(Qt::ISODate);
    const auto inDialog = [this](const FitCheck &check, const std::function<void()> &open) {
        onRoute([&check](Route *dialog) { check(dialog); }, open);
    };
    expectNothingCut(window.get(), QStringLiteral("Habit page"), [&](const FitCheck &check) {
        HabitDetailScreen::open(shell, *store, walk.value(QStringLiteral("id")).toString(), {});
        check(window.get());
        top()->dismiss();
    });
    expectNothingCut(window.get(), QStringLiteral("Habit editor"), [&](const FitCheck &check) {
        inDialog(check, [&] { showHabitEditor(shell, *store, walk); });
    });
    expectNothingCut(window.get(), QStringLiteral("Habit day log"), [&](const FitCheck &check) {
        inDialog(check, [&] { showHabitDayLogDialog(shell, walk, noteDay, {}, *store); });
    });
    expectNothingCut(window.get(), QStringLiteral("Habit amount"), [&](const FitCheck &check) {
        inDialog(check, [&] {
            showHabitAmountLogDialog(shell, 20, 30, title, QStringLiteral("duration"),
                                     QStringLiteral("minutes"));
        });
    });
}

// Between the smallest window and the common one, and wider: the cards of
// a page change width with the window, and a row of text and buttons gives
// way at any of them, not only at the two sizes checked above. Every 40 px,
// at one height or the other, in the light theme.
TEST_P(ShellFitTest, ViewFitsEveryWidthFromTheSmallestWindowOn)
{
    auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
    show(shell);
    const int view = GetParam();
    QList<int> widths;
    for (int width = smallestWindow.width(); width <= commonWindow.width(); width += 40)
        widths.append(width);
    widths << 1680 << 1920;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const int height = i % 2 == 0 ? smallestWindow.height() : commonWindow.height();
        window->resize(widths.at(i), height);
        navigator->setGeometry(window->rect());
        showView(shell, view);
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents();
        const QStringList cut = cutWidgets(window.get());
        EXPECT_TRUE(cut.isEmpty()) << viewName(view).toStdString() << " at " << widths.at(i) << "x" << height
                                   << ":\n  " << cut.join(QStringLiteral("\n  ")).toStdString();
    }
}
