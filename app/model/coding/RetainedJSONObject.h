#pragma once

#include "app/model/coding/PersistedJSONValue.h"

#include <cstddef>

namespace kestrovane {

// A JSON object that the model stores and compares without reading its members yet. Every member
// comes back unchanged when it is written. `Tag` keeps the record types apart.
template<typename Tag>
struct RetainedJSONObject {
    PersistedJSONValue::Object members;

    // Fails with typeMismatch when the value is not an object.
    static RetainedJSONObject decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const RetainedJSONObject&, const CodingPath& = {});

    bool operator==(const RetainedJSONObject&) const = default;
};

// Every member of an object as retained values, and back.
PersistedJSONValue::Object decodeRetainedMembers(const nlohmann::json&, const CodingPath&);
nlohmann::json encodeRetainedMembers(const PersistedJSONValue::Object&, const CodingPath&);

template<typename Tag>
std::size_t hashValue(const RetainedJSONObject<Tag>& object)
{
    return hashValue(object.members);
}

}
