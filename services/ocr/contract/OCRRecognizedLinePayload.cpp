#include "services/ocr/contract/OCRRecognizedLinePayload.h"

#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "services/ocr/contract/OCRPayloadCoding.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

OCRRecognizedLinePayload::OCRRecognizedLinePayload(std::string text, Rect boundingBox, std::vector<OCRRecognizedFragmentPayload> fragments)
    : m_text(std::move(text))
    , m_boundingBox(boundingBox)
    , m_fragments(std::move(fragments))
{
}

nlohmann::ordered_json OCRRecognizedLinePayload::encode() const
{
    auto object = OCRPayloadCoding::objectOfClass(registeredName);
    object["text"] = m_text;
    object["boundingBox"] = OCRPayloadCoding::encodeRect(m_boundingBox);
    auto fragments = nlohmann::ordered_json::array();
    for (const auto& fragment : m_fragments)
        fragments.push_back(fragment.encode());
    object["fragments"] = std::move(fragments);
    return object;
}

OCRRecognizedLinePayload OCRRecognizedLinePayload::decode(const nlohmann::json& value, const RemoteInterface::ClassSet& admitted, const CodingPath& path)
{
    OCRPayloadCoding::requireClass(value, registeredName, admitted, path);
    const KeyedReader reader(value, path);
    auto text = readString(reader.required("text"), reader.pathFor("text"));
    const auto* box = reader.ifPresent("boundingBox");
    const Rect boundingBox = box ? OCRPayloadCoding::decodeRect(*box, reader.pathFor("boundingBox")) : Rect {};
    std::vector<OCRRecognizedFragmentPayload> fragments;
    if (auto elements = OCRPayloadCoding::listOfClass(reader.ifPresent("fragments"), OCRRecognizedFragmentPayload::registeredName, admitted)) {
        try {
            for (const auto* element : *elements)
                fragments.push_back(OCRRecognizedFragmentPayload::decode(*element, admitted));
        } catch (const CodingError&) {
            fragments.clear();
        }
    }
    return OCRRecognizedLinePayload(std::move(text), boundingBox, std::move(fragments));
}

}
