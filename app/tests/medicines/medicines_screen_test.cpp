/*
 * Drives the medicines page the way a user would, in its desktop layout of panes and its
 * single-column layout of pushed pages, and checks what it shows. A test usually fills the store
 * first, then builds the page, then clicks, calls the page or changes the store and reads the
 * result back. Changes written straight to the store reach the page at its next reload, so tests
 * ask for one or cause one. Dialogs and menus are handled by steps handed over before the click or
 * call that opens them. The last group saves pictures instead and is skipped without an output
 * folder.
 */
#include "features/medicines/medicine_editor.h"
#include "features/medicines/medicine_flows.h"
#include "features/medicines/medicine_month_track.h"
#include "features/medicines/medicines_screen.h"
#include "medicines_fixture.h"
#include "support/fit_check.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "widgets/card_list.h"
#include "widgets/page_route.h"
#include "widgets/selectable_card.h"
#include "widgets/stat_tile.h"
#include "widgets/text_label.h"

#include <QScrollArea>
#include <QScrollBar>

namespace corvane {
namespace {

// Holds the page under test and counts its change callbacks. The column and screenshot fixtures
// derive from it, so they share its helpers and start from the same prepared library and clock.
class MedicinesScreenTest : public MedicinesFixture
{
protected:
    // Builds a new page on the current store and points screen at it, so calling it again leaves
    // the helpers reading the newest page. Data added beforehand is there for the first load.
    MedicinesScreen *showPage(bool desktop = true)
    {
        screen = new MedicinesScreen(
            *store, [this] { ++changes; }, desktop, nullptr, notifications.get(), drugIndex.get());
        show(screen);
        return screen;
    }

    // Stores a medicine for the shared profile, creating that profile if needed. The name always
    // replaces the one in extra, and an empty kind becomes allopathic. With no times, no schedule
    // is stored at all, which is how tests get a medicine whose times are not set. As lists run
    // newest first, the medicine added last comes out on top.
    QString addMedicine(const QString &name, const QStringList &times, const MedicationInput &extra = {},
                        const std::optional<QString> &visitId = std::nullopt)
    {
        MedicationInput input = extra;
        input.name = name;
        input.kind = input.kind.isEmpty() ? QStringLiteral("allopathic") : input.kind;
        const QString id = store->addMedication(profile(), input, visitId);
        if (!times.isEmpty())
            store->addMedicationSchedule(id, times);
        // Distinct creation times keep the newest-first order stable.
        clock.advanceMs(1000);
        return id;
    }

    QStringList cardTitles(CardListView *list) const
    {
        QStringList titles;
        for (const CardListItem &row : list->items())
            titles.append(row.title);
        return titles;
    }

    // Finds a card by its title in the desktop list. A missing title records a failure but does
    // not stop the test; the caller goes on with an empty item, so its own expectations may fail
    // as well.
    CardListItem card(const QString &title) const
    {
        for (const CardListItem &row : screen->medicineList()->items()) {
            if (row.title == title)
                return row;
        }
        ADD_FAILURE() << "no card " << title.toStdString();
        return {};
    }

    // Reads the strip's tiles in order: doses taken today, doses skipped today, and what is left.
    QStringList tileValues() const
    {
        QStringList values;
        for (StatTile *tile : screen->stripTiles())
            values.append(tile->value());
        return values;
    }

