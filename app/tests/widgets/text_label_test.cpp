#include "support/long_text.h"
#include "support/qt_printers.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_theme.h"
#include "widgets/text_label.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace corvane;

namespace {

class TextLabelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerBundledFonts();
        applyLumenaryTheme(Brightness::light);
        window.resize(400, 300);
        column = new QVBoxLayout(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget window;
    QVBoxLayout *column = nullptr;
};

} // namespace

// Labels are built away from the window, toned, then given their font, and
// only then placed: the style sheet must not bring back the font they had
// when they were toned.
TEST_F(TextLabelTest, TheFontSetAfterTheToneHoldsOnceTheLabelIsPlacedAndShown)
{
    const struct
    {
        const char *name;
        std::function<void(TextLabel &)> setFont;
        std::function<bool(const QFont &)> holds;
    } cases[] = {
        { "weight", [](TextLabel &l) { l.setWeight(QFont::Bold); },
          [](const QFont &f) { return f.weight() == QFont::Bold; } },
        { "letter spacing", [](TextLabel &l) { l.setLetterSpacing(0.8); },
          // Kept in 1/64 px.
          [](const QFont &f) { return std::abs(f.letterSpacing() - 0.8) < 1.0 / 64; } },
        { "pixel size", [](TextLabel &l) { l.setPixelSize(19); },
          [](const QFont &f) { return f.pixelSize() == 19; } },
    };
    for (const auto &c : cases) {
        auto *label = new TextLabel(QStringLiteral("LABS"), TextRole::LabelMedium);
        label->setTone(LumenaryColors::Token::Orange);
        c.setFont(*label);
        column->addWidget(label);
        label->show();
        QApplication::processEvents();
        EXPECT_TRUE(c.holds(label->font())) << c.name;
        EXPECT_EQ(label->palette().color(label->foregroundRole()),
                  LumenaryColors::color(LumenaryColors::Token::Orange))
            << c.name;
    }
}

TEST_F(TextLabelTest, ANewToneRecoloursALabelAlreadyShown)
{
    auto *label = new TextLabel(QStringLiteral("2 flagged"), TextRole::BodySmall);
    column->addWidget(label);
    label->show();
    QApplication::processEvents();
    ASSERT_EQ(label->palette().color(label->foregroundRole()),
              LumenaryColors::color(LumenaryTheme::textStyle(TextRole::BodySmall).color));

    for (const auto tone : { LumenaryColors::Token::Danger, LumenaryColors::Token::Teal }) {
        label->setTone(tone);
        EXPECT_EQ(label->property("tone").toString(), tokenName(tone));
        EXPECT_EQ(label->palette().color(label->foregroundRole()), LumenaryColors::color(tone));
    }
}

// A label given less height than its lines need shows its first lines and
// ends the last one shown in "…", with the whole text as its tooltip,
// however it aligns its text: never a part from the middle, cut at both
// ends.
TEST_F(TextLabelTest, GivenLessHeightThanItsLinesItShowsTheFirstOnesAndEndsInAnEllipsis)
{
    const QString text = longHabitName();
    for (const Qt::Alignment alignment : { Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignTop,
                                           Qt::AlignLeft | Qt::AlignBottom, Qt::Alignment(Qt::AlignCenter) }) {
        TextLabel label(text);
        label.setWordWrap(true);
        label.setAlignment(alignment);
        label.setParent(&window);
        TextLabel capped(text);
        capped.setWordWrap(true);
        capped.setMaxLines(3);
        capped.setParent(&window);
        capped.ensurePolished();
        const int threeLines = capped.heightForWidth(160);
        label.setGeometry(0, 0, 160, threeLines);
        label.show();
        ASSERT_GE(label.heightForWidth(160), 2 * threeLines) << "the text needs six lines or more";
        QApplication::processEvents();
        label.repaint();

        bool elided = false;
        const QList<TextLabel::DrawnLine> lines = label.drawnLines(&elided);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first().start, 0) << int(alignment);
        EXPECT_TRUE(elided) << int(alignment);
        for (const TextLabel::DrawnLine &line : lines) {
            EXPECT_GE(line.top, 0) << int(alignment);
            EXPECT_LE(line.bottom, threeLines) << int(alignment);
        }
        EXPECT_EQ(lines.size(), 3) << int(alignment);
        EXPECT_EQ(label.toolTip(), plainToolTip(text)) << int(alignment);

        // Given the height it needs, the whole text shows and the tooltip goes.
        label.resize(160, label.heightForWidth(160));
        QApplication::processEvents();
        label.repaint();
        label.drawnLines(&elided);
        EXPECT_FALSE(elided) << int(alignment);
        EXPECT_TRUE(label.toolTip().isEmpty()) << int(alignment);
    }
}
