/*
 * Drives a records page in a shown window and compares the visible texts of its list and its
 * detail side with what each view must show. Tests store their records, open the page, pick views
 * through the filter menu, use cards by mouse or keyboard and read the page's state back. After
 * writing to the store directly, a test rebuilds the page or picks a view that loads again before
 * it expects the change. The list highlight and further rows arrive through the event loop, so the
 * helpers that open the page or choose a view let it run before they return.
 */
#include "features/records/day_report_pane.h"
#include "features/records/records_screen.h"
#include "features/records/report_detail.h"
#include "features/visits/care_screen.h"
#include "records_fixture.h"
#include "support/keyboard_check.h"
#include "widgets/lumenary_dialog.h"
#include "widgets/selectable_card.h"
#include "widgets/stat_tile.h"

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>

using namespace corvane;

namespace {

// Holds the page under test and the reports that several tests refer to. The helpers that read
// texts, cards and titles use the page pointer unchecked, so the page has to exist before they are
// called.
class RecordsScreenTest : public RecordsFixture
{
public:
    // Returns after the deferred highlight has been applied. The test that looks at the state
    // before that point builds the page itself.
    RecordsScreen *open()
    {
        page = new RecordsScreen(*store, true, services());
        show(page);
        settle();
        return page;
    }

    // A wait of zero still processes the pending events once, without adding a fixed delay.
    static void settle() { QTest::qWait(0); }

    QStringList listTexts() const { return textsOf(page->listContent()); }
    QStringList detailTexts() const
    {
        // With nothing selected the detail is itself a label holding a hint, so its own text is
        // read instead of the texts below it.
        if (auto *hint = qobject_cast<QLabel *>(page->detail()))
            return { hint->text() };
        return textsOf(page->detail());
    }

    // Leaves out cards that are hidden within the list. The order is that of findChildren, and the
    // long-list test relies on it running from the top of the list to the bottom.
    QList<SelectableCard *> cards() const
    {
        QList<SelectableCard *> all;
        for (SelectableCard *card : page->listContent()->findChildren<SelectableCard *>()) {
            if (card->isVisibleTo(page->listContent()))
                all.append(card);
        }
        return all;
    }

    // Looks a card up by its accessible name, which is the title shown. The first match wins, so
    // titles should differ within a test; no match records a failure and returns null.
    SelectableCard *card(const QString &title) const
    {
        for (SelectableCard *c : cards()) {
            if (c->accessibleName() == title)
                return c;
        }
        ADD_FAILURE() << "no card " << title.toStdString();
        return nullptr;
    }

    // Joins the titles of all highlighted cards: none gives an empty string and two give "A,B".
    // Comparing with a single title therefore also proves that nothing else is highlighted.
    QString selectedTitle() const
    {
        QStringList selected;
        for (SelectableCard *c : cards()) {
            if (c->isSelected())
                selected.append(c->accessibleName());
        }
        return selected.join(QLatin1Char(','));
    }

    // Gives the stored title, which can differ from the one on the card, and an empty string when
    // the detail is not a report pane.
    QString paneTitle() const
    {
        auto *pane = qobject_cast<ReportDetailPane *>(page->detail());
        return pane ? pane->report().title : QString();
    }

    // Picks the filter as the menu does: its item, once; the menu's list is
    // not read again after the page has handled the choice.
    void choose(RecordsFilter filter)
    {
        // A local copy of the list keeps the iterators below valid while the page reacts to the
        // trigger.
        const QList<QAction *> choices = page->filterPill()->menu()->actions();
        const auto chosen = std::find_if(choices.cbegin(), choices.cend(), [filter](const QAction *action) {
            return action->text() == recordsFilterLabel(filter);
        });
        // On failure this returns from the helper alone; the calling test continues in the old
        // view.
        ASSERT_NE(chosen, choices.cend()) << recordsFilterLabel(filter).toStdString();
        (*chosen)->trigger();
        settle();
    }

