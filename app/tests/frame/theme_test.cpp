/*
 * Checks the colour theme from its token table up to the style installed on the application, then
 * the controller that stores the chosen mode. The current brightness is one value shared by the
 * whole process: accessors without an argument read it, while calls that take a Brightness state
 * theirs. Tests that switch the theme to dark therefore hold a BrightnessGuard, and those that
 * install a theme finish with the light one. The ThemeController tests need no widgets; they run
 * against an in-memory store that can be made to fail.
 */
#include "platform/memory_secure_storage.h"
#include "state_error.h"
#include "theme/bundled_fonts.h"
#include "theme/lumenary_colors.h"
#include "theme/lumenary_marks.h"
#include "theme/lumenary_theme.h"
#include "theme/system_brightness.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Sets the shared brightness to light when the scope ends, even if the test leaves early. It does
// not remember the value it found, so nested guards would not bring back dark. It touches
// LumenaryColors only, not the installed style or palette.
class BrightnessGuard
{
public:
    ~BrightnessGuard() { LumenaryColors::setBrightness(Brightness::light); }
};

} // namespace

TEST(LumenaryColors, EveryTokenHasAnOpaqueLightAndDarkValueInDeclarationOrder)
{
    BrightnessGuard guard;
    const auto &table = LumenaryColors::table();
    QSet<QString> names;
    for (int i = 0; i < LumenaryColors::tokenCount; ++i) {
        const auto &value = table[static_cast<std::size_t>(i)];
        // Row i must hold the token whose enum value is i. A row inserted in the wrong place
        // shifts those after it and fails here with its name.
        EXPECT_EQ(static_cast<int>(value.token), i) << value.name;
        EXPECT_EQ(qAlpha(value.light), 255) << value.name;
        EXPECT_EQ(qAlpha(value.dark), 255) << value.name;
        EXPECT_NE(value.light, value.dark) << value.name;
        names.insert(QString::fromLatin1(value.name));
    }
    // The set drops duplicates, so the sizes agree only if no two tokens share a name.
    EXPECT_EQ(names.size(), LumenaryColors::tokenCount);

    struct Case
    {
        // Accessors take no brightness, so one pointer must give two different colours as the
        // shared value changes.
        QColor (*accessor)();
        QRgb light;
        QRgb dark;
    };
    // Values are 0xAARRGGBB; the leading FF is the full alpha.
    const Case cases[] = {
        { &LumenaryColors::ink, 0xFF1C2230, 0xFFF5F2EB },
        { &LumenaryColors::paper, 0xFFF6F4EF, 0xFF000000 },
        { &LumenaryColors::teal, 0xFF0E6B63, 0xFF4DB8AE },
        { &LumenaryColors::orange, 0xFFB8561B, 0xFFE0955C },
        { &LumenaryColors::blue, 0xFF2A5CA0, 0xFF7AA8DE },
        { &LumenaryColors::onInk, 0xFFFFFFFF, 0xFF0A0A0A },
        { &LumenaryColors::untested, 0xFF9A968C, 0xFF8A8680 },
    };
    for (const Case &c : cases) {
        LumenaryColors::setBrightness(Brightness::light);
        EXPECT_EQ(c.accessor().rgba(), c.light);
        EXPECT_FALSE(LumenaryColors::isDark());
        LumenaryColors::setBrightness(Brightness::dark);
        EXPECT_EQ(c.accessor().rgba(), c.dark);
        EXPECT_TRUE(LumenaryColors::isDark());
    }
}

TEST(LumenaryMarks, EveryMarkHasADarkValueAndChartsDrawOnTheCardSurface)
{
    using Mark = LumenaryMarks::Mark;
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        // Compared with the token instead of a literal, so a change to Surface that misses the
        // plot background fails here.
        EXPECT_EQ(LumenaryMarks::color(Mark::Plot, b),
                  LumenaryColors::color(LumenaryColors::Token::Surface, b));
        EXPECT_EQ(LumenaryMarks::color(Mark::Line, b), LumenaryColors::color(LumenaryColors::Token::Ink, b));
    }
    // No mark keeps its light colour on a dark page.
    for (int m = 0; m < LumenaryMarks::markCount; ++m) {
        // The cast relies on the marks being numbered from 0 to markCount - 1 without gaps.
        EXPECT_NE(LumenaryMarks::color(Mark(m), Brightness::light),
                  LumenaryMarks::color(Mark(m), Brightness::dark))
            << m;
    }
    // The light plot keeps the colours it always had.
    EXPECT_EQ(LumenaryMarks::color(Mark::UnsafeBand, Brightness::light).rgba(), 0xFFF8E0D2);
    EXPECT_EQ(LumenaryMarks::color(Mark::Note, Brightness::light).rgba(), 0xFFE07A3D);
}

