#pragma once

namespace corvane {

enum class Brightness { light, dark };

// The application-wide brightness the colour tokens follow. Starts light and
// is set from the active theme whenever the theme changes.
class LumenaryColors
{
public:
    static Brightness brightness() { return _brightness; }
    static void setBrightness(Brightness brightness) { _brightness = brightness; }

private:
    static inline Brightness _brightness = Brightness::light;
};

} // namespace corvane
