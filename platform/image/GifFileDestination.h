#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

struct GifFileType;
struct ColorMapObject;

namespace kestrovane {

// Colours shared by every frame of an animation, with the table that maps a colour to its entry: the
// entry of (r, g, b) is lookup[(r >> 3) × 1024 + (g >> 3) × 32 + (b >> 3)].
struct GifColorTable {
    std::vector<std::uint8_t> red;
    std::vector<std::uint8_t> green;
    std::vector<std::uint8_t> blue;
    std::vector<std::uint8_t> lookup;
};

// An animated GIF written frame by frame with giflib into a file it creates. Every frame carries its
// delay and, unless only changes are stored, covers the whole screen. With a shared colour table the file holds it as its global
// colour map and frames are indexed through its lookup; without one each frame is quantised with
// libimagequant into a colour map of its own.
class GifFileDestination {
public:
    // None when the file exists already or cannot be created.
    static std::unique_ptr<GifFileDestination> create(const std::filesystem::path&, int width, int height);
    ~GifFileDestination();

    // How often the animation plays: 0 without end, 1 once, n repeated as the viewers read the
    // application block. Call before the first frame.
    void setLoopCount(long long loopCount);
    // Call before the first frame; without it frames get colour maps of their own.
    void setColorTable(GifColorTable);
    // Call before the first frame. With a shared colour table, each frame after the first is stored as
    // the rectangle around the pixels whose entry differs from the picture shown before it, left in
    // place for the next frame, with the pixels that do not change in it as a transparent entry that
    // none of its changed pixels uses (when one is free): the pictures a viewer shows are the same,
    // and the unchanged runs cost LZW almost nothing.
    void setStoresOnlyChanges(bool);
    // False when the frame cannot be written or is not of the screen's size. With a shared colour
    // table, an 8-bit indexed frame holds the table's entries and is written as it is.
    bool addFrame(const QImage&, int delayHundredths);
    // Ends the file; false when it could not be completed.
    bool finalize();

private:
    GifFileDestination(GifFileType*, int width, int height);
    bool writeHeader();
    bool writeLoopBlock();
    bool writeIndices(const std::uint8_t* indices, int left, int top, int width, int height, int delayHundredths, int transparent,
        const ColorMapObject* local);
    bool writeChanges(int delayHundredths);

    GifFileType* m_gif;
    int m_width;
    int m_height;
    std::optional<long long> m_loopCount;
    std::optional<GifColorTable> m_colorTable;
    // The indices of the frame being written, kept so that a frame of the same size allocates nothing.
    std::vector<std::uint8_t> m_indices;
    // The entries of the picture shown so far and the changed rectangle being written, when only
    // changes are stored.
    std::vector<std::uint8_t> m_shown;
    std::vector<std::uint8_t> m_changes;
    bool m_storesOnlyChanges = false;
    bool m_headerWritten = false;
    bool m_failed = false;
};

}
