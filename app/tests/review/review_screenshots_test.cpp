#include "review_fixture.h"

#include "features/import/editable_match.h"
#include "features/import/report_preview_pane.h"
#include "support/fit_check.h"
#include "support/screenshot.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/buttons.h"
#include "widgets/navigator.h"

#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Pictures of the review screen for a person to look at; scripts/screenshots.sh
// runs this under Xvfb. Skipped unless CORVANE_SCREENSHOT_DIR names a folder.
class ReviewScreenshots : public ReviewFixture
{
protected:
    void SetUp() override
    {
        out = screenshotDir();
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        registerBundledFonts();
        ReviewFixture::SetUp();
    }

    void save(const QString &name) { EXPECT_TRUE(saveScreenshot(window.get(), out, name)); }

    QString out;
};

const QStringList kReport = {
    QStringLiteral("City Diagnostics, 14 Park Road\n"
                   "Patient Name: Ann Example        Age/Sex: 41/F\n"
                   "Sample Collected: 02/03/2024 08:10\n"
                   "Test Result Unit Reference\n"
                   "Haemoglobin 11.2 g/dL 12.0 - 15.5\n"
                   "TLC 7.5 10^3/uL 4.0 - 11.0\n"
                   "Total Cholesterol 232 mg/dL 0 - 200\n"
                   "HDL Cholesterol 52 mg/dL 40 - 60"),
    QStringLiteral("Test Result Unit Reference\n"
                   "Serum Creatinine 0.9 mg/dL 0.6 - 1.2\n"
                   "TSH 6.1 uIU/mL 0.4 - 4.0\n"
                   "Glucose Fasting 92 mg/dL 70 - 100\n"
                   "End of report"),
};

} // namespace

TEST_F(ReviewScreenshots, ReviewScreen)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        openScreen();
        save(QStringLiteral("review-empty-%1").arg(tag));

        pick(writeReport(QStringLiteral("Ann_march_bloods.pdf"), kReport));
        for (QCheckBox *box : screen->findChildren<QCheckBox *>()) {
            if (box->accessibleName() == QStringLiteral("Include ") + screen->rows().at(1)->name)
                box->setChecked(false);
        }
        save(QStringLiteral("review-%1").arg(tag));
        screen->previewPane()->matchedChip()->click();
        save(QStringLiteral("review-matched-%1").arg(tag));
        screen->pageChips().last()->click();
        save(QStringLiteral("review-page2-%1").arg(tag));
        screen->pageChips().first()->click();

        // The smallest window the app allows.
        window->resize(1100, 700);
        navigator->setGeometry(window->rect());
        QApplication::processEvents();
        save(QStringLiteral("review-1100x700-%1").arg(tag));
        window->resize(1440, 900);
        navigator->setGeometry(window->rect());
    }
    applyLumenaryTheme(Brightness::light);
}

TEST_F(ReviewFixture, ReviewScreenFitsTheSmallestAndACommonWindow)
{
    openScreen();
    pick(writeReport(QStringLiteral("Ann_march_bloods.pdf"), kReport));
    expectNothingCut(window.get(), QStringLiteral("Review"),
                     [&](const FitCheck &check) { check(window.get()); });
}
