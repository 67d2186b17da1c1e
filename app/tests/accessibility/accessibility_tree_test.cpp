#include "accessibility/seeded_shell_fixture.h"
#include "features/entry/manual_panel_screen.h"
#include "features/import/import_text_screen.h"
#include "features/import/report_review_screen.h"
#include "features/medicines/medicine_editor.h"
#include "features/profile/medical_history.h"
#include "features/profiles/edit_profile_dialog.h"
#include "features/profiles/onboarding_screen.h"
#include "features/sync/sync_screen.h"
#include "features/today/habit_editor.h"
#include "features/visits/visit_editor.h"
#include "widgets/buttons.h"
#include "widgets/card_list.h"
#include "widgets/page_route.h"
#include "widgets/selectable_card.h"
#include "widgets/toggle_switch.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

using namespace corvane;

namespace {

// The app driven through its accessibility tree, as a screen reader or a
// switch device drives it: every control says what it is, and its action
// does what a click does.
class AccessibilityTree : public SeededShellFixture
{
protected:
    static QString describe(QAccessibleInterface *node)
    {
        const QObject *object = node->object();
        return QStringLiteral("%1 \"%2\" (role 0x%3)")
            .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("item"),
                 node->text(QAccessible::Name))
            .arg(int(node->role()), 0, 16);
    }

    // What a screen reader (Orca) reads as a combo box's value: its text,
    // unless it has an entry or a selected child, which Qt's Linux bridge
    // does not give it; the bridge carries no value for a combo box.
    static QString spokenValue(QAccessibleInterface *node)
    {
        QAccessibleTextInterface *text = node->textInterface();
        return text ? text->text(0, text->characterCount()) : QStringLiteral("(no text)");
    }

    static QStringList actionsOf(QAccessibleInterface *node)
    {
        QAccessibleActionInterface *actions = node->actionInterface();
        return actions ? actions->actionNames() : QStringList();
    }

    // Whether a screen reader meets the node as something to operate.
    static bool isControl(QAccessibleInterface *node)
    {
        switch (node->role()) {
        case QAccessible::Button:
        case QAccessible::ButtonMenu:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::PageTab:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::Link:
        case QAccessible::Chart:
            return true;
        case QAccessible::ListItem:
            return !actionsOf(node).isEmpty();
        default:
            break;
        }
        auto *widget = qobject_cast<QWidget *>(node->object());
        // A scroll area takes focus to scroll; it is not a control of its own.
        return widget && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && !qobject_cast<QAbstractScrollArea *>(widget);
    }

    // The action a control must offer for its role; empty when any will do.
    static QStringList expectedActions(QAccessible::Role role)
    {
        switch (role) {
        case QAccessible::ComboBox:
        case QAccessible::ButtonMenu:
            return { QAccessibleActionInterface::showMenuAction(),
                     QAccessibleActionInterface::pressAction() };
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
            return { QAccessibleActionInterface::toggleAction() };
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::Slider:
        case QAccessible::Chart:
            return {};
        default:
            return { QAccessibleActionInterface::pressAction() };
        }
    }