    // Three reports of Ann over two months, two of them on one day, and one of Ben.
    void addHistory()
    {
        // Ann's reports are at 8:00 and 9:00 on 2 November and at 9:00 on 20 October, so Thyroid
        // is her newest.
        const QDateTime nov2(QDate(2025, 11, 2), QTime(8, 0));
        // The bounds are low, then high, with nullopt for an open side. LDL 168 is above 130 and
        // HDL 35 below 40, while glucose 90 lies within 70 to 100, which makes the "2 flagged"
        // expected later. The title ends in an id that the list must not show.
        lipids = addReport(QStringLiteral("Lipid_Panel__3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f"), nov2,
                           { ranged(QStringLiteral("ldl"), QStringLiteral("168"), std::nullopt, 130),
                             ranged(QStringLiteral("hdl"), QStringLiteral("35"), 40, std::nullopt),
                             ranged(QStringLiteral("glu"), QStringLiteral("90"), 70, 100) });
        // "Positive" is no number and has no bounds; it counts as a value but does not flag the
        // report.
        thyroid = addReport(QStringLiteral("Thyroid"), nov2.addSecs(3600),
                            { ranged(QStringLiteral("tsh"), QStringLiteral("2.1"), 0.4, 4.0),
                              line(QStringLiteral("vitd"), QStringLiteral("Positive")) });
        october = addReport(
            QStringLiteral("Blood count"), QDateTime(QDate(2025, 10, 20), QTime(9, 0)),
            { ranged(QStringLiteral("hb"), QStringLiteral("13"), 12, 16, QStringLiteral("g/dL")) });
        // Ben's report, on 7 November, is newer than all of Ann's, so it would head her list if
        // profiles were mixed.
        const ProfileRecord ben = addProfile(QStringLiteral("Ben"));
        addReport(QStringLiteral("Ben's panel"), nov2.addDays(5),
                  { line(QStringLiteral("glu"), QStringLiteral("5")) }, ben.id);
    }

    // Null until open() or the test itself creates the page.
    RecordsScreen *page = nullptr;
    // These three are filled by addHistory(); tests use their ids to attach files, delete reports
    // and check the selection.
    ReportRecord lipids;
    ReportRecord thyroid;
    ReportRecord october;
};

} // namespace

TEST_F(RecordsScreenTest, AProfileWithoutRecordsSaysSoInEveryView)
{
    open();
    const struct
    {
        RecordsFilter filter;
        const char *list;
        const char *detail;
    } cases[] = {
        { RecordsFilter::all, "No records yet.", "Select a report to inspect values." },
        { RecordsFilter::reports, "No records yet.", "Select a report to inspect values." },
        { RecordsFilter::visits, "No visits yet.", "Select a visit to see its details." },
        { RecordsFilter::documents, "No documents yet.", "Select a document to open it." },
        { RecordsFilter::byDay, "No day reports yet.", "Select a day to see the complete report." },
    };
    for (const auto &c : cases) {
        choose(c.filter);
        EXPECT_EQ(page->filter(), c.filter);
        // The whole list is compared, so a stray heading or card fails too.
        EXPECT_EQ(listTexts(), QStringList { QString::fromUtf8(c.list) });
        EXPECT_EQ(detailTexts(), QStringList { QString::fromUtf8(c.detail) });
    }
}

TEST_F(RecordsScreenTest, ReportsAreListedByMonthNewestFirstWithTheirCounts)
{
    addHistory();
    // A report whose values are all gone shows no third line.
    const ReportRecord emptied
        = addReport(QStringLiteral("Emptied"), QDateTime(QDate(2026, 1, 3), QTime(7, 0)),
                    { line(QStringLiteral("glu"), QStringLiteral("5")) });
    // This marks the values deleted directly in the database, so the store has to reload before it
    // can report 0 values. The report itself remains listed.
    openUserDb().execute(QStringLiteral("UPDATE observation SET deleted = 1 WHERE report_id = ?"),
                         { emptied.id });
    store->reload();
    open();
    // Each month heading is followed by its cards, and a card gives title, day with count, and
    // state. Thyroid precedes Lipid Panel because it is an hour later on the same day.
    const QStringList expected {
        "January 2026",     "Emptied",     "3 Jan · 0 values", "November 2025",    "Thyroid",
        "2 Nov · 2 values", "In range",    "Lipid Panel",      "2 Nov · 3 values", "2 flagged",
        "October 2025",     "Blood count", "20 Oct · 1 value", "In range",
    };
    EXPECT_EQ(listTexts(), expected);
    // With no visits or documents stored, the narrowed view has to match the full one.
    choose(RecordsFilter::reports);
    EXPECT_EQ(listTexts(), expected);

    // The count's colour tells flagged from in range.
    EXPECT_EQ(labelWithText(page->listContent(), QStringLiteral("2 flagged"))->property("tone").toString(),
              QStringLiteral("orange"));
    EXPECT_EQ(labelWithText(page->listContent(), QStringLiteral("In range"))->property("tone").toString(),
              QStringLiteral("tealDark"));

    // Another profile's reports take the place once it is active.
    store->switchProfile(store->profiles().at(1).id);
    // The page is rebuilt because the switch was made on the store, not through the page.
    page->rebuild();
    EXPECT_EQ(listTexts(), (QStringList { "November 2025", "Ben's panel", "7 Nov · 1 value", "In range" }));
}

