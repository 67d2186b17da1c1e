/*
 * Lays out a RefRangeEditor in single, stage and condition mode with sample history, once to check
 * that nothing is cut off and once to save pictures. Both tests take their states from threeModes,
 * so a change there reaches both. The fit test puts one card at a time into a scrolling column,
 * while the picture test sets the cards side by side in one window and repeats this for the light
 * and the dark theme.
 */
#include "support/fit_check.h"
#include "support/screenshot.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/card.h"
#include "widgets/page_scroll_area.h"
#include "widgets/ref_range_editor.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The last range has no unit, so the layout is tried with a chip that lacks one as well.
const QList<RefRangeSuggestion> kRanges = { { 70, 99, QStringLiteral("mg/dL"), 4 },
                                            { 70, 110, QStringLiteral("mg/dL"), 2 },
                                            { 60, 100, std::nullopt, 1 } };

QList<RefBandSetSuggestion> bandSetHistory()
{
    // A short set and a longer one of four bands. Some of the longer set's bands have one limit
    // only, such as Desirable up to 200 and High from 240, so open-ended texts are laid out too.
    return {
        { { RefBand("Non-fasting", 70, 140), RefBand("Fasting", 70, 99) }, QStringLiteral("mg/dL"), 3 },
        { { RefBand("Desirable", std::nullopt, 200), RefBand("Borderline", 200, 239), RefBand("High", 240),
            RefBand("Very high", 300) },
          QStringLiteral("mg/dL"),
          1 },
    };
}

// The editor in its three modes: a single range, stages, conditions.
QList<RefRangeEditState> threeModes()
{
    const QList<RefBandSetSuggestion> bandSets = bandSetHistory();
    QList<RefRangeEditState> states = {
        RefRangeEditState(bandSets, kRanges, { .low = "70", .high = "99" }),
        RefRangeEditState(bandSets, kRanges,
                          { .initialBands = QList<RefBand> { RefBand("Adult", 13.5, 17.5, true),
                                                             RefBand("Child", 11, 14.5, false) } }),
        RefRangeEditState(bandSets, {},
                          { .initialBands = QList<RefBand> { RefBand("Non-pregnant", 0.5, 4.5),
                                                             RefBand("1st trimester", 0.1, 2.5),
                                                             RefBand("2nd trimester", 0.2, 3) } }),
    };
    // Index 2 is the condition state, the last in the list above; putting another state before it
    // would move it.
    states[2].selectCondition(1);
    return states;
}

// Each mode in a card as wide as a review row leaves it: the review screen
// gives its rows about two fifths of the window, in a list that scrolls.
TEST(RangeEditorFitTest, EveryModeFitsARowAtTheSmallestAndACommonWindow)
{
    registerBundledFonts();
    const QList<RefRangeEditState> states = threeModes();
    for (qsizetype mode = 0; mode < states.size(); ++mode) {
        // A new window for each mode. It lives on the stack and deletes its widgets at the end of
        // the round, so nothing is left over for the next mode.
        QWidget window;
        auto *outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *list = new ColumnScrollArea;
        outer->addWidget(list);
        auto *content = new QWidget;
        auto *row = new QHBoxLayout(content);
        row->setContentsMargins(32, 24, 32, 24);
        // Stretch 3 here against 2 for the card gives the card two fifths of the width. In a
        // window 1000 wide, the margins leave 936 and the card gets about 374, less 32 for its own
        // margins.
        row->addStretch(3);
        auto *card = new Card;
        auto *inside = new QVBoxLayout(card);
        inside->setContentsMargins(16, 16, 16, 16);
        inside->addWidget(new RefRangeEditor(states.at(mode)));
        inside->addStretch();
        row->addWidget(card, 2);
        list->setWidget(content);
        window.show();
        expectNothingCut(&window, QStringLiteral("Range editor mode %1").arg(mode),
                         [&](const FitCheck &check) { check(&window); });
    }
}

// Pictures of the range editor in its three modes, each in a card as wide as
// a review row, for a person to look at; scripts/screenshots.sh runs this
// under Xvfb. Skipped unless CORVANE_SCREENSHOT_DIR names a folder.
TEST(RangeEditorScreenshots, SingleStageAndCondition)
{
    const QString out = screenshotDir();
    if (out.isEmpty())
        GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
    registerBundledFonts();
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        // Applied before the window is built, so the widgets are created under the theme that the
        // picture is meant to show.
        applyLumenaryTheme(b);
        QWidget window;
        window.setAutoFillBackground(true);
        // Wide enough for the whole row: three cards of 560, two gaps of 20 and margins of 48 come
        // to 1768.
        window.resize(1800, 640);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(20);
        const QList<RefRangeEditState> states = threeModes();
        for (const RefRangeEditState &state : states) {
            auto *card = new Card;
            card->setFixedWidth(560);
            auto *inside = new QVBoxLayout(card);
            inside->setContentsMargins(16, 16, 16, 16);
            inside->addWidget(new RefRangeEditor(state));
            inside->addStretch();
            // Aligned to the top, each card keeps its own height instead of being stretched to
            // that of the row.
            row->addWidget(card, 0, Qt::AlignTop);
        }
        row->addStretch();
        window.show();
        // Each theme has its own picture name, so the dark round does not overwrite the light one.
        EXPECT_TRUE(saveScreenshot(&window, out,
                                   b == Brightness::light ? QStringLiteral("range-editor-light")
                                                          : QStringLiteral("range-editor-dark")));
    }
}

} // namespace
} // namespace corvane
