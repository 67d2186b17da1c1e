/*
 * Walks screens and dialogs through their interesting states and saves a picture of the window at
 * each one. eachWindow() calls a test's steps for every pairing of theme and size and passes a tag
 * that keeps the file names apart. save() then lets the window settle and writes the picture into
 * the chosen folder. What the pictures show is left to the eye: the checks here are mainly that a
 * picture could be saved. Data that a test adds to the household is written before eachWindow(),
 * so that the repeated rounds don't add it again.
 */
#include "fit_fixture.h"
#include "support/fit_check.h"
#include "support/screenshot.h"

#include "data/local_store.h"
#include "features/medicines/medicine_editor.h"
#include "features/medicines/medicines_screen.h"
#include "features/profile/profile_screen.h"
#include "features/profiles/edit_profile_dialog.h"
#include "features/records/records_filter.h"
#include "features/records/records_screen.h"
#include "features/tests/all_tests_screen.h"
#include "features/today/habit_editor.h"

#include <QMenu>

using namespace corvane;

namespace {

// Pictures of the screens this change mends, at the smallest window and a
// common one, light and dark, for a person to look at: the all-tests chart
// against reference ranges, dates and times in one pattern, the records
// pane beside visits and documents, a dialog's error and a refused Save.
// Skipped unless CORVANE_SCREENSHOT_DIR names a folder.
class ItemScreenshots : public FitFixture
{
protected:
    // GTEST_SKIP() returns from this method and the test body is not run, so the household is not
    // built when there is nowhere to save pictures.
    void SetUp() override
    {
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        FitFixture::SetUp();
    }

