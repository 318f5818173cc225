#include "services/ocr/contract/OCRImageRequest.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"
#include "services/ocr/contract/OCRPayloadCoding.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

OCRImageRequest::OCRImageRequest(std::vector<std::uint8_t> imageData, std::int64_t maxDimension)
    : m_imageData(std::move(imageData))
    , m_maxDimension(maxDimension)
{
}

nlohmann::ordered_json OCRImageRequest::encode() const
{
    auto object = OCRPayloadCoding::objectOfClass(registeredName);
    object["imageData"] = OCRPayloadCoding::encodeData(m_imageData);
    object["maxDimension"] = m_maxDimension;
    return object;
}

OCRImageRequest OCRImageRequest::decode(const nlohmann::json& value, const RemoteInterface::ClassSet& admitted, const CodingPath& path)
{
    OCRPayloadCoding::requireClass(value, registeredName, admitted, path);
    const KeyedReader reader(value, path);
    auto imageData = OCRPayloadCoding::decodeData(reader.required("imageData"), admitted, reader.pathFor("imageData"));
    const auto* maxDimension = reader.ifPresent("maxDimension");
    return OCRImageRequest(std::move(imageData), maxDimension ? readInt64(*maxDimension, reader.pathFor("maxDimension")) : 0);
}

}