    MedicinesScreen *screen = nullptr;
    // Raised by the callback given to the page, so a test can tell that an action was reported
    // exactly once.
    int changes = 0;
};

// Nothing here calls profile(), directly or through addMedicine, so the store has no profile when
// the page loads. The page must settle into empty values and not stay in its loading state.
TEST_F(MedicinesScreenTest, WithoutAProfileThePanesAreEmptyAndTheStripSaysSo)
{
    showPage();
    EXPECT_FALSE(screen->isLoading());
    EXPECT_TRUE(screen->paneMeds().isEmpty());
    EXPECT_EQ(tileValues(), (QStringList { "0", "0", "All logged" }));
    EXPECT_EQ(screen->stripLine(), QStringLiteral("No doses left today · No refill dates set"));
    EXPECT_EQ(screen->railMedicine(), std::nullopt);
}

// Three doses are due today: Metformin at 08:00 and 20:00, Thyronorm at 07:00. With the 08:00 one
// logged, the tiles read 1 taken, 0 skipped, 2 left. The next dose is Thyronorm at 7:00 although
// the clock already shows 09:30, because an earlier dose stays next until it is logged. Its refill
// on 15 March also comes before Metformin's on 2 April.
TEST_F(MedicinesScreenTest, TheStripCountsTodayAndNamesTheNextDoseAndEarliestRefill)
{
    const QString metformin = addMedicine(QStringLiteral("Metformin"), { "08:00", "20:00" },
                                          { .restockOn = QStringLiteral("2026-04-02") });
    addMedicine(QStringLiteral("Thyronorm"), { "07:00" }, { .restockOn = QStringLiteral("2026-03-15") });
    addMedicine(QStringLiteral("Zinc"), {});
    store->logMedicationTaken(profile(), metformin, QDateTime(clock.now().date(), QTime(8, 0)));
    showPage();
    EXPECT_EQ(tileValues(), (QStringList { "1", "0", "2 left" }));
    EXPECT_EQ(screen->stripLine(),
              QStringLiteral("Next · Thyronorm at 7:00 AM · Refill · Thyronorm by 15 Mar 2026"));
    EXPECT_EQ(card(QStringLiteral("Metformin")).lines,
              (QStringList { "1 taken in last 30 days", "Allopathic · restock 2 Apr 2026" }));
    // Zinc has no times, so its card must not claim a count of zero doses taken.
    EXPECT_NE(card(QStringLiteral("Zinc")).lines.value(0), QStringLiteral("0 taken in last 30 days"));

    store->logMedicationSkipped(profile(), metformin, QDateTime(clock.now().date(), QTime(20, 0)));
    // Index 1 is the middle of the three medicines, Thyronorm, which was added second.
    store->logMedicationTaken(profile(), store->listMedications(profile()).at(1).id,
                              QDateTime(clock.now().date(), QTime(7, 0)));
    screen->rebuild();
    // Two doses taken and one skipped account for the three due, so none is left: a skipped dose
    // counts as logged.
    EXPECT_EQ(tileValues(), (QStringList { "2", "1", "All logged" }));
}

// Metformin is added last, so it heads the list and is selected without a click. Clicking the
// second card must then move the rail to Zinc.
TEST_F(MedicinesScreenTest, TheRailShowsSettingsAndTheMonthTrackOfTheSelectedMedicine)
{
    addMedicine(QStringLiteral("Zinc"), {});
    const QString metformin = addMedicine(QStringLiteral("Metformin"), { "08:00", "20:00" },
                                          { .strength = QStringLiteral("500 mg") });
    showPage();
    EXPECT_EQ(cardTitles(screen->medicineList()), (QStringList { "Metformin", "Zinc" }));
    EXPECT_EQ(screen->selectedMedId(), metformin);
    ASSERT_NE(screen->settingsCard(), nullptr);
    const QList<std::pair<QString, QString>> expected { { "Type", "allopathic" },
                                                        { "Strength", "500 mg" },
                                                        { "Times", "8:00 AM, 8:00 PM" },
                                                        { "Course", "Active" } };
    EXPECT_EQ(screen->settingsCard()->rows(), expected);
    ASSERT_NE(screen->monthTrack(), nullptr);

    auto *list = screen->medicineList();
    // The layout is forced first, because the click position comes from the row's rectangle.
    list->doItemsLayout();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    EXPECT_EQ(screen->railMedicine()->title, QStringLiteral("Zinc"));
    // Rows without a value are left out: Zinc has no strength, so Times moves up from index 2,
    // where Metformin has it, to index 1.
    EXPECT_EQ(screen->settingsCard()->rows().at(1), (std::pair<QString, QString> { "Times", "Not set" }));
}

// The course ended on 27 December and the clock stands at 5 January, so Amoxicillin is completed.
// It must still be listed under its visit, while the active list leaves it out.
TEST_F(MedicinesScreenTest, AVisitListsItsMedicinesEndedOnesIncluded)
{
    const VisitRecord visit = store->addVisit(profile(),
                                              { .doctorName = QStringLiteral("Dr Rao"),
                                                .visitedAt = QDateTime(QDate(2025, 12, 20), QTime(10, 0)) });
    addMedicine(QStringLiteral("Amoxicillin"), { "08:00", "20:00" },
                { .endDate = QStringLiteral("2025-12-27") }, visit.id);
    addMedicine(QStringLiteral("Metformin"), { "08:00" });
    showPage();
    // The month heading is an item of the list too, so the visit itself sits at index 1.
    EXPECT_EQ(cardTitles(screen->visitList()), (QStringList { "December 2025", "Visit" }));
    EXPECT_EQ(screen->visitList()->items().at(1).lines.value(0), QStringLiteral("20 Dec 2025 · Dr Rao"));

    screen->selectVisit(visit.id);
    EXPECT_EQ(cardTitles(screen->medicineList()), (QStringList { "Amoxicillin" }));
    EXPECT_EQ(card(QStringLiteral("Amoxicillin")).pill, QStringLiteral("Completed"));
    // No strength was given, so the rows are Type, Times and Course, at indexes 0, 1 and 2.
    EXPECT_EQ(screen->settingsCard()->rows().at(1),
              (std::pair<QString, QString> { "Times", "8:00 AM, 8:00 PM" }));
    EXPECT_EQ(screen->settingsCard()->rows().at(2), (std::pair<QString, QString> { "Course", "Completed" }));

    // Its only medicine unlinked: back to the active list after the reload.
    store->setMedicationVisitId(store->listAllMedications(profile()).constLast().id, std::nullopt);
    screen->rebuild();
    EXPECT_EQ(screen->leftMode(), MedicinesScreen::LeftMode::active);
    EXPECT_EQ(cardTitles(screen->medicineList()), (QStringList { "Metformin" }));
}

// Deletes twice: the first time another active medicine remains and takes over the selection, the
// second time nothing is left and both the selected id and the rail's medicine must be empty.
TEST_F(MedicinesScreenTest, DeletingTheSelectedMedicineSelectsTheFirstActiveOne)
{
    addMedicine(QStringLiteral("Zinc"), {});
    const QString metformin = addMedicine(QStringLiteral("Metformin"), { "08:00" });
    showPage();
    screen->selectMedicine(metformin);
    // The first callable holds the steps for the confirmation, the second opens it. The steps have
    // to be given first, since the press must happen while deleteMedicine is waiting for its
    // answer.
    onRoute([](Route *route) { press(route, QStringLiteral("Delete")); },
            [&] { screen->flows().deleteMedicine(screen->railMedicine().value()); });
    EXPECT_EQ(cardTitles(screen->medicineList()), (QStringList { "Zinc" }));
    EXPECT_EQ(screen->railMedicine()->title, QStringLiteral("Zinc"));
    EXPECT_EQ(changes, 1);

    onRoute([](Route *route) { press(route, QStringLiteral("Delete")); },
            [&] { screen->flows().deleteMedicine(screen->railMedicine().value()); });
    EXPECT_EQ(screen->selectedMedId(), std::nullopt);
    EXPECT_EQ(screen->railMedicine(), std::nullopt);
}

// Asking a hidden page to rebuild must not load anything yet, but the request may not be lost:
// showing the page again brings in the medicine added meanwhile.
TEST_F(MedicinesScreenTest, AHiddenPageOnlyReloadsWhenShownAgain)
{
    showPage();
    screen->hide();
    addMedicine(QStringLiteral("Metformin"), { "08:00" });
    screen->rebuild();
    EXPECT_TRUE(screen->paneMeds().isEmpty());
    screen->show();
    EXPECT_EQ(cardTitles(screen->medicineList()), (QStringList { "Metformin" }));
}

TEST_F(MedicinesScreenTest, TheCardMenuOffersTheThreeActions)
{
    addMedicine(QStringLiteral("Metformin"), { "08:00" });
    showPage();
    auto *list = screen->medicineList();
    list->doItemsLayout();
    QStringList offered;
    // Queued before the click because the sheet is open while the click is still being handled.
    // The steps read the rows and dismiss the sheet, which lets the click return; the list of
    // labels is compared right after that.
    later([&] {
        auto *sheet = qobject_cast<OptionSheet *>(top());
        ASSERT_NE(sheet, nullptr);
        for (QAbstractButton *row : sheet->rows())
            offered.append(row->text());
        sheet->dismiss();
    });
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->menuRect(list->items().at(0).key).center());
    EXPECT_EQ(offered, (QStringList { "Edit", "Taking alternative / generic", "Delete" }));
}

// The single-column layout: the page of choices, and the page each opens.
class MedicinesColumnTest : public MedicinesScreenTest
{
protected:
    // The page the last tap pushed.
    MedsDetailPage *detail() const
    {
        // Gives null when the top route is no page route or holds another kind of page, so tests
        // assert on the result before using it.
        auto *route = qobject_cast<PageRoute *>(top());
        return route ? qobject_cast<MedsDetailPage *>(route->page()) : nullptr;
    }