TEST_F(RecordsScreenTest, TheNewestReportIsSelectedAndStaysSelectedUntilItGoes)
{
    addHistory();
    // Built without open(), which would let the event loop run and hide the step between the
    // detail and the highlight.
    page = new RecordsScreen(*store, true, services());
    // The detail shows the newest at once; the list highlights it after the frame.
    EXPECT_EQ(paneTitle(), thyroid.title);
    EXPECT_EQ(selectedTitle(), QString());
    show(page);
    settle();
    EXPECT_EQ(selectedTitle(), QStringLiteral("Thyroid"));
    EXPECT_EQ(page->selectedReportId(), thyroid.id);

    // A card taken by keyboard keeps the focus while it becomes the selection.
    SelectableCard *blood = card(QStringLiteral("Blood count"));
    // The pointer is used again after the key press, so selecting a card must change it in place
    // and not replace it.
    blood->setFocus();
    QTest::keyClick(blood, Qt::Key_Return);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Blood count"));
    EXPECT_EQ(paneTitle(), october.title);
    EXPECT_TRUE(blood->hasFocus());

    // A newer report saved elsewhere does not take the selection.
    addReport(QStringLiteral("Newer"), QDateTime(QDate(2026, 1, 2), QTime(8, 0)),
              { line(QStringLiteral("glu"), QStringLiteral("5")) });
    page->rebuild();
    settle();
    EXPECT_EQ(selectedTitle(), QStringLiteral("Blood count"));

    // Deleting the selected report selects the newest remaining one.
    later([this] { press(top(), QStringLiteral("Delete")); });
    // The answer to the confirmation is arranged beforehand, because this press opens the dialog.
    press(page->detail(), QStringLiteral("Delete"));
    EXPECT_EQ(snackText(), QStringLiteral("Report deleted."));
    // The detail moves on at once, while the highlight is checked after the event loop has run.
    EXPECT_EQ(paneTitle(), QStringLiteral("Newer"));
    settle();
    EXPECT_EQ(selectedTitle(), QStringLiteral("Newer"));
    EXPECT_FALSE(listTexts().contains(QStringLiteral("Blood count")));
}

