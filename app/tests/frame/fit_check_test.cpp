#include "support/fit_check.h"
#include "support/long_text.h"

#include "theme/lumenary_theme.h"
#include "theme/scroll_behavior.h"
#include "widgets/action_row.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/navigator.h"
#include "widgets/page_scroll_area.h"
#include "widgets/slim_scroll_bar.h"
#include "widgets/snack_bar.h"
#include "widgets/text_label.h"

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
    // A row made to scroll sideways, as no area of the kit does, scrolls only that way.
    auto *area = orientation == Qt::Vertical ? new ColumnScrollArea(window.get()) : new QScrollArea(window.get());
    area->setWidget(content);
    area->setWidgetResizable(true);
    applyLumenaryScrollBehavior(area);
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

// A scroll area made outside the kit, over content that fits it today.
std::unique_ptr<QWidget> plainArea()
{
    auto window = std::make_unique<QWidget>();
    auto *area = new QScrollArea(window.get());
    area->setWidget(new QLabel(QStringLiteral("Conditions")));
    area->setWidgetResizable(true);
    area->setGeometry(0, 0, 300, 200);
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
    area->setGeometry(0, 0, width, 200);
    return window;
}

// The same column over one of the kit's wrapped labels, selectable or not.
enum class Selectable { no, yes };
std::unique_ptr<QWidget> columnOfKitText(const QString &text, int width, Selectable selectable)
{
    auto window = std::make_unique<QWidget>();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *label = new TextLabel(text);
    label->setWordWrap(true);
    if (selectable == Selectable::yes)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(label);
    QScrollArea *area = pageScrollArea(content, window.get());
    area->setGeometry(0, 0, width, 200);
    return window;
}

// A kit label whose first line ends at the space before a "/": the lines
// part there, between two words, though the rules for breaking keep the
// slash with the word before it.
std::unique_ptr<QWidget> lineBrokenBeforeASlash()
{
    auto window = std::make_unique<QWidget>();
    auto *label = new TextLabel(QStringLiteral("Dose Taken / Skip is on Reminders."));
    label->setWordWrap(true);
    label->setParent(window.get());
    const int width = label->fontMetrics().horizontalAdvance(QStringLiteral("Dose Taken /")) - 2;
    label->setGeometry(0, 0, width, label->heightForWidth(width));
    return window;
}

// A kit label held to one line's height, whatever its text needs.
std::unique_ptr<QWidget> labelHeldToOneLine(const QString &text, int width)
{
    auto window = std::make_unique<QWidget>();
    auto *label = new TextLabel(text);
    label->setWordWrap(true);
    label->setParent(window.get());
    label->setGeometry(0, 0, width, label->fontMetrics().height());
    return window;
}

// A dose in a card as wide as the window's pane: the name beside Skip and
// Taken in a plain row, or in the kit's row, which lays the buttons under
// the name when they leave it too little room.
enum class Row { plain, kit };
std::unique_ptr<QWidget> doseBesideButtons(Row form)
{
    auto window = std::make_unique<QWidget>();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *card = new Card(Card::Shape::Inner);
    auto *name = new TextLabel(QStringLiteral("Levothyroxine"));
    name->setWordWrap(true);
    auto *skip = new LumenaryButton(ButtonKind::Outlined, QStringLiteral("Skip"));
    auto *taken = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Taken"));
    if (form == Row::plain) {
        auto *row = new QHBoxLayout(card);
        row->addWidget(name, 1);
        row->addWidget(skip);
        row->addWidget(taken);
    } else {
        auto *row = new ActionRow(card);
        row->setText(name);
        row->addAction(skip);
        row->addAction(taken);
    }
    column->addWidget(card);
    pageScrollArea(content, window.get())->setGeometry(0, 0, 200, 300);
    return window;
}

// A column whose content is made taller than what it holds.
std::unique_ptr<QWidget> columnTallerThanItsText()
{
    auto window = std::make_unique<QWidget>();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->addWidget(new QLabel(QStringLiteral("Recheck TSH in six weeks")));
    column->addStretch(1);
    content->setMinimumHeight(900);
    QScrollArea *area = pageScrollArea(content, window.get());
    showSlimScrollBar(area);
    area->setGeometry(0, 0, 300, 200);
    return window;
}

// A message at the foot of the window that quotes an ID.
std::unique_ptr<QWidget> snackWithId()
{
    auto window = std::make_unique<QWidget>();
    SnackBar::show(window.get(), QStringLiteral("Could not find ") + longId());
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
        auto *area = new ColumnScrollArea;
        area->setWidget(content);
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
        // No area scrolls sideways, even one that shows a bar for it.
        { "wide labels, slim bar", [] { return areaOfLabels(120, Bar::slim, Qt::Horizontal); }, true },
        { "long list, bar off", [] { return listOfRows(60, Bar::off); }, true },
        { "long list, slim bar", [] { return listOfRows(60, Bar::slim); }, false },
        { "short list, bar off", [] { return listOfRows(600, Bar::off); }, false },
        { "a page's body", [] { return pageOfLabels(80); }, false },
        // An area that scrolls up and down never scrolls sideways too: its
        // content is too wide, by a few pixels or by many.
        { "a few pixels too wide", [] { return areaWiderBy(3); }, true },
        { "a column too wide", [] { return areaWiderBy(200); }, true },
        // Every area is the kit's column: one made otherwise may scroll
        // sideways in a state no check opens.
        { "an area made outside the kit", [] { return plainArea(); }, true },
        // Its text wraps to the column's width; a word wider than that is cut.
        { "a column of wrapped text", [] { return columnOfText("Recheck TSH in six weeks", 90); }, false },
        { "a column narrower than a word", [] { return columnOfText("Hypercholesterolaemia", 60); }, true },
        // The kit's label breaks a word wider than the column inside itself,
        // selectable or not: a link in a visit's note wraps whole.
        { "a link in a kit label", [] { return columnOfKitText(longLink(), 300, Selectable::no); }, false },
        { "a link in a selectable kit label", [] { return columnOfKitText(longLink(), 300, Selectable::yes); }, false },
        { "a kit label narrower than a word",
          [] { return columnOfKitText("Hypercholesterolaemia", 60, Selectable::no); }, false },
        { "a kit label given one line for three", [] { return labelHeldToOneLine(longLink(), 300); }, true },
        { "a line broken at the space before a slash", [] { return lineBrokenBeforeASlash(); }, false },
        // A name breaks inside a word only where its pane is narrower than
        // the word: beside buttons, the buttons give way.
        { "a name split beside buttons", [] { return doseBesideButtons(Row::plain); }, true },
        { "a name over the buttons in the kit's row", [] { return doseBesideButtons(Row::kit); }, false },
        { "a message quoting an ID", [] { return snackWithId(); }, false },
        { "a column with blank space at its end", [] { return columnTallerThanItsText(); }, true },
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
