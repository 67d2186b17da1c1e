#include "support/screenshot.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/card.h"
#include "widgets/ref_range_editor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Pictures of the range editor in its three modes, each in a card as wide as
// a review row, for a person to look at; scripts/screenshots.sh runs this
// under Xvfb. Skipped unless CORVANE_SCREENSHOT_DIR names a folder.
TEST(RangeEditorScreenshots, SingleStageAndCondition)
{
    const QString out = screenshotDir();
    if (out.isEmpty())
        GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
    registerBundledFonts();
    const QList<RefRangeSuggestion> ranges = { { 70, 99, QStringLiteral("mg/dL"), 4 },
                                               { 70, 110, QStringLiteral("mg/dL"), 2 },
                                               { 60, 100, std::nullopt, 1 } };
    const QList<RefBandSetSuggestion> bandSets = {
        { { RefBand("Non-fasting", 70, 140), RefBand("Fasting", 70, 99) }, QStringLiteral("mg/dL"), 3 },
        { { RefBand("Desirable", std::nullopt, 200), RefBand("Borderline", 200, 239), RefBand("High", 240),
            RefBand("Very high", 300) },
          QStringLiteral("mg/dL"),
          1 },
    };
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        applyLumenaryTheme(b);
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(1800, 640);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(24, 24, 24, 24);
        row->setSpacing(20);
        QList<RefRangeEditState> states = {
            RefRangeEditState(bandSets, ranges, { .low = "70", .high = "99" }),
            RefRangeEditState(bandSets, ranges,
                              { .initialBands = QList<RefBand> { RefBand("Adult", 13.5, 17.5, true),
                                                                 RefBand("Child", 11, 14.5, false) } }),
            RefRangeEditState(bandSets, {},
                              { .initialBands = QList<RefBand> { RefBand("Non-pregnant", 0.5, 4.5),
                                                                 RefBand("1st trimester", 0.1, 2.5),
                                                                 RefBand("2nd trimester", 0.2, 3) } }),
        };
        states[2] = [&] {
            RefRangeEditState chosen = states[2];
            chosen.selectCondition(1);
            return chosen;
        }();
        for (const RefRangeEditState &state : states) {
            auto *card = new Card;
            card->setFixedWidth(560);
            auto *inside = new QVBoxLayout(card);
            inside->setContentsMargins(16, 16, 16, 16);
            inside->addWidget(new RefRangeEditor(state));
            inside->addStretch();
            row->addWidget(card, 0, Qt::AlignTop);
        }
        row->addStretch();
        window.show();
        EXPECT_TRUE(saveScreenshot(&window, out,
                                   b == Brightness::light ? QStringLiteral("range-editor-light")
                                                          : QStringLiteral("range-editor-dark")));
    }
}

} // namespace
} // namespace corvane
