#include "kit_fixture.h"

#include "widgets/buttons.h"
#include "widgets/card_list.h"
#include "widgets/kit_accessibility.h"
#include "widgets/lumenary_dialog.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QStringListModel>
#include <QVBoxLayout>

#include <functional>

using namespace corvane;

namespace {

// What a route covers, as assistive technology holds it: each object keeps
// its accessible interface (the one a reader reached by its id), which reads
// as neither showing nor enabled and does nothing while the route is open,
// and reads and works as before once it closes.
class CoveredAccessibility : public KitFixture
{
protected:
    // One object beneath a route: how it is done (pressed, or typed into
    // through its text) and how many times that took effect.
    struct Object
    {
        const char *what;
        std::function<QAccessibleInterface *()> find;
        std::function<void(QAccessibleInterface *)> act;
        std::function<int()> done;
        bool madeUnder = false; // made while the route is open
    };

    static void press(QAccessibleInterface *node)
    {
        ASSERT_NE(node->actionInterface(), nullptr);
        node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }

    // Long enough for a plain button's animated click.
    static void settle() { QTest::qWait(250); }
};

TEST_F(CoveredAccessibility, WhatARouteCoversKeepsItsObjectsInertUntilItClosesThenTheyReadAndWorkAsBefore)
{
    auto *column = new QVBoxLayout(home);
    auto *button = new LumenaryButton(ButtonKind::Filled, QStringLiteral("Add report"));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    auto *edit = new QLineEdit(QStringLiteral("Before breakfast"));
    auto *cards = new CardListView(QStringLiteral("Medicines"));
    cards->setItems({ { .key = QStringLiteral("a"), .title = QStringLiteral("Metformin") } });
    QSignalSpy activated(cards, &CardListView::cardActivated);
    auto *rows = new QListView;
    rows->setModel(new QStringListModel({ QStringLiteral("Zinc") }, rows));
    presentAsClickableList(rows);
    QSignalSpy clicked(rows, &QAbstractItemView::clicked);
    for (QWidget *w : { static_cast<QWidget *>(button), static_cast<QWidget *>(edit),
                        static_cast<QWidget *>(cards), static_cast<QWidget *>(rows) })
        column->addWidget(w);
    settle();
    QPointer<QPushButton> lateButton;
    int lateClicks = 0;

    const auto typeInto = [](QAccessibleInterface *node) {
        // Through the reader's editable text where it is offered, and through the value.
        if (QAccessibleEditableTextInterface *text = node->editableTextInterface())
            text->insertText(0, QStringLiteral("x"));
        node->setText(QAccessible::Value, QStringLiteral("After lunch"));
    };
    const Object objects[] = {
        { "a kit button", [&] { return QAccessible::queryAccessibleInterface(button); }, press,
          [&] { return clicks; } },
        { "a line edit", [&] { return QAccessible::queryAccessibleInterface(edit); }, typeInto,
          [&] { return edit->text() == QStringLiteral("Before breakfast") ? 0 : 1; } },
        { "a card of a card list", [&] { return QAccessible::queryAccessibleInterface(cards)->child(0); },
          press, [&] { return int(activated.size()); } },
        { "a row of a clickable list", [&] { return QAccessible::queryAccessibleInterface(rows)->child(0); },
          press, [&] { return int(clicked.size()); } },
        // Made while the route is open, as a page rebuilt underneath makes its controls.
        { "a plain button made under the route",
          [&] { return QAccessible::queryAccessibleInterface(lateButton); }, press,
          [&] { return lateClicks; }, true },
    };

    QList<QAccessibleInterface *> nodes;
    QList<QAccessible::Id> ids;
    for (const Object &object : objects) {
        if (object.madeUnder) {
            nodes.append(nullptr);
            ids.append(0);
            continue;
        }
        QAccessibleInterface *node = object.find();
        ASSERT_NE(node, nullptr) << object.what;
        EXPECT_FALSE(node->state().invisible) << object.what;
        EXPECT_FALSE(node->state().disabled) << object.what;
        nodes.append(node);
        ids.append(QAccessible::uniqueId(node));
    }

    // Each object is still the one the cache holds by its id, reads as
    // covered or not, and is done through its node; then it has been done as
    // many times as it should.
    const auto checkAndAct = [&](bool covered, int times) {
        for (qsizetype i = 0; i < std::ssize(objects); ++i) {
            const Object &object = objects[i];
            SCOPED_TRACE(object.what);
            if (!nodes.at(i)) {
                nodes[i] = object.find();
                ASSERT_NE(nodes.at(i), nullptr);
                ids[i] = QAccessible::uniqueId(nodes.at(i));
            }
            // Checked before the node is touched: a retired one would dangle.
            ASSERT_EQ(QAccessible::accessibleInterface(ids.at(i)), nodes.at(i)) << "the object was retired";
            QAccessibleInterface *node = nodes.at(i);
            EXPECT_EQ(object.find(), node);
            ASSERT_TRUE(node->isValid());
            EXPECT_EQ(node->state().invisible, covered);
            EXPECT_EQ(node->state().offscreen, covered);
            EXPECT_EQ(node->state().disabled, covered);
            object.act(node);
        }
        settle();
        for (const Object &object : objects)
            EXPECT_EQ(object.done(), times) << object.what;
    };

    auto *dialog = new LumenaryDialog(QStringLiteral("Add medicine"), std::nullopt, new QLineEdit, {});
    dialog->open(home);
    lateButton = new QPushButton(QStringLiteral("Undo"));
    QObject::connect(lateButton, &QPushButton::clicked, [&lateClicks] { ++lateClicks; });
    column->addWidget(lateButton);
    settle();
    checkAndAct(true, 0);

    dialog->dismiss();
    settle();
    checkAndAct(false, 1);
}

} // namespace
