#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kestrovane {

// Keeps chosen windows out of a display or area capture: while one of them is on screen over the
// captured rectangle, the picture is the screen's, but where a chosen window shows it is composed from
// the other top-level windows' Composite pixmaps, in stacking order, over the desktop's wallpaper (the
// pixmap a desktop publishes as _XROOTPMAP_ID, which compositing managers draw too) or, where there is
// none, the background colour. Pixmaps and pictures are made once per window and kept until the window
// changes; the wallpaper's, until the desktop publishes another.
class X11ExclusionCompositor {
public:
    // `available()` is false where Composite or XRender is missing; the caller then grabs the screen.
    X11ExclusionCompositor(Display*, Window root, const std::vector<std::uint64_t>& excludedWindows, const std::vector<std::int64_t>& excludedProcesses,
        int x, int y, int width, int height, std::uint32_t background);
    ~X11ExclusionCompositor();
    X11ExclusionCompositor(const X11ExclusionCompositor&) = delete;
    X11ExclusionCompositor& operator=(const X11ExclusionCompositor&) = delete;

    bool available() const { return m_target != None; }
    // Whether an excluded window is viewable and meets the captured rectangle now.
    bool excludedWindowShows();
    // Draws the rectangle without the excluded windows into a pixmap of its size and returns it, from
    // the screen and the windows as they are at the call.
    Pixmap compose();
    // Drops what a changed, unmapped or destroyed window left behind.
    void handle(const XEvent&);

private:
    struct Layer {
        Pixmap pixmap = None;
        Picture picture = None;
        bool excluded = false;
        bool opaque = true;
    };

    bool isExcluded(Window topLevel) const;
    // The wallpaper's picture, tiled; None where the desktop publishes none.
    Picture wallpaper();
    void releaseWallpaper();
    Layer* layer(Window topLevel, const XWindowAttributes&);
    void release(Window topLevel);

    Display* m_display;
    Window m_root;
    std::vector<Window> m_excludedWindows;
    std::vector<std::int64_t> m_excludedProcesses;
    int m_x, m_y, m_width, m_height;
    std::uint32_t m_background;
    Pixmap m_target = None;
    Picture m_targetPicture = None;
    Picture m_rootPicture = None;
    Atom m_wallpaperAtom = None;
    Picture m_wallpaper = None;
    // Whether the wallpaper was looked up since the desktop last published one.
    bool m_wallpaperRead = false;
    // What one composition found, kept so that their room is reused from one frame to the next.
    struct Shown {
        Window window;
        XWindowAttributes attributes;
    };
    std::vector<Shown> m_shown;
    std::vector<XRectangle> m_covered;
    std::unordered_map<Window, Layer> m_layers;
};

}
