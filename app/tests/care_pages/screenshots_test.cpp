/*
 * Renders the visits, reminders and doctors screens and their dialogs in the light and dark
 * themes, and saves each view under a name that ends in its theme. The output folder is read
 * first, and without one the fixture stops before building anything. Otherwise content() fills the
 * store once, and each theme pass builds new screens over that data. Dialogs are pictured by steps
 * that run while they are open, and the checks are mainly that each picture could be saved.
 */
#include "care_pages_fixture.h"

#include "features/doctor/doctors_screen.h"
#include "features/medicines/dose_wait_controller.h"
#include "features/visits/care_screen.h"
#include "features/visits/reminder_form.h"
#include "features/visits/reminders_screen.h"
#include "features/visits/visit_editor.h"
#include "platform/preferences.h"
#include "support/screenshot.h"

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>

namespace corvane {
namespace {

// Pictures of the care pages and dialogs for a person to look at; run under
// Xvfb by scripts/screenshots.sh. Skipped unless CORVANE_SCREENSHOT_DIR is set.
class CareScreenshots : public CarePagesFixture
{
protected:
    void SetUp() override
    {
        out = screenshotDir();
        // The skip returns from SetUp() at once, so neither the window nor the store is prepared
        // and the test body does not run.
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        CarePagesFixture::SetUp();
        window->resize(1200, 820);
        // The navigator is given the window's new size by hand, so that the page fills the
        // picture.
        navigator->setGeometry(window->rect());
        content();
    }

    void content()
    {
        // The doctors are stored with their details before the visits name them, so the visits
        // join these full records.
        store->upsertProvider(profileId, { .name = QStringLiteral("Dr Meera Rao"),
                                           .specialty = QStringLiteral("Endocrinology"),
                                           .clinic = QStringLiteral("City Clinic"),
                                           .phone = QStringLiteral("+91 98450 12345") });
        store->upsertProvider(profileId, { .name = QStringLiteral("Dr Arjun Iyer"), .specialty = QStringLiteral("ENT") });
        const VisitRecord thyroid
            = addVisit(QDateTime(QDate(2025, 12, 18), QTime(10, 0)), QStringLiteral("Thyroid review"),
                       QStringLiteral("Dr Meera Rao"), QStringLiteral("2026-03-18"));
        // addVisit() of the fixture takes no diagnosis or notes, so they are added by an update
        // that passes the other values again.
        store->updateVisit(thyroid.id, profileId,
                           { .doctorName = QStringLiteral("Dr Meera Rao"),
                             .visitedAt = thyroid.visitedAt,
                             .reason = thyroid.reason,
                             .diagnosis = QStringLiteral("TSH slightly high; dose raised to 75 mcg"),
                             .notes = QStringLiteral("Recheck TSH in 12 weeks, fasting not needed"),
                             .followUpDate = thyroid.followUpDate });
        // The last argument ties the medicine to the thyroid visit.
        store->addMedication(profileId, { .name = QStringLiteral("Levothyroxine"), .kind = QStringLiteral("allopathic"),
                                          .strength = QStringLiteral("75 mcg"),
                                          .instructions = QStringLiteral("Before breakfast") },
                             thyroid.id);
        addVisit(QDateTime(QDate(2025, 12, 2), QTime(17, 0)), QStringLiteral("Ear pain"), QStringLiteral("Dr Arjun Iyer"));
        addVisit(QDateTime(QDate(2025, 9, 14), QTime(9, 0)), QStringLiteral("Annual check-up"),
                 QStringLiteral("Dr Meera Rao"));
        // This reminder and the next one cover a weekly custom one with notes and a three-monthly
        // retest with a code.
        store->addReminder(profileId, QStringLiteral("custom"), QStringLiteral("Weigh in"),
                           QDateTime(QDate(2026, 1, 12), QTime(8, 0)), std::nullopt, QStringLiteral("FREQ=WEEKLY"),
                           QStringLiteral("Same scale, before breakfast"));
        store->addReminder(profileId, QStringLiteral("retest"), QStringLiteral("Retest HbA1c"),
                           QDateTime(QDate(2026, 4, 2), QTime(9, 0)), QStringLiteral("hba1c"),
                           QStringLiteral("FREQ=MONTHLY;INTERVAL=3"));
    }

    void save(const QString &name) { EXPECT_TRUE(saveScreenshot(window.get(), out, name)); }

    // Called before the page is shown, so the property is there when styles are first applied. A
    // plain QWidget paints a style sheet background only with WA_StyledBackground set.
    QWidget *paper(QWidget *page)
    {
        page->setProperty("surface", QStringLiteral("paper"));
        page->setAttribute(Qt::WA_StyledBackground);
        return page;
    }

