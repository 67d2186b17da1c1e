#include "support/fit_check.h"

#include "theme/lumenary_theme.h"
#include "theme/scroll_behavior.h"
#include "widgets/slim_scroll_bar.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

enum class Bar { hidden, slim };

// A window with a scroll area of the given height over ten labels.
std::unique_ptr<QWidget> areaOfLabels(int height, Bar bar, Qt::Orientation orientation)
{
    auto window = std::make_unique<QWidget>();
    auto *content = new QWidget;
    QBoxLayout *row = orientation == Qt::Vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(content))
                                                  : new QHBoxLayout(content);
    for (int i = 0; i < 10; ++i)
        row->addWidget(new QLabel(QStringLiteral("Line %1").arg(i)));
    auto *area = new QScrollArea(window.get());
    area->setWidget(content);
    area->setWidgetResizable(true);
    applyLumenaryScrollBehavior(area);
    if (orientation == Qt::Vertical)
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    else
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (bar == Bar::slim)
        showSlimScrollBar(area, orientation);
    area->setGeometry(0, 0, orientation == Qt::Vertical ? 200 : height,
                      orientation == Qt::Vertical ? height : 60);
    return window;
}

std::unique_ptr<QWidget> listOfRows(int height, Bar bar)
{
    auto window = std::make_unique<QWidget>();
    auto *list = new QListWidget(window.get());
    for (int i = 0; i < 10; ++i)
        list->addItem(QStringLiteral("Row %1").arg(i));
    applyLumenaryScrollBehavior(list);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (bar == Bar::slim)
        showSlimScrollBar(list);
    list->setGeometry(0, 0, 200, height);
    return window;
}

} // namespace

// Content out of an area's view counts as reachable only where a bar says
// there is more: the app's bars are hidden unless an area shows its slim one.
TEST(FitCheck, ContentPastAScrollAreaNeedsAVisibleBar)
{
    applyLumenaryTheme(Brightness::light);
    const struct
    {
        const char *what;
        std::function<std::unique_ptr<QWidget>()> make;
        bool cut;
    } cases[] = {
        { "tall labels, hidden bar", [] { return areaOfLabels(80, Bar::hidden, Qt::Vertical); }, true },
        { "tall labels, slim bar", [] { return areaOfLabels(80, Bar::slim, Qt::Vertical); }, false },
        { "labels that fit, hidden bar", [] { return areaOfLabels(600, Bar::hidden, Qt::Vertical); }, false },
        { "wide labels, hidden bar", [] { return areaOfLabels(120, Bar::hidden, Qt::Horizontal); }, true },
        { "wide labels, slim bar", [] { return areaOfLabels(120, Bar::slim, Qt::Horizontal); }, false },
        { "long list, hidden bar", [] { return listOfRows(60, Bar::hidden); }, true },
        { "long list, slim bar", [] { return listOfRows(60, Bar::slim); }, false },
        { "short list, hidden bar", [] { return listOfRows(600, Bar::hidden); }, false },
    };
    for (const auto &c : cases) {
        const std::unique_ptr<QWidget> window = c.make();
        window->resize(800, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::sendPostedEvents();
        const QStringList cut = cutWidgets(window.get());
        EXPECT_EQ(!cut.isEmpty(), c.cut)
            << c.what << ":\n  " << cut.join(QStringLiteral("\n  ")).toStdString();
    }
}
