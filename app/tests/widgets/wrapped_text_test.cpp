#include "support/long_text.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/action_row.h"
#include "widgets/buttons.h"
#include "widgets/card.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/lazy_column.h"
#include "widgets/masonry_layout.h"
#include "widgets/page_scroll_area.h"
#include "widgets/rounded_box.h"
#include "widgets/selectable_card.h"
#include "widgets/text_label.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace corvane;

namespace {

class WrappedTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerBundledFonts();
        applyLumenaryTheme(Brightness::light);
    }

    static TextLabel *wrapped(const QString &text)
    {
        auto *label = new TextLabel(text);
        label->setWordWrap(true);
        return label;
    }

    // Shows the window at the width and lets its layouts settle.
    static void settle(QWidget &window, int width)
    {
        window.resize(width, 900);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (int pass = 0; pass < 4; ++pass) {
            QTest::qWait(0);
            QCoreApplication::sendPostedEvents();
        }
    }
};

// What holds the label in a column of the window, as pages hold rows.
struct Holder
{
    const char *what;
    std::function<QWidget *(TextLabel *label)> hold;
};

QWidget *inBoxOf(QWidget *box, TextLabel *label)
{
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);
    column->addWidget(label);
    return box;
}

} // namespace

// A wrapped label gets the height its lines need at the width it is given,
// whatever of the kit it stands in: a row that a click presses (which asks
// for a fixed height), a card, a row of chips, a masonry of cards, a lazy
// column in a scroll area.
TEST_F(WrappedTextTest, ALabelGetsTheHeightItsTextNeedsInEveryContainerOfTheKit)
{
    const Holder holders[] = {
        { "a pressable row", [](TextLabel *label) { return inBoxOf(new PressableBox(12, {}), label); } },
        { "a selectable card's title",
          [](TextLabel *label) {
              auto *card = new SelectableCard(label->text());
              delete label;
              return card;
          } },
        { "a card", [](TextLabel *label) { return inBoxOf(new Card, label); } },
        { "a row of chips",
          [](TextLabel *label) {
              auto *row = new QWidget;
              (new FlowLayout(row))->addWidget(label);
              return row;
          } },
        { "a masonry",
          [](TextLabel *label) {
              auto *cards = new QWidget;
              (new MasonryLayout(cards))->addWidget(inBoxOf(new Card, label));
              return cards;
          } },
        { "a row with buttons",
          [](TextLabel *label) {
              auto *row = new PressableBox(12, {});
              auto *actions = new ActionRow(row);
              actions->setText(label);
              actions->addAction(new LumenaryButton(ButtonKind::Outlined, QStringLiteral("Mark done")));
              return row;
          } },
        { "a lazy column",
          [](TextLabel *label) {
              auto *scroll = new ColumnScrollArea;
              scroll->setMinimumHeight(600);
              scroll->setWidget(new LazyColumn(scroll, 1, [label](int, QVBoxLayout *column) {
                  column->addWidget(label);
              }));
              return scroll;
          } },
    };
    for (const Holder &holder : holders) {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->addWidget(holder.hold(wrapped(longHabitName())));
        column->addStretch(1);
        settle(window, 220);
        const QList<TextLabel *> labels = window.findChildren<TextLabel *>();
        ASSERT_EQ(labels.size(), 1) << holder.what;
        TextLabel *label = labels.first();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << holder.what;
        EXPECT_LE(label->width(), 220) << holder.what;
    }
}

// A dose as Reminders and Today list it: its time, its name over its kind,
// and Skip and Taken. Beside the buttons while each word of the name fits
// the room they leave; under the text once it does not, so that a name
// breaks inside a word only when the word is wider than the whole row.
TEST_F(WrappedTextTest, ARowLaysItsButtonsUnderItsTextWhereAWordWouldBreakBesideThem)
{
    const QStringList names = longMedicineNames() << longSyrupName();
    for (const QString &name : names) {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *card = new Card(Card::Shape::Inner);
        auto *row = new ActionRow(card);
        row->setContentsMargins(10, 8, 10, 8);
        row->setLead(new TextLabel(QStringLiteral("08:00")));
        auto *texts = new QVBoxLayout;
        auto *title = wrapped(name);
        texts->addWidget(title);
        texts->addWidget(wrapped(QStringLiteral("Tablet \u00b7 500 mg")));
        row->setText(texts);
        auto *skip = new LumenaryButton(ButtonKind::Outlined, QStringLiteral("Skip"));
        auto *taken = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Taken"));
        row->addAction(skip);
        row->addAction(taken);
        column->addWidget(card);
        column->addStretch(1);
        bool sawBeside = false;
        bool sawUnder = false;
        for (int width = 400; width >= 80; width -= 4) {
            settle(window, width);
            const std::string where = name.toStdString() + " at " + std::to_string(width);
            const int textRoom = row->contentsRect().width() - row->itemAt(0)->geometry().width() - row->spacing();
            // Whole unless wider than all the room the row has for text.
            EXPECT_GE(title->width(), std::min(title->widestWord(), textRoom)) << where;
            EXPECT_GE(title->height(), title->heightForWidth(title->width())) << where;
            for (const QWidget *button : { skip, taken }) {
                EXPECT_FALSE(button->geometry().intersects(title->geometry())) << where;
                EXPECT_LE(button->geometry().right(), card->contentsRect().right()) << where;
                EXPECT_LE(button->geometry().bottom(), card->contentsRect().bottom()) << where;
            }
            (row->actionsUnderText() ? sawUnder : sawBeside) = true;
        }
        EXPECT_TRUE(sawBeside && sawUnder) << name.toStdString();
    }
}

// A heading whose actions stand at its top, and a file whose name ends in
// "…": a label that elides breaks no word at any width, so its whole width
// is no reason to put the buttons under it; beside a heading that wraps,
// the buttons stay level with its first line.
TEST_F(WrappedTextTest, ARowKeepsItsButtonsBesideAnElidedNameAndAtTheTopOfAHeading)
{
    struct Case
    {
        const char *what;
        TextLabel *text;
        bool atTop;
    };
    const Case cases[] = {
        { "an elided file name", new ElidedLabel(longId() + QStringLiteral(".pdf"), TextRole::TitleSmall),
          false },
        { "a wrapped heading", wrapped(longHabitName()), true },
    };
    for (const Case &c : cases) {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto *row = new ActionRow;
        row->setActionsAtTop(c.atTop);
        row->setText(c.text);
        auto *open = new LumenaryButton(ButtonKind::Text, QStringLiteral("Open"));
        row->addAction(open);
        column->addLayout(row);
        column->addStretch(1);
        settle(window, 360);
        EXPECT_FALSE(row->actionsUnderText()) << c.what;
        EXPECT_FALSE(open->geometry().intersects(c.text->geometry())) << c.what;
        if (c.atTop) {
            EXPECT_GE(c.text->height(), c.text->heightForWidth(c.text->width())) << c.what;
            EXPECT_GT(c.text->height(), open->height()) << c.what << ": a heading of one line proves nothing";
            EXPECT_EQ(open->y(), c.text->y()) << c.what;
        }
    }
}
