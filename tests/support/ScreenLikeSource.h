#pragma once

#include <QRect>
#include <filesystem>

class QImage;

namespace kestrovane::test {

// What people record, drawn rather than recorded, so that every run gets the same pixels: an editor
// window with a toolbar of buttons, a sidebar of files, lines of code-like text that scroll by whole
// pixels, a status bar whose progress grows, and a notification card that glides over the editor.
// The layout is drawn on a 1920 × 1080 plan scaled to the source's size.
struct ScreenLikeSource {
    int width = 1920;
    int height = 1080;
    double rate = 60;
    double seconds = 10;

    int frameCount() const;
    // Paints the picture shown at `time` seconds over all of `image`, which must be of the source's
    // size; every pixel comes out opaque. A QGuiApplication must exist, for the fonts.
    void paint(QImage& image, double time) const;
    // Where the moving card is at `time`, in the source's pixels.
    QRect movingBlockAt(double time) const;
};

// The source as a lossless movie (QuickTime Animation, which decodes fast) that our reader and ffmpeg both
// read: frame k at k / rate seconds.
void writeScreenLikeClip(const std::filesystem::path&, const ScreenLikeSource&);

}
