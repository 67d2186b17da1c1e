/*
 * Saves pictures of the app's pages for looking at, and checks little more than that each could be
 * written. One fixture fills the store with a small history of reports, a file and a visit; a
 * second builds on it with a note, a medicine and a reminder. The two shell tests set a theme,
 * build a new shell under it, and move that shell from state to state with a save after each step.
 * The third test shows the attachments section on a bare page instead.
 */
#include "features/entry/manual_panel_screen.h"
#include "features/import/import_text_screen.h"
#include "features/import/report_review_screen.h"
#include "features/records/records_screen.h"
#include "features/records/report_detail.h"
#include "features/shell/desktop_shell.h"
#include "features/shell/sidebar.h"
#include "platform/biometrics.h"
#include "platform/preferences.h"
#include "records_fixture.h"
#include "security/app_lock_controller.h"
#include "support/screenshot.h"
#include "sync/lan_sync_service.h"
#include "theme/theme_controller.h"
#include "widgets/clinical_attachments.h"
#include "widgets/page_route.h"

#include <QRegularExpression>

using namespace corvane;

namespace {

// Pictures of the records page in the shell for a person to look at;
// scripts/screenshots.sh runs this under Xvfb. Skipped unless
// CORVANE_SCREENSHOT_DIR names a folder.
class RecordsScreenshots : public RecordsFixture
{
protected:
    void SetUp() override
    {
        // Looked up before the base setup, so a skipped test does not go through it. GTEST_SKIP
        // returns from this function, leaving sync unset.
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        RecordsFixture::SetUp();
        window->resize(1440, 900);
        navigator->setGeometry(window->rect());
        // Takes the store by reference, so it can't be made before the base setup has run.
        sync = std::make_unique<LanSyncService>(*store);
        history();
    }

    // GoogleTest calls this after a skipped SetUp too, when sync is still null and resetting it
    // does nothing. Shells are built with a reference to sync, so it is released after the base
    // teardown.
    void TearDown() override
    {
        RecordsFixture::TearDown();
        sync.reset();
    }

    // An EXPECT, so a picture that can't be written is reported and the remaining ones are still
    // taken.
    void save(const QString &name) { EXPECT_TRUE(saveScreenshot(window.get(), out, name)); }