    // Takes the first text label found on the top route as its title, so it depends on the title
    // being created ahead of the other labels.
    QString routeTitle() const
    {
        const QList<TextLabel *> labels = top()->findChildren<TextLabel *>();
        return labels.isEmpty() ? QString() : labels.constFirst()->text();
    }

    // Looks for a label with exactly this text. Visibility is judged relative to root, so a label
    // hidden inside it does not count, while a hidden parent above root makes no difference.
    bool showsText(QWidget *root, const QString &text) const
    {
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisibleTo(root))
                return true;
        }
        return false;
    }

    // Clicks the middle of the card with this key. An unknown key fails the assertion and returns
    // from this helper only, so callers still check that a page has opened.
    void tapCard(CardListView *list, const QString &key)
    {
        list->doItemsLayout();
        const QRect rect = list->cardRect(key);
        ASSERT_TRUE(rect.isValid()) << key.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Picks the action from the card's menu on the open page, then runs the
    // steps on the route the action opens.
    void chooseAction(const QString &key, const QString &action, std::function<void(Route *)> steps)
    {
        // A detail page must already be on top, as its list is used without a check.
        CardListView *list = detail()->list();
        list->doItemsLayout();
        // Queued before the click that opens the menu. The action and the steps are captured by
        // value, so the queued work keeps its own copies.
        later([this, action, steps] {
            auto *sheet = qobject_cast<OptionSheet *>(top());
            ASSERT_NE(sheet, nullptr);
            for (QAbstractButton *row : sheet->rows()) {
                if (row->text() == action)
                    row->click();
            }
            // Registered once the row has been clicked, so the steps are meant for the route the
            // action opens and not for the menu sheet. Callers check the outcome as soon as
            // chooseAction returns.
            onNextRoute(steps);
        });
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->menuRect(key).center());
    }
};

