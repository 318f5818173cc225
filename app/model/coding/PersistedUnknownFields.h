#pragma once

#include "app/model/coding/PersistedJSONValue.h"

#include <span>
#include <string_view>

namespace kestrovane {

class KeyedReader;
class KeyedWriter;

// Carries the members of a persisted object that its record does not read. `ownKeys` is the record's
// full list of member names. A carried member under an own key is never written, so the record's own
// value is always the one in the file. Keys compare by canonical equivalence; letter case matters.
namespace PersistedUnknownFields {

PersistedJSONValue::Object decode(const KeyedReader& from, std::span<const std::string_view> excluding);
void encode(const PersistedJSONValue::Object&, KeyedWriter& to, std::span<const std::string_view> excluding);

}

}
