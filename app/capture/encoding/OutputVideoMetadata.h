#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrovane {

// The codec and colour tags of a finished movie's first video track.
struct OutputVideoMetadata {
    std::string codec;
    std::optional<std::string> colorPrimaries;
    std::optional<std::string> transferFunction;
    std::optional<std::string> yCbCrMatrix;
    std::optional<double> durationSeconds;

    bool operator==(const OutputVideoMetadata&) const = default;

    // All three tags are BT.709.
    bool hasRec709ColorProperties() const;
    // "codec=hvc1 prim=ITU_R_709_2 tf=nil mat=nil": absent tags print as "nil"; no duration.
    std::string description() const;
};

// The four characters of a code, most significant byte first, when all are printable ASCII; else
// "0x%08X" of the code.
std::string fourCharacterCodeText(std::uint32_t code);

}
