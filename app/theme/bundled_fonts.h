#pragma once

namespace corvane {

// Registers the fonts compiled into the application (Manrope, Fraunces, the
// serif that stands in for "Georgia", the Material icon font). Safe to call
// more than once; a font that fails to load falls back to the system's.
void registerBundledFonts();

} // namespace corvane
