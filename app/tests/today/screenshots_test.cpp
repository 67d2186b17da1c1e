/*
 * Fills a store with about six weeks of made-up family health data and saves pictures of four
 * views, once in the light theme and once in the dark. SetUp does the seeding in time order,
 * moving the fixture's clock from the first day to the morning of 5 January 2026. The ids it keeps
 * in the fixture tell the test which habits to open. Values follow fixed formulas instead of
 * random numbers, so the seeded data is the same on each run. The checks cover only whether a
 * picture was saved, not how it looks.
 */
#include "features/today/habit_day_log_dialog.h"
#include "features/today/habit_detail.h"
#include "features/today/habit_editor.h"
#include "features/today/habits_screen.h"
#include "features/today/today_screen.h"
#include "platform/preferences.h"
#include "support/catalog_file.h"
#include "support/screen_fixture.h"
#include "support/screenshot.h"

#include <QDir>
#include <QFile>

namespace corvane {
namespace {

// Pictures of the today page, the habits page, the habit editor and the
// day-log dialog for a person to look at; skipped unless
// CORVANE_SCREENSHOT_DIR names a folder.
class TodayScreenshots : public ScreenFixture
{
protected:
    // The order matters: the folder check comes first so that a skipped run does no work, then the
    // catalogue is exchanged, and the window is sized after the store has been reopened.
    void SetUp() override
    {
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        ScreenFixture::SetUp();
        // A catalogue that names the test the water habit is linked to.
        store.reset();
        // The store is let go before its catalogue is replaced. The copy in the documents folder
        // is deleted as well, so that reopen() does not find the earlier one there.
        writeCatalogFile(shippedCatalogPath(), QStringLiteral("2"),
                         { "INSERT INTO parameter VALUES ('hba1c', 'HbA1c', NULL, '%', NULL)" });
        QFile::remove(QDir(documentsDir()).filePath(QStringLiteral("catalog.db")));
        reopen();
        window->resize(1440, 900);
        navigator->setGeometry(window->rect());
        // The clock is set back to 26 November 2025, the day of the oldest log below, so the
        // profiles and habits are added no later than their first entries.
        clock.setNow(QDateTime(QDate(2026, 1, 5), QTime(7, 0)).addDays(-40));
        asha = addProfile(QStringLiteral("Asha")).id;
        // A second profile with its own medicine and habit gives the family part of the today page
        // something to show.
        const QString ravi = addProfile(QStringLiteral("Ravi")).id;
        const QDate today(2026, 1, 5);
        const QString metformin = store->addMedication(asha,
                                                       { .name = QStringLiteral("Metformin"),
                                                         .kind = QStringLiteral("allopathic"),
                                                         .strength = QStringLiteral("500 mg") });
        store->addMedicationSchedule(metformin, { QStringLiteral("08:00"), QStringLiteral("20:00") });
        const QString vitaminD = store->addMedication(
            asha, { .name = QStringLiteral("Vitamin D"), .kind = QStringLiteral("allopathic") });
        store->addMedicationSchedule(vitaminD, { QStringLiteral("09:00") });
        const QString thyro = store->addMedication(
            ravi, { .name = QStringLiteral("Levothyroxine"), .kind = QStringLiteral("allopathic") });
        store->addMedicationSchedule(thyro, { QStringLiteral("07:00") });
        // This habit has a goal, a unit, a reminder and a linked chart, so its detail page and
        // editor have most fields filled.
        water = store->addHabit(asha,
                                { .title = QStringLiteral("Drink water"),
                                  .kind = QStringLiteral("count"),
                                  .goalValue = 8,
                                  .unitLabel = QStringLiteral("glasses"),
                                  .daysMask = QStringLiteral("1111111"),
                                  .reminderEnabled = true,
                                  .reminderHm = QStringLiteral("09:00"),
                                  .chartCodes = { QStringLiteral("hba1c") } },
                                QStringLiteral("water"));
        // No unit is given, and the mask leaves the weekend off.
        walk = store->addHabit(asha,
                               { .title = QStringLiteral("Evening walk"),
                                 .kind = QStringLiteral("duration"),
                                 .goalValue = 30,
                                 .daysMask = QStringLiteral("1111100") });
        const QString stretch = store->addHabit(asha,
                                                { .title = QStringLiteral("Stretch"),
                                                  .kind = QStringLiteral("yes_no"),
                                                  .daysMask = QStringLiteral("1111111") });
        store->addHabit(ravi,
                        { .title = QStringLiteral("No sugar"),
                          .kind = QStringLiteral("yes_no"),
                          .daysMask = QStringLiteral("1111111") });
        // The remainders vary the amounts in a repeatable way. Water runs from 2 to 10 against a
        // goal of 8, so full and partial days both occur: 40 days back gives 2 + 200 % 9 = 4, and
        // yesterday gives 2 + 5 = 7.
        for (int back = 40; back >= 1; --back) {
            const QDate day = today.addDays(-back);
            const QString key = day.toString(QStringLiteral("yyyy-MM-dd"));
            store->addHabitLogEntry(water, asha, asha, key, QStringLiteral("count"),
                                    { .value = double(2 + (back * 5) % 9), .goalValue = 8 });
            // Every third day has no walk. The other amounts run from 15 to 35 minutes in steps of
            // 5, on both sides of the goal of 30. Weekends get logs too, although the mask has
            // them off.
            if (back % 3 != 0)
                store->addHabitLogEntry(walk, asha, asha, key, QStringLiteral("duration"),
                                        { .value = double(15 + (back * 5) % 25), .goalValue = 30 });
            if (back % 2 == 0)
                store->addHabitLogEntry(stretch, asha, asha, key, QStringLiteral("yes_no"), { .done = true });
        }
        // The week of medicines is uneven on purpose of display: the morning dose is taken daily,
        // the evening dose on every second day, and vitamin D is missed on 2 January.
        for (int back = 6; back >= 1; --back) {
            const QDate day = today.addDays(-back);
            store->logMedicationTaken(asha, metformin, QDateTime(day, QTime(8, 0)));
            if (back % 2 == 0)
                store->logMedicationTaken(asha, metformin, QDateTime(day, QTime(20, 0)));
            if (back != 3)
                store->logMedicationTaken(asha, vitaminD, QDateTime(day, QTime(9, 0)));
        }
        // Today's water is left at 3 of 8, so the current day shows a habit in progress.
        store->addHabitLogEntry(water, asha, asha, QStringLiteral("2026-01-05"), QStringLiteral("count"),
                                { .value = 3, .goalValue = 8 });
        store->upsertHabitDayNote(water, QStringLiteral("Drink water"), asha, QStringLiteral("2026-01-04"),
                                  QStringLiteral("Long hike, drank a lot more than usual."));
        // The history is in place, so the clock now moves to the moment the pictures show. Of
        // today's doses just the 08:00 one is logged, which leaves the others open.
        clock.setNow(QDateTime(today, QTime(9, 30)));
        store->logMedicationTaken(asha, metformin, QDateTime(today, QTime(8, 0)));
        QList<ManualObservationInput> lines;
        // The array is indexed by days back, so 6400 belongs to today and 2100 to 31 December.
        // Today's reading is placed at 09:00 because 21:00 would lie after the clock's 09:30.
        for (int back = 5; back >= 0; --back) {
            const int steps[] = { 6400, 9100, 12345, 3999, 8000, 2100 };
            store->addManualPanel(QDateTime(today.addDays(-back), QTime(back == 0 ? 9 : 21, 0)), asha,
                                  QStringLiteral("Steps"),
                                  { line(QStringLiteral("steps"), QString::number(steps[back])) });
        }
        // The two blood pressure values go in as separate lines of one panel and so share a time.
        // The footer needs both to show a reading.
        store->addManualPanel(QDateTime(today, QTime(7, 0)), asha, QStringLiteral("Morning"),
                              { line(QStringLiteral("sleep_hrs"), QStringLiteral("7.5"), QStringLiteral("h")),
                                line(QStringLiteral("weight"), QStringLiteral("64.2"), QStringLiteral("kg")),
                                line(QStringLiteral("bp_sys"), QStringLiteral("118")),
                                line(QStringLiteral("bp_dia"), QStringLiteral("76")) });
        // Two profiles were added, so the one to be shown is chosen explicitly.
        store->switchProfile(asha);
    }