    // Four reports on three days: two on 2 November, half an hour apart, and one each on 20
    // October and 14 August. The view by day thus has a shared day beside single ones, and the
    // file and the visit give the other filters something to show.
    void history()
    {
        const QDateTime nov2(QDate(2025, 11, 2), QTime(8, 0));
        // 5.8 lies above the upper limit of 4.0, so the thyroid report has a value out of range
        // beside one that is plain text.
        ManualObservationInput tsh
            = ranged(QStringLiteral("tsh"), QStringLiteral("5.8"), 0.4, 4.0, QStringLiteral("uIU/mL"));
        // The underscores and the long identifier at the end are part of the sample. The list is
        // expected to show this report as "Lipid Profile", the name by which a test below finds
        // its card.
        const ReportRecord lipids
            = addReport(QStringLiteral("Lipid_Profile_3f2b1c9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f"), nov2,
                        { ranged(QStringLiteral("ldl"), QStringLiteral("168"), std::nullopt, 130),
                          ranged(QStringLiteral("hdl"), QStringLiteral("35"), 40, std::nullopt),
                          ranged(QStringLiteral("glu"), QStringLiteral("90"), 70, 100) });
        addReport(QStringLiteral("Thyroid Profile"), nov2.addSecs(1800),
                  { tsh, line(QStringLiteral("vitd"), QStringLiteral("Positive")) });
        addReport(QStringLiteral("Complete Blood Count"), QDateTime(QDate(2025, 10, 20), QTime(9, 0)),
                  { ranged(QStringLiteral("hb"), QStringLiteral("13.4"), 12, 16, QStringLiteral("g/dL")) });
        addReport(QStringLiteral("Glucose check"), QDateTime(QDate(2025, 8, 14), QTime(7, 30)),
                  { ranged(QStringLiteral("glu"), QStringLiteral("104"), 70, 100) });
        // Filler bytes: this file is there to be listed, not to be opened.
        store->addAttachmentBytes(QByteArray(48'000, 'p'), QStringLiteral("report"), lipids.id,
                                  QStringLiteral("application/pdf"), QStringLiteral("lipid-profile.pdf"));
        store->upsertProvider(
            ann.id, { .name = QStringLiteral("Dr Meera Rao"), .clinic = QStringLiteral("City Clinic") });
        // Three days after the lipid report, so within the thirty whole days that link a visit to
        // a report. The report of 14 August is 83 days away and stays without one.
        store->addVisit(ann.id,
                        { .doctorName = QStringLiteral("Dr Meera Rao"),
                          .visitedAt = QDateTime(QDate(2025, 11, 5), QTime(10, 0)),
                          .reason = QStringLiteral("Cholesterol follow-up") });
    }

    // Target folder for the pictures; empty when the tests are skipped.
    QString out;
    Preferences preferences { root.filePath(QStringLiteral("prefs.ini")) };
    ThemeController theme { secureStorage };
    // Declared ahead of lock, which is built from it; members are initialised in the order they
    // are declared.
    UnsupportedBiometrics biometrics;
    AppLockController lock { secureStorage, biometrics, clock };
    std::unique_ptr<LanSyncService> sync;
};

// Every page of the shell, the family page and the pages pushed over them,
// at the smallest window the app allows and at 1440x900, light and dark:
// "pages-<width>x<height>-<page>-<brightness>".
class AllPagesScreenshots : public RecordsScreenshots
{
protected:
    void SetUp() override
    {
        RecordsScreenshots::SetUp();
        // The skip in the parent's SetUp ended that function but not this one. Without this check
        // the lines below would use a store that was not set up.
        if (IsSkipped())
            return;
        // A note for a single day, start and end being the same, tied to the TSH chart two days
        // after the thyroid report.
        store->addNote(ann.id,
                       { .title = QStringLiteral("Started levothyroxine"),
                         .body = QStringLiteral("Started levothyroxine 50 mcg before breakfast."),
                         .whenKind = QStringLiteral("day"),
                         .startYmd = QStringLiteral("2025-11-04"),
                         .endYmd = QStringLiteral("2025-11-04"),
                         .chartCodes = { QStringLiteral("tsh") },
                         .tags = { QStringLiteral("Doctor said") } });
        store->addMedication(ann.id,
                             { .name = QStringLiteral("Levothyroxine"),
                               .kind = QStringLiteral("allopathic"),
                               .strength = QStringLiteral("50 mcg"),
                               .instructions = QStringLiteral("Before breakfast") });
        // The rule repeats every six months, and the first date is itself six months after the
        // lipid report of 2 November.
        store->addReminder(ann.id, QStringLiteral("retest"), QStringLiteral("Retest lipids"),
                           QDateTime(QDate(2026, 5, 2), QTime(9, 0)), QStringLiteral("ldl"),
                           QStringLiteral("FREQ=MONTHLY;INTERVAL=6"));
    }

    // Sets both sizes together, so that what the navigator shows fills the picture.
    void resizeWindow(const QSize &size)
    {
        window->resize(size);
        navigator->setGeometry(window->rect());
    }

    // Turns a page title into part of a file name: lower case, with each run of other characters
    // replaced by one hyphen, so "Import & review" would become "import-review". Hyphens at the
    // ends are not trimmed.
    static QString slug(const QString &title)
    {
        QString slug = title.toLower();
        slug.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
        return slug;
    }

