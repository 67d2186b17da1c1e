#pragma once

#include <functional>

class QSize;
class QWidget;

namespace corvane {

// Sets the one desktop window up and leaves it hidden: a normal title bar
// with its buttons, out of full screen, maximised and minimised states,
// 1440 by 900 centred on its screen, at least 1100 by 700, an opaque white
// background and the title "Corvane".
void configureDesktopWindow(QWidget &window);

// A dialog's width: the request, but no wider than the window less the 40 px
// kept free on each side. A window too narrow for that gives the request.
int lumenaryDialogWidth(const QWidget *context, int requested);

// Shows the window, then gives it the keyboard focus.
void showDesktopWindow(QWidget &window);

// Sets a window's size; the window's own resize unless another is given.
using WindowResize = std::function<void(QWidget &window, const QSize &size)>;

// Forces a repaint of a surface that came up blank: after waits of 16, 120
// and 400 ms the window grows by one pixel each way and goes back to its
// size. A pass that fails is logged and ends the nudges; a window that is
// gone ends them quietly.
void nudgeWindowsSurface(QWidget &window, const WindowResize &resize = {});

} // namespace corvane
