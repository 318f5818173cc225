#include "app/model/captions/TranscriptDocument.h"

#include "app/model/captions/TranscriptError.h"
#include "app/model/captions/TranscriptText.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

namespace kestrovane {

namespace {

[[noreturn]] void fail(TranscriptError::Kind kind)
{
    throw TranscriptError(kind);
}

std::vector<TranscriptCaption> readCaptionList(const KeyedReader& reader)
{
    const nlohmann::json& captions = reader.required("captions");
    if (requireArray(captions, reader.pathFor("captions")) > TranscriptCaption::maximumCaptionCount)
        fail(TranscriptError::Kind::invalidRecognition);
    return readArray(captions, reader.pathFor("captions"), TranscriptCaption::decode);
}

}

TranscriptDocument TranscriptDocument::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    std::int64_t schemaVersion = reader.decode("schemaVersion", [](const nlohmann::json& number, const CodingPath& numberPath) { return readInt64(number, numberPath); });
    if (schemaVersion != legacySchemaVersion && schemaVersion != captionListSchemaVersion)
        fail(TranscriptError::Kind::unsupportedSchemaVersion);
    auto recognition = reader.decode("recognition", TranscriptRecognition::decode);
    if (schemaVersion == captionListSchemaVersion)
        return decodeCaptionList(reader, std::move(recognition));
    return decodeLegacyEdits(reader, std::move(recognition));
}

TranscriptDocument TranscriptDocument::decodeCaptionList(const KeyedReader& reader, TranscriptRecognition recognition)
{
    if (reader.contains("edits"))
        fail(TranscriptError::Kind::invalidRecognition);
    auto captions = readCaptionList(reader);
    auto pending = reader.decodeIfPresent("pendingRecognition", TranscriptRecognitionCandidate::decode);
    validate(captions, recognition);
    TranscriptDocument document(std::move(recognition), std::move(captions));
    document.m_decodedSchemaVersion = captionListSchemaVersion;
    if (pending)
        document.stageReplacementRecognition(std::move(*pending));
    return document;
}

TranscriptDocument TranscriptDocument::decodeLegacyEdits(const KeyedReader& reader, TranscriptRecognition recognition)
{
    using Kind = TranscriptError::Kind;
    if (reader.contains("captions"))
        fail(Kind::unsupportedSchemaVersion);
    const auto& segments = recognition.segments();
    const nlohmann::json& editList = reader.required("edits");
    // Each segment takes at most one edit, so a longer list is refused before it is read.
    if (requireArray(editList, reader.pathFor("edits")) > segments.size())
        fail(Kind::invalidRecognition);
    auto edits = readArray(editList, reader.pathFor("edits"), TranscriptEdit::decode);
    std::unordered_set<Uuid> editedSegments;
    editedSegments.reserve(edits.size());
    for (const auto& edit : edits) {
        if (!editedSegments.insert(edit.segmentID).second)
            fail(Kind::invalidRecognition);
    }

    std::unordered_map<Uuid, std::size_t> positions;
    positions.reserve(segments.size());
    std::vector<TranscriptCaption> captions;
    captions.reserve(segments.size());
    for (std::size_t index = 0; index < segments.size(); ++index) {
        positions.emplace(segments[index].id, index);
        captions.push_back({ segments[index].id, segments[index].audioRange, segments[index].text, std::nullopt });
    }
    std::vector<Uuid> editOrder;
    for (auto& edit : edits) {
        auto position = positions.find(edit.segmentID);
        if (position == positions.end())
            fail(Kind::unknownSegment);
        const TranscriptSegment& segment = segments[position->second];
        if (edit.text && TranscriptText::equal(*edit.text, segment.text))
            edit.text.reset();
        if (edit.audioRange && *edit.audioRange == segment.audioRange)
            edit.audioRange.reset();
        // An edit that changes nothing leaves no trace in the edit order.
        if (edit.text || edit.audioRange)
            editOrder.push_back(edit.segmentID);
        TranscriptCaption& caption = captions[position->second];
        caption.audioRange = edit.audioRange.value_or(segment.audioRange);
        caption.text = edit.text ? std::move(*edit.text) : segment.text;
        if (caption.text.size() > TranscriptText::maximumTextBytes)
            fail(Kind::invalidRecognition);
    }
    auto pending = reader.decodeIfPresent("pendingRecognition", TranscriptRecognition::decode);
    validate(captions, recognition);
    TranscriptDocument document(std::move(recognition), std::move(captions));
    document.m_legacyEditOrder = std::move(editOrder);
    document.m_decodedSchemaVersion = legacySchemaVersion;
    if (pending)
        document.stageReplacementRecognition(TranscriptRecognitionCandidate(std::move(*pending)));
    return document;
}

nlohmann::json TranscriptDocument::encode(const TranscriptDocument& document, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    auto edits = document.writesLegacyLayout() ? document.legacyEdits() : std::nullopt;
    writer.writeInt64("schemaVersion", edits ? legacySchemaVersion : captionListSchemaVersion);
    writer.encode("recognition", document.m_recognition, TranscriptRecognition::encode);
    if (edits) {
        writer.writeJson("edits", encodeArray(*edits, writer.pathFor("edits"), TranscriptEdit::encode));
        if (document.m_pendingRecognition)
            writer.encode("pendingRecognition", document.m_pendingRecognition->recognition(), TranscriptRecognition::encode);
    } else {
        writer.writeJson("captions", encodeArray(document.m_captions, writer.pathFor("captions"), TranscriptCaption::encode));
        writer.encodeIfPresent("pendingRecognition", document.m_pendingRecognition, TranscriptRecognitionCandidate::encode);
    }
    return object;
}

}