// Builds the page once per layout at an unchanged window size, so differences come from the flag.
// The desktop has a medicine list, a selected Active card and a rail with either a prompt or
// settings; the column has none of these but shows its own heading.
TEST_F(MedicinesColumnTest, TheFlagAloneChoosesTheLayout)
{
    addMedicine(QStringLiteral("Metformin"), { "08:00" });
    for (const bool desktop : { true, false }) {
        showPage(desktop);
        SCOPED_TRACE(desktop);
        EXPECT_EQ(screen->isDesktop(), desktop);
        EXPECT_EQ(screen->medicineList() != nullptr, desktop);
        EXPECT_EQ(showsText(screen, QStringLiteral("Medicines & remedies")), !desktop);
        EXPECT_EQ(showsText(screen, QStringLiteral("Select Active or a visit, then a medicine."))
                      || screen->settingsCard() != nullptr,
                  desktop);
        // Selected on the desktop; a card that opens a page in one column.
        EXPECT_EQ(screen->activeCard()->isSelected(), desktop);
    }
    // Wider than a phone: still one column, the flag decides.
    window->resize(1600, 1000);
    // The page from the last pass, built with the flag off, is still the current one; widening the
    // window must not give it a medicine list.
    EXPECT_EQ(screen->medicineList(), nullptr);
}

