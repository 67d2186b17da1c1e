/*
 * Drives the real home page over a seeded store and checks what it shows: flagged chips with their
 * trend, the body map, organ rows, reminders and recent reports. Tests add reports first, then
 * call makePage(), and read the result through the page's accessors or its visible widgets. Later
 * changes reach the page either by a direct load(), whose result is checked at once, or by a
 * rebuild or store notification, which only schedules a load and needs waitForLoad(). Widgets may
 * be replaced by a rebuild, so they are looked up again afterwards.
 */
#include "data/body_panel_prefs.h"
#include "features/home/body_map.h"
#include "features/home/customize_sheets.h"
#include "features/home/home_screen.h"
#include "features/home/organ_detail_screen.h"
#include "features/home/organ_status_row.h"
#include "features/home/trend_panel.h"
#include "home_fixture.h"
#include "support/keyboard_check.h"
#include "widgets/page_route.h"
#include "widgets/snack_bar.h"
#include "widgets/tab_chip.h"
#include "widgets/text_label.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>

using namespace corvane;

namespace {

// Holds the page under test and the lookups shared by the tests. The page pointer stays null until
// makePage() runs, and the helpers that read it must not be called before that.
class HomeScreenTest : public HomeFixture
{
protected:
    HomeScreen *makePage()
    {
        page = new HomeScreen(*store, preferences, [this] { ++refreshes; }, true);
        show(page);
        return page;
    }

    // Returns the chips in child order, which the tests compare with the newest-first order of the
    // flagged list.
    QStringList chipTexts() const
    {
        QStringList texts;
        for (TabChip *chip : page->findChildren<TabChip *>()) {
            // Visibility is asked relative to the page, so a chip that is hidden but still a child
            // is left out, whatever the state of the window around it.
            if (chip->isVisibleTo(page))
                texts.append(chip->text());
        }
        return texts;
    }

    OrganStatusRow *row(const QString &code) const
    {
        for (OrganStatusRow *r : page->findChildren<OrganStatusRow *>()) {
            if (r->summary().code == code && r->isVisibleTo(page))
                return r;
        }
        // The failure names the missing code before null is returned, so the log tells which
        // system had no visible row.
        ADD_FAILURE() << "no row " << code.toStdString();
        return nullptr;
    }

    // Drops the flags and the order, so a test can compare just which silhouettes are drawn. An
    // untested organ still has its key here, with an empty flag.
    static QSet<QString> keysOf(const OrganFlags &flags)
    {
        QSet<QString> keys;
        for (const auto &[code, flag] : flags)
            keys.insert(code);
        return keys;
    }

    // Waits until the coalesced load has run.
    void waitForLoad()
    {
        QElapsedTimer waited;
        waited.start();
        // The wait runs the event loop in short steps, which lets the scheduled load happen. It
        // gives up after five seconds, and the check after the loop then reports a load that never
        // came.
        while (page->isLoadPending() && !waited.hasExpired(5000))
            QTest::qWait(5);
        EXPECT_FALSE(page->isLoadPending());
    }

    // Four systems get one flagged test each, in a different month, so the newest-first order is
    // unambiguous. There are five reports, one more than the recent list shows, and cholesterol is
    // high in March but normal in June.
    void seedFlagsInSeveralSystems()
    {
        addReport(QStringLiteral("Glucose"), at(2025, 2, 1), { low(QStringLiteral("glu")) });
        addReport(QStringLiteral("Lipids"), at(2025, 3, 1), { high(QStringLiteral("chol")) });
        addReport(QStringLiteral("Kidney panel"), at(2025, 5, 1), { high(QStringLiteral("creat")) });
        // The title ends in an underscore and an identifier, which the page must leave out: the
        // recent list is expected to show just "Checkup".
        addReport(QStringLiteral("Checkup_3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f"), at(2025, 6, 1),
                  { normal(QStringLiteral("chol")), high(QStringLiteral("tsh")), normal(QStringLiteral("hb")) });
        addReport(QStringLiteral("Blood count"), at(2025, 7, 1), { normal(QStringLiteral("hb")) });
    }

    HomeScreen *page = nullptr;
    int refreshes = 0;
};

} // namespace

