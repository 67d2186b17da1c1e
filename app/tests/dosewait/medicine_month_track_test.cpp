/*
 * Checks a medicine's month card at three levels: the functions that count dose days and lay out
 * the calendar grid, the widget that loads a month from the store and moves between months, and
 * the colours it finally paints. The function tests feed in hand-made day states. The widget tests
 * log real doses through addMedicine() and read back figures, title and states. The last test
 * renders the card to images and measures contrast, because a missed day has to be visible in both
 * themes.
 */
#include "features/medicines/medicine_month_track.h"
#include "support/qt_printers.h"
#include "support/screen_fixture.h"

#include <QImage>

#include <cmath>

namespace corvane {
namespace {

// Keys are ISO dates as text, the form the widget's own states use. Nothing is validated here,
// which lets a test pass a key that is no date.
DoseDayStates statesOf(const QList<std::pair<const char *, DoseDayState>> &days)
{
    DoseDayStates states;
    for (const auto &[day, state] : days)
        states.insert(QString::fromLatin1(day), state);
    return states;
}

TEST(MonthTrackFigures, OnlyDoseDaysUpToTodayCount)
{
    using S = DoseDayState;
    const DoseDayStates states = statesOf({
        { "2026-01-01", S::Done },
        { "2026-01-02", S::Partial },
        { "2026-01-03", S::Skipped },
        { "2026-01-04", S::None },
        { "2026-01-05", S::Off },
        { "2026-01-06", S::None }, // today: counted though nothing is logged yet
        { "2026-01-07", S::Done }, // after today: never counted
        { "2026-01-08", S::Future },
        { "not a day", S::Done },
    });
    // Counted are the 1st to the 4th and today, which makes five. Off, Future and later days stay
    // out, and so does the key that is not a date. Only a Done day is taken; a partial one has a
    // figure of its own.
    EXPECT_EQ(countMonthDays(states, QDate(2026, 1, 6)),
              (MonthTrackCounts { .taken = 1, .counted = 5, .partial = 1, .skipped = 1 }));
    // Seen from the day before the first entry, every day lies ahead and all the figures are zero.
    EXPECT_EQ(countMonthDays(states, QDate(2025, 12, 31)), MonthTrackCounts {});
}

TEST(MonthTrackFigures, GridStartsOnMondayAndHasEveryDay)
{
    // The month may be given by any of its days. The blanks are the weekdays between Monday and
    // the 1st, so a month that begins on a Sunday has six.
    const struct
    {
        QDate month;
        int blanks;
        int days;
    } cases[] = {
        { QDate(2024, 1, 17), 0, 31 }, // begins on a Monday
        { QDate(2024, 9, 1), 6, 30 }, // begins on a Sunday
        { QDate(2024, 2, 29), 3, 29 }, // leap February, begins on a Thursday
        { QDate(2023, 2, 1), 2, 28 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.month.toString(Qt::ISODate).toStdString());
        const QList<MonthGridCell> cells = monthGridCells(c.month, {});
        // The list ends with the last day of the month; no blanks fill up the final week.
        ASSERT_EQ(cells.size(), c.blanks + c.days);
        for (int i = 0; i < c.blanks; ++i)
            EXPECT_EQ(cells.at(i).day, 0);
        // A day without a stored state is still given a cell, with None as its state.
        EXPECT_EQ(cells.at(c.blanks), (MonthGridCell { 1, DoseDayState::None }));
        EXPECT_EQ(cells.last().day, c.days);
    }
    const QList<MonthGridCell> cells
        = monthGridCells(QDate(2024, 9, 1), statesOf({ { "2024-09-02", DoseDayState::Skipped } }));
    // Six blanks and the 1st take indexes 0 to 6, so the 2nd is at index 7.
    EXPECT_EQ(cells.at(7), (MonthGridCell { 2, DoseDayState::Skipped }));
}

class MedicineMonthTrackTest : public ScreenFixture
{
protected:
    // A medicine taken twice a day since Tuesday 30 December 2025; the clock
    // stands on Monday 5 January 2026.
    MedicalItem addMedicine(const std::optional<QString> &instructions)
    {
        const QDateTime now = clock.now();
        // The clock is turned back so that profile, medicine and schedule are created on 30
        // December, and put back before the doses are logged. Days before that date then count as
        // Off rather than missed.
        clock.setNow(QDateTime(QDate(2025, 12, 30), QTime(7, 0)));
        const QString profile = addProfile(QStringLiteral("Asha")).id;
        const QString id = store->addMedication(profile,
                                                { .name = QStringLiteral("Metformin"),
                                                  .kind = QStringLiteral("allopathic"),
                                                  .instructions = instructions });
        store->addMedicationSchedule(id, { "08:00", "20:00" });
        clock.setNow(now);
        for (const auto &[day, taken, skipped] : std::initializer_list<std::tuple<QDate, int, int>> {
                 { QDate(2025, 12, 30), 2, 0 },
                 { QDate(2025, 12, 31), 2, 0 },
                 { QDate(2026, 1, 1), 2, 0 },
                 { QDate(2026, 1, 2), 1, 0 },
                 { QDate(2026, 1, 3), 0, 1 },
             }) {
            // Taken doses fill the 08:00 slot first, then 20:00, and skipped ones take what
            // follows. One taken dose of two makes 2 January partial, one skip with nothing taken
            // makes the 3rd skipped, and the 4th and 5th have no entries at all.
            for (int i = 0; i < taken + skipped; ++i) {
                const QDateTime slot(day, QTime(i == 0 ? 8 : 20, 0));
                if (i < taken)
                    store->logMedicationTaken(profile, id, slot);
                else
                    store->logMedicationSkipped(profile, id, slot);
            }
        }
        // The profile was made just above and holds this one medicine, so the first in the list is
        // the one wanted.
        return store->listMedications(profile).constFirst();
    }
};

TEST_F(MedicineMonthTrackTest, FiguresAndMonthsBackAndForth)
{
    auto *track = new MedicineMonthTrack(*store, addMedicine(QStringLiteral("After food")));
    show(track);

    EXPECT_FALSE(track->isLoading());
    EXPECT_EQ(track->month(), QDate(2026, 1, 1));
    EXPECT_EQ(track->monthTitle(), "January 2026");
    // 1st done, 2nd partial, 3rd skipped, 4th missed, today (5th) not yet logged.
    EXPECT_EQ(track->figures(), QStringList({ "1 of 5", "1", "1" }));
    // The states reach past today, with later days marked as Future; that keeps them out of the
    // five counted above.
    EXPECT_EQ(*track->states().find("2026-01-06"), DoseDayState::Future);

    // Back from January: December of the year before, every dose day taken.
    QTest::mouseClick(named<QAbstractButton>(track, "Previous month"), Qt::LeftButton);
    EXPECT_EQ(track->monthTitle(), "December 2025");
    // Only the 30th and 31st count, since the medicine did not exist earlier in December.
    EXPECT_EQ(track->figures(), QStringList({ "2 of 2", "0", "0" }));
    EXPECT_EQ(*track->states().find("2025-12-29"), DoseDayState::Off);

    track->shiftMonth(2);
    EXPECT_EQ(track->monthTitle(), "February 2026");
    // Two months on from December. Every day is still to come, so there is nothing to divide by,
    // and a dash stands in for "0 of 0".
    EXPECT_EQ(track->figures(), QStringList({ "—", "0", "0" }));

    track->shiftMonth(11);
    // Eleven months from February 2026 cross the end of the year; month() is again the first day
    // of the month reached.
    EXPECT_EQ(track->month(), QDate(2027, 1, 1));
}

TEST_F(MedicineMonthTrackTest, InstructionsShowOnlyWhenNotBlank)
{
    const MedicalItem medicine = addMedicine(QStringLiteral("   "));
    auto *track = new MedicineMonthTrack(*store, medicine);
    show(track);
    // Looks at the heading in the widget tree, so it answers false both when the label is hidden
    // and when there is none.
    const auto instructionsShown = [track] {
        for (QLabel *label : track->findChildren<QLabel *>()) {
            if (label->text() == "Instructions")
                return label->isVisibleTo(track);
        }
        return false;
    };
    EXPECT_FALSE(instructionsShown());

    // The id is unchanged, so this is an edit of the same medicine, and the section has to appear
    // without a new widget.
    MedicalItem withText = medicine;
    withText.instructions = QStringLiteral("After food");
    track->setMedication(withText);
    EXPECT_TRUE(instructionsShown());
}

TEST_F(MedicineMonthTrackTest, AnotherMedicineOpensOnTheCurrentMonthAndAMissingOneShowsNoFigures)
{
    const MedicalItem first = addMedicine(std::nullopt);
    auto *track = new MedicineMonthTrack(*store, first);
    show(track);
    track->shiftMonth(-1);
    // The same medicine given again (it was edited) stays on its month.
    track->setMedication(first);
    EXPECT_EQ(track->month(), QDate(2025, 12, 1));

    // An id the store does not know. The card must settle on an empty month and not keep anything
    // of the medicine shown before.
    MedicalItem gone;
    gone.id = QStringLiteral("no-such-medicine");
    gone.title = QStringLiteral("Gone");
    track->setMedication(gone);

    EXPECT_EQ(track->month(), QDate(2026, 1, 1));
    EXPECT_EQ(track->monthTitle(), "January 2026");
    EXPECT_TRUE(track->states().isEmpty());
    EXPECT_EQ(track->figures(), QStringList({ "—", "0", "0" }));
}

TEST_F(MedicineMonthTrackTest, AFailedLoadShowsAnEmptyMonthNotAnEndlessSpinner)
{
    const MedicalItem medicine = addMedicine(std::nullopt);
    // Switched on only after addMedicine(), which itself reads the medicine back from the store.
    failReadsOf(QStringLiteral("medication"));
    auto *track = new MedicineMonthTrack(*store, medicine);
    show(track);
    // The load has to clear the loading state on failure too, and the title still names the month.
    EXPECT_FALSE(track->isLoading());
    EXPECT_TRUE(track->states().isEmpty());
    EXPECT_EQ(track->figures(), QStringList({ "—", "0", "0" }));
    EXPECT_EQ(track->monthTitle(), QStringLiteral("January 2026"));
}

// The contrast ratio of two colours as the accessibility guidelines compute it.
double contrast(const QColor &a, const QColor &b)
{
    // Undoes the display curve of each channel, then weights the channels by how bright they look
    // to the eye.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1, and black against white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast against the colour of any pixel in the box.
double strongestContrast(const QImage &image, const QRect &box, const QColor &against)
{
    // 1 is the lowest ratio there is, and it is also the result for an empty box.
    double strongest = 1;
    // QRect's bottom() and right() are the last row and column inside the box, hence <= in both
    // loops.
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            strongest = std::max(strongest, contrast(image.pixelColor(x, y), against));
    }
    return strongest;
}

// A missed day must show on the card: the legend's swatch, and the edge of
// the day's cell (its number aside), stand at least 3:1 against the card.
TEST_F(MedicineMonthTrackTest, MissedDaysStandOutFromTheCardInBothThemes)
{
    const MedicalItem medicine = addMedicine(std::nullopt);
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        SCOPED_TRACE(b == Brightness::dark ? "dark" : "light");
        applyLumenaryTheme(b);
        auto *track = new MedicineMonthTrack(*store, medicine);
        show(track);
        // Read after the theme is applied, so the comparison uses the card colour of the theme
        // being tested.
        const QColor card = LumenaryColors::surface();

        // The swatch has no name to search by, so it is found as the first child widget beside the
        // "Missed" label. value(0) gives null when there is none, which the assertion below
        // reports.
        QWidget *swatch = nullptr;
        for (QLabel *label : track->findChildren<QLabel *>()) {
            if (label->text() == QStringLiteral("Missed"))
                swatch = label->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).value(0);
        }
        ASSERT_NE(swatch, nullptr);
        const QImage legend = swatch->grab().toImage();
        EXPECT_GE(strongestContrast(legend, legend.rect(), card), 3.0);

        // January 2026 begins on a Thursday: the 4th, missed, is the last
        // cell of the first week, under the row of initials.
        QWidget *grid = named<QWidget>(track, QStringLiteral("Month calendar"));
        const QImage cells = grid->grab().toImage();
        // Seven square columns with six gaps of 4 pixels. A grid 304 wide gives (304 - 24) / 7 =
        // 40, which puts the 4th at x = 6 * 44 = 264 and y = 44, one row below the initials.
        const int size = (grid->width() - 6 * 4) / 7;
        const QRect fourth(6 * (size + 4), size + 4, size, size);
        // Two pixels of the top edge, in its middle third. This keeps the day's number out of the
        // box, as its text colour could reach 3:1 even if the edge were invisible.
        const QRect topEdge(fourth.left() + size / 3, fourth.top(), size / 3, 2);
        EXPECT_GE(strongestContrast(cells, topEdge, card), 3.0);
    }
    // The theme is set for the whole application, so the light one is put back for the tests that
    // run after this.
    applyLumenaryTheme(Brightness::light);
}

} // namespace
} // namespace corvane
