/*
 * Drives the app's pages and dialogs through Qt's accessibility interfaces and collects what a
 * reader would get wrong. A screen check walks the tree, tests each control it meets, then opens
 * the drop-downs found on the way and picks an option in each through the tree. A second path
 * learns node ids and child counts, changes the window or its rows, and asks the old indices
 * again. Both append to one list of faults that a test expects to be empty at its end. Code that
 * works inside a route is queued or polled for before the route opens.
 */
#include "accessibility/seeded_shell_fixture.h"
#include "features/entry/manual_panel_screen.h"
#include "features/family/family_screen.h"
#include "features/import/import_text_screen.h"
#include "features/import/report_review_screen.h"
#include "features/medicines/dose_stopwatch_view.h"
#include "features/medicines/dose_wait_controller.h"
#include "features/medicines/medicine_editor.h"
#include "features/profile/medical_history.h"
#include "features/profiles/edit_profile_dialog.h"
#include "features/profiles/onboarding_screen.h"
#include "features/sync/sync_screen.h"
#include "features/today/habit_day_log_dialog.h"
#include "features/today/habit_editor.h"
#include "features/visits/visit_editor.h"
#include "widgets/buttons.h"
#include "widgets/card_list.h"
#include "widgets/chart_link_picker.h"
#include "widgets/clinical_attachments.h"
#include "widgets/page_route.h"
#include "widgets/selectable_card.h"
#include "widgets/toggle_switch.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableView>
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
    // The text by which a node is found in the fault list: class, accessible name and role in
    // hexadecimal, as QToolButton "Add" (role 0x2b) for a button. A node with no QObject behind it
    // is written as item.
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
        // characterCount is the end offset, so the whole text is taken. A node without a text
        // interface gives "(no text)", which then differs from the field's label and is reported
        // by checkControl.
        QAccessibleTextInterface *text = node->textInterface();
        return text ? text->text(0, text->characterCount()) : QStringLiteral("(no text)");
    }

    // The names a reader hears for the buttons and drop-downs under the node.
    static void heardControls(QAccessibleInterface *node, QHash<QString, QWidget *> &heard)
    {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            // A hidden child is skipped with all that lies under it.
            if (!child || child->state().invisible)
                continue;
            auto *widget = qobject_cast<QWidget *>(child->object());
            // The map holds one widget for a name: a second control with the same name replaces
            // the first. Callers can look a name up, but cannot tell from the map that it occurred
            // twice; buttonNames keeps that count.
            if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<SelectFieldBase *>(widget))
                heard.insert(child->text(QAccessible::Name), widget);
            heardControls(child, heard);
        }
    }

    static QHash<QString, QWidget *> heardControls(QWidget *root)
    {
        // Queued events run first, so the map shows the tree as it stands after a change just
        // made, such as the removal of a dose row.
        QApplication::processEvents();
        QHash<QString, QWidget *> heard;
        heardControls(QAccessible::queryAccessibleInterface(root), heard);
        return heard;
    }

    static QStringList actionsOf(QAccessibleInterface *node)
    {
        // A node without an action interface and one with no actions both give an empty list.
        // isControl and collectRows rely on that to tell a row that can be operated from one that
        // cannot.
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
        // Other roles are judged by the widget: enabled and reachable with Tab. Qt::StrongFocus
        // (11) contains the TabFocus bit (1), Qt::ClickFocus (2) does not. A widget left with a
        // generic role such as Client can pass here, and checkControl then reports it for that
        // role.
        auto *widget = qobject_cast<QWidget *>(node->object());
        // A scroll area takes focus to scroll; it is not a control of its own.
        return widget && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
            && !qobject_cast<QAbstractScrollArea *>(widget);
    }

    // The action a control must offer for its role; empty when any will do.
    static QStringList expectedActions(QAccessible::Role role)
    {
        // The entries of a list are alternatives: checkControl asks for one of them, not for all.
        // An empty list means that no action is demanded.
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
        // A widget may have no interface, and the depth bound ends the walk should a node's
        // children lead back to it.
        if (!node || depth > 80)
            return;
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (!child || !child->isValid() || child->state().invisible)
                continue;
            // A control is checked and then entered as well, since it can hold controls of its
            // own: a card in a list has its menu button as a child.
            if (isControl(child))
                checkControl(child, where);
            walk(child, where, depth + 1);
        }
    }

    // Notes faults for one control and mostly goes on, so one node can give several; a generic
    // role ends the check early. Enabled drop-downs are put aside in dropDowns, because opening
    // one here could change the tree while walk is still inside it.
    void checkControl(QAccessibleInterface *node, const QString &where)
    {
        // Counted before the early return below, because checkScreen compares this total before
        // and after its walk.
        ++controls;
        const QAccessible::Role role = node->role();
        // The controls a row repeats (not the rows themselves, named by what they show).
        if (qobject_cast<QToolButton *>(node->object()) || qobject_cast<LumenaryButton *>(node->object())
            || qobject_cast<SelectFieldBase *>(node->object()))
            buttonNames[where][node->text(QAccessible::Name)] += 1;
        if (node->text(QAccessible::Name).trimmed().isEmpty())
            faults << where + QStringLiteral(": no name: ") + describe(node);
        // These roles belong to containers and plain text; Client is what Qt gives a widget by
        // default. The checks below choose by role, so after this one they would have nothing to
        // go by.
        if (role == QAccessible::Client || role == QAccessible::Whitespace || role == QAccessible::Pane
            || role == QAccessible::Grouping || role == QAccessible::NoRole
            || role == QAccessible::StaticText) {
            faults << where + QStringLiteral(": a role that does not say what it is: ") + describe(node);
            return;
        }
        const QStringList offered = actionsOf(node);
        const QStringList wanted = expectedActions(role);
        // One match is enough. A combo box that offers the menu action but not the press action
        // passes; a push button that offers no more than setting the focus does not.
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
                // A drop-down repeated on rows is named after its row too ("Time dose 2").
                const QString name = node->text(QAccessible::Name);
                // The space after the label is part of the test: for the label "Time" the name
                // "Time dose 2" passes and "Timer" does not.
                if (name != field->label() && !name.startsWith(field->label() + QLatin1Char(' ')))
                    faults << where + QStringLiteral(": named other than its label: ") + describe(node);
                // A disabled drop-down has its name and value checked but is left out of the list
                // to be opened.
                if (field->isEnabled())
                    dropDowns << field;
            } else {
                faults << where + QStringLiteral(": a combo box that is no select field: ") + describe(node);
            }
        }
        // A state only painted is no state to a reader: a checkable control
        // is a check box or a radio button whose checked state is the one shown.
        if (auto *button = qobject_cast<QAbstractButton *>(node->object()); button && button->isCheckable()) {
            // The role is judged first, and the checked state is compared when the role is one
            // that carries it, so a control gives at most one fault here.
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
        // Label and name are copied before the sheet opens. A choice can rebuild the owner and
        // delete the field, and both are still needed for the messages and to find the field's
        // successor.
        const QString label = field->label();
        const QString name = nameOf(field);
        // The route that lies under the sheet. The guard below compares with it, so the dialog in
        // which the field sits is not closed as if the choice had opened it.
        const QPointer<Route> base = top();
        QString picked;
        // A choice may open a form of its own (a custom value): it is closed,
        // and the field keeps its value.
        bool sheetDone = false;
        // formClosed and confirmed excuse a value that differs from the picked option: after a
        // closed form the field keeps what it had, and a picker confirmed with OK has no option
        // text to compare with.
        bool formClosed = false;
        bool confirmed = false;
        QTimer guard;
        guard.setInterval(20);
        // Does nothing until sheetDone is set, as the option sheet itself is also a route other
        // than base. The timer is the connection's context, so the callback and its references to
        // locals end with it.
        QObject::connect(&guard, &QTimer::timeout, &guard, [&] {
            Route *route = top();
            if (sheetDone && route && route != base && !route->isFinished()) {
                route->dismiss();
                formClosed = true;
            }
        });
        guard.start();
        const bool opened = actionOpensRoute(
            QAccessible::queryAccessibleInterface(field), QAccessibleActionInterface::showMenuAction(),
            [&](Route *route) {
                // The open sheet gets the checks of a screen under a name of its own, as "Banded
                // report > Range", so its button names are counted apart from those of the page.
                walk(QAccessible::queryAccessibleInterface(route), where + " > " + name);
                const QPointer<Route> sheet = route;
                QAccessibleInterface *row = nullptr;
                if (qobject_cast<OptionSheet *>(route)) {
                    QList<QAccessibleInterface *> rows;
                    collectRows(QAccessible::queryAccessibleInterface(route), rows);
                    // Takes the first row, then trades a selected one for the first that is not.
                    // With Self selected among Self, Partner and Mother the pick is Partner; with
                    // Partner selected it stays Self. A lone selected row is kept, so there is
                    // still something to press.
                    for (QAccessibleInterface *candidate : std::as_const(rows)) {
                        if (!row || (row->state().selected && !candidate->state().selected))
                            row = candidate;
                    }
                    // The name is read before the press, since the row may go away with the sheet.
                    if (row)
                        picked = row->text(QAccessible::Name);
                } else if (auto *ok = named<QAbstractButton>(route, QStringLiteral("OK"))) {
                    // A picker (a time, a date) is chosen with what it shows, confirmed.
                    row = QAccessible::queryAccessibleInterface(ok);
                    confirmed = true;
                }
                // Without a row nothing is pressed. actionOpensRoute then dismisses the sheet, and
                // picked and confirmed stay unset for the check further down.
                if (!row)
                    return;
                row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                // A sheet already deleted counts as closed, hence the null test. The wait gives up
                // after 2 seconds, and the field's value then decides the outcome.
                QTest::qWaitFor([&] { return !sheet || sheet->isFinished(); }, 2000);
                sheetDone = true;
            });
        // Leaves the guard time to fire, about twice at its interval of 20 ms, and to close a form
        // that the choice opened.
        QTest::qWait(50);
        guard.stop();
        if (!opened) {
            faults << where + QStringLiteral(": drop-down did not open on its action: ") + label;
            return;
        }
        // The owner may have rebuilt the field: the one with its name now.
        SelectFieldBase *now = field;
        // The search runs when the old field was deleted. Hidden fields of the same name are
        // passed over, and of several visible ones the last found is used.
        if (!now) {
            for (SelectFieldBase *candidate : window->findChildren<SelectFieldBase *>()) {
                if (nameOf(candidate) == name && candidate->isVisible())
                    now = candidate;
            }
        }
        if (!now || (picked.isEmpty() && !confirmed)) {
            faults << where + QStringLiteral(": nothing in %1 could be chosen through the tree").arg(label);
            return;
        }
        const QString heard = spokenValue(QAccessible::queryAccessibleInterface(now));
        // Three outcomes, in this order: the field's spoken text and its label disagree; they
        // agree, but not on the option picked, which a closed form or a confirmed picker excuses;
        // or the choice held and is entered in chosen.
        if (heard != now->valueLabel())
            faults << where + QStringLiteral(": after choosing \"%1\" in %2 a reader reads \"%3\"")
                                  .arg(picked, label, heard);
        else if (heard != picked && !formClosed && !confirmed)
            faults << where + QStringLiteral(": choosing \"%1\" in %2 left \"%3\"").arg(picked, label, heard);
        else
            chosen << where + QStringLiteral(" > ") + name;
    }

    // Gathers the rows of an option sheet in tree order. A list item with an action is taken and
    // not entered; one without is entered like a container, so it cannot be picked itself.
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
        // Tells the new route apart from the one that was on top already; guarded, as that one may
        // be deleted in between.
        const QPointer<Route> before = top();
        bool opened = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            const QPointer<Route> route = top();
            if (!route || route == before || route->isFinished() || opened)
                return;
            // Marked and stopped before inRoute runs, because that function may wait in event
            // loops of its own, in which this timer would otherwise fire again.
            opened = true;
            poll.stop();
            if (inRoute)
                inRoute(route);
            // inRoute may have closed the route itself, by choosing an option for example, and the
            // guarded pointer is null when it is gone.
            if (route && !route->isFinished())
                route->dismiss();
        });
        poll.start();
        node->actionInterface()->doAction(action);
        // Were doAction to run an event loop until the route closed, the poll would have fired
        // inside it and opened would be true by now. So this catches an action that blocks its
        // caller.
        EXPECT_FALSE(opened) << "the action waited for its route to close: " << describe(node).toStdString();
        if (opened)
            return true;
        // The poll's callback runs inside this wait, so when the condition is next read inRoute
        // has finished and the route has been dismissed. After 3 seconds without a route the
        // result is false.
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
        // Emptied so that the fields opened below are those of this screen; the ones of the screen
        // before may be deleted.
        dropDowns.clear();
        const int before = controls;
        walk(QAccessible::queryAccessibleInterface(root ? root : window.get()), where);
        // A tree without controls would pass the walk in silence, so the walk must have added at
        // least one to the running total.
        EXPECT_GT(controls, before) << where.toStdString() << ": no control found";
        // A copy, because chooseThroughTree walks each open sheet and that walk appends to
        // dropDowns. Drop-downs found inside a sheet are checked by the walk but not opened in
        // their turn.
        const QList<QPointer<SelectFieldBase>> fields = dropDowns;
        // Names are noted while the fields still exist; the one at the same index finds the
        // successor of a field that an earlier choice deleted.
        QStringList names;
        for (const QPointer<SelectFieldBase> &field : fields)
            names << nameOf(field);
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // A choice may rebuild the screen: a field gone with it is met again by its name.
            QPointer<SelectFieldBase> field = fields.at(i);
            // Has an effect when the guarded pointer has gone null; the first visible field of
            // that name then fills it, and the rest are passed over.
            for (SelectFieldBase *candidate : (root ? root : window.get())->findChildren<SelectFieldBase *>()) {
                if (!field && candidate->isVisible() && nameOf(candidate) == names.at(i))
                    field = candidate;
            }
            if (!field) {
                faults << where + QStringLiteral(": a drop-down gone before it was chosen: ") + names.at(i);
                continue;
            }
            // An earlier choice may have hidden or disabled the field. It is counted just before
            // it is opened, so dropDownsMet equals the size of chosen when each choice has worked.
            if (field->isVisible() && field->isEnabled()) {
                ++dropDownsMet;
                chooseThroughTree(field, where);
            }
        }
    }

    // Opens the dialog that `open` shows and checks it.
    void checkDialog(const QString &where, const std::function<void()> &open)
    {
        // Queued before open() so that it is in place when the dialog shows; top() is read when
        // the callback runs, not when it is queued. A failed ASSERT leaves the callback alone but
        // still fails the test.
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

    // Shows the page as a route of its own. With that route as the root, the page beneath stays
    // out of the walk and its controls are not counted under this name.
    void checkPage(const QString &where, QWidget *page)
    {
        auto *route = new PageRoute(page);
        route->open(navigator);
        checkScreen(where, route);
        route->dismiss();
        QApplication::processEvents();
    }

    // Rows that repeat their controls: two members, two allergies, a
    // medicine taken twice a day, two files on a report, two amounts logged
    // for a habit today, and a test read against reference bands.
    void seedRepeatedRows()
    {
        store->createProfile({ .name = QStringLiteral("Ben"), .relation = QStringLiteral("partner") });
        store->addAllergy(ann.id, QStringLiteral("Peanuts"), QStringLiteral("Hives"), std::nullopt);
        const QString metformin = store->addMedication(ann.id,
                                                       { .name = QStringLiteral("Metformin"),
                                                         .kind = QStringLiteral("allopathic"),
                                                         .strength = QStringLiteral("500 mg") });
        // Two times make two dose rows in the medicine editor, and a test below looks for them as
        // dose 1 and dose 2.
        store->addMedicationSchedule(metformin, { QStringLiteral("08:00"), QStringLiteral("20:00") });
        // constLast() needs a list that is not empty, so seed() has to have stored a report before
        // this runs.
        const QString lipids = store->reports().constLast().id;
        for (const QString &name : { QStringLiteral("lipids-page-1.pdf"), QStringLiteral("lipids-page-2.pdf") })
            store->addAttachmentBytes("%PDF-1.4 " + name.toUtf8(), QStringLiteral("report"), lipids,
                                      QStringLiteral("application/pdf"), name);
        water = store->addHabit(ann.id,
                                { .title = QStringLiteral("Water"),
                                  .kind = QStringLiteral("count"),
                                  .goalValue = 8,
                                  .unitLabel = QStringLiteral("glasses"),
                                  .daysMask = QStringLiteral("1111111") });
        // The two amounts differ, so the entries can be told apart by name: "Edit 2 glasses" and
        // "Edit 3 glasses".
        for (const double glasses : { 2.0, 3.0 })
            store->addHabitLogEntry(water, ann.id, ann.id, today(), QStringLiteral("count"),
                                    { .value = glasses });
        // The value 150 falls in the Borderline band, 130 to 159. The outer bands leave one bound
        // empty: Optimal reaches up to 100, High starts at 160.
        ManualObservationInput banded = ranged(QStringLiteral("ldl"), QStringLiteral("150"), std::nullopt, std::nullopt);
        banded.refBands = QList<RefBand> { RefBand(QStringLiteral("Optimal"), std::nullopt, 100.0),
                                           RefBand(QStringLiteral("Borderline"), 130.0, 159.0),
                                           RefBand(QStringLiteral("High"), 160.0, std::nullopt) };
        // Kept so that the manual entry page can be opened on it. After this the last of
        // store->reports() must still be the report with the two files, since a test below reads
        // its id from there again.
        bandedReport = addReport(QStringLiteral("Lipid Profile"), QDateTime(QDate(2025, 8, 2), QTime(8, 0)),
                                 { banded });
    }

    // The day by the fixture's clock, as yyyy-MM-dd. The log entries and the dialog that lists
    // them both take it from here, so they mean the same day.
    QString today() const { return clock.now().date().toString(Qt::ISODate); }

    // What a reader learned of a node: how many children it had when met.
    struct Learned
    {
        // An id and not a pointer: the interface can be destroyed with its widget, while a lookup
        // by an id that is gone gives null.
        QAccessible::Id id;
        int children;
    };

    // Records the nodes parent first, hidden ones included, unlike walk. A null child or a depth
    // past 80 ends the branch.
    static void learn(QAccessibleInterface *node, QList<Learned> &learned, int depth = 0)
    {
        if (!node || depth > 80)
            return;
        const int count = node->childCount();
        learned.append({ QAccessible::uniqueId(node), count });
        for (int i = 0; i < count; ++i)
            learn(node->child(i), learned, depth + 1);
    }

    // Asks each node met before the change for every child it had then (and
    // one more), as a reader does with the indices it keeps: one past the
    // end now is no child, and a child that answers is where it says it is.
    void askOldIndices(const QList<Learned> &learned, const QString &where)
    {
        for (const Learned &met : learned) {
            QAccessibleInterface *node = QAccessible::accessibleInterface(met.id);
            if (!node)
                continue; // gone with its widget: its id names nothing
            if (QAccessibleInterface *parent = node->parent()) {
                // The question the other way round: the index a node gives for itself has to lie
                // within its parent's present count.
                const int at = parent->indexOfChild(node);
                if (at >= parent->childCount())
                    faults << where
                            + QStringLiteral(": says it is child %1 of %2: ")
                                  .arg(at)
                                  .arg(parent->childCount())
                            + describe(node);
            }
            const int now = node->childCount();
            // Runs one past the larger count. With 5 children learned and 3 now, 0 to 2 are looked
            // at as children and 3, 4 and 5 must give null; with 3 learned and 5 now, index 5
            // alone must.
            for (int i = 0; i <= std::max(met.children, now); ++i) {
                QAccessibleInterface *child = node->child(i);
                if (i >= now) {
                    if (child)
                        faults << where + QStringLiteral(": child %1 of %2 answered: ").arg(i).arg(now)
                                + describe(node);
                    continue;
                }
                if (!child)
                    continue;
                // Both directions must agree: the index leads to the child, and the child names
                // the same index and the same parent.
                if (node->indexOfChild(child) != i || child->parent() != node)
                    faults << where
                            + QStringLiteral(": child %1 says it is child %2 of another: ")
                                  .arg(i)
                                  .arg(node->indexOfChild(child))
                            + describe(child);
            }
        }
    }

    // Learns the tree under what `root` gives, makes the change, then asks
    // what it learned.
    void askAfter(const QString &where, const std::function<QWidget *()> &root,
                  const std::function<void()> &change)
    {
        QApplication::processEvents();
        QList<Learned> learned;
        // root() is called afresh for each change, so a caller can hand over a route that may be
        // gone by then. A null widget has no interface, and nothing is learned.
        learn(QAccessible::queryAccessibleInterface(root()), learned);
        change();
        QApplication::processEvents();
        ++changesAsked;
        askOldIndices(learned, where);
    }

    void resizeWindow(const QSize &size)
    {
        window->resize(size);
        // The navigator gets the window's new rectangle directly, before the events run, so that
        // both have the same size when the pages are laid out.
        navigator->setGeometry(window->rect());
        QApplication::processEvents();
    }

    // The window short, then tall (scroll bars show, then hide), then back.
    void askAcrossResizes(const QString &where, const std::function<QWidget *()> &root)
    {
        // Each step learns the tree at the size the step before it left: the tall one asks with
        // counts learned at a height of 420. The last restores this size for the page that comes
        // next.
        const QSize before = window->size();
        askAfter(where + QStringLiteral(" (short)"), root, [&] { resizeWindow({ 1100, 420 }); });
        askAfter(where + QStringLiteral(" (tall)"), root, [&] { resizeWindow({ 1440, 2400 }); });
        askAfter(where + QStringLiteral(" (back)"), root, [&] { resizeWindow(before); });
    }

    // Goes up by one for each askAfter, so a resize round adds three.
    int changesAsked = 0;

    // Id of the seeded water habit. It is set by seedRepeatedRows, which must run before the habit
    // log is opened.
    QString water;
    std::optional<ReportRecord> bandedReport;
    // Findings are gathered as text and not asserted on the spot, so a walk is not cut short by
    // the first one and a run lists them together.
    QStringList faults;
    // A running total over the whole test, not reset between screens; checkScreen looks at how
    // much it grew.
    int controls = 0;
    // Drop-downs met on the screens, and those chosen through the tree.
    int dropDownsMet = 0;
    QStringList chosen;
    // How often each button's or drop-down's name shows on each screen: one
    // repeated on every row must say which row it acts on.
    QHash<QString, QHash<QString, int>> buttonNames;
    // Refilled by each checkScreen. The pointers are guarded because a choice in one field can
    // rebuild the screen and delete the others.
    QList<QPointer<SelectFieldBase>> dropDowns;

};