// Two visits are stored but only the one with a medicine is listed, under its month heading.
// Amoxicillin is linked to that visit and has no end date, so it counts as currently taking along
// with Metformin: 2 in all.
TEST_F(MedicinesColumnTest, TheColumnListsTheChoicesWithTheAddButton)
{
    const VisitRecord march = store->addVisit(
        profile(),
        { .doctorName = QStringLiteral("Dr Rao"), .visitedAt = QDateTime(QDate(2026, 3, 4), QTime(10, 0)) });
    store->addVisit(profile(), { .visitedAt = QDateTime(QDate(2026, 3, 1), QTime(10, 0)) }); // nothing linked
    addMedicine(QStringLiteral("Metformin"), { "08:00" });
    addMedicine(QStringLiteral("Amoxicillin"), { "08:00" }, {}, march.id);
    showPage(false);
    EXPECT_TRUE(showsText(
        screen,
        QStringLiteral("Allopathic, Ayurvedic / AYUSH, homeopathic, or supplements — name is always "
                       "free text. Optional times send a local alert. Mark taken or skipped under "
                       "Reminders.")));
    EXPECT_TRUE(showsText(screen, QStringLiteral("2 currently taking · prescription, ad-hoc, supplements")));
    EXPECT_EQ(cardTitles(screen->visitList()), (QStringList { "March 2026", "Visit" }));
    EXPECT_EQ(screen->visitList()->items().at(1).lines, QStringList { "4 Mar 2026 · Dr Rao" });
    EXPECT_FALSE(showsText(screen, QStringLiteral("No visit-linked medicines yet.")));

    // The add button runs the add flow.
    int opened = 0;
    screen->flows().openEditor
        = [&](QWidget *, const QList<FollowUpOption> &, const std::optional<MedicalItem> &) {
              ++opened;
              return std::optional<MedicineEditorResult>();
          };
    QAbstractButton *add = named<QAbstractButton>(screen, QStringLiteral("Add medicine"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add medicine"));
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(opened, 1);
}

// With no profile the column must still be usable: it shows a count of 0, and its Active card
// opens a page with a hint in place of cards.
TEST_F(MedicinesColumnTest, WithNoLinkedVisitTheColumnSaysSo)
{
    showPage(false);
    EXPECT_TRUE(showsText(screen, QStringLiteral("No visit-linked medicines yet.")));
    EXPECT_TRUE(showsText(screen, QStringLiteral("0 currently taking · prescription, ad-hoc, supplements")));

    QTest::mouseClick(screen->activeCard(), Qt::LeftButton);
    ASSERT_NE(detail(), nullptr);
    EXPECT_TRUE(detail()->activeMode());
    EXPECT_EQ(routeTitle(), QStringLiteral("Active medication"));
    EXPECT_TRUE(showsText(detail(), QStringLiteral("No active medicines yet. Click + to start.")));
}

// Opening the Active card pushes a page and returns at once, so the page can be inspected straight
// after the click. Its cards carry the instructions as a note but leave out the parts that belong
// to the desktop list.
TEST_F(MedicinesColumnTest, ActiveMedicationOpensItsCardsAndClosingReloads)
{
    addMedicine(QStringLiteral("Zinc"), {}, { .instructions = QStringLiteral("After food") });
    addMedicine(QStringLiteral("Metformin"), { "08:00" }, { .strength = QStringLiteral("500 mg") });
    showPage(false);
    QTest::mouseClick(screen->activeCard(), Qt::LeftButton);
    MedsDetailPage *page = detail();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(routeTitle(), QStringLiteral("Active medication"));
    EXPECT_EQ(screen->leftMode(), MedicinesScreen::LeftMode::active);
    EXPECT_TRUE(showsText(page,
                          QStringLiteral("Each card is one medicine. Menu for edit, alternative, or delete. "
                                         "Dose Taken / Skip is on Reminders.")));
    EXPECT_EQ(cardTitles(page->list()), (QStringList { "Metformin", "Zinc" }));
    const CardListItem zinc = page->list()->items().at(1);
    EXPECT_EQ(zinc.note, QStringLiteral("After food"));
    EXPECT_EQ(zinc.menuLabel, QStringLiteral("Medicine actions"));
    // No selection, pill or taken count on these cards.
    EXPECT_EQ(zinc.pill, std::nullopt);
    EXPECT_EQ(page->list()->selectedKey(), std::nullopt);

    // Added elsewhere while the page is open: shown once it closes.
    addMedicine(QStringLiteral("Vitamin D"), {});
    // The store now holds three active medicines, but the screen keeps the two it loaded until the
    // page on top is dismissed; dismissing it is what triggers the reload.
    EXPECT_EQ(screen->activeMeds().size(), 2);
    top()->dismiss();
    EXPECT_EQ(screen->activeMeds().size(), 3);
}

// No rebuild is asked for here: deleting through the menu must by itself refresh the open page,
// report one change and show the message.
TEST_F(MedicinesColumnTest, AnActionFromThePageShowsItsResultThere)
{
    addMedicine(QStringLiteral("Zinc"), {});
    const QString metformin = addMedicine(QStringLiteral("Metformin"), { "08:00" });
    showPage(false);
    QTest::mouseClick(screen->activeCard(), Qt::LeftButton);
    ASSERT_NE(detail(), nullptr);
    chooseAction(metformin, QStringLiteral("Delete"),
                 [](Route *confirm) { press(confirm, QStringLiteral("Delete")); });
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(cardTitles(detail()->list()), (QStringList { "Zinc" }));
    EXPECT_EQ(snackText(), QStringLiteral("Deleted Metformin."));
}

// Deleting a visit's last medicine drops the visit from the choices, so the screen underneath
// falls back to the active mode. The open page must keep its own visit and turn empty; if it
// followed the screen's mode it would suddenly list Metformin.
TEST_F(MedicinesColumnTest, AVisitPageKeepsToItsVisitAfterItsLastMedicineGoes)
{
    const VisitRecord visit
        = store->addVisit(profile(), { .visitedAt = QDateTime(QDate(2025, 12, 20), QTime(10, 0)) });
    const QString amoxicillin = addMedicine(QStringLiteral("Amoxicillin"), { "08:00", "20:00" },
                                            { .endDate = QStringLiteral("2025-12-27") }, visit.id);
    addMedicine(QStringLiteral("Metformin"), { "08:00" });
    showPage(false);
    tapCard(screen->visitList(), visit.id);
    ASSERT_NE(detail(), nullptr);
    EXPECT_FALSE(detail()->activeMode());
    EXPECT_EQ(routeTitle(), QStringLiteral("Visit medicines"));
    EXPECT_EQ(screen->leftMode(), MedicinesScreen::LeftMode::visit);
    EXPECT_EQ(screen->selectedVisitId(), visit.id);
    EXPECT_TRUE(showsText(detail(), QStringLiteral("Medicines linked to this visit.")));
    EXPECT_EQ(cardTitles(detail()->list()), (QStringList { "Amoxicillin" }));

    chooseAction(amoxicillin, QStringLiteral("Delete"),
                 [](Route *confirm) { press(confirm, QStringLiteral("Delete")); });
    // The page still lists its visit's medicines, now none, not the active ones.
    EXPECT_TRUE(detail()->list()->items().isEmpty());
    EXPECT_TRUE(showsText(detail(), QStringLiteral("No medicines linked to this visit yet.")));
    EXPECT_EQ(screen->leftMode(), MedicinesScreen::LeftMode::active);
    top()->dismiss();
    // Metformin is still stored but is linked to no visit, so the column is back to its empty
    // hint.
    EXPECT_TRUE(showsText(screen, QStringLiteral("No visit-linked medicines yet.")));
}

TEST_F(MedicinesScreenTest, PageAndEditorFitTheSmallestAndACommonWindow)
{
    // Set before anything is added, since addMedicine moves this same clock on by a second each
    // time.
    clock.setNow(QDateTime(QDate(2026, 1, 28), QTime(9, 30)));
    profile();
    const QString metformin = addMedicine(QStringLiteral("Metformin"), { "08:00", "20:00" },
                                          { .strength = QStringLiteral("500 mg"),
                                            .instructions = QStringLiteral("After food"),
                                            .pillCount = 40,
                                            .restockOn = QStringLiteral("2026-02-18") });
    // Logs the morning dose for 1 to 27 January, the days before the clock's date, so the month
    // track is checked with history in it. The evening doses stay unlogged.
    for (int day = 1; day < 28; ++day)
        store->logMedicationTaken(profile(), metformin, QDateTime(QDate(2026, 1, day), QTime(8, 0)));
    addMedicine(QStringLiteral("Thyronorm"), { "07:00" }, { .strength = QStringLiteral("50 mcg") });
    showPage();
    screen->selectMedicine(metformin);
    expectNothingCut(window.get(), QStringLiteral("Medicines"), [&](const FitCheck &check) {
        // Rebuilt ahead of the check, so that what gets measured is a freshly filled page.
        screen->rebuild();
        check(window.get());
    });
    expectNothingCut(window.get(), QStringLiteral("Medicine editor"), [&](const FitCheck &check) {
        onRoute([&](Route *editor) { check(editor); },
                [&] {
                    // The last entry is the oldest medicine, here Metformin, which has the
                    // strength, instructions, pill count and restock date that fill the editor.
                    return showMedicineEditorDialog(
                        screen, *store, {}, store->listMedications(profile()).constLast(), drugIndex.get());
                });
    });
}

// The rail's bar, where the month track runs below the window, sits beside
// the cards with room, not on their right border.
TEST_F(MedicinesScreenTest, TheRailsBarKeepsClearOfItsCards)
{
    const QString metformin = addMedicine(QStringLiteral("Metformin"), { "08:00", "20:00" },
                                          { .strength = QStringLiteral("500 mg") });
    window->resize(smallestWindow);
    // The navigator is sized by hand along with the window, before the page is shown in it. The
    // wait and the posted events further down let the layout settle before positions are read.
    navigator->setGeometry(window->rect());
    showPage();
    screen->selectMedicine(metformin);
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(screen->settingsCard(), nullptr);
    QScrollArea *rail = nullptr;
    // Climbs from the settings card through its parents to the nearest scroll area, which is the
    // rail.
    for (QWidget *w = screen->settingsCard(); w && !rail; w = w->parentWidget())
        rail = qobject_cast<QScrollArea *>(w);
    ASSERT_NE(rail, nullptr);
    const QScrollBar *bar = rail->verticalScrollBar();
    // The gap means something only while the bar is showing. If the rail ever fits the smallest
    // window, the test stops here and prints the sizes instead of passing without a check.
    ASSERT_TRUE(bar->isVisible()) << "the month track fits: nothing to check " << bar->maximum() << " "
                                  << rail->height() << " " << rail->widget()->sizeHint().height();
    const int barLeft = bar->mapTo(window.get(), QPoint(0, 0)).x();
    for (QWidget *card :
         { static_cast<QWidget *>(screen->settingsCard()), static_cast<QWidget *>(screen->monthTrack()) }) {
        // Both edges are mapped to the window because the bar and the cards have different
        // parents. A card ending at x 994 beside a bar starting at x 1000 just passes with a gap
        // of 6.
        const int cardRight = card->mapTo(window.get(), QPoint(card->width(), 0)).x();
        EXPECT_GE(barLeft - cardRight, 6) << card->metaObject()->className();
    }

    // A window tall enough for the whole rail gives the cards their full width back.
    window->resize(commonWindow.width(), 2000);
    navigator->setGeometry(window->rect());
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(bar->isVisible());
    // With the bar gone the card's right edge must meet the rail's own edge, so no room is kept
    // for a hidden bar.
    EXPECT_EQ(screen->settingsCard()->mapTo(rail, QPoint(screen->settingsCard()->width(), 0)).x(),
              rail->width());
}

// Pictures for a person to look at (scripts/screenshots.sh runs them under
// Xvfb); skipped unless CORVANE_SCREENSHOT_DIR is set.
class MedicinesScreenshots : public MedicinesScreenTest
{
};

TEST_F(MedicinesScreenshots, PageWithThreeMedicinesAndTheEditor)
{
    const QString out = screenshotDir();
    if (out.isEmpty())
        GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
    window->resize(1440, 900);
    navigator->setGeometry(window->rect());
    // Moved back to 1 December so that Metformin exists before the history logged for it, which
    // starts on 28 December.
    clock.setNow(QDateTime(QDate(2025, 12, 1), QTime(9, 0)));
    profile();
    const QString metformin = addMedicine(QStringLiteral("Metformin"), { "08:00", "20:00" },
                                          { .strength = QStringLiteral("500 mg"),
                                            .instructions = QStringLiteral("After food"),
                                            .pillCount = 40,
                                            .restockOn = QStringLiteral("2026-01-18") });
    // A month of history: most days taken, some skipped or half taken.
    for (int day = 0; day < 31; ++day) {
        const QDate date = QDate(2025, 12, 28).addDays(day);
        // Set to 21:00 on each day in turn, so both doses, 08:00 and 20:00, are already past when
        // they are logged.
        clock.setNow(QDateTime(date, QTime(21, 0)));
        // Days 4, 13 and 22 (1, 10 and 19 January) get no morning entry, and the evening branch
        // below leaves them out as well, so they stay blank.
        if (day % 9 != 4)
            store->logMedicationTaken(profile(), metformin, QDateTime(date, QTime(8, 0)));
        // Days 3, 10, 17 and 24 (31 December, 7, 14 and 21 January) are half taken: morning taken,
        // evening skipped. With the three blank days, that leaves 24 of the 31 fully taken.
        if (day % 7 == 3)
            store->logMedicationSkipped(profile(), metformin, QDateTime(date, QTime(20, 0)));
        else if (day % 9 != 4)
            store->logMedicationTaken(profile(), metformin, QDateTime(date, QTime(20, 0)));
    }
    // The history ends on 27 January, so this is the morning after it. The two medicines added
    // next are newer, which keeps Metformin last in the list for the editor below.
    clock.setNow(QDateTime(QDate(2026, 1, 28), QTime(9, 30)));
    addMedicine(QStringLiteral("Thyronorm"), { "07:00" },
                { .strength = QStringLiteral("50 mcg"), .instructions = QStringLiteral("Empty stomach") });
    addMedicine(QStringLiteral("Ashwagandha"), { "21:00" }, { .kind = QStringLiteral("ayurvedic") });
    showPage();
    screen->selectMedicine(metformin);
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        applyLumenaryTheme(brightness);
        const QString suffix
            = brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        // Rebuilt after the theme change, so the page is made anew under the theme being
        // photographed.
        screen->rebuild();
        EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("medicines-page-") + suffix));
        onRoute(
            [&](Route *) {
                // Taken inside the steps, while the editor is still open over the page.
                EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("medicine-editor-") + suffix));
            },
            [&] {
                return showMedicineEditorDialog(
                    screen, *store, {}, store->listMedications(profile()).constLast(), drugIndex.get());
            });
    }
    // The loop ends on the dark theme, so the light one is put back.
    applyLumenaryTheme(Brightness::light);
}