TEST_F(HomeScreenTest, AProfileWithoutRecordsShowsTheEmptyTextsAndEverySystemUntested)
{
    makePage();
    const QStringList texts = textsOf(page);
    for (const char *expected : {
             "No flagged values. Add a report with the lab’s printed range to see what needs attention.",
             "No reminders due. Add care reminders from Health profile.",
             "No reports yet.",
         })
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    QStringList codes;
    for (const OrganSummary &summary : page->visibleSummaries()) {
        codes.append(summary.code);
        // An empty flag means untested, which is not the same as normal. Such a row offers the
        // info button instead of a status.
        EXPECT_EQ(summary.flag, std::nullopt);
        EXPECT_NE(row(summary.code)->info(), nullptr);
    }
    // The catalogue's order; "endocrine" is never listed.
    EXPECT_EQ(codes, (QStringList { "blood", "heart", "kidney", "metabolic", "thyroid" }));
    // Every silhouette is drawn untested, "metabolic" on the pancreas.
    EXPECT_EQ(keysOf(page->bodyFlags()), (QSet<QString> { "blood", "heart", "kidney", "pancreas", "thyroid" }));
    // With nothing flagged there is no test to chart, so no trend panel exists and callers have to
    // allow for null.
    EXPECT_EQ(page->needsTrend(), nullptr);
}

TEST_F(HomeScreenTest, ShowsFlagsRemindersAndRecentRecordsOfTheActiveProfile)
{
    const ProfileRecord bo = addProfile(QStringLiteral("Bo"));
    seedFlagsInSeveralSystems();
    addReport(QStringLiteral("Bo's lipids"), at(2025, 8, 1), { high(QStringLiteral("ldl")) }, bo.id);
    const QDateTime now = clock.now();
    // The underscore in the title is shown as a space, so the page is searched for "Retest TSH"
    // below.
    store->addReminder(ann.id, QStringLiteral("custom"), QStringLiteral("Retest_TSH"), now.addSecs(-3600),
                       QStringLiteral("tsh"));
    store->addReminder(ann.id, QStringLiteral("custom"), QStringLiteral("Tomorrow"), now.addDays(1), std::nullopt);
    store->addReminder(bo.id, QStringLiteral("custom"), QStringLiteral("Bo's"), now.addSecs(-60), std::nullopt);
    makePage();

    // Newest flagged first; the March cholesterol stays after June's normal value.
    EXPECT_EQ(chipTexts(), (QStringList { "TSH · High", "Creatinine · High", "Total Cholesterol · High",
                                          "Fasting Plasma · Low" }));
    ASSERT_NE(page->needsTrend(), nullptr);
    EXPECT_EQ(page->needsTrend()->config().parameterCode, QStringLiteral("tsh"));
    // The index counts along the chips, starting at 0: entry 2 is Total Cholesterol, after TSH and
    // Creatinine.
    page->selectNeeds(2);
    EXPECT_EQ(page->needsTrend()->config().parameterCode, QStringLiteral("chol"));
    EXPECT_FALSE(page->needsTrend()->config().showHistory);

    // The map follows a different rule from the chips. The heart is normal because June's
    // cholesterol replaced the high one of March, although that March reading still has its chip.
    // The low glucose belongs to "metabolic" but appears under the key "pancreas".
    const OrganFlags body = page->bodyFlags();
    EXPECT_EQ(body.value(QStringLiteral("pancreas")), ObservationFlag::low);
    EXPECT_EQ(body.value(QStringLiteral("thyroid")), ObservationFlag::high);
    EXPECT_EQ(body.value(QStringLiteral("heart")), ObservationFlag::normal);
    EXPECT_FALSE(keysOf(body).contains(QStringLiteral("metabolic")));

    const QStringList texts = textsOf(page);
    // Only the active profile's reminder that is already due.
    EXPECT_TRUE(texts.contains(QStringLiteral("Retest TSH")));
    // The reminder was set 3600 seconds before the fixture's clock, which therefore stands at 9:30
    // AM on 5 January.
    EXPECT_TRUE(texts.contains(QStringLiteral("Due 5 Jan · 8:30 AM")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Tomorrow")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Bo's")));
    ASSERT_EQ(page->reminders().size(), 1);

    // Four reports at most, newest first, each with its pill.
    const QStringList recent { "Blood count", "Checkup", "Kidney panel", "Lipids" };
    for (const QString &title : recent)
        EXPECT_TRUE(texts.contains(title)) << title.toStdString();
    // Glucose, from February, is the oldest of the five reports and drops off the list of four.
    EXPECT_FALSE(texts.contains(QStringLiteral("Glucose")));
    EXPECT_LT(texts.indexOf(QStringLiteral("Blood count")), texts.indexOf(QStringLiteral("Lipids")));
    // Checkup, Kidney panel and Lipids have one flagged reading each, while Blood count has none
    // and reads "In range". Glucose or Bo's lipids slipping in would change this count.
    EXPECT_EQ(texts.count(QStringLiteral("1 flagged")), 3);
    EXPECT_TRUE(texts.contains(QStringLiteral("In range")));
    expectControlsReachableAndNamed(page, "home");
}

