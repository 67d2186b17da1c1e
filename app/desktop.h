#pragma once

class QWidget;

namespace corvane {

// Size, minimum size, title and centring of the one desktop window.
void configureDesktopWindow(QWidget &window);

// A dialog's width: the request, but no wider than the window less the 40 px
// kept free on each side. A window too narrow for that gives the request.
int lumenaryDialogWidth(const QWidget *context, int requested);

// Shows and focuses the window once start-up is done, whatever its outcome.
void showAndFocusDesktopWindow(QWidget &window);

} // namespace corvane