TEST(LumenaryMarks, TheScrimDimsWhatLiesBeneathInBothThemes)
{
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QColor scrim = LumenaryMarks::color(LumenaryMarks::Mark::Scrim, b);
        // At alpha 0 the scrim would dim nothing, and at 255 it would hide the page completely.
        EXPECT_GT(scrim.alpha(), 0);
        EXPECT_LT(scrim.alpha(), 255);
        for (const auto token : { LumenaryColors::Token::Paper, LumenaryColors::Token::Surface }) {
            const QColor under = LumenaryColors::color(token, b);
            const double a = scrim.alphaF();
            // Blends the scrim over the background by hand, channel by channel. For example, a
            // black scrim at alpha 0.5 turns a channel of 0.8 into 0 * 0.5 + 0.8 * 0.5 = 0.4.
            const QColor over = QColor::fromRgbF(scrim.redF() * a + under.redF() * (1 - a),
                                                 scrim.greenF() * a + under.greenF() * (1 - a),
                                                 scrim.blueF() * a + under.blueF() * (1 - a));
            // Equal lightness has to pass, because the dark Paper is pure black and cannot get
            // darker. On it, a scrim with visible colour of its own would brighten the page and
            // fail.
            EXPECT_LE(over.lightness(), under.lightness())
                << int(token) << " dark " << (b == Brightness::dark);
        }
    }
}

TEST(LumenaryTheme, BothStyleSheetsNameOnlyRealColours)
{
    BrightnessGuard guard;
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        const QString sheet = LumenaryTheme(b).styleSheet();
        // Matches letters alone between braces, such as {ink}. Ordinary style rules do not match,
        // since their blocks also hold colons, spaces or semicolons.
        EXPECT_FALSE(sheet.contains(QRegularExpression(QStringLiteral("\\{[A-Za-z]+\\}"))))
            << "unfilled token in the sheet";
        // name() gives lower-case #rrggbb, so the sheet must write the colour in that form.
        EXPECT_TRUE(sheet.contains(LumenaryColors::color(LumenaryColors::Token::Surface, b).name()));
        EXPECT_EQ(LumenaryTheme(b).palette().color(QPalette::Window),
                  LumenaryColors::color(LumenaryColors::Token::Paper, b));
    }
}

// These rules live in the app's sheet, not on the widgets, so the theme must carry them.
TEST(LumenaryTheme, InstalledThemeMasksPasswordsWithBulletsAndDrawsEveryScrollBarSlim)
{
    applyLumenaryTheme(Brightness::light);
    QLineEdit password;
    password.setEchoMode(QLineEdit::Password);
    password.setText(QStringLiteral("1234"));
    // A widget is normally polished when first shown. These widgets are never shown, so polishing
    // is forced before the style's effect is read.
    password.ensurePolished();
    EXPECT_EQ(password.displayText(), QString(4, QChar(0x2022)));

    // No area has to ask for its bar, so none can forget it.
    QScrollArea plain;
    QPlainTextEdit text;
    // Both bars are created by Qt inside their areas and get no styling here, so the slim width
    // has to come from the application's theme.
    for (QScrollBar *bar : { plain.verticalScrollBar(), text.verticalScrollBar() }) {
        bar->ensurePolished();
        EXPECT_EQ(bar->sizeHint().width(), 6);
    }
    // For a horizontal bar the thickness is the height, not the width.
    plain.horizontalScrollBar()->ensurePolished();
    EXPECT_EQ(plain.horizontalScrollBar()->sizeHint().height(), 6);
}

