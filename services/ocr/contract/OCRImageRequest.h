#pragma once

#include "platform/ipc/RemoteInterface.h"
#include "platform/json/CodingError.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string_view>
#include <vector>

namespace kestrovane {

// One request of either text-recognition operation: an encoded image file and the largest length, in
// pixels, its longer side may have when it is recognised.
class OCRImageRequest {
public:
    static constexpr std::string_view registeredName = "KestrovaneOCRImageRequest";

    OCRImageRequest(std::vector<std::uint8_t> imageData, std::int64_t maxDimension);

    const std::vector<std::uint8_t>& imageData() const { return m_imageData; }
    std::int64_t maxDimension() const { return m_maxDimension; }

    nlohmann::ordered_json encode() const;
    // Fails without image data or with data of another class; an absent maxDimension reads as 0.
    // Throws CodingError.
    static OCRImageRequest decode(const nlohmann::json&, const RemoteInterface::ClassSet& admitted, const CodingPath& = {});

    bool operator==(const OCRImageRequest&) const = default;

private:
    std::vector<std::uint8_t> m_imageData;
    std::int64_t m_maxDimension;
};

}