    // Pushes one page over the shell, saves it and takes it away again. Events are processed after
    // opening so that the page is laid out for the picture, and after dismissing so that the next
    // page starts from the bare shell.
    void pushAndSave(DesktopShell *shell, QWidget *page, const QString &name)
    {
        (new PageRoute(page))->open(shell);
        QApplication::processEvents();
        save(name);
        top()->dismiss();
        QApplication::processEvents();
    }
};

} // namespace

// Four rounds, two sizes by two themes, with the same tour of pages in each.
TEST_F(AllPagesScreenshots, EveryPageAtTheSmallestWindowAndAt1440x900)
{
    for (const QSize size : { QSize(1100, 700), QSize(1440, 900) }) {
        resizeWindow(size);
        for (const Brightness b : { Brightness::light, Brightness::dark }) {
            const QString prefix = QStringLiteral("pages-%1x%2-").arg(size.width()).arg(size.height());
            const QString suffix
                = b == Brightness::light ? QStringLiteral("-light") : QStringLiteral("-dark");
            // Joins the parts of a file name. In the first round "family" becomes
            // "pages-1100x700-family-light", so rounds don't overwrite each other's pictures.
            const auto name = [&](const QString &page) -> QString { return prefix + page + suffix; };
            // Applied before the shell is built, so that its widgets are created under the theme
            // being pictured.
            applyLumenaryTheme(b);
            auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
            show(shell);
            for (int index = 0; index < DesktopShell::pageCount; ++index) {
                shell->selectPage(index);
                QApplication::processEvents();
                save(name(slug(DesktopShell::pageTitle(index, false))));
            }
            // Index 4 is the records page, as the cast in the next test confirms.
            shell->selectPage(4);
            shell->toggleSidebar();
            // The sidebar slides over animationMs. The wait is 50 ms longer, so the picture shows
            // where it comes to rest and not a frame on the way.
            QTest::qWait(Sidebar::animationMs + 50);
            save(name(QStringLiteral("records-collapsed-sidebar")));
            // Opened again, so that the pictures after this one have the full sidebar.
            shell->toggleSidebar();
            QTest::qWait(Sidebar::animationMs + 50);
            shell->openFamily();
            QApplication::processEvents();
            save(name(QStringLiteral("family")));
            // Leaves the family page, so that settings and the pushed pages lie over the records
            // page.
            shell->selectPage(4);

            shell->openSettings();
            QApplication::processEvents();
            save(name(QStringLiteral("settings")));
            top()->dismiss();
            QApplication::processEvents();
            // These three screens get default values beside the store, so the pictures show them
            // before anything is entered.
            pushAndSave(shell, new ReportReviewScreen(*store, {}), name(QStringLiteral("review")));
            pushAndSave(shell, new ImportTextScreen(*store, {}, false), name(QStringLiteral("import-text")));
            pushAndSave(shell, new ManualPanelScreen(*store, {}), name(QStringLiteral("manual-entry")));
        }
    }
}

// The order of steps matters, since all the pictures of a theme come from one shell: each step has
// to leave the page ready for the next.
TEST_F(RecordsScreenshots, RecordsPageInTheShell)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        auto *shell = new DesktopShell(*store, lock, theme, *sync, preferences, clock);
        show(shell);
        shell->selectPage(4);
        auto *records = qobject_cast<RecordsScreen *>(shell->currentPage());
        ASSERT_NE(records, nullptr);
        save(QStringLiteral("records-%1").arg(tag));

        records->setFilter(RecordsFilter::byDay);
        save(QStringLiteral("records-by-day-%1").arg(tag));
        records->setFilter(RecordsFilter::documents);
        save(QStringLiteral("records-documents-%1").arg(tag));
        records->setFilter(RecordsFilter::visits);
        save(QStringLiteral("records-visits-%1").arg(tag));
        // Back to the full list before the buttons of the detail side are pressed and a card is
        // looked up by name.
        records->setFilter(RecordsFilter::all);

        press(records->detail(), QStringLiteral("Full report"));
        save(QStringLiteral("report-screen-%1").arg(tag));
        top()->dismiss();

        // Queued before the press, because the confirmation is open while the press is still
        // running. It is pictured and then dismissed without agreeing, so the report is still
        // there for the steps after it.
        later([&] {
            save(QStringLiteral("delete-report-%1").arg(tag));
            top()->dismiss();
        });
        press(records->detail(), QStringLiteral("Delete"));

        // Picks the one report with a file by its tidied name, so that the detail side shows a
        // report that has a file to open.
        for (auto *card : records->listContent()->findChildren<QAbstractButton *>()) {
            if (card->accessibleName() == QLatin1String("Lipid Profile"))
                card->click();
        }
        save(QStringLiteral("records-with-file-%1").arg(tag));
    }
}

TEST_F(RecordsScreenshots, AttachmentsSection)
{
    // Needs at least one report; the history set up above provides four.
    const ReportRecord report = store->reports().constFirst();
    // Stored without a file name, to picture how the section lists such a file.
    store->addAttachmentBytes(QByteArray(1536, 's'), QStringLiteral("report"), report.id,
                              QStringLiteral("image/jpeg"), std::nullopt);
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        auto *page = new QWidget;
        // The property marks the page for the theme's style sheet, and the attribute has Qt paint
        // the background that the style sheet gives it.
        page->setProperty("surface", QStringLiteral("paper"));
        page->setAttribute(Qt::WA_StyledBackground);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(32, 32, 32, 32);
        // The change callback is empty, since nothing is pressed here and the section is built
        // anew for each theme.
        column->addWidget(new ClinicalAttachmentsSection(
            *store, QStringLiteral("report"), report.id, [] {}, QStringLiteral("Appointment files"),
            QStringLiteral("Optional — attach the doctor’s note, findings, or prescription (PDF or photo) to "
                           "open or share from this device."),
            files.services()));
        // Takes up the spare height, so the section stays at the top instead of being stretched
        // over the window.
        column->addStretch(1);
        show(page);
        save(QStringLiteral("attachments-%1").arg(tag));
    }
}