// Save refused for two doses at one time: the message and the dialog's
// Cancel and Save, at the smallest window and a larger one.
TEST_F(MedicinesScreenshots, TheEditorRefusingTwoDosesAtOneTime)
{
    const QString out = screenshotDir();
    if (out.isEmpty())
        GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
    profile();
    addMedicine(QStringLiteral("Metformin"), { "08:00" }, { .strength = QStringLiteral("500 mg") });
    showPage();
    // Two sizes in two themes give four pictures. The width and theme in the name keep them apart,
    // as in medicine-editor-two-doses-at-one-time-1100-light.
    for (const QSize size : { QSize(1100, 700), QSize(1440, 900) }) {
        window->resize(size);
        navigator->setGeometry(window->rect());
        for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
            applyLumenaryTheme(brightness);
            const QString name = QStringLiteral("medicine-editor-two-doses-at-one-time-%1-%2")
                                     .arg(size.width())
                                     .arg(brightness == Brightness::light ? "light" : "dark");
            screen->rebuild();
            onRoute(
                [&](Route *route) {
                    // The stored schedule already fills one row with 08:00, so adding a second row
                    // at that time creates the clash. Save is pressed before the picture so that
                    // the message is in it.
                    route->findChild<MedicineEditor *>()->addDoseRow(QStringLiteral("08:00"),
                                                                     QStringLiteral("1"));
                    press(route, QStringLiteral("Save"));
                    EXPECT_TRUE(saveScreenshot(window.get(), out, name));
                },
                [&] {
                    return showMedicineEditorDialog(
                        screen, *store, {}, store->listMedications(profile()).constFirst(), drugIndex.get());
                });
        }
    }
    applyLumenaryTheme(Brightness::light);
}