    // Runs shoot(tag) for each window, light and dark, with the window sized.
    void eachWindow(const std::function<void(const QString &tag)> &shoot)
    {
        for (const Brightness b : { Brightness::light, Brightness::dark }) {
            for (const QSize size : { smallestWindow, commonWindow }) {
                applyLumenaryTheme(b);
                window->resize(size);
                // The navigator is given the window's new rectangle directly, so that pages opened
                // by shoot() start at the size named in the tag. A light window of 400 by 800
                // would be tagged "light-400x800".
                navigator->setGeometry(window->rect());
                shoot(QStringLiteral("%1-%2x%3")
                          .arg(b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark"))
                          .arg(size.width())
                          .arg(size.height()));
            }
        }
        // Ends on the light theme, whichever one the last round used.
        applyLumenaryTheme(Brightness::light);
    }

    void save(const QString &name)
    {
        // Pending layout, paint and posted events are handled first, or the picture could show the
        // state before the last step. A failed save is reported without stopping the remaining
        // pictures.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(saveScreenshot(window.get(), out, name));
    }

    QString out;
};

// toggle() flips a test, so it is called just for those whose state is wrong: with tsh and ldl
// selected and glu_f and tsh wanted, ldl goes off, glu_f goes on and tsh is not touched. A code
// listed twice is still toggled once.
void selectOnly(AllTestsScreen *page, const QStringList &codes)
{
    for (const QString &code : page->selection()) {
        if (!codes.contains(code))
            page->toggle(code);
    }
    for (const QString &code : codes) {
        if (!page->selection().contains(code))
            page->toggle(code);
    }
}

} // namespace

TEST_F(ItemScreenshots, AllTestsChart)
{
    eachWindow([&](const QString &tag) {
        auto *page = new AllTestsScreen(*store, [] {}, true);
        show(page);
        QTest::qWait(0);
        // These three have ranges with both limits in the household's reports.
        selectOnly(page, { QStringLiteral("glu_f"), QStringLiteral("tsh"), QStringLiteral("hb") });
        save(QStringLiteral("chart-ranged-") + tag);
        // LDL has an upper limit alone, so this selection mixes it with two tests that have full
        // ranges.
        selectOnly(page, { QStringLiteral("glu_f"), QStringLiteral("tsh"), QStringLiteral("ldl") });
        save(QStringLiteral("chart-mixed-") + tag);
        selectOnly(page, { QStringLiteral("glu_f") });
        save(QStringLiteral("chart-glucose-") + tag);
        // Both of these have an upper limit and no lower one.
        selectOnly(page, { QStringLiteral("chol"), QStringLiteral("ldl") });
        save(QStringLiteral("chart-no-range-") + tag);
    });
}

TEST_F(ItemScreenshots, DatesAndTimes)
{
    // The editor below opens the first listed medicine again, so the times added here are the ones
    // it works on.
    const QString medicine = store->listMedications(ann.id).constFirst().id;
    store->addMedicationSchedule(medicine, { QStringLiteral("08:00"), QStringLiteral("20:00") });
    store->addHabit(ann.id, { .title = QStringLiteral("Evening walk"),
                              .kind = QStringLiteral("duration"),
                              .goalValue = 30,
                              .daysMask = QStringLiteral("1111111"),
                              .reminderEnabled = true,
                              .reminderHm = QStringLiteral("09:00") });
    eachWindow([&](const QString &tag) {
        auto *profile = new ProfileScreen(*store, [] {}, true, [](int) {});
        profile->setProperty("surface", QStringLiteral("paper"));
        // A QWidget subclass does not by itself paint a background set in a style sheet; this
        // attribute makes it do so.
        profile->setAttribute(Qt::WA_StyledBackground);
        show(profile);
        save(QStringLiteral("profile-history-") + tag);

        auto *medicines = new MedicinesScreen(*store, [] {}, true);
        show(medicines);
        medicines->selectMedicine(medicine);
        save(QStringLiteral("medicine-pane-") + tag);
        // The second function opens the dialog and the first works on it while it is open, so they
        // run in the opposite order to the one they are written in.
        onRoute(
            [&](Route *route) {
                save(QStringLiteral("medicine-editor-") + tag);
                // A refused Save: the message covers neither the title nor the actions.
                route->findChild<MedicineEditor *>()->addDoseRow(QStringLiteral("08:00"),
                                                                 QStringLiteral("1"));
                // The added row repeats 08:00, a time the medicine already has from the start of
                // this test.
                press(route, QStringLiteral("Save"));
                save(QStringLiteral("medicine-editor-refused-") + tag);
                // Leaves the dialog without storing the extra row, so the next round begins from
                // the same schedule.
                press(route, QStringLiteral("Cancel"));
            },
            [&] {
                return showMedicineEditorDialog(medicines, *store, {},
                                                store->listMedications(ann.id).constFirst());
            });

        // An empty page replaces the medicines screen, so the habit editor is pictured over a
        // plain background.
        show(new QWidget);
        onRoute([&](Route *) { save(QStringLiteral("habit-editor-") + tag); },
                [&] {
                    return showHabitEditor(navigator, *store, store->listHabits(ann.id).constFirst(),
                                           &notifications);
                });
    });
}

TEST_F(ItemScreenshots, RecordsBesideVisitsAndDocuments)
{
    // The household attached a file to the visit; this one belongs to a report, so the documents
    // list has files from both kinds of record.
    store->addAttachmentBytes(QByteArray("%PDF"), QStringLiteral("report"), lipids.id,
                              QStringLiteral("application/pdf"), QStringLiteral("lipid-profile.pdf"));
    eachWindow([&](const QString &tag) {
        auto *page = new RecordsScreen(*store, true);
        show(page);
        for (const RecordsFilter filter : { RecordsFilter::visits, RecordsFilter::documents }) {
            // One page serves both filters, so the events are run after each change before the
            // picture is taken.
            page->setFilter(filter);
            QTest::qWait(0);
            save(QStringLiteral("records-%1-")
                     .arg(filter == RecordsFilter::visits ? QStringLiteral("visits") : QStringLiteral("documents"))
                 + tag);
        }
    });
}

TEST_F(ItemScreenshots, ProfileDialogWithAWrongHeight)
{
    eachWindow([&](const QString &tag) {
        show(new QWidget);
        onRoute(
            [&](Route *dialog) {
                // Ann's stored height is 164. Pressing Save with 300 brings up the dialog's error,
                // and the picture is taken while the dialog is still open.
                type(dialog, QStringLiteral("Height (cm, optional)"), QStringLiteral("300"));
                press(dialog, QStringLiteral("Save"));
                save(QStringLiteral("profile-dialog-height-") + tag);
            },
            [&] { return showEditProfileDialog(navigator, annNow(), *store); });
    });
}
