#pragma once

class QWidget;

namespace corvane {

// Size, minimum size, title and centring of the one desktop window.
void configureDesktopWindow(QWidget &window);

// Shows and focuses the window once start-up is done, whatever its outcome.
void showAndFocusDesktopWindow(QWidget &window);

} // namespace corvane
