#pragma once

#include "app/model/coding/PersistedJSONValue.h"

#include <span>
#include <string_view>

namespace kestrovane {

class KeyedReader;
class KeyedWriter;
class ParsedJsonDocument;
class StreamedJsonArrays;
struct JsonSourceTextRule;

// Carries the members of a persisted object that its record does not read. `ownKeys` is the record's
// full list of member names. A carried member under an own key is never written, so the record's own
// value is always the one in the file. Keys compare by canonical equivalence; letter case matters.
namespace PersistedUnknownFields {

// A member that `document` kept as its text (see sourceTextRule) is carried as that text.
PersistedJSONValue::Object decode(const KeyedReader& from, std::span<const std::string_view> excluding,
    const ParsedJsonDocument* document = nullptr);
// Source texts are written unchanged through `streamed` when it is given, else as the values they read as.
void encode(const PersistedJSONValue::Object&, KeyedWriter& to, std::span<const std::string_view> excluding,
    StreamedJsonArrays* streamed = nullptr);

// Keeps the members of the object at `objectPath` that decode carries as their text: a member that is
// not read costs no more memory than its text, and is written back byte for byte.
JsonSourceTextRule sourceTextRule(CodingPath objectPath, std::span<const std::string_view> excluding);

}

}