TEST_F(RecordsScreenTest, ByDayMergesTheReportsOfADayIntoOneCompleteReport)
{
    addHistory();
    open();
    choose(RecordsFilter::byDay);
    // The two reports of 2 November add up to 3 + 2 = 5 values. This view has no month headings.
    EXPECT_EQ(listTexts(),
              (QStringList { "2 Nov 2025", "2 packages · 5 values", "20 Oct 2025", "1 package · 1 value" }));
    // Days are identified by ISO date, independent of the text on the card.
    EXPECT_EQ(page->selectedDay(), QStringLiteral("2025-11-02"));
    EXPECT_EQ(selectedTitle(), QStringLiteral("2 Nov 2025"));

    auto *day = qobject_cast<DayReportPane *>(page->detail());
    ASSERT_NE(day, nullptr);
    const QStringList texts = detailTexts();
    // The merged titles run newest first, like the list.
    EXPECT_EQ(texts.mid(0, 3),
              (QStringList { "Complete report", "2 Nov 2025 · 2 packages · 5 values",
                             "Merged from Thyroid, Lipid Panel" }));
    // One table across both reports, by name.
    const QStringList names { "Glucose", "HDL Cholesterol", "LDL Cholesterol", "TSH", "Vitamin D" };
    // Starting at this column heading skips names that appear higher up in the pane. Each search
    // starts from the previous hit, so a name that is missing or out of order fails. TSH, from
    // Thyroid, has to fall between LDL and Vitamin D, which shows that the values are not grouped
    // by report.
    qsizetype at = texts.indexOf(QStringLiteral("Lab range"));
    for (const QString &name : names) {
        const qsizetype next = texts.indexOf(name, at);
        EXPECT_GT(next, at) << name.toStdString();
        at = next;
    }
    // A missing tile gives an empty list, so the comparison fails with a readable difference.
    const auto tile = [day](const QString &caption) {
        for (StatTile *t : day->findChildren<StatTile *>()) {
            if (t->accessibleName() == caption)
                return QStringList { t->value(), t->detail() };
        }
        return QStringList();
    };
    EXPECT_EQ(tile(QStringLiteral("Values")), (QStringList { "5", "all on this day" }));
    // These are LDL 168 and HDL 35 from the lipid panel, in short form and in name order.
    EXPECT_EQ(tile(QStringLiteral("Flagged")), (QStringList { "2", "HDL · LDL" }));
    // Stored titles read as the list shows them, without the id.
    EXPECT_EQ(tile(QStringLiteral("Packages")), (QStringList { "2", "Thyroid · Lipid Panel" }));

    QTest::mouseClick(card(QStringLiteral("20 Oct 2025")), Qt::LeftButton);
    EXPECT_EQ(page->selectedDay(), QStringLiteral("2025-10-20"));
    EXPECT_TRUE(detailTexts().contains(QStringLiteral("Merged from Blood count")));

    // When the day's reports go, the day stays chosen but shows nothing until
    // a day is picked again.
    store->deleteReport(october.id);
    page->rebuild();
    EXPECT_EQ(detailTexts(), QStringList { QStringLiteral("Select a day to see the complete report.") });
    // Choosing the view again, although it is already active, selects the newest day left.
    choose(RecordsFilter::byDay);
    EXPECT_EQ(page->selectedDay(), QStringLiteral("2025-11-02"));
    EXPECT_NE(qobject_cast<DayReportPane *>(page->detail()), nullptr);
}

