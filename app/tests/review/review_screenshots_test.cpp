/*
 * Puts the review screen through light and dark themes and several window sizes, either saving
 * pictures or measuring widgets. The ReviewScreenshots tests step one screen from state to state
 * and save a picture at each stop; they need an output folder and skip without one. The tests on
 * ReviewFixture itself need no folder and check that nothing is cut and that left edges agree.
 * After a resize the navigator's geometry is set by hand, and pending events are run where a
 * layout must settle before it is measured.
 */
#include "review_fixture.h"

#include "features/import/editable_match.h"
#include "features/import/report_preview_pane.h"
#include "support/fit_check.h"
#include "support/screenshot.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/buttons.h"
#include "widgets/navigator.h"
#include "widgets/text_label.h"

#include <QApplication>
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
        // GTEST_SKIP returns from here, so no store or window is made and the test body does not
        // run. TearDown still does, with window null.
        if (out.isEmpty())
            GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
        // Registered before the base SetUp, which already builds and shows the first screen.
        registerBundledFonts();
        ReviewFixture::SetUp();
    }

    // A picture that cannot be saved fails the test without ending it, so the later ones are still
    // tried.
    void save(const QString &name) { EXPECT_TRUE(saveScreenshot(window.get(), out, name)); }

    QString out;
};

} // namespace

// Saves six pictures for each theme, twelve in all: empty, read, matched, second page, and two at
// the small size. The theme ends the name, as in review-page2-dark.
TEST_F(ReviewScreenshots, ReviewScreen)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        // A new screen under the new theme; without it the dark round would start with the rows of
        // the light one and have no empty state to show.
        openScreen();
        save(QStringLiteral("review-empty-%1").arg(tag));

        pick(writeReport(QStringLiteral("Ann_march_bloods.pdf"), kSevenMatchReport));
        for (QCheckBox *box : screen->findChildren<QCheckBox *>()) {
            // The tick is found by its accessible name, which is "Include " and the name of the
            // second row, so the pictures show one row left out.
            if (box->accessibleName() == QStringLiteral("Include ") + screen->rows().at(1)->name)
                box->setChecked(false);
        }
        save(QStringLiteral("review-%1").arg(tag));
        screen->previewPane()->matchedChip()->click();
        save(QStringLiteral("review-matched-%1").arg(tag));
        screen->pageChips().last()->click();
        save(QStringLiteral("review-page2-%1").arg(tag));
        // Back to the first page, so that the small-window pictures do not start from the second.
        screen->pageChips().first()->click();

        // The smallest window the app allows.
        window->resize(1100, 700);
        navigator->setGeometry(window->rect());
        QApplication::processEvents();
        save(QStringLiteral("review-1100x700-%1").arg(tag));
        screen->previewPane()->allPagesChip()->click();
        save(QStringLiteral("review-1100x700-all-pages-%1").arg(tag));
        // The next theme's round must start from the same size as the first one did.
        window->resize(1440, 900);
        navigator->setGeometry(window->rect());
    }
    applyLumenaryTheme(Brightness::light);
}

// Two themes by two sizes give four rounds of two pictures, one during a read and one with rows to
// choose between, named by width, height and theme.
TEST_F(ReviewScreenshots, ReadingAndTheRowsToChooseBetween)
{
    // Forty copies of one page keep the read busy while its picture is taken.
    const QStringList long40(40, kTwoOfOneTestReport.first());
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString tag = b == Brightness::light ? QStringLiteral("light") : QStringLiteral("dark");
        applyLumenaryTheme(b);
        for (const QSize size : { smallestWindow, commonWindow }) {
            const QString named = QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(tag);
            window->resize(size);
            navigator->setGeometry(window->rect());
            openScreen();
            // A long read under way, with the way to stop it.
            picks.append(writeReport(QStringLiteral("long.pdf"), long40));
            // Called directly because pick() would wait until the read is over, and there would be
            // nothing left to show.
            screen->pickPdf();
            save(QStringLiteral("review-reading-") + named);
            screen->stopReadingButton()->click();

            // A test on two lines, and a value edited to one the test cannot take.
            pick(writeReport(QStringLiteral("Ann_march_bloods.pdf"), kTwoOfOneTestReport));
            editToImpossibleValue();
            save(QStringLiteral("review-choose-") + named);
        }
    }
    applyLumenaryTheme(Brightness::light);
}

TEST_F(ReviewFixture, ReviewScreenFitsTheSmallestAndACommonWindow)
{
    // As the app does: the theme's font is set before any window is built.
    applyLumenaryTheme(Brightness::light);
    // SetUp has opened a screen already; this one replaces it so that it is built with the theme
    // in place.
    openScreen();
    pick(writeReport(QStringLiteral("Ann_march_bloods.pdf"), kSevenMatchReport));
    ReportPreviewPane *preview = screen->previewPane();
    expectNothingCut(window.get(), QStringLiteral("Review"), [&](const FitCheck &check) {
        for (Chip *view : { preview->matchedChip(), preview->allPagesChip() }) {
            SCOPED_TRACE(view->text().toStdString());
            view->click();
            // The click changes what the sheet shows; the events run first so that the check
            // measures the new layout and not the old one.
            QApplication::processEvents();
            check(window.get());
        }
    });
}

TEST_F(ReviewFixture, RowsToChooseBetweenAndWarningsFitTheSmallestAndACommonWindow)
{
    applyLumenaryTheme(Brightness::light);
    openScreen();
    pick(writeReport(QStringLiteral("Ann_march_bloods.pdf"), kTwoOfOneTestReport));
    editToImpossibleValue();
    ReportPreviewPane *preview = screen->previewPane();
    expectNothingCut(window.get(), QStringLiteral("Review, rows to choose"), [&](const FitCheck &check) {
        // The matched rows and the full text each fill the sheet their own way.
        for (Chip *view : { preview->matchedChip(), preview->allPagesChip() }) {
            SCOPED_TRACE(view->text().toStdString());
            view->click();
            QApplication::processEvents();
            check(window.get());
        }
    });
}

// The sheet starts where the page's title and the button above it start.
TEST_F(ReviewFixture, ThePreviewSheetLinesUpWithTheRestOfThePage)
{
    pick(writeReport(QStringLiteral("Ann_march_bloods.pdf"), kSevenMatchReport));
    ReportPreviewPane *preview = screen->previewPane();
    // The widgets have different parents, so their x positions can be compared only once they are
    // mapped to the window.
    const auto left = [&](const QWidget *w) { return w->mapTo(window.get(), QPoint(0, 0)).x(); };
    for (const QSize size : { smallestWindow, commonWindow }) {
        window->resize(size);
        navigator->setGeometry(window->rect());
        QApplication::processEvents();
        const TextLabel *title = nullptr;
        for (const TextLabel *label : screen->findChildren<TextLabel *>()) {
            if (label->text() == QStringLiteral("Review report"))
                title = label;
        }
        // Ends the test when no label has that text, since the lines below use the pointer.
        ASSERT_NE(title, nullptr);
        const LumenaryButton *choose = nullptr;
        // Chosen by visibility and not by text: the last button shown in the pane wins, so a
        // further visible button there would change what is measured.
        for (const LumenaryButton *button : preview->findChildren<LumenaryButton *>()) {
            if (button->isVisibleTo(preview))
                choose = button;
        }
        ASSERT_NE(choose, nullptr);
        EXPECT_EQ(left(choose), left(title)) << size.width();
        EXPECT_EQ(left(preview->sheet()), left(title)) << size.width();
    }
}