TEST_F(HomeScreenTest, HidingTestsKeepsTheSelectionOnTheList)
{
    const QStringList codes { "chol", "ldl", "hdl", "trig", "tsh" };
    // One report a month from January to May, so the chips run tsh, trig, hdl, ldl, chol and index
    // 4 is the cholesterol.
    for (int i = 0; i < codes.size(); ++i)
        addReport(codes.at(i), at(2025, 1 + i, 1), { high(codes.at(i)) });
    makePage();
    page->selectNeeds(4);
    EXPECT_EQ(page->needsTrend()->config().parameterCode, QStringLiteral("chol"));

    // Saved behind the page's back, so load() has to read the preferences again. Hiding two tests
    // leaves trig, hdl and chol, and the selection 4 is clamped to 2.
    AttentionPrefs { { QStringLiteral("ldl"), QStringLiteral("tsh") } }.save(preferences, ann.id);
    page->load();
    EXPECT_EQ(page->selectedNeedsIndex(), 2);
    EXPECT_EQ(chipTexts().size(), 3);

    // With every test hidden the selection returns to 0 and the panel goes away. The text differs
    // from the one for a profile without flagged values, because here there is something to show
    // again.
    AttentionPrefs { QSet<QString>(codes.cbegin(), codes.cend()) }.save(preferences, ann.id);
    page->load();
    EXPECT_EQ(page->selectedNeedsIndex(), 0);
    EXPECT_TRUE(chipTexts().isEmpty());
    EXPECT_TRUE(textsOf(page).contains(
        QStringLiteral("All flagged tests are hidden. Click Customize to show them again.")));
    EXPECT_EQ(page->needsTrend(), nullptr);
}

TEST_F(HomeScreenTest, ASwitchOfProfileDuringAPendingLoadShowsOnlyTheNewProfile)
{
    const ProfileRecord bo = addProfile(QStringLiteral("Bo"));
    addReport(QStringLiteral("Ann's"), at(2025, 3, 1), { high(QStringLiteral("tsh")) });
    addReport(QStringLiteral("Bo's"), at(2025, 3, 1), { low(QStringLiteral("ldl")) }, bo.id);
    makePage();
    // Makes sure Ann's flag was on the map first; otherwise its absence after the switch would
    // prove nothing.
    ASSERT_EQ(page->bodyFlags().value(QStringLiteral("thyroid")), ObservationFlag::high);
    const int before = page->loadCount();

    // The shell's rebuild, then the switch and the store's notification: one load, for Bo.
    page->rebuild();
    // rebuild() has only scheduled the load. The event loop does not run before waitForLoad(), so
    // the switch and the reload both fall within the pending time.
    EXPECT_TRUE(page->isLoadPending());
    store->switchProfile(bo.id);
    store->reload();
    waitForLoad();
    // Three triggers give a single load. It must read the active profile when it runs, not when it
    // was scheduled, or Ann's data would appear.
    EXPECT_EQ(page->loadCount(), before + 1);
    EXPECT_EQ(page->bodyFlags().value(QStringLiteral("thyroid")), std::nullopt);
    EXPECT_EQ(page->bodyFlags().value(QStringLiteral("heart")), ObservationFlag::low);
    EXPECT_EQ(chipTexts(), QStringList { QStringLiteral("LDL Cholesterol · Low") });
    ASSERT_NE(page->needsTrend(), nullptr);
    EXPECT_EQ(page->needsTrend()->config().parameterCode, QStringLiteral("ldl"));
    EXPECT_FALSE(textsOf(page).contains(QStringLiteral("Ann's")));
}

