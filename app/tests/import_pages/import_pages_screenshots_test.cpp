/*
 * Walks through the text import and manual entry pages once in the light and once in the dark
 * theme, saving a picture at each stage. Within a round the import page is matched and closed
 * first, then the entry page is shown with its two pickers, and last a stored report is opened for
 * editing. Each round closes its pages and deletes its report, so both themes show the same
 * content.
 */
#include "import_pages_fixture.h"

#include "data/local_store.h"
#include "features/entry/manual_panel_screen.h"
#include "features/import/editable_match.h"
#include "features/import/import_text_screen.h"
#include "features/import/review_row_card.h"
#include "support/screenshot.h"
#include "theme/lumenary_theme.h"
#include "widgets/search_field.h"
#include "widgets/search_sheet.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Pictures of the text import and manual entry for a person to look at;
// scripts/screenshots.sh runs this under Xvfb. Skipped unless
// CORVANE_SCREENSHOT_DIR names a folder.
class ImportPagesScreenshots : public ImportPagesFixture
{
protected:
    // GTEST_SKIP returns from here before the shared set-up has run, and googletest then leaves
    // out the test body, so nothing below may rely on the store or window when no folder is set.
    void SetUp() override
    {
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        ImportPagesFixture::SetUp();
        window->resize(1300, 1000);
    }

    void save(const QString &name)
    {
        // Lets pending layout and paint events run first, so the picture shows the page after its
        // latest change.
        QApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(window.get(), out, name));
    }

    QString out;
};

// The lines are picked to fill the review with different cases. Haemoglobin 11.2 lies below 12.0,
// cholesterol 232 above 200 and TSH 6.1 above 4.0, while HDL 52 is within 40 to 60. Haemoglobin
// comes twice, so two rows compete, and the negative creatinine is a value the matcher leaves out.
const QString kReport = QStringLiteral("City Diagnostics, 14 Park Road\n"
                                       "Sample Collected: 02/03/2024 08:10\n"
                                       "Test Result Unit Reference\n"
                                       "Haemoglobin 11.2 g/dL 12.0 - 15.5\n"
                                       "TLC 7.5 10^3/uL 4.0 - 11.0\n"
                                       "Total Cholesterol 232 mg/dL 0 - 200\n"
                                       "HDL Cholesterol 52 mg/dL 40 - 60\n"
                                       "TSH 6.1 uIU/mL 0.4 - 4.0\n"
                                       "Serum Creatinine -1.2 mg/dL 0.6 - 1.2\n"
                                       "Haemoglobin 11.4 g/dL 12.0 - 15.5");

} // namespace

TEST_F(ImportPagesScreenshots, ImportAndManualEntry)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);

        ScriptedOcr::Script ocr;
        QList<std::optional<PickedFile>> picks;
        auto *text = new ImportTextScreen(*store, {}, false, std::make_unique<ScriptedOcr>(&ocr),
                                          std::make_unique<QueuedFilePicker>(&picks));
        Route *importRoute = push(text);
        text->textEdit()->setPlainText(kReport);
        text->parse();
        // Matching ends later, through the event loop; the cards are there to be unticked only
        // after that.
        waitUntil([text] { return !text->isBusy(); });
        text->cards().value(1)->includeBox()->setChecked(false);
        save(QStringLiteral("import-text-%1").arg(tag));
        importRoute->finish();

        auto *entry = new ManualPanelScreen(*store, {});
        Route *entryRoute = push(entry);
        for (const PanelDef &panel : entry->panels()) {
            if (panel.code == QLatin1String("lipid"))
                entry->bindPanel(panel);
        }
        save(QStringLiteral("manual-panel-%1").arg(tag));
        onRoute(
            [this, tag](Route *route) {
                qobject_cast<SearchSheet *>(route)->searchField()->setText(QStringLiteral("ch"));
                save(QStringLiteral("manual-panel-picker-%1").arg(tag));
            },
            [entry] { entry->openPanelPicker(); });
        entry->setSingleMode(true);
        onRoute(
            [this, tag](Route *route) {
                qobject_cast<SearchSheet *>(route)->searchField()->setText(QStringLiteral("t"));
                save(QStringLiteral("manual-test-picker-%1").arg(tag));
            },
            [entry] { entry->openTestPicker(); });
        entryRoute->finish();

        // Stored in mmol/L although the catalogue gives mg/dL for HDL, so the edit picture shows
        // units taken from the report.
        const ReportRecord report = *store->addManualPanel(
            clock.now(), ann.id, QStringLiteral("Lipid Profile"),
            { line(QStringLiteral("chol"), QStringLiteral("5.2"), QStringLiteral("mmol/L")),
              line(QStringLiteral("hdl"), QStringLiteral("1.3"), QStringLiteral("mmol/L")) });
        Route *editRoute = push(new ManualPanelScreen(*store, {}, report));
        save(QStringLiteral("manual-edit-%1").arg(tag));
        editRoute->finish();
        // Otherwise the dark round would start with a report that the light round did not have.
        store->deleteReport(report.id);
    }
    // The loop ends on dark, so the light theme is put back for whatever runs next in this
    // process.
    applyLumenaryTheme(Brightness::light);
}
