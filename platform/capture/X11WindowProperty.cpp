#include "platform/capture/X11WindowProperty.h"

namespace kestrovane {

X11WindowProperty X11WindowProperty::read(Display* display, Window window, Atom name, Atom type, long maximumLongs)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    X11WindowProperty property;
    if (XGetWindowProperty(display, window, name, 0, maximumLongs, False, type, &actualType, &format, &count, &remaining, &data) != Success)
        return property;
    if (data && actualType == type && (format == 8 || format == 16 || format == 32)) {
        const std::size_t itemSize = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
        property.bytes.assign(data, data + count * itemSize);
        property.count = count;
        property.format = format;
    }
    if (data)
        XFree(data);
    return property;
}

std::vector<unsigned long> X11WindowProperty::longs() const
{
    // Xlib returns 32-bit items as longs.
    if (format != 32)
        return {};
    const auto* items = reinterpret_cast<const unsigned long*>(bytes.data());
    return { items, items + count };
}

}
