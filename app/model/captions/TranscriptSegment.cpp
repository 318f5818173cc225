#include "app/model/captions/TranscriptSegment.h"

#include "app/model/captions/TranscriptText.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

TranscriptSegment TranscriptSegment::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    Uuid id = reader.decode("id", Uuid::decode);
    auto range = reader.decode("audioRange", TranscriptTimeRange::decode);
    return { id, range, TranscriptText::read(reader, "text") };
}

nlohmann::json TranscriptSegment::encode(const TranscriptSegment& segment, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("id", segment.id, Uuid::encode);
    writer.encode("audioRange", segment.audioRange, TranscriptTimeRange::encode);
    writer.writeString("text", segment.text);
    return object;
}

bool TranscriptSegment::operator==(const TranscriptSegment& other) const
{
    return id == other.id && audioRange == other.audioRange && TranscriptText::equal(text, other.text);
}

}