TEST_F(MedicinesScreenshots, SingleColumnAndTheActiveMedicationPage)
{
    const QString out = screenshotDir();
    if (out.isEmpty())
        GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
    window->resize(480, 860);
    navigator->setGeometry(window->rect());
    const VisitRecord visit = store->addVisit(profile(),
                                              { .doctorName = QStringLiteral("Dr Rao"),
                                                .visitedAt = QDateTime(QDate(2025, 12, 20), QTime(10, 0)),
                                                .reason = QStringLiteral("Chest infection") });
    addMedicine(QStringLiteral("Amoxicillin"), { "08:00", "20:00" },
                { .endDate = QStringLiteral("2025-12-27") }, visit.id);
    addMedicine(QStringLiteral("Metformin"), { "08:00", "20:00" },
                { .strength = QStringLiteral("500 mg"), .instructions = QStringLiteral("After food") });
    addMedicine(QStringLiteral("Thyronorm"), { "07:00" }, { .strength = QStringLiteral("50 mcg") });
    showPage(false);
    for (const Brightness brightness : { Brightness::light, Brightness::dark }) {
        applyLumenaryTheme(brightness);
        const QString suffix
            = brightness == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        screen->rebuild();
        EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("medicines-column-") + suffix));
        // Opens the page directly instead of through a click on the card; it stays open while the
        // next picture is taken.
        screen->openMobileDetail(MedicinesScreen::LeftMode::active, QStringLiteral("Active medication"));
        EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("medicines-column-active-") + suffix));
        // Closed before the next theme, or the page would cover the column in the following
        // picture.
        top()->dismiss();
    }
    applyLumenaryTheme(Brightness::light);
}

} // namespace
} // namespace corvane