TEST_F(HomeScreenTest, AHiddenPageLoadsWhenShownAndAGonePageNoMore)
{
    makePage();
    int loads = page->loadCount();
    store->reload();
    waitForLoad();
    // The increment also moves the baseline on, so the checks below compare with the count after
    // this load.
    EXPECT_EQ(page->loadCount(), ++loads); // one listener, one load

    // While hidden, the page gets both a store change and a rebuild. The short wait gives a
    // wrongly scheduled load the chance to run before the count is compared.
    page->hide();
    addReport(QStringLiteral("Lipids"), at(2025, 3, 1), { high(QStringLiteral("chol")) });
    page->rebuild();
    QTest::qWait(10);
    EXPECT_EQ(page->loadCount(), loads);
    // Showing the page makes up for what it missed with one load, however many changes came in
    // between.
    page->show();
    waitForLoad();
    EXPECT_EQ(page->loadCount(), loads + 1);
    EXPECT_EQ(chipTexts(), QStringList { QStringLiteral("Total Cholesterol · High") });

    // Another home widget takes the page's place, so the pointer is cleared and not used again.
    // The reload that follows has no check of its own: a notification still reaching a destroyed
    // page would show up as a crash.
    navigator->setHome(new QWidget);
    page = nullptr;
    store->reload();
    QTest::qWait(10);
}

TEST_F(HomeScreenTest, OrganRowsShowEachSystemsStatus)
{
    addReport(QStringLiteral("Lipids"), at(2025, 3, 1),
              { high(QStringLiteral("chol")), high(QStringLiteral("ldl")), low(QStringLiteral("hdl")) });
    addReport(QStringLiteral("Thyroid"), at(2025, 3, 1), { normal(QStringLiteral("tsh")) });
    makePage();

    OrganStatusRow *heart = row(QStringLiteral("heart"));
    ASSERT_NE(heart->status(), nullptr);
    // Two of the three readings are high and one is low; the row counts the high ones and leaves
    // the low one out of its text.
    EXPECT_EQ(heart->status()->text(), QStringLiteral("2 high"));
    EXPECT_EQ(heart->status()->font().weight(), QFont::Bold);
    EXPECT_EQ(heart->info(), nullptr);

    OrganStatusRow *thyroid = row(QStringLiteral("thyroid"));
    EXPECT_EQ(thyroid->status()->text(), QStringLiteral("In range"));
    EXPECT_EQ(thyroid->status()->font().weight(), QFont::Medium);

    // No blood test has a result, so the row has no status label, strikes out its name and carries
    // the info button.
    OrganStatusRow *blood = row(QStringLiteral("blood"));
    EXPECT_EQ(blood->status(), nullptr);
    EXPECT_TRUE(blood->label()->font().strikeOut());
    ASSERT_NE(blood->info(), nullptr);
    blood->info()->click();
    EXPECT_EQ(snackText(), QStringLiteral("Not tested — no results for this area yet."));
    // Only the bar on display is measured, as others may still be children of the navigator. The
    // text check above has already shown that one is up.
    for (SnackBar *snack : navigator->findChildren<SnackBar *>()) {
        if (snack->isShowing()) {
            EXPECT_EQ(snack->duration(), std::chrono::milliseconds(2000));
        }
    }
    EXPECT_EQ(top(), nullptr); // the info button opens nothing

    // The dot has its own colour for untested, apart from the teal of normal. Abnormal takes the
    // orange of the high side, and critical low is blue.
    const struct
    {
        std::optional<ObservationFlag> flag;
        LumenaryColors::Token token;
    } dots[] = {
        { std::nullopt, LumenaryColors::Token::Untested },
        { ObservationFlag::normal, LumenaryColors::Token::Teal },
        { ObservationFlag::abnormal, LumenaryColors::Token::Orange },
        { ObservationFlag::criticalLow, LumenaryColors::Token::Blue },
    };
    for (const auto &d : dots)
        EXPECT_EQ(OrganStatusRow::dotToken(d.flag), d.token);
}