// Beside visits the pane shows a visit, beside documents no report: the
// report selected before belongs to neither.
TEST_F(RecordsScreenTest, VisitsAndDocumentsLoadWhenChosenAndThePaneFollowsTheView)
{
    addHistory();
    // The visit below names just the doctor; the clinic on its card comes from this provider.
    store->upsertProvider(ann.id,
                          { .name = QStringLiteral("Dr Rao"), .clinic = QStringLiteral("City Clinic") });
    const VisitRecord checkUp = store->addVisit(ann.id,
                                                { .doctorName = QStringLiteral("Dr Rao"),
                                                  .visitedAt = QDateTime(QDate(2025, 11, 3), QTime(10, 0)),
                                                  .reason = QStringLiteral("Check-up") });
    // Sizes are shown in KB rounded to the nearest: these 1536 bytes read "2 KB" and the 512 below
    // "1 KB".
    store->addAttachmentBytes(QByteArray(1536, 'p'), QStringLiteral("report"), lipids.id,
                              QStringLiteral("application/pdf"), QStringLiteral("lab.pdf"));
    // One second between the attachments gives them a definite order, so the later file comes
    // first in the documents view.
    clock.advanceMs(1000);
    // A name of blanks counts as no name, and the card falls back to "visit file".
    store->addAttachmentBytes(QByteArray(512, 'v'), QStringLiteral("visit"), checkUp.id,
                              QStringLiteral("image/png"), QStringLiteral("  "));
    open();

    // Looks the pane up afresh on each call, since the detail changes with the view and the
    // selection.
    const auto visitPane = [this] { return qobject_cast<VisitDetailPane *>(page->detail()); };
    EXPECT_EQ(paneTitle(), thyroid.title);
    choose(RecordsFilter::visits);
    EXPECT_EQ(listTexts(), (QStringList { "Check-up", "3 Nov 2025 · Dr Rao · City Clinic" }));
    ASSERT_NE(visitPane(), nullptr);
    EXPECT_EQ(visitPane()->visit().id, checkUp.id);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Check-up"));

    // "Reports" loads nothing and shows the report again; "Visits" and a
    // rebuild of the shell load again, and the chosen visit stays chosen.
    const VisitRecord december
        = store->addVisit(ann.id, { .visitedAt = QDateTime(QDate(2025, 12, 1), QTime(10, 0)) });
    choose(RecordsFilter::reports);
    // Still 1 although the December visit is already stored, which proves that this choice did not
    // load.
    EXPECT_EQ(page->visits().size(), 1);
    EXPECT_EQ(paneTitle(), thyroid.title);
    choose(RecordsFilter::visits);
    // A visit without a reason is titled "Visit", and without a doctor its second line is the date
    // alone.
    EXPECT_EQ(listTexts(),
              (QStringList { "Visit", "1 Dec 2025", "Check-up", "3 Nov 2025 · Dr Rao · City Clinic" }));
    // The newer December visit heads the list but does not take the selection.
    EXPECT_EQ(visitPane()->visit().id, checkUp.id);
    QTest::mouseClick(card(QStringLiteral("Visit")), Qt::LeftButton);
    ASSERT_NE(visitPane(), nullptr);
    EXPECT_EQ(visitPane()->visit().id, december.id);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Visit"));

    choose(RecordsFilter::documents);
    EXPECT_EQ(listTexts(), (QStringList { "visit file", "visit · 1 KB", "lab.pdf", "report · 2 KB" }));
    EXPECT_EQ(detailTexts(), QStringList { QStringLiteral("Select a document to open it.") });

    // A document opens from its card; a failure says nothing.
    QTest::mouseClick(card(QStringLiteral("lab.pdf")), Qt::LeftButton);
    // Asserted, because first() on an empty list is not allowed.
    ASSERT_EQ(files.opener->contents.size(), 1);
    EXPECT_EQ(files.opener->contents.first(), QByteArray(1536, 'p'));
    files.opener->succeeds = false;
    QTest::mouseClick(card(QStringLiteral("visit file")), Qt::LeftButton);
    // The opener records failed attempts too, so the second click did reach it.
    EXPECT_EQ(files.opener->opened.size(), 2);
    EXPECT_EQ(snackText(), QString());

    // Another profile's page has none of them.
    store->switchProfile(store->profiles().at(1).id);
    page->rebuild();
    EXPECT_EQ(listTexts(), QStringList { QStringLiteral("No documents yet.") });
    // The rebuild also drops the old profile's visits, although the documents view is the one
    // showing.
    EXPECT_TRUE(page->visits().isEmpty());
}

TEST_F(RecordsScreenTest, TheFilterPillNamesTheViewAndListsTheFiltersWithACheck)
{
    open();
    RecordsFilterPill *pill = page->filterPill();
    // Samples the pill's fill near its left edge, halfway down. The 6 is in logical pixels and is
    // scaled by the device pixel ratio; the image height is already in device pixels.
    const auto face = [pill] {
        const QImage image = pill->grab().toImage();
        return image.pixelColor(6 * image.devicePixelRatio(), image.height() / 2).name();
    };
    EXPECT_EQ(pill->toolTip(), QStringLiteral("Filter records"));
    EXPECT_EQ(face(), LumenaryColors::surface().name());
    for (const RecordsFilter filter : recordsFilters()) {
        choose(filter);
        EXPECT_EQ(pill->accessibleDescription(), recordsFilterLabel(filter));
        QStringList labels;
        QStringList checked;
        // The menu is read again for every filter, as the check moves with the choice.
        for (QAction *action : pill->menu()->actions()) {
            labels.append(action->text());
            // The chosen item must have both an icon and bold type; either alone does not count as
            // checked.
            if (!action->icon().isNull() && action->font().bold())
                checked.append(action->text());
        }
        EXPECT_EQ(labels, (QStringList { "All records", "Reports", "Visits", "Documents", "By day" }));
        EXPECT_EQ(checked, QStringList { recordsFilterLabel(filter) });
        // Filled in ink while the view is narrowed.
        EXPECT_EQ(face(),
                  (filter == RecordsFilter::all ? LumenaryColors::surface() : LumenaryColors::ink()).name());
    }
}

