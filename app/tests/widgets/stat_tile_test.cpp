/*
 * Checks how a StatTile fits its detail text into the label below its value. The first test shows
 * tiles from a table of widths and compares line count, ellipsis and tooltip, with a helper that
 * measures the shown lines against the label. The second changes the value of one shown tile and
 * follows how the detail's line limit changes with it.
 */
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/elided_label.h"
#include "widgets/stat_tile.h"

#include <QFontMetrics>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Every shown line of the detail fits its label, across and down.
void expectDetailFits(const StatTile &tile)
{
    const ElidedLabel *label = tile.detailLabel();
    const QFontMetrics metrics(label->font());
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    for (const QString &line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
    // The height must hold as many line spacings as there are lines shown, or the last one would
    // be clipped even though its width fits.
    EXPECT_GE(label->height(), metrics.lineSpacing() * int(lines.size()));
}

} // namespace

TEST(StatTile, DetailIsShownWholeOrElidedWithTheWholeTextAsItsTooltip)
{
    // Where a text is cut depends on the font's metrics, so the fonts and the theme are set before
    // a tile is built.
    registerBundledFonts();
    applyLumenaryTheme(Brightness::light);
    const struct
    {
        QString value;
        QString detail;
        bool accent;
        int width;
        int lines;
        // Tells a text that was shortened from one that merely fits: the same detail is cut at 110
        // and whole at 400.
        bool cut;
    } cases[] = {
        // A headline tile on a narrow strip: one line, cut.
        { "23.6", "above cut-off (23)", false, 110, 1, true },
        { "23.6", "above cut-off (23)", true, 110, 1, true },
        { "23.6", "above cut-off (23)", false, 400, 1, false },
        // A tile without a value gives the detail two lines.
        { "", "23 Oct \u00b7 Cholesterol follow-up with Dr Meera Rao", false, 160, 2, true },
        { "", "23 Oct \u00b7 Check-up", false, 160, 1, false },
        { "", "<b>Visit</b> &amp; review of the thyroid dose and the lipid panel", false, 120, 2, true },
    };
    for (const auto &c : cases) {
        StatTile tile(QStringLiteral("BMI"), c.value);
        tile.setLargeValue(true);
        if (c.accent)
            tile.setAccent(LumenaryColors::Token::Orange);
        tile.setDetail(c.detail);
        tile.resize(c.width, 140);
        tile.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
        const QString shown = tile.detailLabel()->text();
        const std::string where = c.detail.toStdString() + " @" + std::to_string(c.width);
        EXPECT_EQ(shown.split(QLatin1Char('\n')).size(), c.lines) << where;
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), c.cut) << where;
        expectDetailFits(tile);
        // Eliding changes only what the label shows; the tile still returns the detail it was
        // given.
        EXPECT_EQ(tile.detail(), c.detail);
        if (c.cut) {
            QTextDocument tip;
            tip.setHtml(tile.detailLabel()->toolTip());
            EXPECT_EQ(tip.toPlainText(), c.detail) << where;
        } else {
            EXPECT_TRUE(tile.detailLabel()->toolTip().isEmpty()) << where;
        }
    }
}

TEST(StatTile, ClearingTheValueGivesTheDetailASecondLine)
{
    StatTile tile(QStringLiteral("Linked visit"), QStringLiteral("1"));
    tile.setDetail(QStringLiteral("23 Oct \u00b7 Cholesterol follow-up with Dr Meera Rao"));
    tile.resize(170, 140);
    tile.show();
    // No line break in the shown text means one line, the limit while the tile has a value.
    EXPECT_EQ(tile.detailLabel()->text().count(QLatin1Char('\n')), 0);
    // The checks follow with no event loop between, so setValue itself must raise the limit and
    // fit the text again.
    tile.setValue(QString());
    EXPECT_EQ(tile.detailLabel()->maxLines(), 2);
    EXPECT_EQ(tile.detailLabel()->text().count(QLatin1Char('\n')), 1);
    // The limit must also go back: with a value again, the detail returns to one line.
    tile.setValue(QStringLiteral("2"));
    EXPECT_EQ(tile.detailLabel()->text().count(QLatin1Char('\n')), 0);
}
