/*
 * Checks the panel of today's dose times in its two modes, a one-card summary and a list of tiles,
 * against a real store. Each test builds a panel on the fixture's store and reads it back as plain
 * text through summaryOf() or tileTexts(). Marks are written either straight into the store,
 * followed by reload(), or by pressing a tile's button, which must write the mark and run the
 * change callback by itself. One test has no profile at all, and another makes the database refuse
 * the write.
 */
#include "features/medicines/todays_doses_panel.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"
#include "widgets/selectable_card.h"

#include <QVBoxLayout>

namespace corvane {
namespace {

class TodaysDosesPanelTest : public ScreenFixture
{
protected:
    // Monday 5 January 2026, 09:30: a medicine with three dose times today.
    void addMetformin()
    {
        // The profile must exist first: the next statement dereferences the active profile's id,
        // which is empty when no profile is active.
        profileId = addProfile(QStringLiteral("Asha")).id;
        metformin = store->addMedication(*store->activeProfileId(),
                                         { .name = QStringLiteral("Metformin"),
                                           .kind = QStringLiteral("allopathic"),
                                           .strength = QStringLiteral("500 mg") });
        store->addMedicationSchedule(metformin, { "08:00", "13:00", "20:00" });
    }

    // Whole hours on the fixture clock's date, so today(13) names the 13:00 slot that
    // addMetformin() scheduled.
    QDateTime today(int hour) const { return QDateTime(clock.now().date(), QTime(hour, 0)); }

    // The texts of the visible labels of each tile, in order.
    static QStringList tileTexts(TodaysDosesPanel *panel)
    {
        QStringList tiles;
        for (QFrame *card : panel->findChildren<QFrame *>()) {
            // QLabel is itself a QFrame, so the search also returns the labels; the "kind"
            // property keeps the tiles alone. isVisibleTo() asks about the tile relative to the
            // panel, whether or not the panel itself is on screen.
            if (card->property("kind") != QStringLiteral("innerCard") || !card->isVisibleTo(panel))
                continue;
            QStringList parts;
            for (QLabel *label : card->findChildren<QLabel *>())
                parts.append(label->text());
            // Buttons are gathered after the labels and put in brackets, so a tile reads "8:00
            // AM|Metformin|Allopathic · 500 mg|[Skip]|[Taken]" wherever its buttons sit in the
            // layout.
            for (QAbstractButton *button : card->findChildren<QAbstractButton *>())
                parts.append(QLatin1Char('[') + button->text() + QLatin1Char(']'));
            tiles.append(parts.join(QLatin1Char('|')));
        }
        return tiles;
    }

    static QString summaryOf(TodaysDosesPanel *panel)
    {
        // The counts are read from the card's accessible description; without a card the result is
        // an empty string, which fails the comparison instead of crashing.
        auto *card = panel->findChild<SelectableCard *>();
        return card ? card->accessibleDescription() : QString();
    }