TEST(LumenaryTheme, InstalledThemeShowsTooltipsAfterFourHundredMilliseconds)
{
    BrightnessGuard guard;
    applyLumenaryTheme(Brightness::dark);
    EXPECT_TRUE(LumenaryColors::isDark());
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 400);
    // paper() reads the shared brightness, so this holds only if installing the theme changed the
    // palette and that value together.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), LumenaryColors::paper());
    // The application's style and palette outlive the test, and the guard does not reset them.
    applyLumenaryTheme(Brightness::light);
}

// A list's column header, as in the file dialog's detail view, takes the
// page's colours, like the list under it, light and dark.
TEST(LumenaryTheme, InstalledThemeDrawsItemViewHeadersInItsColours)
{
    BrightnessGuard guard;
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Size") });
    QTreeView view;
    view.setModel(&model);
    view.resize(400, 200);
    // The view is shown once, before the loop, so each theme has to reach a widget that already
    // exists.
    view.show();
    for (const Brightness b : { Brightness::light, Brightness::dark }) {
        SCOPED_TRACE(b == Brightness::light ? "light" : "dark");
        applyLumenaryTheme(b);
        // Lets pending style, palette and layout events run before the header is drawn into the
        // image.
        QApplication::processEvents();
        QHeaderView *header = view.header();
        // The positions below are widget coordinates, which equal image pixels at a device pixel
        // ratio of 1.
        const QImage image = header->grab().toImage();
        // Past the caption's end, inside the first section.
        EXPECT_EQ(image.pixelColor(header->sectionSize(0) - 8, header->height() / 2),
                  LumenaryColors::color(LumenaryColors::Token::Paper, b));
        // The caption reads in the theme's ink.
        const QColor ink = LumenaryColors::color(LumenaryColors::Token::InkMuted, b);
        // Adds up the differences of the three channels. Being off by 7 in each gives 21 and
        // passes; 8 in each gives 24 and fails. The slack allows for smoothed glyph edges.
        const auto isInk = [&ink](const QColor &c) {
            return qAbs(c.red() - ink.red()) + qAbs(c.green() - ink.green()) + qAbs(c.blue() - ink.blue())
                < 24;
        };
        bool caption = false;
        // One matching pixel is enough, and both loops stop at it.
        for (int x = 0; x < header->sectionSize(0) && !caption; ++x) {
            for (int y = 0; y < image.height() && !caption; ++y)
                caption = isInk(image.pixelColor(x, y));
        }
        EXPECT_TRUE(caption);
    }
    applyLumenaryTheme(Brightness::light);
}

TEST(LumenaryTheme, BuildingAThemeLeavesItsBrightnessBehind)
{
    BrightnessGuard guard;
    // The returned themes are dropped on purpose: the side effect on the shared brightness is what
    // counts, and the last call wins.
    lumenaryTheme(Brightness::light);
    lumenaryTheme(Brightness::dark);
    EXPECT_TRUE(LumenaryColors::isDark());
    EXPECT_EQ(LumenaryColors::surface().rgba(), 0xFF121212u);
    lumenaryTheme(Brightness::light);
    EXPECT_FALSE(LumenaryColors::isDark());
}

TEST(LumenaryTheme, CardShadowIsEmptyInLightAndTwoShadowsInDark)
{
    BrightnessGuard guard;
    LumenaryColors::setBrightness(Brightness::light);
    EXPECT_TRUE(LumenaryChartColors::cardShadow().isEmpty());
    LumenaryColors::setBrightness(Brightness::dark);
    // The list is compared in order. Alpha leads each colour: 0x99 is 153 of 255, or 60 % black,
    // and 0x66 is 102, or 40 %.
    const QList<BoxShadow> expected {
        { QColor::fromRgba(0x99000000), QPointF(0, 12), 28 },
        { QColor::fromRgba(0x66000000), QPointF(0, 3), 10 },
    };
    EXPECT_EQ(LumenaryChartColors::cardShadow(), expected);
}

