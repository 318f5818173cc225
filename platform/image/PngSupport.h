#pragma once

#include <png.h>

namespace kestrovane::pngSupport {

// A PNG states its resolution in dots per metre; the rest of the system speaks of dots per inch.
inline constexpr double metresPerInch = 0.0254;

// libpng's warnings (an unknown chunk, a doubtful colour profile) never make a picture unreadable or
// unwritable, and printing them would only reach the terminal.
inline void ignoreWarning(png_structp, png_const_charp) { }

}
