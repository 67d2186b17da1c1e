/*
 * Gives names to icon code points by casting them to Glyph, so that the settings rows can pass
 * them to the same parameters as Glyph's own enumerators, such as Glyph::Lock. The constants are
 * inline, so the sources that include them share one definition, and constexpr, so they need no
 * set-up at start.
 */
#pragma once

#include "theme/material_icons.h"

namespace corvane::settings_icons {

// Material icon code points of the settings rows and key fields.
inline constexpr Glyph kCloud = static_cast<Glyph>(0xe2bd);
inline constexpr Glyph kContentCopy = static_cast<Glyph>(0xe14d);
inline constexpr Glyph kDarkMode = static_cast<Glyph>(0xe51c);
inline constexpr Glyph kDevices = static_cast<Glyph>(0xe1b1);
inline constexpr Glyph kDownload = static_cast<Glyph>(0xf090);
inline constexpr Glyph kFingerprint = static_cast<Glyph>(0xe90d);
inline constexpr Glyph kKey = static_cast<Glyph>(0xe73c);
inline constexpr Glyph kMonitorHeart = static_cast<Glyph>(0xeaa2);
inline constexpr Glyph kPresentToAll = static_cast<Glyph>(0xe0df);
inline constexpr Glyph kSupportAgent = static_cast<Glyph>(0xf0e2);
inline constexpr Glyph kSystemUpdate = static_cast<Glyph>(0xe62a);
inline constexpr Glyph kTune = static_cast<Glyph>(0xe429);
inline constexpr Glyph kUpload = static_cast<Glyph>(0xf09b);
inline constexpr Glyph kVisibility = static_cast<Glyph>(0xe8f4);
inline constexpr Glyph kVisibilityOff = static_cast<Glyph>(0xe8f5);

} // namespace corvane::settings_icons
