#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace kestrovane {

// A ZPixmap image in a shared-memory segment attached to the X server, so that a grab lands in our
// memory without a copy through the socket. Made once per stream (and again only when the captured
// size changes); the segment is removed with the object.
class X11ShmImage {
public:
    // Empty (valid() false) when the server or the system refuses shared memory.
    X11ShmImage(Display*, Visual*, int depth, int width, int height);
    ~X11ShmImage();
    X11ShmImage(const X11ShmImage&) = delete;
    X11ShmImage& operator=(const X11ShmImage&) = delete;

    bool valid() const { return m_image != nullptr; }
    int width() const { return m_image->width; }
    int height() const { return m_image->height; }
    int bytesPerLine() const { return m_image->bytes_per_line; }
    int bitsPerPixel() const { return m_image->bits_per_pixel; }
    const unsigned char* row(int y) const
    {
        return reinterpret_cast<const unsigned char*>(m_image->data) + static_cast<long>(y) * m_image->bytes_per_line;
    }

    // The drawable's pixels from (x, y) on, as many as the image holds. False when the request failed.
    bool grab(Drawable, int x, int y);

private:
    Display* m_display;
    XShmSegmentInfo m_segment {};
    XImage* m_image = nullptr;
    bool m_attached = false;
};

}
