#include "support/fit_check.h"

#include "theme/lumenary_theme.h"
#include "theme/scroll_behavior.h"
#include "widgets/page_scroll_area.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

enum class Bar { off, slim };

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
    if (bar == Bar::off && orientation == Qt::Vertical)
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else if (bar == Bar::off)
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setGeometry(0, 0, orientation == Qt::Vertical ? 200 : height,
                      orientation == Qt::Vertical ? height : 60);
    return window;
}

// A page's body, made as every page makes it, asking for nothing more.
std::unique_ptr<QWidget> pageOfLabels(int height)
{
    auto window = std::make_unique<QWidget>();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    for (int i = 0; i < 10; ++i)
        column->addWidget(new QLabel(QStringLiteral("Line %1").arg(i)));
    column->addWidget(new QPushButton(QStringLiteral("Save report")));
    pageScrollArea(content, window.get())->setGeometry(0, 0, 200, height);
    return window;
}

std::unique_ptr<QWidget> listOfRows(int height, Bar bar)
{
    auto window = std::make_unique<QWidget>();
    auto *list = new QListWidget(window.get());
    for (int i = 0; i < 10; ++i)
        list->addItem(QStringLiteral("Row %1").arg(i));
    applyLumenaryScrollBehavior(list);
    if (bar == Bar::off)
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setGeometry(0, 0, 200, height);
    return window;
}

} // namespace

// Content out of an area's view counts as reachable only where a bar says
// there is more: every area shows its slim bar unless it turns it off.
TEST(FitCheck, ContentPastAScrollAreaNeedsAVisibleBar)
{
    applyLumenaryTheme(Brightness::light);
    const struct
    {
        const char *what;
        std::function<std::unique_ptr<QWidget>()> make;
        bool cut;
    } cases[] = {
        { "tall labels, bar off", [] { return areaOfLabels(80, Bar::off, Qt::Vertical); }, true },
        { "tall labels, slim bar", [] { return areaOfLabels(80, Bar::slim, Qt::Vertical); }, false },
        { "labels that fit, bar off", [] { return areaOfLabels(600, Bar::off, Qt::Vertical); }, false },
        { "wide labels, bar off", [] { return areaOfLabels(120, Bar::off, Qt::Horizontal); }, true },
        { "wide labels, slim bar", [] { return areaOfLabels(120, Bar::slim, Qt::Horizontal); }, false },
        { "long list, bar off", [] { return listOfRows(60, Bar::off); }, true },
        { "long list, slim bar", [] { return listOfRows(60, Bar::slim); }, false },
        { "short list, bar off", [] { return listOfRows(600, Bar::off); }, false },
        { "a page's body", [] { return pageOfLabels(80); }, false },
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
