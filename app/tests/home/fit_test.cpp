#include "features/shell/desktop_shell.h"
#include "shell_history_fixture.h"
#include "support/fit_check.h"

#include <QRegularExpression>

using namespace corvane;

namespace {

// What a view of the shell shows: each page, the family page, and the home
// page beside the collapsed sidebar.
constexpr int familyView = DesktopShell::pageCount;
constexpr int collapsedSidebarView = DesktopShell::pageCount + 1;

QString viewName(int view)
{
    if (view == familyView)
        return QStringLiteral("Family");
    if (view == collapsedSidebarView)
        return QStringLiteral("Collapsed sidebar");
    return DesktopShell::pageTitle(view, false);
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
        if (view == familyView) {
            shell->openFamily();
        } else if (view == collapsedSidebarView) {
            shell->selectPage(0);
            if (!shell->sidebarCollapsed())
                shell->toggleSidebar();
        } else {
            shell->selectPage(view);
        }
        check(window.get());
    });
}

INSTANTIATE_TEST_SUITE_P(
    Views, ShellFitTest, testing::Range(0, collapsedSidebarView + 1),
    [](const testing::TestParamInfo<int> &info) {
        return viewName(info.param).remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]"))).toStdString();
    });
