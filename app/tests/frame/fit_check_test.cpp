#include "support/fit_check.h"

#include "theme/lumenary_theme.h"
#include "theme/scroll_behavior.h"
#include "widgets/navigator.h"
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
    // A row made to scroll sideways scrolls only that way.
    if (bar == Bar::off || orientation == Qt::Horizontal)
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (bar == Bar::off && orientation == Qt::Horizontal)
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

// A scroll area whose content is wider than it by the given pixels.
std::unique_ptr<QWidget> areaWiderBy(int pixels)
{
    auto window = std::make_unique<QWidget>();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(new QLabel(QStringLiteral("Conditions")));
    content->setMinimumWidth(300 + pixels);
    auto *area = new QScrollArea(window.get());
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    area->setWidgetResizable(true);
    applyLumenaryScrollBehavior(area);
    area->setGeometry(0, 0, 300, 200);
    return window;
}

// A column of the given width that scrolls up and down only, over one
// wrapped line of text.
std::unique_ptr<QWidget> columnOfText(const QString &text, int width)
{
    auto window = std::make_unique<QWidget>();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    column->addWidget(label);
    QScrollArea *area = pageScrollArea(content, window.get());
    scrollUpAndDownOnly(area);
    area->setGeometry(0, 0, width, 200);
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

// A dialog whose panel takes the given box of its window, holding a line of
// text or, when `scrolls`, a scroll area over more lines than it shows.
class BoxedDialog : public Route
{
public:
    BoxedDialog(const QMargins &inset, bool scrolls)
        : Route(Kind::Dialog)
        , _inset(inset)
    {
        auto *column = new QVBoxLayout(panel());
        if (!scrolls) {
            column->addStretch(1);
            column->addWidget(new QLabel(QStringLiteral("Save the profile?")));
            column->addStretch(1);
            return;
        }
        auto *content = new QWidget;
        auto *lines = new QVBoxLayout(content);
        for (int i = 0; i < 40; ++i)
            lines->addWidget(new QLabel(QStringLiteral("Line %1").arg(i)));
        auto *area = new QScrollArea;
        area->setWidget(content);
        area->setWidgetResizable(true);
        applyLumenaryScrollBehavior(area);
        column->addWidget(area);
    }

protected:
    QRect panelGeometry() const override { return rect().marginsRemoved(_inset); }

private:
    QMargins _inset;
};

std::unique_ptr<QWidget> dialogIn(const QMargins &inset, bool scrolls)
{
    auto window = std::make_unique<QWidget>();
    auto *dialog = new BoxedDialog(inset, scrolls);
    dialog->setParent(window.get());
    dialog->setGeometry(0, 0, 800, 700);
    dialog->show();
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
        // An area that scrolls up and down never scrolls sideways too: its
        // content is too wide, by a few pixels or by many.
        { "a few pixels too wide", [] { return areaWiderBy(3); }, true },
        { "a column too wide", [] { return areaWiderBy(200); }, true },
        // Its text wraps to the column's width; a word wider than that is cut.
        { "a column of wrapped text", [] { return columnOfText("Recheck TSH in six weeks", 90); }, false },
        { "a column narrower than a word", [] { return columnOfText("Hypercholesterolaemia", 60); }, true },
        // A dialog's own edges count: one taller than its window runs off
        // its top and bottom even where its text does not.
        { "a dialog taller than its window", [] { return dialogIn({ 200, -12, 200, -12 }, false); }, true },
        { "a dialog inside its window", [] { return dialogIn({ 200, 40, 200, 40 }, false); }, false },
        // A dialog scrolls only where the window has no more room for it.
        { "a dialog that scrolls with room to grow", [] { return dialogIn({ 200, 200, 200, 200 }, true); }, true },
        { "a dialog that scrolls at its tallest", [] { return dialogIn({ 200, 28, 200, 28 }, true); }, false },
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
