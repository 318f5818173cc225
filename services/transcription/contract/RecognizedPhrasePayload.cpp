#include "services/transcription/contract/RecognizedPhrasePayload.h"

#include "platform/json/KeyedReader.h"
#include "services/transcription/contract/TranscriptionPayloadCoding.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace kestrovane {

RecognizedPhrasePayload::RecognizedPhrasePayload(double start, double end, std::string text,
    std::optional<std::vector<RecognizedWordPayload>> pieces)
    : m_start(start)
    , m_end(end)
    , m_text(std::move(text))
    , m_pieces(std::move(pieces))
{
}

nlohmann::ordered_json RecognizedPhrasePayload::encode() const
{
    using namespace TranscriptionPayloadCoding;
    auto object = objectOfClass(registeredName);
    object["start"] = encodeDouble(m_start);
    object["end"] = encodeDouble(m_end);
    object["text"] = m_text;
    if (m_pieces) {
        auto pieces = nlohmann::ordered_json::array();
        for (const auto& piece : *m_pieces)
            pieces.push_back(piece.encode());
        object["pieces"] = std::move(pieces);
    }
    return object;
}

RecognizedPhrasePayload RecognizedPhrasePayload::decode(const nlohmann::json& value, const RemoteInterface::ClassSet& admitted,
    const CodingPath& path)
{
    using namespace TranscriptionPayloadCoding;
    static const ClassSet pieceClasses { std::string(RemoteInterface::arrayClass), std::string(RecognizedWordPayload::registeredName),
        std::string(RemoteInterface::stringClass), std::string(RemoteInterface::numberClass) };
    requireClass(value, registeredName, admitted, path);
    KeyedReader reader(value, path);
    auto text = requiredString(reader, "text", admitted);
    requireKey(reader, "start");
    requireKey(reader, "end");
    // A key that is there must hold a list of pieces; only a missing key reads as no pieces.
    std::optional<std::vector<RecognizedWordPayload>> pieces;
    if (reader.contains("pieces")) {
        const auto& list = requiredObject(reader, "pieces", pieceClasses, admitted);
        pieces = readArray(list, reader.pathFor("pieces"),
            [&admitted](const nlohmann::json& element, const CodingPath& elementPath) { return RecognizedWordPayload::decode(element, admitted, elementPath); });
    }
    double start = decodeDouble(reader.required("start"), reader.pathFor("start"));
    double end = decodeDouble(reader.required("end"), reader.pathFor("end"));
    return { start, end, std::move(text), std::move(pieces) };
}

}