    // Walks what the tree shows under the node; a part that reports itself
    // hidden is not entered. Drop-downs are collected to be opened after.
    void walk(QAccessibleInterface *node, const QString &where, int depth = 0)
    {
        if (!node || depth > 80)
            return;
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child || !child->isValid() || child->state().invisible)
                continue;
            if (isControl(child))
                checkControl(child, where);
            walk(child, where, depth + 1);
        }
    }

    void checkControl(QAccessibleInterface *node, const QString &where)
    {
        ++controls;
        const QAccessible::Role role = node->role();
        if (qobject_cast<QToolButton *>(node->object()))
            buttonNames[where][node->text(QAccessible::Name)] += 1;
        if (node->text(QAccessible::Name).trimmed().isEmpty())
            faults << where + QStringLiteral(": no name: ") + describe(node);
        if (role == QAccessible::Client || role == QAccessible::Whitespace || role == QAccessible::Pane
            || role == QAccessible::Grouping || role == QAccessible::NoRole
            || role == QAccessible::StaticText) {
            faults << where + QStringLiteral(": a role that does not say what it is: ") + describe(node);
            return;
        }
        const QStringList offered = actionsOf(node);
        const QStringList wanted = expectedActions(role);
        const bool hasOne = wanted.isEmpty()
            || std::any_of(wanted.begin(), wanted.end(),
                           [&](const QString &a) { return offered.contains(a); });
        if (!node->state().disabled && !hasOne)
            faults << where + QStringLiteral(": no %1 action: ").arg(wanted.join(QStringLiteral("/")))
                    + describe(node) + QStringLiteral(" offers ") + offered.join(QStringLiteral(", "));
        if (role == QAccessible::ComboBox) {
            if (auto *field = qobject_cast<SelectFieldBase *>(node->object())) {
                if (spokenValue(node) != field->valueLabel())
                    faults << where + QStringLiteral(": a reader reads \"%1\" for \"%2\": ")
                                          .arg(spokenValue(node), field->valueLabel())
                            + describe(node);
                if (node->text(QAccessible::Name) != field->label())
                    faults << where + QStringLiteral(": named other than its label: ") + describe(node);
                if (field->isEnabled())
                    dropDowns << field;
            } else {
                faults << where + QStringLiteral(": a combo box that is no select field: ") + describe(node);
            }
        }
        // A state only painted is no state to a reader: a checkable control
        // is a check box or a radio button whose checked state is the one shown.
        if (auto *button = qobject_cast<QAbstractButton *>(node->object()); button && button->isCheckable()) {
            if (role != QAccessible::CheckBox && role != QAccessible::RadioButton)
                faults << where + QStringLiteral(": checkable but not a check box or radio button: ")
                        + describe(node);
            else if (node->state().checked != button->isChecked())
                faults << where + QStringLiteral(": checked state not exposed: ") + describe(node);
        }
        if (auto *card = qobject_cast<SelectableCard *>(node->object());
            card && (role != QAccessible::RadioButton || node->state().checked != card->isSelected()))
            faults << where + QStringLiteral(": selection not exposed: ") + describe(node);
    }

    // Opens the drop-down through its action and picks, through the tree, an
    // option it does not hold yet; the reader then reads that option's text.
    void chooseThroughTree(const QPointer<SelectFieldBase> &field, const QString &where)
    {
        const QString label = field->label();
        const QPointer<Route> base = top();
        QString picked;
        // A choice may open a form of its own (a custom value): it is closed.
        bool sheetDone = false;
        QTimer guard;
        guard.setInterval(20);
        QObject::connect(&guard, &QTimer::timeout, &guard, [&] {
            Route *route = top();
            if (sheetDone && route && route != base && !route->isFinished())
                route->dismiss();
        });
        guard.start();
        const bool opened = actionOpensRoute(
            QAccessible::queryAccessibleInterface(field), QAccessibleActionInterface::showMenuAction(),
            [&](Route *route) {
                walk(QAccessible::queryAccessibleInterface(route), where + " > " + label);
                const QPointer<Route> sheet = route;
                QList<QAccessibleInterface *> rows;
                collectRows(QAccessible::queryAccessibleInterface(route), rows);
                QAccessibleInterface *row = nullptr;
                for (QAccessibleInterface *candidate : std::as_const(rows)) {
                    if (!row || (row->state().selected && !candidate->state().selected))
                        row = candidate;
                }
                if (!row)
                    return;
                picked = row->text(QAccessible::Name);
                row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                QTest::qWaitFor([&] { return !sheet || sheet->isFinished(); }, 2000);
                sheetDone = true;
            });
        QTest::qWait(50);
        guard.stop();
        if (!opened) {
            faults << where + QStringLiteral(": drop-down did not open on its action: ") + label;
            return;
        }
        // The owner may have rebuilt the field: the one with the label now.
        SelectFieldBase *now = field;
        if (!now) {
            for (SelectFieldBase *candidate : window->findChildren<SelectFieldBase *>()) {
                if (candidate->label() == label && candidate->isVisible())
                    now = candidate;
            }
        }
        if (!now || picked.isEmpty())
            return;
        const QString heard = spokenValue(QAccessible::queryAccessibleInterface(now));
        if (heard != now->valueLabel())
            faults << where + QStringLiteral(": after choosing \"%1\" in %2 a reader reads \"%3\"")
                                  .arg(picked, label, heard);
        else if (heard == picked)
            ++choices;
    }

    static void collectRows(QAccessibleInterface *node, QList<QAccessibleInterface *> &rows)
    {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child)
                continue;
            if (child->role() == QAccessible::ListItem && !actionsOf(child).isEmpty())
                rows << child;
            else
                collectRows(child, rows);
        }
    }

    // Runs the action, which must return before the route it opens shows;
    // `inRoute` then runs on that route, which is closed after it. False when
    // no route opened.
    bool actionOpensRoute(QAccessibleInterface *node, const QString &action,
                          const std::function<void(Route *)> &inRoute = {})
    {
        const QPointer<Route> before = top();
        bool opened = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            const QPointer<Route> route = top();
            if (!route || route == before || route->isFinished() || opened)
                return;
            opened = true;
            poll.stop();
            if (inRoute)
                inRoute(route);
            if (route && !route->isFinished())
                route->dismiss();
        });
        poll.start();
        node->actionInterface()->doAction(action);
        EXPECT_FALSE(opened) << "the action waited for its route to close: " << describe(node).toStdString();
        if (opened)
            return true;
        QTest::qWaitFor([&] { return opened; }, 3000);
        poll.stop();
        QApplication::processEvents();
        return opened;
    }

    // Checks the screen: the window's tree, then every drop-down it shows
    // opens its options on its action, and they are checked in turn.
    void checkScreen(const QString &where, QWidget *root = nullptr)
    {
        QApplication::processEvents();
        dropDowns.clear();
        const int before = controls;
        walk(QAccessible::queryAccessibleInterface(root ? root : window.get()), where);
        EXPECT_GT(controls, before) << where.toStdString() << ": no control found";
        const QList<QPointer<SelectFieldBase>> fields = dropDowns;
        for (const QPointer<SelectFieldBase> &field : fields) {
            if (field && field->isVisible() && field->isEnabled())
                chooseThroughTree(field, where);
        }
    }

    // Opens the dialog that `open` shows and checks it.
    void checkDialog(const QString &where, const std::function<void()> &open)
    {
        later([this, where] {
            const QPointer<Route> route = top();
            ASSERT_NE(route, nullptr);
            checkScreen(where, route);
            if (route && !route->isFinished())
                route->dismiss();
        });
        open();
        QApplication::processEvents();
    }

    void checkPage(const QString &where, QWidget *page)
    {
        auto *route = new PageRoute(page);
        route->open(navigator);
        checkScreen(where, route);
        route->dismiss();
        QApplication::processEvents();
    }

    QStringList faults;
    int controls = 0;
    int choices = 0;
    // How often each icon button's name shows on each screen: one repeated
    // on every row must say which row it acts on.
    QHash<QString, QHash<QString, int>> buttonNames;
    QList<QPointer<SelectFieldBase>> dropDowns;

};