    QString out;
    QString asha;
    QString water;
    QString walk;
    // The settings live in a file under the fixture's own folder, so a run does not read or change
    // a person's settings.
    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
};

} // namespace

TEST_F(TodayScreenshots, TodayHabitsEditorAndDayLog)
{
    // The pages are built anew for each theme, after the theme has been applied.
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        show(new TodayScreen(
            *store, preferences, [] {}, true, [] {}, [] {}));
        EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("today-%1").arg(tag)));

        auto *habits = new HabitsScreen(
            *store, [] {}, true);
        show(habits);
        // The detail is opened on the water habit, the one with the note, the linked chart and 40
        // days of history.
        habits->openDetail(water);
        EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("habits-%1").arg(tag)));

        // The capture is queued before the editor is opened and runs once it is up. Dismissing the
        // editor at the end lets the test go on. The lambda holds references to locals of this
        // loop pass, so it has to run before the pass ends.
        later([&] {
            EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("habit-editor-%1").arg(tag)));
            top()->dismiss();
        });
        showHabitEditor(habits, *store, store->getHabit(water));

        later([&] {
            EXPECT_TRUE(saveScreenshot(window.get(), out, QStringLiteral("habit-day-log-%1").arg(tag)));
            top()->dismiss();
        });
        // 2 January is three days back, a Friday on which the loop in SetUp skipped the walk, so
        // the dialog shows a due day without an entry.
        showHabitDayLogDialog(habits, *store->getHabit(walk), QStringLiteral("2026-01-02"), {}, *store);
    }
}

} // namespace corvane
