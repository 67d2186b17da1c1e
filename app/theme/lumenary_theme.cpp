/*
 * Turns the colour tokens into what Qt works with: fonts for the text roles, a palette, and one
 * style sheet with its placeholders filled in. applyLumenaryTheme is the way in: it stores the
 * brightness for the whole process, makes a theme for it, and then sets the style, the palette,
 * the base font and the sheet, in that order. The sheet holds finished colour values, so a change
 * of brightness means building and setting it again. Painters that call LumenaryColors directly
 * read the stored brightness instead.
 */
#include "theme/lumenary_theme.h"

#include "theme/lumenary_style.h"

#include <QApplication>
#include <QStyleFactory>

namespace corvane {

namespace {

using Token = LumenaryColors::Token;

// Colours are written as {token}; everything else is plain Qt style sheet.
// Label fonts stay out of the sheet: a sheet font would override the text
// roles that labels set with setFont(). Buttons and fields take theirs here.
constexpr const char *kStyleSheet = R"QSS(
QWidget { color: {ink}; }
QWidget[surface="paper"] { background: {paper}; }
QWidget[surface="surface"] { background: {surface}; }
QWidget[surface="chip"] { background: {chip}; }
QAbstractScrollArea, QAbstractScrollArea > QWidget > QWidget[surface="none"] { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
/* A header is a scroll area too; without its own colours the rule above leaves its sections black. */
QHeaderView { background: {paper}; border: none; }
QHeaderView::section { background: {paper}; color: {inkMuted}; border: none; border-right: 1px solid {divider}; border-bottom: 1px solid {border}; padding: 4px 8px; }
/* Every bar is slim, in the quiet ink: shown while there is more to scroll to, so nothing runs on out of sight unannounced. Its groove keeps clear of the text set against the view's edge (a row's status), which it would seem to cover. */
QScrollBar:vertical { width: 6px; height: 48px; background: transparent; margin: 0 0 0 2px; }
QScrollBar::handle:vertical { background: {inkSubtle}; border-radius: 2px; min-height: 24px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
QScrollBar:horizontal { height: 6px; width: 48px; background: transparent; margin: 0; }
QScrollBar::handle:horizontal { background: {inkSubtle}; border-radius: 3px; min-width: 24px; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }
corvane--CardListView { background: transparent; border: none; }
/* On every line edit: a field reads its mask character when it is made, before its echo mode is set. */
QLineEdit { lineedit-password-character: 8226; }

QFrame[kind="card"] { background: {surface}; border: 1px solid {border}; border-radius: 18px; }
QFrame[kind="divider"] { background: {divider}; border: none; min-height: 1px; max-height: 1px; }
QFrame[kind="innerCard"] { background: {surface}; border: 1px solid {border}; border-radius: 14px; }
QFrame[kind="statTile"] { background: {chip}; border: none; border-radius: 14px; }
QFrame[kind="sidebar"] { background: {surface}; border: none; border-right: 1px solid {border}; }
QFrame[kind="profileCard"] { background: {surface}; border: 1px solid {border}; border-radius: 14px; }
QFrame[kind="profileCard"]:focus { border: 2px solid {teal}; }

QPushButton { font-size: 14px; font-weight: 700; border-radius: 12px; padding: 0px 18px; min-height: 44px; }
QPushButton:focus { border: 2px solid {teal}; }
QPushButton[kind="ink"] { background: {ink}; color: {onInk}; border: 2px solid {ink}; border-radius: 22px; }
QPushButton[kind="ink"]:hover { background: {inkMuted}; border-color: {inkMuted}; }
QPushButton[kind="ink"]:focus { border-color: {teal}; }
QPushButton[kind="outline"] { background: {surface}; color: {ink}; border: 1px solid {outlineSoft}; border-radius: 22px; }
QPushButton[kind="outline"]:hover { background: {chip}; }
QPushButton[kind="outline"]:focus { border: 2px solid {teal}; }
QPushButton[kind="filled"] { background: {teal}; color: {onAccent}; border: 2px solid {teal}; min-width: 44px; min-height: 48px; }
QPushButton[kind="filled"]:hover { background: {tealDark}; border-color: {tealDark}; }
QPushButton[kind="filled"]:focus { border-color: {ink}; }
QPushButton[kind="filledInk"] { background: {ink}; color: {onInk}; border: 2px solid {ink}; min-height: 48px; }
QPushButton[kind="filledInk"]:focus { border-color: {teal}; }
QPushButton[kind="outlined"] { background: transparent; color: {ink}; border: 1px solid {border}; }
QPushButton[kind="outlined"]:hover { background: {chip}; }
QPushButton[kind="outlined"]:focus { border: 2px solid {teal}; }
QPushButton[kind="outlinedAccent"] { background: transparent; color: {tealDark}; border: 1px solid {border}; min-height: 48px; }
QPushButton[kind="outlinedAccent"]:hover { background: {chip}; }
QPushButton[kind="outlinedAccent"]:focus { border: 2px solid {teal}; }
QPushButton[kind="dangerOutline"] { background: {surface}; color: {danger}; border: 1px solid {danger}; border-radius: 22px; }
QPushButton[kind="dangerOutline"]:hover { background: {chip}; }
QPushButton[kind="dangerOutline"]:focus { border: 2px solid {teal}; }
QPushButton[kind="danger"] { background: {danger}; color: {onInk}; border: 2px solid {danger}; }
QPushButton[kind="danger"]:focus { border-color: {ink}; }
QPushButton[kind="text"] { background: transparent; color: {teal}; border: 2px solid transparent; padding: 0px 12px; }
QPushButton[kind="text"]:hover { background: {tealTint}; }
QPushButton[kind="text"]:focus { border-color: {teal}; }
/* A segment of a strip, whatever its kind, keeps the strip's height: after every kind's own minimum. */
QPushButton[segment="true"] { min-height: 0px; }
QPushButton[kind="tonal"] { background: {tealTint}; color: {tealDark}; border: 2px solid {tealTint}; }
QPushButton[kind="tonal"]:hover { background: {selectedWash}; border-color: {selectedWash}; }
QPushButton[kind="tonal"]:focus { border-color: {teal}; }
QPushButton:disabled { background: {chip}; color: {inkSubtle}; border-color: {chip}; }

QToolButton[kind="icon"] { background: transparent; border: 2px solid transparent; border-radius: 10px; padding: 4px; }
QToolButton[kind="icon"]:hover { background: {iconWell}; }
QToolButton[kind="icon"]:focus { border-color: {teal}; }

QLineEdit, QPlainTextEdit, QTextEdit { background: {surface}; color: {ink}; border: 1px solid {border}; border-radius: 12px; padding: 10px 12px; font-size: 14px; selection-background-color: {tealTint}; selection-color: {tealDark}; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid {teal}; padding: 9px 11px; }
QLineEdit[kind="search"] { background: {surface}; border: 1px solid {outlineSoft}; border-radius: 12px; padding: 0px 11px; min-height: 36px; max-height: 36px; }
QLineEdit[kind="search"]:focus { border: 2px solid {teal}; padding: 0px 10px; }
QFrame[kind="textField"] { background: {surface}; border: 1px solid {border}; border-radius: 12px; }
QFrame[kind="textField"][invalid="true"] { border: 1px solid {danger}; }
QFrame[kind="textField"][focused="true"] { border: 2px solid {teal}; }
QLineEdit[kind="bare"], QLineEdit[kind="bare"]:focus { background: transparent; border: none; padding: 0px; min-height: 26px; font-size: 16px; font-weight: 600; }
QPlainTextEdit[kind="bare"], QPlainTextEdit[kind="bare"]:focus { background: transparent; border: none; padding: 0px; font-size: 16px; font-weight: 600; }
QTextEdit[kind="bare"] { background: transparent; border: 2px solid transparent; border-radius: 8px; padding: 0px; }
QTextEdit[kind="bare"]:focus { border-color: {teal}; padding: 0px; }

QFrame#dialogPanel { background: {surface}; border: 1px solid {border}; border-radius: 22px; }
QFrame#sheetPanel { background: {surface}; border: none; border-top-left-radius: 22px; border-top-right-radius: 22px; }
QLabel#snackBar { background: {ink}; color: {onInk}; border-radius: 10px; padding: 14px 18px; }
QPushButton[kind="chip"] { background: {chip}; color: {inkMuted}; border: 1px solid {border}; border-radius: 12px; padding: 6px 10px; min-height: 0px; font-size: 13px; font-weight: 600; }
QPushButton[kind="chip"]:checked { background: {tealTint}; color: {tealDark}; }
QPushButton[kind="chip"]:focus { border: 2px solid {teal}; padding: 5px 9px; }
QPushButton[kind="tabChip"] { background: transparent; color: {ink}; border: 1px solid {border}; border-radius: 16px; padding: 6px 12px; min-height: 0px; font-size: 13px; font-weight: 700; }
QPushButton[kind="tabChip"]:checked { background: {ink}; color: {onInk}; border-color: {ink}; }
QPushButton[kind="tabChip"]:focus { border: 2px solid {teal}; padding: 5px 11px; }
QPushButton[kind="day"], QPushButton[kind="year"] { background: transparent; color: {ink}; border: 2px solid transparent; border-radius: 18px; padding: 0px; min-height: 36px; max-height: 36px; font-size: 13px; font-weight: 600; }
QPushButton[kind="day"] { min-width: 36px; max-width: 36px; }
QPushButton[kind="year"] { min-width: 76px; }
QPushButton[kind="day"]:hover, QPushButton[kind="year"]:hover { background: {selectedWash}; }
QPushButton[kind="day"]:checked, QPushButton[kind="year"]:checked { background: {teal}; color: {onAccent}; }
QPushButton[kind="day"]:focus, QPushButton[kind="year"]:focus { border-color: {teal}; }
QPushButton[kind="day"]:disabled { background: transparent; color: {outlineSoft}; border-color: transparent; }
QToolTip { background: {ink}; color: {onInk}; border: none; padding: 6px 10px; font-size: 12px; }
QMenu { background: {surface}; border: 1px solid {border}; padding: 6px; }
QMenu::item { padding: 10px 16px; border-radius: 8px; color: {ink}; }
QMenu::item:selected { background: {selectedWash}; }
QMenu[kind="tall"]::item { padding: 15px 16px; }
QProgressBar { background: {chip}; border: none; border-radius: 3px; max-height: 6px; }
QProgressBar::chunk { background: {teal}; border-radius: 3px; }
)QSS";

} // namespace

// Carries the family, the size and the weight. The colour token and the fifth value that some
// roles have, such as 1.05, do not go into the QFont, so a caller that needs them must take them
// from the style.
QFont TextStyle::font() const
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Display and headline roles use the display family; titles, body and labels use the body family.
// Roles with equal values stay separate: TitleSmall and LabelLarge are both 14 px DemiBold in ink,
// and changing one leaves the other as it is.
TextStyle LumenaryTheme::textStyle(TextRole role)
{
    switch (role) {
    case TextRole::DisplaySmall:
        return { kDisplayFamily, 44, QFont::DemiBold, Token::Ink, 1.05 };
    case TextRole::HeadlineMedium:
        return { kDisplayFamily, 26, QFont::DemiBold, Token::Ink };
    case TextRole::HeadlineSmall:
        return { kDisplayFamily, 22, QFont::DemiBold, Token::Ink };
    case TextRole::TitleLarge:
        return { kBodyFamily, 18, QFont::Bold, Token::Ink };
    case TextRole::TitleMedium:
        return { kBodyFamily, 16, QFont::DemiBold, Token::Ink };
    case TextRole::TitleSmall:
        return { kBodyFamily, 14, QFont::DemiBold, Token::Ink };
    case TextRole::BodyMedium:
        // This role is also the application's base font, so a new size or weight here reaches
        // widgets that set no font of their own. Its muted ink does not travel with the font: the
        // sheet's first rule gives such widgets plain ink.
        return { kBodyFamily, 14, QFont::Normal, Token::InkMuted, 1.4 };
    case TextRole::BodySmall:
        return { kBodyFamily, 12, QFont::Normal, Token::InkSubtle };
    case TextRole::LabelLarge:
        return { kBodyFamily, 14, QFont::DemiBold, Token::Ink };
    case TextRole::LabelMedium:
        return { kBodyFamily, 12, QFont::Bold, Token::Ink };
    }
    // A role without a case gets a default TextStyle. With no default label in the switch, a
    // compiler can warn about the missing case.
    return {};
}

QPalette LumenaryTheme::palette() const
{
    // Reads the theme's own brightness and not the process-wide one, so the palette matches this
    // object even if the stored brightness has changed since.
    const auto c = [this](Token token) { return LumenaryColors::color(token, _brightness); };
    QPalette p;
    p.setColor(QPalette::Window, c(Token::Paper));
    p.setColor(QPalette::WindowText, c(Token::Ink));
    p.setColor(QPalette::Base, c(Token::Surface));
    p.setColor(QPalette::AlternateBase, c(Token::Chip));
    p.setColor(QPalette::Text, c(Token::Ink));
    p.setColor(QPalette::PlaceholderText, c(Token::InkSubtle));
    p.setColor(QPalette::Button, c(Token::Surface));
    p.setColor(QPalette::ButtonText, c(Token::Ink));
    p.setColor(QPalette::BrightText, c(Token::OnInk));
    // The same pair as the sheet's selection colours for text fields; change both together, or
    // selected text will look different from one widget to another.
    p.setColor(QPalette::Highlight, c(Token::TealTint));
    p.setColor(QPalette::HighlightedText, c(Token::TealDark));
    p.setColor(QPalette::ToolTipBase, c(Token::Ink));
    p.setColor(QPalette::ToolTipText, c(Token::OnInk));
    p.setColor(QPalette::Link, c(Token::Teal));
    // From Light to Dark the four roles move away from the surface in either theme: the light one
    // steps down from FFFDF8 to C9C3B6, the dark one up from 121212 to 3A3A3A.
    p.setColor(QPalette::Light, c(Token::Surface));
    p.setColor(QPalette::Midlight, c(Token::Divider));
    p.setColor(QPalette::Mid, c(Token::Border));
    p.setColor(QPalette::Dark, c(Token::OutlineSoft));
    p.setColor(QPalette::Shadow, Qt::black);
    // Setting a role without a group fills all groups, the disabled one included, so these three
    // must come after the general text colours or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, c(Token::InkSubtle));
    p.setColor(QPalette::Disabled, QPalette::WindowText, c(Token::InkSubtle));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c(Token::InkSubtle));
    return p;
}

// Works in three steps whose order matters. The tone rules are added first because they contain
// placeholders themselves: for ink the first step writes QLabel[tone="ink"] { color: {ink}; }, and
// the second turns {ink} into #1c2230 in the light theme. The last step fills in the one name that
// has no row in the table.
QString LumenaryTheme::styleSheet() const
{
    // Two habits of the template need keeping. Between rules of equal weight the later one wins,
    // so QPushButton:disabled has to stay below the kinds it greys out. Fields and chips also
    // trade padding for border on focus: a line edit has 1 px of border and 12 of side padding,
    // then 2 and 11, so its text stays 13 px from the edge and does not jump. Change such a pair
    // together.
    QString sheet = QString::fromLatin1(kStyleSheet);
    // A tone is a text colour a label may ask for by name. Under the label
    // class, other widgets never test these rules.
    for (const auto &value : LumenaryColors::table())
        sheet += QStringLiteral("QLabel[tone=\"%1\"] { color: {%1}; }\n").arg(QLatin1String(value.name));
    // The braces are part of the search, so {ink} does not match inside {inkMuted} and the order
    // of the rows is of no concern. A misspelt name in the template would stay in braces and break
    // the sheet's syntax.
    for (const auto &value : LumenaryColors::table()) {
        // This format drops alpha. The tokens are all opaque, so nothing is lost; a translucent
        // one would come out solid.
        sheet.replace(QLatin1Char('{') + QLatin1String(value.name) + QLatin1Char('}'),
                      LumenaryColors::color(value.token, _brightness).name(QColor::HexRgb));
    }
    // Text on teal is chosen by a function and has no token: #ffffff in the light theme, #04201c
    // in the dark.
    sheet.replace(QStringLiteral("{onAccent}"), LumenaryColors::onAccent(_brightness).name(QColor::HexRgb));
    return sheet;
}

// Making a theme also switches the process-wide brightness. Calling this just to look at the other
// theme would change what painters get from LumenaryColors while the installed palette and sheet
// stay as they were.
LumenaryTheme lumenaryTheme(Brightness brightness)
{
    LumenaryColors::setBrightness(brightness);
    return LumenaryTheme(brightness);
}

void applyLumenaryTheme(Brightness brightness)
{
    // With no application, or one without widgets, the function returns before the brightness is
    // touched, so nothing changes at all.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    const LumenaryTheme theme = lumenaryTheme(brightness);
    // The style goes before the palette because a change of style can put the palette back to its
    // initial colours. QApplication takes ownership of the new style.
    if (!qobject_cast<LumenaryStyle *>(QApplication::style()))
        QApplication::setStyle(new LumenaryStyle);
    QApplication::setPalette(theme.palette());
    QApplication::setFont(LumenaryTheme::font(TextRole::BodyMedium));
    // Setting the sheet makes Qt style the widgets again, so it comes last, when the style, the
    // palette and the font are in place.
    app->setStyleSheet(theme.styleSheet());
}

} // namespace corvane
