#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace kestrovane {

// One property of a window as X hands it out; empty when the window lacks it, it has another type, or
// the request failed. Reads at most `maximumLongs` 32-bit units, so a huge property is cut, not trusted.
struct X11WindowProperty {
    std::vector<unsigned char> bytes;
    unsigned long count = 0;
    int format = 0;

    static X11WindowProperty read(Display*, Window, Atom name, Atom type, long maximumLongs = 1 << 20);

    // The items of a 32-bit property; empty for any other format.
    std::vector<unsigned long> longs() const;
    // The bytes of an 8-bit property; empty for any other format.
    std::string text() const { return format == 8 ? std::string(bytes.begin(), bytes.end()) : std::string(); }
};

}