TEST_F(HomeScreenTest, ARowOpensItsSystemAndTheHomePageReloadsWhenItCloses)
{
    addReport(QStringLiteral("Thyroid"), at(2025, 3, 1), { high(QStringLiteral("tsh")) });
    makePage();
    // Taken before the row is clicked, so the count at the end covers opening and closing
    // together: exactly one load for both.
    const int loads = page->loadCount();
    row(QStringLiteral("thyroid"))->click();
    Route *route = top();
    ASSERT_NE(route, nullptr);
    auto *organ = route->findChild<OrganDetailScreen *>();
    ASSERT_NE(organ, nullptr);
    EXPECT_EQ(organ->systemCode(), QStringLiteral("thyroid"));
    EXPECT_EQ(organ->systemName(), QStringLiteral("Thyroid"));
    // Closing the route is what schedules the reload, since results may have changed while the
    // organ's screen was open.
    route->dismiss();
    waitForLoad();
    EXPECT_EQ(page->loadCount(), loads + 1);
}

TEST_F(HomeScreenTest, CustomisingSavesForTheProfileAndADismissedSheetChangesNothing)
{
    seedFlagsInSeveralSystems();
    makePage();

    // Dismissed: nothing changes.
    onNextRoute([](Route *route) {
        auto *sheet = qobject_cast<CustomizeAttentionSheet *>(route);
        ASSERT_NE(sheet, nullptr);
        // The switch is flipped but Done is not pressed, so the change must stay inside the sheet.
        // The handler has to be registered before the call that opens the sheet.
        sheet->setShown(QStringLiteral("tsh"), false);
    });
    page->customizeAttention();
    EXPECT_TRUE(page->attentionPrefs().hidden.isEmpty());
    EXPECT_EQ(chipTexts().size(), 4);

    onNextRoute([](Route *route) {
        auto *sheet = qobject_cast<CustomizeAttentionSheet *>(route);
        ASSERT_NE(sheet, nullptr);
        sheet->setShown(QStringLiteral("tsh"), false);
        press(route, QStringLiteral("Done"));
    });
    page->customizeAttention();
    EXPECT_EQ(page->attentionPrefs().hidden, QSet<QString> { QStringLiteral("tsh") });
    // Read back from the preferences under Ann's id, which proves the choice was stored and not
    // just kept in the page.
    EXPECT_EQ(AttentionPrefs::load(preferences, ann.id).hidden, QSet<QString> { QStringLiteral("tsh") });
    EXPECT_FALSE(chipTexts().contains(QStringLiteral("TSH · High")));

    // A system switched off leaves the list and the map; one without a silhouette only the list.
    onNextRoute([](Route *route) {
        auto *sheet = qobject_cast<CustomizeBodySheet *>(route);
        ASSERT_NE(sheet, nullptr);
        sheet->setShown(QStringLiteral("thyroid"), false);
        sheet->setShown(QStringLiteral("metabolic"), false);
        press(route, QStringLiteral("Save"));
    });
    page->customizeBody();
    QStringList codes;
    for (const OrganSummary &summary : page->visibleSummaries())
        codes.append(summary.code);
    EXPECT_EQ(codes, (QStringList { "blood", "heart", "kidney" }));
    // "metabolic" has no silhouette under its own name, but it is what puts the pancreas on the
    // map, so switching it off removes that key as well.
    EXPECT_EQ(keysOf(page->bodyFlags()), (QSet<QString> { "blood", "heart", "kidney" }));
    EXPECT_EQ(BodyPanelPrefs::load(preferences, { "blood", "heart", "kidney", "metabolic", "thyroid" }, ann.id).hidden,
              (QSet<QString> { "thyroid", "metabolic" }));
    // Checks the drawing itself too: a hidden system must leave no element in the document, not
    // merely lose its colour.
    EXPECT_FALSE(page->bodyMap()->buildSvg().contains(QStringLiteral("sys-thyroid")));
}

