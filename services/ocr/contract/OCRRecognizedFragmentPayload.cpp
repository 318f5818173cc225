#include "services/ocr/contract/OCRRecognizedFragmentPayload.h"

#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "services/ocr/contract/OCRPayloadCoding.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

OCRRecognizedFragmentPayload::OCRRecognizedFragmentPayload(std::string text, Rect boundingBox)
    : m_text(std::move(text))
    , m_boundingBox(boundingBox)
{
}

nlohmann::ordered_json OCRRecognizedFragmentPayload::encode() const
{
    auto object = OCRPayloadCoding::objectOfClass(registeredName);
    object["text"] = m_text;
    object["boundingBox"] = OCRPayloadCoding::encodeRect(m_boundingBox);
    return object;
}

OCRRecognizedFragmentPayload OCRRecognizedFragmentPayload::decode(const nlohmann::json& value, const RemoteInterface::ClassSet& admitted,
    const CodingPath& path)
{
    OCRPayloadCoding::requireClass(value, registeredName, admitted, path);
    const KeyedReader reader(value, path);
    auto text = readString(reader.required("text"), reader.pathFor("text"));
    const auto* box = reader.ifPresent("boundingBox");
    return OCRRecognizedFragmentPayload(std::move(text), box ? OCRPayloadCoding::decodeRect(*box, reader.pathFor("boundingBox")) : Rect {});
}

}
