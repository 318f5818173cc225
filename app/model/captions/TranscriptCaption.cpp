#include "app/model/captions/TranscriptCaption.h"

#include "app/model/captions/TranscriptError.h"
#include "app/model/captions/TranscriptText.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace kestrovane {

namespace {

bool wordsSpellText(const std::vector<TranscriptWord>& words, const std::string& text)
{
    std::string joined;
    for (const auto& word : words)
        joined += word.text;
    return TranscriptText::equal(joined, text);
}

// Carries a time from the old range to the new one; the old endpoints land exactly on the new ones.
double carried(double time, const TranscriptTimeRange& from, const TranscriptTimeRange& to)
{
    if (time == from.start())
        return to.start();
    if (time == from.end())
        return to.end();
    double moved = ((time - from.start()) / (from.end() - from.start())) * (to.end() - to.start()) + to.start();
    return std::min(std::max(moved, to.start()), to.end());
}

}

void TranscriptCaption::validate() const
{
    if (text.size() > TranscriptText::maximumTextBytes)
        failInvalidRecognition();
    if (!words)
        return;
    if (words->size() > maximumWordCount)
        failInvalidRecognition();
    std::size_t wordBytes = 0;
    for (const auto& word : *words)
        wordBytes += word.text.size();
    if (wordBytes > TranscriptText::maximumTextBytes)
        failInvalidRecognition();
    if (!wordsSpellText(*words, text))
        failInvalidRecognition();
    double limit = audioRange.start();
    for (const auto& word : *words) {
        if (word.text.empty() || word.audioRange.start() < limit)
            failInvalidRecognition();
        limit = word.audioRange.end();
        if (limit > audioRange.end())
            failInvalidRecognition();
    }
}

void TranscriptCaption::validate(const std::vector<TranscriptCaption>& captions, const TranscriptAudioMap& audioMap)
{
    if (captions.size() > maximumCaptionCount)
        failInvalidRecognition();
    std::unordered_set<Uuid> identifiers;
    identifiers.reserve(captions.size());
    for (const auto& caption : captions) {
        if (!identifiers.insert(caption.id).second)
            failInvalidRecognition();
    }
    for (const auto& caption : captions)
        caption.validate();
    std::size_t wordBytes = 0;
    for (const auto& caption : captions) {
        if (!caption.words)
            continue;
        for (const auto& word : *caption.words)
            wordBytes += word.text.size();
    }
    if (wordBytes > TranscriptText::maximumStoredTextBytes)
        failInvalidRecognition();
    for (const auto& caption : captions) {
        if (!audioMap.covers(caption.audioRange))
            throw TranscriptError(TranscriptError::Kind::invalidAudioMapping);
    }
}

TranscriptCaption TranscriptCaption::replacingText(std::string newText) const
{
    TranscriptCaption copy { id, audioRange, std::move(newText), std::nullopt };
    if (words && wordsSpellText(*words, copy.text))
        copy.words = words;
    copy.validate();
    return copy;
}

TranscriptCaption TranscriptCaption::replacingTiming(const TranscriptTimeRange& newRange) const
{
    TranscriptCaption copy { id, newRange, text, std::nullopt };
    if (words) {
        std::vector<TranscriptWord> moved;
        moved.reserve(words->size());
        for (const auto& word : *words) {
            TranscriptTimeRange range(carried(word.audioRange.start(), audioRange, newRange), carried(word.audioRange.end(), audioRange, newRange));
            moved.push_back(TranscriptWord::make(word.text, range));
        }
        copy.words = std::move(moved);
    }
    copy.validate();
    return copy;
}

TranscriptCaption TranscriptCaption::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    Uuid id = reader.decode("id", Uuid::decode);
    auto range = reader.decode("audioRange", TranscriptTimeRange::decode);
    std::string text = TranscriptText::read(reader, "text");
    std::optional<std::vector<TranscriptWord>> words;
    if (const nlohmann::json* list = reader.ifPresent("words")) {
        if (requireArray(*list, reader.pathFor("words")) > maximumWordCount)
            failInvalidRecognition();
        words = readArray(*list, reader.pathFor("words"), TranscriptWord::decode);
    }
    TranscriptCaption caption { id, range, std::move(text), std::move(words) };
    caption.validate();
    return caption;
}

nlohmann::json TranscriptCaption::encode(const TranscriptCaption& caption, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("id", caption.id, Uuid::encode);
    writer.encode("audioRange", caption.audioRange, TranscriptTimeRange::encode);
    writer.writeString("text", caption.text);
    if (caption.words)
        writer.writeJson("words", encodeArray(*caption.words, writer.pathFor("words"), TranscriptWord::encode));
    return object;
}

bool TranscriptCaption::operator==(const TranscriptCaption& other) const
{
    return id == other.id && audioRange == other.audioRange && words == other.words && TranscriptText::equal(text, other.text);
}

}
