#pragma once

#include "platform/json/CodingError.h"

#include <concepts>
#include <cstddef>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrovane {

// A self-contained JSON tree in which the contract holds its schemas and the arguments of calls.
// There is no integer case: every number is a double. Objects keep no order of their own; the
// writer emits keys sorted so that the text is stable.
class AutomationJSONValue {
public:
    using Array = std::vector<AutomationJSONValue>;
    using Object = std::map<std::string, AutomationJSONValue>;
    enum class Kind { boolean, number, string, array, object, null };

    AutomationJSONValue() = default; // null
    AutomationJSONValue(std::nullptr_t) { }
    AutomationJSONValue(bool value) : m_storage(value) { }
    template<typename Number>
        requires((std::integral<Number> || std::floating_point<Number>) && !std::same_as<Number, bool>)
    AutomationJSONValue(Number value) : m_storage(static_cast<double>(value)) { }
    AutomationJSONValue(std::string value) : m_storage(std::move(value)) { }
    AutomationJSONValue(const char* value) : m_storage(std::string(value)) { }
    AutomationJSONValue(Array value) : m_storage(std::move(value)) { }
    AutomationJSONValue(Object value) : m_storage(std::move(value)) { }

    Kind kind() const { return static_cast<Kind>(m_storage.index()); }
    bool isNull() const { return kind() == Kind::null; }
    std::optional<bool> boolean() const;
    std::optional<double> number() const;
    const std::string* string() const;
    const Array* array() const;
    const Object* object() const;
    Array* array();
    Object* object();

    // The member under key of an object; nothing for a missing key or a value that is no object.
    const AutomationJSONValue* member(std::string_view key) const;

    // Structural: objects ignore order, strings compare by canonical equivalence, 0 equals -0, and
    // values of different kinds are never equal (true is not 1).
    bool operator==(const AutomationJSONValue&) const;

    // The description of the CodingError for a string or key that is not UTF-8, read or written.
    static constexpr const char* nonUTF8String = "JSON strings must be valid UTF-8";

    // Throws CodingError (invalidValue) "JSON numbers must be finite" for NaN or infinity, and
    // nonUTF8String for text that is not UTF-8, with the path of the failing value; integral numbers
    // are written as integers (128, not 128.0).
    nlohmann::ordered_json toJson(const CodingPath& = {}) const;
    std::string serialized() const;

    // Reads one value; fails with CodingError (dataCorrupted) "JSON numbers must be finite" or
    // "Unsupported JSON value". Nothing half-read is returned.
    static AutomationJSONValue fromJson(const nlohmann::json&, const CodingPath& = {});
    static AutomationJSONValue fromJson(const nlohmann::ordered_json&, const CodingPath& = {});

    // Parses UTF-8 text with the shared depth limit; malformed, too deep or non-UTF-8 text throws
    // CodingError (dataCorrupted).
    static AutomationJSONValue parse(std::string_view text);

private:
    nlohmann::ordered_json write(CodingPath&) const;

    struct Null {
        bool operator==(const Null&) const = default;
    };
    // The order of the alternatives follows Kind.
    std::variant<bool, double, std::string, Array, Object, Null> m_storage { Null {} };
};

}