// Visits the shell's pages, then further pages and dialogs, and judges the collected lists at the
// end: choices made, repeated names, faults. The data is seeded before the shell is built, so that
// the pages have rows to show.
TEST_F(AccessibilityTree, EveryPageAndDialogNamesItsControlsWithFittingRolesAndActions)
{
    seed();
    seedRepeatedRows();
    DesktopShell *shell = newShell();
    for (int index = 0; index < DesktopShell::pageCount; ++index) {
        shell->selectPage(index);
        checkScreen(DesktopShell::pageTitle(index, false));
    }
    shell->openFamily();
    checkScreen(QStringLiteral("Family"));
    shell->selectPage(0);
    shell->openSettings();
    // top() is the settings route just opened. As the root it keeps the page underneath out of the
    // walk.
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
    const QList<MedicalItem> medicines = store->listMedications(ann.id);
    const auto metformin = std::find_if(medicines.cbegin(), medicines.cend(),
                                        [](const MedicalItem &m) { return m.title == QLatin1String("Metformin"); });
    // The iterator is dereferenced below, so the test has to stop here when the medicine is not
    // found.
    ASSERT_NE(metformin, medicines.cend());
    checkDialog(QStringLiteral("Medicine taken twice a day"),
                [&] { showMedicineEditorDialog(shell, *store, {}, *metformin); });
    checkDialog(QStringLiteral("Habit log"), [&] {
        showHabitDayLogDialog(shell, *store->getHabit(water), today(), {}, *store);
    });
    checkPage(QStringLiteral("Banded report"), new ManualPanelScreen(*store, {}, bandedReport));
    checkDialog(QStringLiteral("Visit editor"), [&] { promptAddVisit(shell, {}, *store); });
    checkDialog(QStringLiteral("Habit editor"), [&] { showHabitEditor(shell, *store); });
    checkDialog(QStringLiteral("Edit profile"), [&] { showEditProfileDialog(shell, ann, *store); });
    checkDialog(QStringLiteral("Date picker"), [&] {
        pickLumenaryDate(shell, QDate(1900, 1, 1), QDate(1988, 7, 14), QDate(2026, 1, 5),
                         QStringLiteral("Date of birth"));
    });

    // Every drop-down met was opened on its action and a choice made in it,
    // the range editor's among them.
    EXPECT_EQ(chosen.size(), dropDownsMet) << chosen.join(QLatin1Char('\n')).toStdString();
    // Matched by prefix, since a repeated drop-down carries its row in its name: "Medicine taken
    // twice a day > Time dose 1" would satisfy the last of these.
    for (const QString &field : { QStringLiteral("Banded report > Range"), QStringLiteral("Banded report > Band"),
                                  QStringLiteral("Medicine taken twice a day > Time") })
        EXPECT_TRUE(std::any_of(chosen.cbegin(), chosen.cend(), [&](const QString &c) { return c.startsWith(field); }))
            << field.toStdString() << " not chosen through the tree";
    // Counts are kept per screen: the same name on two pages is fine, while two buttons named
    // "Edit profile" on Family add a fault. This has to come before faults is checked.
    for (auto screen = buttonNames.cbegin(); screen != buttonNames.cend(); ++screen) {
        for (auto name = screen->cbegin(); name != screen->cend(); ++name) {
            if (name.value() > 1)
                faults << screen.key() + QStringLiteral(": %1 buttons named \"%2\"").arg(name.value()).arg(name.key());
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// A reader keeps what it learned (how many children a node has) and asks
// by it later, after the page changed under it: scroll bars came or went,
// rows were rebuilt. Every page and every dialog with a scrolling body
// answers an index past the end with no child.
TEST_F(AccessibilityTree, NoNodeAnswersAChildByAnIndexLearnedBeforeItsChildrenChanged)
{
    seed();
    seedRepeatedRows();
    DesktopShell *shell = newShell();
    const auto whole = [this] { return static_cast<QWidget *>(window.get()); };
    const QString ben = store->profiles().constLast().id;
    // With the same profile on both sides the switch below would change no rows, and the steps
    // named for it would test nothing.
    ASSERT_NE(ben, ann.id);
    // Another member's rows (Ben has none), then Ann's again.
    const auto switchTo = [&](const QString &profile) {
        // The switch is followed by refresh(), so the page is brought to the new member's rows
        // before the old indices are asked.
        store->switchProfile(profile);
        shell->refresh();
    };
    // Six changes a page: three sizes and three changes of rows. The last one switches back to
    // Ann, so the next page starts with rows to lose.
    for (int index = 0; index < DesktopShell::pageCount; ++index) {
        const QString where = DesktopShell::pageTitle(index, false);
        shell->selectPage(index);
        askAcrossResizes(where, whole);
        askAfter(where + QStringLiteral(" (rows rebuilt)"), whole, [&] { shell->refresh(); });
        askAfter(where + QStringLiteral(" (rows gone)"), whole, [&] { switchTo(ben); });
        askAfter(where + QStringLiteral(" (rows back)"), whole, [&] { switchTo(ann.id); });
    }
    shell->openFamily();
    askAcrossResizes(QStringLiteral("Family"), whole);
    shell->selectPage(0);
    shell->openSettings();
    askAcrossResizes(QStringLiteral("Settings"), whole);
    top()->dismiss();

    auto *route = new PageRoute(new SyncScreen(*sync, std::nullopt));
    route->open(navigator);
    askAcrossResizes(QStringLiteral("Devices & sync"), whole);
    // Changed through the sync object while the page is open, with no refresh() from the test.
    askAfter(QStringLiteral("Devices & sync (rows rebuilt)"), whole,
             [&] { sync->setDeviceName(QStringLiteral("Ann laptop")); });
    route->dismiss();

    const QList<MedicalItem> medicines = store->listMedications(ann.id);
    const auto metformin = std::find_if(medicines.cbegin(), medicines.cend(), [](const MedicalItem &m) {
        return m.title == QLatin1String("Metformin");
    });
    ASSERT_NE(metformin, medicines.cend());
    const struct
    {
        const char *where;
        std::function<void()> open;
    } dialogs[] = {
        { "Add report", [&] { shell->openAdd(); } },
        { "Medicine editor", [&] { showMedicineEditorDialog(shell, *store, {}, *metformin); } },
        { "Habit log", [&] { showHabitDayLogDialog(shell, *store->getHabit(water), today(), {}, *store); } },
        { "Visit editor", [&] { promptAddVisit(shell, {}, *store); } },
        { "Habit editor", [&] { showHabitEditor(shell, *store); } },
        { "Edit profile", [&] { showEditProfileDialog(shell, ann, *store); } },
    };
    for (const auto &dialog : dialogs) {
        later([&] {
            const QPointer<Route> opened = top();
            ASSERT_NE(opened, nullptr) << dialog.where;
            // The guarded pointer is read again at each step, so a dialog that closed in between
            // gives null and not a dangling widget.
            askAcrossResizes(QString::fromLatin1(dialog.where), [opened] { return opened.data(); });
            if (opened && !opened->isFinished())
                opened->dismiss();
        });
        dialog.open();
        QApplication::processEvents();
    }
    // The floor counts the resizes alone, three each: for the pages, for Family, Settings and
    // Devices & sync, and for the 6 dialogs, which makes 3 × (pages + 9). The row changes come on
    // top.
    EXPECT_GE(changesAsked, 3 * (DesktopShell::pageCount + 3 + int(std::size(dialogs))));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Lists whose rows come and go offer a reader no table, whose cells Qt's
// Linux bridge reads by a row the reader counted before the rows changed,
// cells that may no longer be there; each row is a list item read whole.
TEST_F(AccessibilityTree, ListsWhoseRowsComeAndGoOfferNoTableAndReadEachRowWhole)
{
    DoseWaitController controller(preferences, clock, notifications);
    controller.load();
    controller.startStopwatch();
    // The 1500 ms are the 00:01.50 of the expected row. The first lap lasts as long as the whole
    // run so far, so the same time stands there twice.
    clock.advanceMs(1500);
    controller.lap();
    auto *home = new QWidget;
    auto *column = new QVBoxLayout(home);
    auto *stopwatch = new DoseStopwatchView(controller, false);
    column->addWidget(stopwatch);
    // The label function turns the code ldl into LDL, the name expected of the first suggestion.
    auto *picker = new ChartLinkPicker(
        { QStringLiteral("ldl"), QStringLiteral("hdl") }, {}, [](const QStringList &) {},
        [](const QString &code) { return code.toUpper(); }, QStringLiteral("Search"));
    column->addWidget(picker);
    show(home);

    const struct
    {
        const char *what;
        QAbstractItemView *view;
        const char *firstRow;
        // Compared as a whole list: a lap must offer no action, and a suggestion must offer the
        // press action and nothing besides.
        QStringList actions;
    } lists[] = {
        { "laps", stopwatch->lapTable(), "01, 00:01.50, 00:01.50", {} },
        { "chart suggestions",
          picker->suggestionList(),
          "LDL",
          { QAccessibleActionInterface::pressAction() } },
    };
    for (const auto &list : lists) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(list.view);
        EXPECT_EQ(node->tableInterface(), nullptr) << list.what;
        EXPECT_EQ(node->role(), QAccessible::List) << list.what;
        ASSERT_GT(node->childCount(), 0) << list.what;
        QAccessibleInterface *row = node->child(0);
        EXPECT_EQ(row->role(), QAccessible::ListItem) << list.what;
        EXPECT_EQ(row->text(QAccessible::Name), QString::fromUtf8(list.firstRow)) << list.what;
        EXPECT_EQ(actionsOf(row), list.actions) << list.what;
        EXPECT_EQ(node->child(node->childCount()), nullptr) << list.what;
    }
}

// A reader hears each control that a row repeats with the row's name, as
// the devices page's "Forget Hana desktop"; the eye still reads the bare
// action beside the row, in its tooltip or on the button.
TEST_F(AccessibilityTree, ARowsRepeatedControlsAreHeardWithTheRowsName)
{
    seed();
    seedRepeatedRows();
    auto *home = new QWidget;
    auto *column = new QVBoxLayout(home);
    column->addWidget(new FamilyScreen(*store, {}));
    column->addWidget(new SectionListView(*store, HistorySection::Allergies, QStringLiteral("Allergies"), {}, {},
                                          files.services()));
    auto *attachments = new ClinicalAttachmentsSection(*store, QStringLiteral("report"),
                                                       store->reports().constLast().id, {},
                                                       QStringLiteral("Files"), QString(), files.services());
    column->addWidget(attachments);
    show(home);
    // The rows of the files come with the loading, and the map built below would miss them if it
    // were taken earlier.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !attachments->isLoading(); }, 5000));

    struct Heard
    {
        const char *name;
        const char *tooltip; // what the eye reads, when the button shows no text
    };
    // A name that is not heard ends the call at once and prints the names that were; a tooltip
    // that differs is noted and the rest are still checked.
    const auto expectHeard = [](const QHash<QString, QWidget *> &heard, std::initializer_list<Heard> wanted) {
        for (const Heard &w : wanted) {
            QWidget *control = heard.value(QString::fromUtf8(w.name));
            ASSERT_NE(control, nullptr) << "no control heard as \"" << w.name << "\" among: "
                                        << QStringList(heard.keys()).join(" | ").toStdString();
            EXPECT_EQ(control->toolTip(), QString::fromUtf8(w.tooltip)) << w.name;
        }
    };
    expectHeard(heardControls(home), {
                                         { "Edit profile Ann", "Edit profile" },
                                         { "Edit profile Ben", "Edit profile" },
                                         { "Delete member Ann", "Delete member" },
                                         { "Delete member Ben", "Delete member" },
                                         { "More Penicillin", "More" },
                                         { "More Peanuts", "More" },
                                         { "Open lipids-page-1.pdf", "Open" },
                                         { "Share lipids-page-2.pdf", "Share" },
                                         { "Remove lipids-page-2.pdf", "Remove" },
                                     });

    const QList<MedicalItem> medicines = store->listMedications(ann.id);
    const auto metformin = std::find_if(medicines.cbegin(), medicines.cend(),
                                        [](const MedicalItem &m) { return m.title == QLatin1String("Metformin"); });
    ASSERT_NE(metformin, medicines.cend());
    later([&] {
        auto *editor = top()->findChild<MedicineEditor *>();
        ASSERT_NE(editor, nullptr);
        QHash<QString, QWidget *> heard = heardControls(top());
        expectHeard(heard, { { "Remove dose 1", "Remove" }, { "Remove dose 2", "Remove" } });
        // The second dose is the one seeded as 20:00, shown as 8:00 PM. The field's label stays
        // Time; the dose number is in the accessible name.
        auto *evening = qobject_cast<SelectFieldBase *>(heard.value(QStringLiteral("Time dose 2")));
        ASSERT_NE(evening, nullptr);
        EXPECT_EQ(evening->label(), QStringLiteral("Time"));
        EXPECT_EQ(evening->valueLabel(), QStringLiteral("8:00 PM"));
        // The rows left are numbered again: the evening dose is the first now.
        editor->removeDoseRow(0);
        // Heard anew, because the first map still holds the names from before the removal. Index 0
        // was the morning row, and the same widget that answered to dose 2 must now answer to dose
        // 1.
        heard = heardControls(top());
        EXPECT_EQ(heard.value(QStringLiteral("Time dose 1")), evening);
        EXPECT_FALSE(heard.contains(QStringLiteral("Time dose 2")));
        top()->dismiss();
    });
    showMedicineEditorDialog(home, *store, {}, *metformin);

    later([&] {
        // The amounts were stored as 2.0 and 3.0 and are heard without decimals.
        expectHeard(heardControls(top()), {
                                              { "Edit 2 glasses", "Edit" },
                                              { "Delete 2 glasses", "Delete" },
                                              { "Edit 3 glasses", "Edit" },
                                              { "Delete 3 glasses", "Delete" },
                                          });
        top()->dismiss();
    });
    showHabitDayLogDialog(home, *store->getHabit(water), today(), {}, *store);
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
    // Declared before it is built, because the callback refers to this variable and calls setValue
    // on the field it will hold.
    LumenarySelectField<QString> *field = nullptr;
    field = new LumenarySelectField<QString>(QStringLiteral("Relation"), QStringLiteral("Partner"),
                                             QStringLiteral("partner"), options, [&](const QString &value) {
                                                 // The owner applies the choice: it finds the option
                                                 // by its value and hands the field the label too,
                                                 // which is what a reader then reads.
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
              // Takes list items with or without an action, unlike collectRows, since the action
              // is itself expected of each row below. It is a std::function so that the lambda can
              // call itself.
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
                  // The star marks a selected row, so one comparison covers order, names and
                  // selection.
                  rowsSeen << row->text(QAccessible::Name) + (row->state().selected ? "*" : "");
                  EXPECT_FALSE(row->state().checkable) << row->text(QAccessible::Name).toStdString();
                  // value(0) gives an empty string for a row without actions, so the expectation
                  // fails and nothing is read outside the list.
                  EXPECT_EQ(actionsOf(row).value(0), QAccessibleActionInterface::pressAction());
              }
              // The third row is pressed next, so a shorter list has to end the callback here.
              ASSERT_EQ(rows.size(), 3);
              rows.at(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
              EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet || sheet->isFinished(); }, 2000))
                  << "the list stayed open";
          });
    EXPECT_TRUE(opened);
    EXPECT_EQ(rowsSeen, QStringList({ "Self", "Partner*", "Mother" }));
    EXPECT_EQ(field->value(), QStringLiteral("mother"));
    // The sheet left the field's object as it was: the one a reader holds tells the new choice.
    ASSERT_EQ(QAccessible::queryAccessibleInterface(field), combo);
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
    // The heading takes an index just as a card does, so m1 and m2 are children 1 and 2.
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
    // The menu label is followed by the card's title, which tells the menu buttons of several
    // cards apart.
    EXPECT_EQ(more->text(QAccessible::Name), QStringLiteral("Medicine actions Levothyroxine"));
    EXPECT_EQ(more->parent(), card);
    EXPECT_TRUE(card->rect().contains(more->rect()));

    // The signal must still be on its way when doAction returns, and wait() then catches it. Had
    // it been sent at once, wait() would be looking for a second one.
    card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(activated.isEmpty()) << "the action returns first, as a click would";
    ASSERT_TRUE(activated.wait(1000));
    EXPECT_EQ(activated.at(0).at(0).toString(), QStringLiteral("m1"));
    more->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_TRUE(menu.wait(1000));
    EXPECT_EQ(menu.at(0).at(0).toString(), QStringLiteral("m1"));

    EXPECT_FALSE(card->state().invisible);
    // The rows keep their nodes and indices while the list is hidden but are marked invisible, the
    // flag by which walk skips a node.
    list->hide();
    for (int i = 0; i < tree->childCount(); ++i)
        EXPECT_TRUE(tree->child(i)->state().invisible) << i;
    EXPECT_TRUE(more->state().invisible);

    // A new list without the card: its node no longer answers for a row.
    list->setItems({ { .key = QStringLiteral("m2"), .title = QStringLiteral("Vitamin D") } });
    // The pointer is kept across setItems as a reader might keep it. The node has to stay there to
    // be asked after its row is gone, and to say that it is no longer valid.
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
    // actionOpensRoute itself expects that the action returned before the form showed. The title
    // is read in the callback because the form is dismissed right after it.
    EXPECT_TRUE(actionOpensRoute(add, QAccessibleActionInterface::pressAction(),
                                 [&](Route *form) { formTitle = nameOf(form); }));
    EXPECT_EQ(formTitle, QStringLiteral("Add"));

    // A switch's action is a click: what the click applies is applied.
    bool applied = false;
    auto *toggle = new ToggleSwitch(QStringLiteral("Privacy screen"), allergies);
    // Connected to clicked and not to toggled: Qt emits toggled for a mere setChecked as well,
    // which would not show that the action went through a click.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle, [&](bool on) { applied = on; });
    toggle->show();
    QAccessibleInterface *switchNode = QAccessible::queryAccessibleInterface(toggle);
    EXPECT_EQ(switchNode->role(), QAccessible::CheckBox);
    EXPECT_FALSE(switchNode->state().checked);
    switchNode->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // The click may come after doAction has returned, hence the wait before the checked state is
    // read.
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
    // The click and the flip are both expected: one action turns the chip once, so it ends checked
    // and not back where it began.
    EXPECT_TRUE(chip->isChecked());
}

} // namespace