TEST(LumenaryTheme, BundledFamiliesAreRegistered)
{
    registerBundledFonts();
    const QStringList families = QFontDatabase::families();
    for (const char *family : { "Manrope", "Fraunces", "Material Icons", "DejaVu Serif" })
        EXPECT_TRUE(families.contains(QString::fromLatin1(family))) << family;
    // Without a registered substitute Qt returns the family asked for, here Georgia, and the
    // comparison fails. Case is ignored because Qt may hand the name back in lower case.
    EXPECT_EQ(QFont::substitute(QStringLiteral("Georgia"))
                  .compare(QStringLiteral("DejaVu Serif"), Qt::CaseInsensitive),
              0);
}

TEST(ThemeController, LoadsOnlyExactModeTexts)
{
    const struct
    {
        // nullopt means the key is absent, which is a different case from a stored empty text.
        std::optional<QString> stored;
        ThemeMode expected;
    } cases[] = {
        { std::nullopt, ThemeMode::system },
        { QStringLiteral("light"), ThemeMode::light },
        { QStringLiteral("dark"), ThemeMode::dark },
        { QStringLiteral("system"), ThemeMode::system },
        { QStringLiteral("Dark"), ThemeMode::system },
        { QStringLiteral(" light"), ThemeMode::system },
        { QString(), ThemeMode::system },
    };
    for (const auto &c : cases) {
        MemorySecureStorage storage;
        ThemeController controller(storage);
        // Start from a mode other than the expected one, so that load must change it.
        controller.setMode(c.expected == ThemeMode::light ? ThemeMode::dark : ThemeMode::light);
        // setMode has already written its own text under this key, so the case's value must be put
        // in place afterwards, or the key removed.
        if (c.stored)
            storage.write(ThemeController::storageKey, *c.stored);
        else
            storage.remove(ThemeController::storageKey);
        // Created after setMode, so that only the signal from load is counted.
        QSignalSpy spy(&controller, &ThemeController::changed);
        controller.load();
        EXPECT_EQ(controller.mode(), c.expected) << (c.stored ? c.stored->toStdString() : "<absent>");
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST(ThemeController, SetModePersistsAndSurvivesAFailedWrite)
{
    MemorySecureStorage storage;
    {
        // The inner scope destroys this controller, so the next one can learn the mode only from
        // the storage, which outlives both.
        ThemeController controller(storage);
        EXPECT_EQ(controller.mode(), ThemeMode::system);
        controller.setMode(ThemeMode::dark);
    }
    EXPECT_EQ(storage.read(ThemeController::storageKey), QStringLiteral("dark"));
    ThemeController reloaded(storage);
    reloaded.load();
    EXPECT_EQ(reloaded.mode(), ThemeMode::dark);

    // From here the storage fails. setMode must still switch the mode in memory and signal once,
    // keeping the failed write to itself.
    storage.setAvailable(false);
    QSignalSpy spy(&reloaded, &ThemeController::changed);
    EXPECT_NO_THROW(reloaded.setMode(ThemeMode::light));
    EXPECT_EQ(reloaded.mode(), ThemeMode::light);
    EXPECT_EQ(spy.count(), 1);
    // A read failure is the caller's to report.
    EXPECT_THROW(reloaded.load(), StateError);
}

TEST(ThemeController, EffectiveBrightnessFollowsTheSystemOnlyInSystemMode)
{
    for (const Brightness system : { Brightness::light, Brightness::dark }) {
        EXPECT_EQ(ThemeController::effectiveBrightness(ThemeMode::system, system), system);
        EXPECT_EQ(ThemeController::effectiveBrightness(ThemeMode::light, system), Brightness::light);
        EXPECT_EQ(ThemeController::effectiveBrightness(ThemeMode::dark, system), Brightness::dark);
    }
    // Only 1 and 2 give a brightness here. 0 and the unknown 7 give no value instead of a default,
    // so the caller has to handle its absence.
    EXPECT_EQ(SystemBrightness::fromPortalColorScheme(1), Brightness::dark);
    EXPECT_EQ(SystemBrightness::fromPortalColorScheme(2), Brightness::light);
    EXPECT_EQ(SystemBrightness::fromPortalColorScheme(0), std::nullopt);
    EXPECT_EQ(SystemBrightness::fromPortalColorScheme(7), std::nullopt);
}
