#include "app/model/captions/TranscriptEdit.h"

#include "app/model/captions/TranscriptText.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

TranscriptEdit TranscriptEdit::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    TranscriptEdit edit { reader.decode("segmentID", Uuid::decode), std::nullopt, std::nullopt };
    edit.text = reader.decodeIfPresent("text", [](const nlohmann::json& text, const CodingPath& textPath) { return TranscriptText::read(text, textPath); });
    edit.audioRange = reader.decodeIfPresent("audioRange", TranscriptTimeRange::decode);
    return edit;
}

nlohmann::json TranscriptEdit::encode(const TranscriptEdit& edit, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("segmentID", edit.segmentID, Uuid::encode);
    if (edit.text)
        writer.writeString("text", *edit.text);
    writer.encodeIfPresent("audioRange", edit.audioRange, TranscriptTimeRange::encode);
    return object;
}

bool TranscriptEdit::operator==(const TranscriptEdit& other) const
{
    if (segmentID != other.segmentID || audioRange != other.audioRange || text.has_value() != other.text.has_value())
        return false;
    return !text || TranscriptText::equal(*text, *other.text);
}

}
