#pragma once

#include <QSize>
#include <QStringList>

#include <functional>

class QWidget;

namespace corvane {

// What a person cannot read or reach on the shown widgets under root, one line
// each; empty when everything fits. Looks at geometry, not pixels:
// - a widget with text, or one painted to its own size, that is given less
//   room than its text or its minimum needs (a label cut mid-word, a button
//   narrower than its caption, a wrapped label shorter than its lines, or
//   narrower than a word it cannot break); labels that elide with "…" are
//   fine, as long as the whole text is their tooltip;
// - a kit label that draws lines cut by its edges, leaves text out without
//   a "…", draws a line past its edge, or breaks a word (a name, any run
//   with no place to break) inside itself where a line of the pane it
//   stands in (its card, its column, its dialog) would hold it whole;
// - a widget that runs past the visible area of one of its parents, unless
//   that parent is a scroll area that can scroll it into view and shows a
//   scroll bar for that direction (a hidden bar is no cue); the same for the
//   rows a list paints past its view;
// - a row's text (a label, a button, a field) that runs under the scroll
//   bar of the area it scrolls in, or against it;
// - any scroll area that scrolls sideways at all, and one whose content is
//   taller than it needs, which leaves blank space at the scroll's end.
QStringList cutWidgets(QWidget *root);

// The shown widgets under root whose text, placeholder, tooltip or
// accessible name or description contains the word (in any letter case),
// one line each: the names of the code's own parts are for no one to read.
QStringList widgetsSaying(QWidget *root, const QString &word);

// The app's smallest window and a common one.
inline constexpr QSize smallestWindow { 1100, 700 };
inline constexpr QSize commonWindow { 1440, 900 };

// For each of the two windows, light and dark: sizes the window and what lies
// over its whole area (the navigator), then lets show() build or open what to
// check and call check on it once it is shown (a dialog calls it while open);
// each cut widget is a test failure, and so is any text that names the
// design system. What was built in the light theme is
// checked again after a switch to dark while it is open. The theme is light
// again afterwards.
using FitCheck = std::function<void(QWidget *root)>;
void expectNothingCut(QWidget *window, const QString &what, const std::function<void(const FitCheck &check)> &show);

} // namespace corvane