TEST_F(HomeScreenTest, TheBodyMapIsDrawnAgainOnlyWhenItsDocumentChanges)
{
    addReport(QStringLiteral("Thyroid"), at(2025, 3, 1), { high(QStringLiteral("tsh")) });
    makePage();
    BodyMapView *map = page->bodyMap();
    // repaint() paints at once, whereas update() would wait for the event loop, so the render
    // count can be read on the next line.
    map->repaint();
    const int renders = map->renderCount();
    EXPECT_GE(renders, 1);

    // Loading twice with unchanged data yields the same document, so the next repaint must reuse
    // the drawing it has.
    page->load();
    page->load();
    map->repaint();
    EXPECT_EQ(map->renderCount(), renders);

    // The low HDL turns the heart from untested to low. That alters the document, and exactly one
    // more render is due.
    addReport(QStringLiteral("Lipids"), at(2025, 4, 1), { low(QStringLiteral("hdl")) });
    page->load();
    map->repaint();
    EXPECT_EQ(map->renderCount(), renders + 1);

    // With no system drawn differently by sex, a change of sex leaves the drawing as it is.
    store->updateProfile(ann.id, std::nullopt, { .sex = QStringLiteral("F") });
    store->reload();
    page->load();
    map->repaint();
    EXPECT_EQ(map->renderCount(), renders + 1);
}

TEST_F(HomeScreenTest, ListsKeepTheirScrollAndEveryChipInViewWhenRebuilt)
{
    // A small window is needed here: the chips have to wrap and the reminders have to overflow, or
    // there would be no scroll position to keep.
    window->resize(1100, 700);
    navigator->setGeometry(window->rect());
    const QStringList codes { "chol", "ldl", "hdl", "trig", "tsh", "ft4", "creat", "glu", "hb", "alt" };
    // Ten tests flagged in ten months give ten chips, with "chol" of January last. "alt" gets a
    // chip too, although its system is not in the catalogue.
    for (int i = 0; i < codes.size(); ++i)
        addReport(codes.at(i), at(2025, 1 + i, 1), { high(codes.at(i)) });
    // Each reminder is due an hour earlier than the one before, so all twelve are overdue and
    // listed. "Due 0" serves below to find their scroll area.
    for (int i = 0; i < 12; ++i)
        store->addReminder(ann.id, QStringLiteral("custom"), QStringLiteral("Due ") + QString::number(i),
                           clock.now().addSecs(-3600 * (i + 1)), std::nullopt);
    makePage();

    // Climbs from a widget to the nearest scroll area around it, or gives null when there is none.
    const auto areaOf = [](QWidget *inside) {
        for (QWidget *w = inside; w; w = w->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(w))
                return area;
        }
        return static_cast<QScrollArea *>(nullptr);
    };
    const auto visibleChips = [this] {
        QList<TabChip *> chips;
        for (TabChip *chip : page->findChildren<TabChip *>()) {
            if (chip->isVisibleTo(page))
                chips.append(chip);
        }
        return chips;
    };
    // Searches afresh on each call, because a rebuild may replace the labels and their area; a
    // pointer kept from before could be stale.
    const auto reminders = [&]() -> QScrollArea * {
        for (TextLabel *label : page->findChildren<TextLabel *>()) {
            if (label->isVisibleTo(page) && label->text() == QStringLiteral("Due 0"))
                return areaOf(label);
        }
        return nullptr;
    };
    // The chips wrap onto as many lines as they need: each lies inside its
    // row, which nothing scrolls sideways.
    const auto inView = [&](TabChip *chip) {
        const QWidget *row = chip->parentWidget();
        return row->rect().contains(QRect(chip->pos(), chip->size()))
            && areaOf(chip)->horizontalScrollBar()->maximum() == 0;
    };

    QList<TabChip *> chips = visibleChips();
    ASSERT_EQ(chips.size(), codes.size());
    EXPECT_GT(chips.constLast()->y(), chips.constFirst()->y()) << "ten chips take more than one line";
    for (TabChip *chip : std::as_const(chips))
        EXPECT_TRUE(inView(chip)) << chip->text().toStdString();
    ASSERT_NE(reminders(), nullptr);
    QScrollBar *reminderBar = reminders()->verticalScrollBar();
    // The range must exceed 40, or setValue(40) would be cut to the maximum and the later
    // comparisons with 40 would fail for the wrong reason.
    ASSERT_GT(reminderBar->maximum(), 40);
    reminderBar->setValue(40);

    // A chip tapped from the keyboard: the chip chosen, in view and focused.
    chips.constLast()->setFocus();
    // Space activates the focused chip as a click would. The selection becomes index 9, the last
    // of ten.
    QTest::keyClick(chips.constLast(), Qt::Key_Space);
    EXPECT_EQ(page->selectedNeedsIndex(), codes.size() - 1);
    // Fetched again because choosing a chip may rebuild the row. Focus must then be on the chip
    // that is there now, or keyboard users would lose their place.
    chips = visibleChips();
    EXPECT_TRUE(chips.constLast()->isChecked());
    EXPECT_TRUE(inView(chips.constLast()));
    EXPECT_EQ(QApplication::focusWidget(), chips.constLast());
    EXPECT_EQ(reminders()->verticalScrollBar()->value(), 40);

    // A store change rebuilds every list at once and again after its load.
    addReport(QStringLiteral("Later"), at(2025, 12, 1), { normal(QStringLiteral("hb")) });
    waitForLoad();
    chips = visibleChips();
    // The new report holds only a normal haemoglobin, so the earlier high one keeps its chip and
    // there are still ten.
    ASSERT_EQ(chips.size(), codes.size());
    EXPECT_TRUE(chips.constLast()->isChecked());
    EXPECT_TRUE(inView(chips.constLast()));
    EXPECT_EQ(QApplication::focusWidget(), chips.constLast());
    EXPECT_EQ(reminders()->verticalScrollBar()->value(), 40);
}

