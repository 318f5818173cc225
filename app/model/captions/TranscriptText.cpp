#include "app/model/captions/TranscriptText.h"

#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"
#include "platform/text/CanonicalEquivalence.h"
#include "platform/text/UnicodeScalars.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

bool TranscriptText::equal(std::string_view left, std::string_view right)
{
    return canonicallyEquivalent(left, right);
}

std::string TranscriptText::read(const nlohmann::json& value, const CodingPath& path)
{
    std::string text = readString(value, path);
    if (!UnicodeScalars::isValidUtf8(text))
        throw CodingError(CodingError::Kind::dataCorrupted, path, "The text is not valid UTF-8.");
    return text;
}

std::string TranscriptText::read(const KeyedReader& reader, std::string_view key)
{
    return reader.decode(key, [](const nlohmann::json& value, const CodingPath& path) { return read(value, path); });
}

}