    // Both ids stay empty until addMetformin() has run.
    QString profileId;
    QString metformin;
};

TEST_F(TodaysDosesPanelTest, SummaryCountsWhatIsLeftToTake)
{
    addMetformin();
    int taps = 0;
    auto *panel
        = new TodaysDosesPanel(*store, {}, false, TodaysDosesMode::masterCard, true, [&taps] { ++taps; });
    show(panel);
    EXPECT_EQ(summaryOf(panel), "3 to take · 3 today");
    EXPECT_TRUE(panel->findChild<SelectableCard *>()->isSelected());

    // A skipped dose leaves the "to take" count just as a taken one does: 3 slots less 1 taken and
    // 1 skipped gives 1, while the day's total stays 3.
    store->logMedicationTaken(profileId, metformin, today(8));
    store->logMedicationSkipped(profileId, metformin, today(13));
    panel->reload();
    EXPECT_EQ(summaryOf(panel), "1 to take · 3 today");

    store->logMedicationTaken(profileId, metformin, today(20));
    panel->reload();
    // Two taken and one skipped make the 3 logged.
    EXPECT_EQ(summaryOf(panel), "3 logged · all marked");

    // The card is looked up again for each check, so no pointer is held across a reload.
    panel->setSelected(false);
    EXPECT_FALSE(panel->findChild<SelectableCard *>()->isSelected());
    QTest::mouseClick(panel->findChild<SelectableCard *>(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST_F(TodaysDosesPanelTest, WithoutAProfileBothModesSayThereAreNoDoses)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *summary = new TodaysDosesPanel(*store, {}, false, TodaysDosesMode::masterCard, false);
    auto *list = new TodaysDosesPanel(*store, {}, true, TodaysDosesMode::detailList, false);
    column->addWidget(summary);
    column->addWidget(list);
    show(page);

    EXPECT_FALSE(summary->isLoading());
    EXPECT_EQ(summaryOf(summary), "No dose times for today");
    // Said on the page, in no box that could pass for a field.
    EXPECT_TRUE(tileTexts(list).isEmpty());
    QStringList shown;
    for (QLabel *label : list->findChildren<QLabel *>()) {
        if (label->isVisibleTo(list))
            shown.append(label->text());
    }
    // The exact comparison also fails on an extra visible label or a changed order.
    EXPECT_EQ(shown,
              (QStringList { "No dose times for today", "Add times on a medicine to see them here." }));
}

TEST_F(TodaysDosesPanelTest, TakenWritesOnceCallsBackAndShowsTheMark)
{
    addMetformin();
    // One slot is marked beforehand, to show that a marked tile has its status in place of the two
    // buttons and that a press on another tile leaves it alone.
    store->logMedicationSkipped(profileId, metformin, today(13));
    int changes = 0;
    auto *panel = new TodaysDosesPanel(
        *store, [&changes] { ++changes; }, false, TodaysDosesMode::detailList, false);
    show(panel);
    EXPECT_EQ(tileTexts(panel),
              QStringList({ "8:00 AM|Metformin|Allopathic · 500 mg|[Skip]|[Taken]",
                            "1:00 PM|Metformin|Allopathic · 500 mg|Skipped",
                            "8:00 PM|Metformin|Allopathic · 500 mg|[Skip]|[Taken]" }));

    press(panel, "Taken Metformin at 8:00 AM");

    EXPECT_EQ(changes, 1);
    const QList<MedicationDoseSlot> slots = store->listTodaysDoses(profileId);
    EXPECT_EQ(slots.at(0).status, QStringLiteral("taken"));
    // The 20:00 slot must stay unmarked: the press belongs to one dose time, not to the medicine's
    // whole day.
    EXPECT_EQ(slots.at(2).status, std::nullopt);
    // Widgets given to deleteLater() remain children until their deferred delete is handled, and
    // tileTexts() would still find them. Flushing those events leaves the tiles that are current.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tileTexts(panel),
              QStringList({ "8:00 AM|Metformin|Allopathic · 500 mg|Taken",
                            "1:00 PM|Metformin|Allopathic · 500 mg|Skipped",
                            "8:00 PM|Metformin|Allopathic · 500 mg|[Skip]|[Taken]" }));
}

TEST_F(TodaysDosesPanelTest, FailedWriteKeepsTheButtonsAndSaysWhy)
{
    addMetformin();
    // The trigger aborts an insert into the log with the text "disk full", so the write fails
    // inside SQLite and that text has to reach the message shown to the user.
    store->db().execute(QStringLiteral("CREATE TRIGGER refuse_marks BEFORE INSERT ON medication_log "
                                       "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    int changes = 0;
    auto *panel = new TodaysDosesPanel(
        *store, [&changes] { ++changes; }, true, TodaysDosesMode::detailList, false);
    show(panel);

    press(panel, "Skip Metformin at 8:00 AM");

    // The callback announces a stored change, so a refused write must not run it.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(snackText(), QStringLiteral("Could not mark the dose: disk full"));
    EXPECT_EQ(store->listTodaysDoses(profileId).at(0).status, std::nullopt);
    EXPECT_TRUE(tileTexts(panel).at(0).endsWith("[Skip]|[Taken]"));
}

} // namespace
} // namespace corvane