TEST_F(AccessibilityTree, EveryPageAndDialogNamesItsControlsWithFittingRolesAndActions)
{
    seed();
    DesktopShell *shell = newShell();
    for (int index = 0; index < DesktopShell::pageCount; ++index) {
        shell->selectPage(index);
        checkScreen(DesktopShell::pageTitle(index, false));
    }
    shell->openFamily();
    checkScreen(QStringLiteral("Family"));
    shell->selectPage(0);
    shell->openSettings();
    checkScreen(QStringLiteral("Settings"), top());
    top()->dismiss();

    checkPage(QStringLiteral("Devices & sync"), new SyncScreen(*sync, std::nullopt));
    checkPage(QStringLiteral("Report review"), new ReportReviewScreen(*store, {}));
    checkPage(QStringLiteral("Text import"), new ImportTextScreen(*store, {}, false));
    checkPage(QStringLiteral("Manual entry"), new ManualPanelScreen(*store, {}));
    checkPage(QStringLiteral("Onboarding"), new OnboardingScreen(*store));
    checkPage(QStringLiteral("Allergies"),
              new SectionListView(*store, HistorySection::Allergies, QStringLiteral("Allergies"), {}, {},
                                  files.services()));

    checkDialog(QStringLiteral("Add report"), [&] { shell->openAdd(); });
    checkDialog(QStringLiteral("Medicine editor"), [&] { showMedicineEditorDialog(shell, *store, {}); });
    checkDialog(QStringLiteral("Visit editor"), [&] { promptAddVisit(shell, {}, *store); });
    checkDialog(QStringLiteral("Habit editor"), [&] { showHabitEditor(shell, *store); });
    checkDialog(QStringLiteral("Edit profile"), [&] { showEditProfileDialog(shell, ann, *store); });
    checkDialog(QStringLiteral("Date picker"), [&] {
        pickLumenaryDate(shell, QDate(1900, 1, 1), QDate(1988, 7, 14), QDate(2026, 1, 5),
                         QStringLiteral("Date of birth"));
    });

    EXPECT_GE(choices, 10) << "drop-downs chosen through the tree";
    for (auto screen = buttonNames.cbegin(); screen != buttonNames.cend(); ++screen) {
        for (auto name = screen->cbegin(); name != screen->cend(); ++name) {
            if (name.value() > 1)
                faults << screen.key() + QStringLiteral(": %1 buttons named \"%2\"").arg(name.value()).arg(name.key());
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AccessibilityTree, ADropDownOpensOnItsActionAndAnOptionPicksItselfAndCloses)
{
    const QList<LumenarySelectOption<QString>> options {
        { QStringLiteral("self"), QStringLiteral("Self") },
        { QStringLiteral("partner"), QStringLiteral("Partner") },
        { QStringLiteral("mother"), QStringLiteral("Mother") },
    };
    auto *home = new QWidget;
    auto *column = new QVBoxLayout(home);
    LumenarySelectField<QString> *field = nullptr;
    field = new LumenarySelectField<QString>(QStringLiteral("Relation"), QStringLiteral("Partner"),
                                             QStringLiteral("partner"), options, [&](const QString &value) {
                                                 for (const auto &option : options) {
                                                     if (option.value == value)
                                                         field->setValue(value, option.label);
                                                 }
                                             });
    column->addWidget(field);
    column->addStretch(1);
    show(home);

    QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(field);
    EXPECT_EQ(combo->role(), QAccessible::ComboBox);
    EXPECT_EQ(combo->text(QAccessible::Name), QStringLiteral("Relation"));
    EXPECT_EQ(combo->text(QAccessible::Value), QStringLiteral("Partner"));
    EXPECT_EQ(spokenValue(combo), QStringLiteral("Partner"));
    EXPECT_TRUE(combo->state().hasPopup);

    QStringList rowsSeen;
    const bool opened
        = actionOpensRoute(combo, QAccessibleActionInterface::showMenuAction(), [&](Route *route) {
              const QPointer<Route> sheet = route;
              QList<QAccessibleInterface *> rows;
              std::function<void(QAccessibleInterface *)> collect = [&](QAccessibleInterface *node) {
                  for (int i = 0; i < node->childCount(); ++i) {
                      QAccessibleInterface *child = node->child(i);
                      if (child->role() == QAccessible::ListItem)
                          rows << child;
                      else
                          collect(child);
                  }
              };
              collect(QAccessible::queryAccessibleInterface(route));
              for (QAccessibleInterface *row : rows) {
                  rowsSeen << row->text(QAccessible::Name) + (row->state().selected ? "*" : "");
                  EXPECT_FALSE(row->state().checkable) << row->text(QAccessible::Name).toStdString();
                  EXPECT_EQ(actionsOf(row).value(0), QAccessibleActionInterface::pressAction());
              }
              ASSERT_EQ(rows.size(), 3);
              rows.at(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
              EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || sheet->isFinished(); }, 2000))
                  << "the list stayed open";
          });
    EXPECT_TRUE(opened);
    EXPECT_EQ(rowsSeen, QStringList({ "Self", "Partner*", "Mother" }));
    EXPECT_EQ(field->value(), QStringLiteral("mother"));
    EXPECT_EQ(combo->text(QAccessible::Value), QStringLiteral("Mother"));
    EXPECT_EQ(spokenValue(combo), QStringLiteral("Mother"));
}

