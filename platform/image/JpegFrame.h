#pragma once

#include <cstdint>
#include <optional>

namespace kestrovane {

// The frame header of a JPEG file: the size it claims and how its data is coded, read from the markers
// before any pixel.
struct JpegFrame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Arithmetic coding can hold a block in less than a bit; Huffman coding cannot.
    bool arithmeticCoding = false;
    // The 8x8 blocks all components take together, each at its own sampling.
    std::uint64_t blockCount = 0;

    bool operator==(const JpegFrame&) const = default;

    // The frame of the JPEG file open on the descriptor (read with pread, from the start); none for a
    // file that is no JPEG or whose markers end before the frame.
    static std::optional<JpegFrame> read(int descriptor);

    // The fewest bytes of coded data that can hold every block the frame claims: under Huffman coding
    // each block costs at least one bit of its DC code, so a file shorter than this
    // claims a picture it does not hold (the decoder would fill the rest with grey). Zero under
    // arithmetic coding, which has no such floor.
    std::uint64_t leastCodedBytes() const;

    // Whether the JPEG file open on the descriptor holds the end of its picture: the end marker after
    // its first scan. Coded data never holds that marker (a 0xFF in it is followed by 0x00 or a restart
    // number), so a file cut short lacks it, where the decoder would fill what is missing with grey.
    // A thumbnail's end marker inside an APP segment comes before the scan and does not count.
    static bool holdsItsEnd(int descriptor);
};

}
