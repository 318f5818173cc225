#include "app/render/gif/GifPalette.h"

namespace kestrovane {

namespace {

// The palette entry nearest to the colour, the lowest index on a tie; an exact match ends the search.
std::uint8_t nearestEntry(const GifPalette& palette, int red, int green, int blue)
{
    int best = 0;
    int bestDistance = -1;
    for (std::size_t index = 0; index < palette.red.size(); ++index) {
        const int dr = red - palette.red[index];
        const int dg = green - palette.green[index];
        const int db = blue - palette.blue[index];
        const int distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = static_cast<int>(index);
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}

std::optional<GifPalette> GifPalette::make(std::vector<std::uint8_t> red, std::vector<std::uint8_t> green, std::vector<std::uint8_t> blue)
{
    if (red.empty() || red.size() != green.size() || red.size() != blue.size() || red.size() > 256)
        return std::nullopt;
    GifPalette palette { std::move(red), std::move(green), std::move(blue), std::vector<std::uint8_t>(lookupSize), std::vector<std::uint32_t>(exactSlots),
        std::vector<std::uint8_t>(exactSlots) };
    // At most 256 of 512 slots are taken, so every search ends at a free slot.
    for (std::size_t index = 0; index < palette.red.size(); ++index) {
        const std::uint32_t key = 0xFF000000u | (std::uint32_t { palette.red[index] } << 16) | (std::uint32_t { palette.green[index] } << 8)
            | palette.blue[index];
        std::uint32_t slot = exactSlot(key);
        while (palette.exactColors[slot] != 0 && palette.exactColors[slot] != key)
            slot = (slot + 1) % exactSlots;
        if (palette.exactColors[slot] == 0) {
            palette.exactColors[slot] = key;
            palette.exactIndices[slot] = static_cast<std::uint8_t>(index);
        }
    }
    for (int r = 0; r < 32; ++r) {
        for (int g = 0; g < 32; ++g) {
            for (int b = 0; b < 32; ++b)
                palette.lookup[r * 1024 + g * 32 + b] = nearestEntry(palette, 8 * r + 4, 8 * g + 4, 8 * b + 4);
        }
    }
    return palette;
}

}
