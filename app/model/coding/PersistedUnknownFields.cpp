#include "app/model/coding/PersistedUnknownFields.h"

#include "platform/json/JsonText.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"
#include "platform/json/ParsedJsonDocument.h"
#include "platform/text/CanonicalEquivalence.h"
#include "platform/text/UnicodeScalars.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kestrovane {

namespace {

// Keys match as the rest of the model compares text: letter case counts, but two canonically equivalent
// spellings are one key. Carrying such a spelling would put a second copy of an own member in the file.
class OwnKeys {
public:
    explicit OwnKeys(std::span<const std::string_view> keys)
        : m_keys(keys)
        , m_allAscii(std::ranges::all_of(keys, UnicodeScalars::isAscii))
    {
    }

    bool contain(std::string_view key) const
    {
        // ASCII text is its own decomposition, so between ASCII texts equivalence is equality: a file's
        // ASCII keys are told apart from ours by plain comparison, without the normaliser.
        if (m_allAscii && UnicodeScalars::isAscii(key))
            return std::ranges::find(m_keys, key) != m_keys.end();
        return std::ranges::any_of(m_keys, [&](std::string_view own) { return canonicallyEquivalent(key, own); });
    }

private:
    std::span<const std::string_view> m_keys;
    bool m_allAscii;
};

}

PersistedJSONValue::Object PersistedUnknownFields::decode(const KeyedReader& from, std::span<const std::string_view> excluding,
    const ParsedJsonDocument* document)
{
    PersistedJSONValue::Object carried;
    const OwnKeys own(excluding);
    for (const auto& key : from.keys()) {
        if (own.contain(key))
            continue;
        if (auto text = document ? document->sourceTextMember(from.pathFor(key)) : nullptr)
            carried.emplace(key, PersistedJSONValue::sourceText(std::move(text)));
        else
            carried.emplace(key, PersistedJSONValue::decode(*from.member(key), from.pathFor(key)));
    }
    return carried;
}

void PersistedUnknownFields::encode(const PersistedJSONValue::Object& carried, KeyedWriter& to,
    std::span<const std::string_view> excluding, StreamedJsonArrays* streamed)
{
    const OwnKeys own(excluding);
    for (const auto& [key, value] : carried) {
        if (own.contain(key))
            continue;
        if (streamed && value.kind() == PersistedJSONValue::Kind::sourceText) {
            to.writeJson(key, nullptr);
            streamed->addText(to.pathFor(key), value.asSourceText());
            continue;
        }
        to.writeJson(key, PersistedJSONValue::encode(value, to.pathFor(key)));
    }
}

JsonSourceTextRule PersistedUnknownFields::sourceTextRule(CodingPath objectPath, std::span<const std::string_view> excluding)
{
    return { std::move(objectPath), [own = OwnKeys(excluding)](std::string_view key) { return !own.contain(key); } };
}

}
