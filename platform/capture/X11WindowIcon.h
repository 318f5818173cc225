#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace kestrovane {

// The icon a window gives itself (_NET_WM_ICON: entries of a width, a height and that many ARGB
// pixels, one per 32-bit item). The property comes from another program, so it is read up to 4 MiB
// and every entry is checked before use: a side of 1 to 1024 pixels, and no more pixels than the data
// still holds; reading stops at the first entry that fails.
struct X11WindowIcon {
    static constexpr std::uint32_t maximumSide = 1024;
    static constexpr long maximumLongs = 4 * 1024 * 1024 / 4;

    // Of the entries, the smallest whose sides both reach the side asked for, else the largest; a null
    // picture when there is none. ARGB32 premultiplied.
    static QImage choose(const std::vector<unsigned long>& items, int preferredSide);
    // The window's icon for that side, read on a connection of its own (DISPLAY when the name is empty);
    // a null picture when the window is gone, gives no icon, or the display cannot be reached.
    static QImage read(std::uint32_t windowID, int preferredSide, const std::string& displayName = {});
};

}