TEST_F(RecordsScreenTest, EveryControlIsReachableAndNamed)
{
    addHistory();
    // Gives the documents view a card to check; without a file it would show just its empty text.
    store->addAttachmentBytes("pdf", QStringLiteral("report"), lipids.id, QStringLiteral("application/pdf"),
                              QStringLiteral("lab.pdf"));
    open();
    for (const RecordsFilter filter : recordsFilters()) {
        choose(filter);
        expectControlsReachableAndNamed(page, recordsFilterLabel(filter).toUtf8().constData());
    }
}

TEST_F(RecordsScreenTest, ALongListMakesItsCardsAsTheyScrollIntoViewInOrder)
{
    // One report a day from 1 January puts Panel 119 on 30 April 2025, at the top, and Panel 0 at
    // the bottom.
    constexpr int reports = 120;
    const QDateTime first(QDate(2025, 1, 1), QTime(8, 0));
    for (int i = 0; i < reports; ++i)
        addReport(QStringLiteral("Panel %1").arg(i), first.addDays(i),
                  { line(QStringLiteral("glu"), QStringLiteral("5")) });
    open();
    // The bounds are loose because the number of cards made at first depends on how many fit the
    // window.
    const qsizetype madeFirst = cards().size();
    EXPECT_GT(madeFirst, 0);
    EXPECT_LT(madeFirst, reports);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Panel 119"));

    // A scroll area's content is a child of its viewport, so the area is two parents up.
    auto *scroll = qobject_cast<QScrollArea *>(page->listContent()->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    QScrollBar *bar = scroll->verticalScrollBar();
    // Making rows can lengthen the list, so each poll scrolls to the current maximum again. The
    // events processed between polls give the page time to add cards, for up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            bar->setValue(bar->maximum());
            return cards().size() == reports;
        },
        5000))
        << cards().size() << " cards made";
    EXPECT_EQ(cards().constLast()->accessibleName(), QStringLiteral("Panel 0"));

    // Tab goes from card to card across the rows made later, newest first.
    const QList<SelectableCard *> all = cards();
    // Focus is set anew for each pair, so every step is tested on its own, and the assertion stops
    // at the first broken link.
    for (qsizetype i = 0; i + 1 < all.size(); ++i) {
        all.at(i)->setFocus();
        QTest::keyClick(all.at(i), Qt::Key_Tab);
        ASSERT_TRUE(all.at(i + 1)->hasFocus()) << "after " << all.at(i)->accessibleName().toStdString();
    }

    // A card made late selects; a new report keeps every row made and the focus.
    QTest::keyClick(all.constLast(), Qt::Key_Return);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Panel 0"));
    // Day 120 is 1 May, newer than all the others, so the new row goes in above the existing ones.
    addReport(QStringLiteral("Newest"), first.addDays(reports),
              { line(QStringLiteral("glu"), QStringLiteral("5")) });
    page->rebuild();
    settle();
    // All 121 cards must exist without scrolling again; starting over with the first few rows
    // would also lose the focused card at the bottom.
    EXPECT_EQ(cards().size(), reports + 1);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Panel 0"));
    // The card is looked up again by title, since the rebuild may have replaced the earlier
    // objects.
    EXPECT_TRUE(card(QStringLiteral("Panel 0"))->hasFocus());
}

TEST_F(RecordsScreenTest, AFileAttachedInThePaneIsInDocumentsAtOnce)
{
    addHistory();
    open();
    EXPECT_TRUE(page->documents().isEmpty());

    // The file to pick is queued before the button asks for one.
    files.picker->queued.append({ writeFile(QStringLiteral("lab.pdf"), "%PDF") });
    press(page->detail(), QStringLiteral("Attach original"));
    settle();
    // The document is already there, although the documents view has not been chosen yet.
    EXPECT_EQ(page->documents().size(), 1);
    choose(RecordsFilter::documents);
    // The file holds 4 bytes, which round down to 0 KB.
    EXPECT_EQ(listTexts(), (QStringList { "lab.pdf", "report · 0 KB" }));
}