// The flagged test's card grows with what it shows, and only the page
// scrolls: no bar of its own over the chart or the tiles.
TEST_F(HomeScreenTest, TheFlaggedTestsCardShowsItWholeAndOnlyThePageScrolls)
{
    addReport(QStringLiteral("Thyroid"), at(2025, 11, 2), { high(QStringLiteral("tsh")) });
    // A one-day note, so its start and end are equal. It is tied to the TSH chart and falls two
    // days after the reading, which puts a note row at the bottom of the panel.
    NoteInput note;
    note.title = QStringLiteral("Started levothyroxine");
    note.whenKind = QStringLiteral("day");
    note.startYmd = QStringLiteral("2025-11-04");
    note.endYmd = note.startYmd;
    note.chartCodes = { QStringLiteral("tsh") };
    store->addNote(ann.id, note);
    for (const QSize size : { QSize(1100, 700), QSize(1440, 900) }) {
        window->resize(size);
        navigator->setGeometry(window->rect());
        // The page is made in the first round, after the window has its size. The second round
        // resizes that same page, so growing is tested as well.
        if (!page)
            makePage();
        // Delivers the pending layout requests, so the sizes measured below are final.
        QCoreApplication::sendPostedEvents();
        TrendPanel *panel = page->needsTrend();
        ASSERT_NE(panel, nullptr);
        const std::string where = std::to_string(size.width());
        for (QScrollArea *area : panel->findChildren<QScrollArea *>())
            EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << where << ": the panel scrolls by itself";
        // Every part of the panel lies inside it, the last note row included.
        for (QWidget *w : panel->findChildren<QWidget *>()) {
            // Hidden widgets and those without height take no room on screen, and their positions
            // need not lie inside the panel.
            if (!w->isVisibleTo(panel) || w->height() == 0)
                continue;
            // A widget's position is relative to its own parent, so its corner is mapped to the
            // panel before the two rectangles are compared.
            const QRect box(w->mapTo(panel, QPoint()), w->size());
            EXPECT_TRUE(panel->rect().contains(box)) << where << ": " << w->metaObject()->className();
        }
        const QStringList shown = [&] {
            QStringList texts;
            for (TextLabel *label : panel->findChildren<TextLabel *>())
                texts.append(label->text());
            return texts;
        }();
        EXPECT_TRUE(shown.contains(QStringLiteral("Note 1 · 4 Nov 2025"))) << where;
    }
    // Only a direct child is accepted, since the lists inside the page have scroll areas of their
    // own that a deep search could return first.
    QScrollArea *pageScroll = page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(pageScroll, nullptr);
    // Back to the smaller size, where the content is taller than the window and the page's own bar
    // must have a range.
    window->resize(1100, 700);
    navigator->setGeometry(window->rect());
    QCoreApplication::sendPostedEvents();
    EXPECT_GT(pageScroll->verticalScrollBar()->maximum(), 0) << "the page scrolls to the tiles and notes";
}
