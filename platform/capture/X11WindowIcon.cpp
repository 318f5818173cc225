#include "platform/capture/X11WindowIcon.h"

#include "platform/capture/X11DisplayHandle.h"
#include "platform/capture/X11ErrorTrap.h"
#include "platform/capture/X11WindowProperty.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

namespace kestrovane {

namespace {

struct Entry {
    std::size_t offset = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The entries that pass the checks, up to the first that does not.
std::vector<Entry> validEntries(const std::vector<unsigned long>& items)
{
    std::vector<Entry> entries;
    std::size_t index = 0;
    while (items.size() - index >= 2) {
        const unsigned long width = items[index] & 0xFFFFFFFFul;
        const unsigned long height = items[index + 1] & 0xFFFFFFFFul;
        if (width == 0 || height == 0 || width > X11WindowIcon::maximumSide || height > X11WindowIcon::maximumSide)
            break;
        const std::size_t pixels = static_cast<std::size_t>(width) * height;
        if (pixels > items.size() - index - 2)
            break;
        entries.push_back({ index + 2, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height) });
        index += 2 + pixels;
    }
    return entries;
}

}

QImage X11WindowIcon::choose(const std::vector<unsigned long>& items, int preferredSide)
{
    const auto entries = validEntries(items);
    const Entry* best = nullptr;
    const auto side = [](const Entry& entry) { return std::min(entry.width, entry.height); };
    for (const auto& entry : entries) {
        const bool reaches = side(entry) >= static_cast<std::uint32_t>(std::max(preferredSide, 1));
        if (!best) {
            best = &entry;
            continue;
        }
        const bool bestReaches = side(*best) >= static_cast<std::uint32_t>(std::max(preferredSide, 1));
        if ((reaches && (!bestReaches || side(entry) < side(*best))) || (!reaches && !bestReaches && side(entry) > side(*best)))
            best = &entry;
    }
    if (!best)
        return {};
    QImage image(static_cast<int>(best->width), static_cast<int>(best->height), QImage::Format_ARGB32);
    for (std::uint32_t y = 0; y < best->height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
        for (std::uint32_t x = 0; x < best->width; ++x)
            line[x] = static_cast<QRgb>(items[best->offset + static_cast<std::size_t>(y) * best->width + x] & 0xFFFFFFFFul);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage X11WindowIcon::read(std::uint32_t windowID, int preferredSide, const std::string& displayName)
{
    X11DisplayHandle display(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
    if (!display || windowID == 0)
        return {};
    // The window may go while it is read; its BadWindow is this connection's alone.
    const X11ErrorTrap errors(display.get());
    const Atom icon = XInternAtom(display.get(), "_NET_WM_ICON", False);
    return choose(X11WindowProperty::read(display.get(), windowID, icon, XA_CARDINAL, maximumLongs).longs(), preferredSide);
}

}