    // Stays empty when no folder is set, which is the case SetUp() skips.
    QString out;
    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
};

TEST_F(CareScreenshots, PagesAndDialogs)
{
    DoseWaitController doseWait(preferences, clock, notifications);
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        // Applied before the screens are built, so each one is created under the theme it is
        // pictured in.
        applyLumenaryTheme(b);

        auto *visits = new CareScreen(*store, [] { }, true, services());
        show(paper(visits));
        save(QStringLiteral("visits-%1").arg(tag));
        // Queued before edit() opens the editor. The step uses locals of this pass by reference,
        // so it has to run before the pass ends.
        later([&] {
            save(QStringLiteral("visit-editor-%1").arg(tag));
            // The medicine row with the library's names for what is typed.
            TextField *name = field(top(), QStringLiteral("Medication name"));
            // Goes through all the ancestors and not just the nearest scroll area, since an outer
            // one may have to scroll too. The 120 pixel margin leaves room around the field for
            // the suggestions.
            for (QWidget *up = name->parentWidget(); up; up = up->parentWidget()) {
                if (auto *area = qobject_cast<QScrollArea *>(up))
                    area->ensureWidgetVisible(name, 0, 120);
            }
            type(top(), QStringLiteral("Medication name"), QStringLiteral("amox"));
            save(QStringLiteral("visit-editor-medicines-%1").arg(tag));
            // Closes the editor without pressing Save, so the second theme starts from the same
            // visit.
            top()->dismiss();
        });
        visits->pane()->edit();

        auto *reminders = new RemindersScreen(*store, [] { }, true, services(), &doseWait);
        show(paper(reminders));
        // Takes the first reminder without a check, relying on content() having stored some.
        reminders->selectReminder(reminders->reminders().constFirst().id);
        save(QStringLiteral("reminders-%1").arg(tag));
        reminders->openTool(DoseWaitMode::countdown);
        save(QStringLiteral("reminders-timer-%1").arg(tag));
        reminders->showDoses();
        save(QStringLiteral("reminders-doses-%1").arg(tag));
        later([&] {
            type(top(), QStringLiteral("Title"), QStringLiteral("Retest Vitamin D"));
            save(QStringLiteral("reminder-form-%1").arg(tag));
            top()->dismiss();
        });
        reminders->add();

        auto *doctors = new DoctorsScreen(*store, [] { }, services());
        show(paper(doctors));
        // Selected by name because the first card would be the other doctor, who has fewer details
        // to show.
        doctors->select(QStringLiteral("dr meera rao"));
        save(QStringLiteral("doctors-%1").arg(tag));
        later([&] {
            save(QStringLiteral("add-doctor-%1").arg(tag));
            top()->dismiss();
        });
        doctors->addDoctor();
    }
}

// The edit dialog holding a saved file and three waiting to be saved, all of
// one name, at the smallest window and a larger one.
TEST_F(CareScreenshots, VisitEditorWithFilesOfOneName)
{
    const VisitRecord visit = store->listVisits(profileId).constFirst();
    clock.setNow(QDateTime(QDate(2025, 12, 18), QTime(11, 0)));
    // Already stored with the visit, unlike the three files below, which are only picked in the
    // dialog.
    store->addAttachmentBytes(QByteArray(2048, 's'), QStringLiteral("visit"), visit.id,
                              QStringLiteral("application/pdf"), QStringLiteral("scan.pdf"));
    // The folder is deleted when dir goes out of scope, so it is declared outside the loops that
    // hand out its paths.
    QTemporaryDir dir;
    QStringList picked;
    // Files of one name need a folder each. Two of them are 2048 bytes and match in size as well
    // as name; the third is 5120 bytes, which is 5 × 1024 and so reads as 5 KB.
    for (const auto &[folder, size] : { std::pair { "1", 2048 }, { "2", 2048 }, { "3", 5120 } }) {
        QDir(dir.path()).mkpath(QLatin1String(folder));
        QFile file(dir.filePath(QLatin1String(folder) + QStringLiteral("/scan.pdf")));
        // The file is closed when it goes out of scope at the end of each pass, so its bytes are
        // written out before a dialog reads it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        picked.append(file.fileName());
    }
    for (const QSize size : { QSize(1100, 700), QSize(1440, 900) }) {
        window->resize(size);
        navigator->setGeometry(window->rect());
        for (const Brightness b : { Brightness::light, Brightness::dark }) {
            applyLumenaryTheme(b);
            const QString tag
                = QStringLiteral("%1-%2").arg(size.width()).arg(b == Brightness::light ? "light" : "dark");
            show(paper(new QWidget));
            // Queued again on each pass, before the click that asks the picker for files.
            files.picker->queued.append(picked);
            onRoute(
                [&](Route *route) {
                    click(route, QStringLiteral("Add another file"));
                    // Found by its size, the one thing that sets the last file apart. If it is
                    // missing, the lookup records the failure, the scrolling is skipped and the
                    // picture is still taken.
                    QAbstractButton *last = buttonNamed(route, QStringLiteral("Remove scan.pdf, 5 KB"));
                    for (QWidget *up = last ? last->parentWidget() : nullptr; up; up = up->parentWidget()) {
                        if (auto *area = qobject_cast<QScrollArea *>(up))
                            area->ensureWidgetVisible(last, 0, 40);
                    }
                    save(QStringLiteral("visit-editor-files-of-one-name-%1").arg(tag));
                },
                [&] {
                    return promptEditVisit(
                        window.get(), [] {}, *store, visit, services());
                });
        }
    }
    // The theme is set without naming a window, so the dark one from the last pass could otherwise
    // carry over into later tests.
    applyLumenaryTheme(Brightness::light);
}

} // namespace
} // namespace corvane