TEST_F(AccessibilityTree, CardsAndTheirMenusAreInTheTreeAndAHiddenListShowsNoRows)
{
    auto *home = new QWidget;
    auto *column = new QVBoxLayout(home);
    auto *list = new CardListView(QStringLiteral("Medicines"));
    list->setItems({ { .kind = CardListItem::Kind::Heading, .title = QStringLiteral("Active") },
                     { .key = QStringLiteral("m1"),
                       .title = QStringLiteral("Levothyroxine"),
                       .lines = { QStringLiteral("50 mcg") },
                       .menuLabel = QStringLiteral("Medicine actions") },
                     { .key = QStringLiteral("m2"), .title = QStringLiteral("Vitamin D") } });
    column->addWidget(list);
    show(home);
    QSignalSpy activated(list, &CardListView::cardActivated);
    QSignalSpy menu(list, &CardListView::menuRequested);

    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    EXPECT_EQ(tree->role(), QAccessible::List);
    ASSERT_EQ(tree->childCount(), 3);
    EXPECT_EQ(tree->child(0)->role(), QAccessible::Heading);
    QAccessibleInterface *card = tree->child(1);
    EXPECT_EQ(card->role(), QAccessible::ListItem);
    EXPECT_EQ(card->text(QAccessible::Name), QStringLiteral("Levothyroxine"));
    EXPECT_EQ(card->text(QAccessible::Description), QStringLiteral("50 mcg"));
    EXPECT_EQ(tree->indexOfChild(card), 1);
    EXPECT_EQ(tree->child(2)->childCount(), 0) << "a card without actions has no menu button";
    ASSERT_EQ(card->childCount(), 1);
    QAccessibleInterface *more = card->child(0);
    EXPECT_EQ(more->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(more->text(QAccessible::Name), QStringLiteral("Medicine actions"));
    EXPECT_EQ(more->parent(), card);
    EXPECT_TRUE(card->rect().contains(more->rect()));

    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(activated.isEmpty()) << "the action returns first, as a click would";
    ASSERT_TRUE(activated.wait(1000));
    EXPECT_EQ(activated.at(0).at(0).toString(), QStringLiteral("m1"));
    more->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(menu.wait(1000));
    EXPECT_EQ(menu.at(0).at(0).toString(), QStringLiteral("m1"));

    EXPECT_FALSE(card->state().invisible);
    list->hide();
    for (int i = 0; i < tree->childCount(); ++i)
        EXPECT_TRUE(tree->child(i)->state().invisible) << i;
    EXPECT_TRUE(more->state().invisible);

    // A new list without the card: its node no longer answers for a row.
    list->setItems({ { .key = QStringLiteral("m2"), .title = QStringLiteral("Vitamin D") } });
    EXPECT_FALSE(card->isValid());
    EXPECT_EQ(tree->childCount(), 1);
    EXPECT_EQ(tree->child(0)->text(QAccessible::Name), QStringLiteral("Vitamin D"));
}

TEST_F(AccessibilityTree, AButtonsActionReturnsBeforeTheFormItOpensClosesAndASwitchsActionAppliesIt)
{
    seed();
    auto *allergies = new SectionListView(*store, HistorySection::Allergies, QStringLiteral("Allergies"), {},
                                          {}, files.services());
    show(allergies);
    QAccessibleInterface *add
        = QAccessible::queryAccessibleInterface(named<QAbstractButton>(allergies, "Add"));
    EXPECT_EQ(add->role(), QAccessible::Button);
    QString formTitle;
    EXPECT_TRUE(actionOpensRoute(add, QAccessibleActionInterface::pressAction(),
                                 [&](Route *form) { formTitle = nameOf(form); }));
    EXPECT_EQ(formTitle, QStringLiteral("Add"));

    // A switch's action is a click: what the click applies is applied.
    bool applied = false;
    auto *toggle = new ToggleSwitch(QStringLiteral("Privacy screen"), allergies);
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [&](bool on) { applied = on; });
    toggle->show();
    QAccessibleInterface *switchNode = QAccessible::queryAccessibleInterface(toggle);
    EXPECT_EQ(switchNode->role(), QAccessible::CheckBox);
    EXPECT_FALSE(switchNode->state().checked);
    switchNode->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return applied; }, 1000));
    EXPECT_TRUE(switchNode->state().checked);

    // So is a chip's, though Qt's own would only flip it.
    bool chipClicked = false;
    auto *chip = new Chip(QStringLiteral("Flagged"), allergies);
    QObject::connect(chip, &QAbstractButton::clicked, chip, [&] { chipClicked = true; });
    chip->show();
    QAccessibleInterface *chipNode = QAccessible::queryAccessibleInterface(chip);
    EXPECT_EQ(chipNode->role(), QAccessible::CheckBox);
    chipNode->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return chipClicked; }, 1000));
    EXPECT_TRUE(chip->isChecked());
}

} // namespace
