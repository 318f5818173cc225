#pragma once

#include "platform/json/CodingError.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <variant>
#include <vector>

namespace kestrovane {

// Any JSON value, kept so that a member this release does not understand is written back unchanged.
// Integers keep their kind: `integer` 1, `unsignedInteger` 1 and `number` 1.0 are three different values.
// Copies are independent (children are held by value; a source text is never changed, so its copies
// share it).
//
// A value may also be kept as the JSON text it was read from (`sourceText`): a member nobody here
// reads then costs its text and no more, and is written back byte for byte. It compares equal to the
// value its text reads as.
class PersistedJSONValue {
public:
    enum class Kind { boolean, string, integer, unsignedInteger, number, array, object, null, sourceText };
    using Array = std::vector<PersistedJSONValue>;
    using Object = std::map<std::string, PersistedJSONValue>;
    struct Null {
        bool operator==(const Null&) const = default;
    };

    PersistedJSONValue()
        : m_value(Null {})
    {
    }
    static PersistedJSONValue boolean(bool value) { return PersistedJSONValue(Storage(std::in_place_index<0>, value)); }
    static PersistedJSONValue string(std::string value) { return PersistedJSONValue(Storage(std::in_place_index<1>, std::move(value))); }
    static PersistedJSONValue integer(std::int64_t value) { return PersistedJSONValue(Storage(std::in_place_index<2>, value)); }
    static PersistedJSONValue unsignedInteger(std::uint64_t value) { return PersistedJSONValue(Storage(std::in_place_index<3>, value)); }
    static PersistedJSONValue number(double value) { return PersistedJSONValue(Storage(std::in_place_index<4>, value)); }
    static PersistedJSONValue array(Array value) { return PersistedJSONValue(Storage(std::in_place_index<5>, std::move(value))); }
    static PersistedJSONValue object(Object value) { return PersistedJSONValue(Storage(std::in_place_index<6>, std::move(value))); }
    static PersistedJSONValue null() { return {}; }
    // Text that reads as one JSON value.
    static PersistedJSONValue sourceText(std::shared_ptr<const std::string> text)
    {
        return PersistedJSONValue(Storage(std::in_place_index<8>, std::move(text)));
    }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool asBool() const { return std::get<0>(m_value); }
    const std::string& asString() const { return std::get<1>(m_value); }
    std::int64_t asInteger() const { return std::get<2>(m_value); }
    std::uint64_t asUnsignedInteger() const { return std::get<3>(m_value); }
    double asNumber() const { return std::get<4>(m_value); }
    const Array& asArray() const { return std::get<5>(m_value); }
    const Object& asObject() const { return std::get<6>(m_value); }
    const std::shared_ptr<const std::string>& asSourceText() const { return std::get<8>(m_value); }

    // Reads any JSON value; nesting deeper than the parser's limit and values that are none of the
    // eight cases (a non-finite number, binary data) fail with dataCorrupted ("Unsupported JSON value").
    static PersistedJSONValue decode(const nlohmann::json&, const CodingPath& = {});
    // A source text is read into the tree; writers of text write it as it is instead (encodeInto).
    static nlohmann::json encode(const PersistedJSONValue&, const CodingPath& = {});

    bool operator==(const PersistedJSONValue&) const;

private:
    using Storage = std::variant<bool, std::string, std::int64_t, std::uint64_t, double, Array, Object, Null, std::shared_ptr<const std::string>>;
    explicit PersistedJSONValue(Storage value)
        : m_value(std::move(value))
    {
    }

    Storage m_value;
};

std::size_t hashValue(const PersistedJSONValue&);
std::size_t hashValue(const PersistedJSONValue::Object&);

}
