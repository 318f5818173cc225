#include "app/model/captions/TranscriptWord.h"

#include "app/model/captions/TranscriptError.h"
#include "app/model/captions/TranscriptText.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

TranscriptWord TranscriptWord::make(std::string text, TranscriptTimeRange audioRange)
{
    if (text.empty() || text.size() > TranscriptText::maximumTextBytes)
        throw TranscriptError(TranscriptError::Kind::invalidRecognition);
    return { std::move(text), audioRange };
}

TranscriptWord TranscriptWord::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    std::string text = TranscriptText::read(reader, "text");
    auto range = reader.decode("audioRange", TranscriptTimeRange::decode);
    return make(std::move(text), range);
}

nlohmann::json TranscriptWord::encode(const TranscriptWord& word, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeString("text", word.text);
    writer.encode("audioRange", word.audioRange, TranscriptTimeRange::encode);
    return object;
}

bool TranscriptWord::operator==(const TranscriptWord& other) const
{
    return audioRange == other.audioRange && TranscriptText::equal(text, other.text);
}

}
