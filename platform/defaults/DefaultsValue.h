#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace kestrovane {

struct DefaultsValue;

using DefaultsData = std::vector<std::uint8_t>;
using DefaultsArray = std::vector<DefaultsValue>;
using DefaultsDictionary = std::map<std::string, DefaultsValue>;

// An instant, as seconds since 1970-01-01T00:00:00Z.
struct DefaultsDate {
    double secondsSince1970 = 0;
    bool operator==(const DefaultsDate&) const = default;
};

// One stored preference value. The kinds are kept apart on disk: an integer never comes back as a
// double, data never as text.
struct DefaultsValue {
    using Storage = std::variant<bool, std::int64_t, double, std::string, DefaultsData, DefaultsDate, DefaultsArray, DefaultsDictionary>;

    DefaultsValue(bool value) : storage(value) { }
    DefaultsValue(int value) : storage(std::int64_t { value }) { }
    DefaultsValue(std::int64_t value) : storage(value) { }
    DefaultsValue(double value) : storage(value) { }
    DefaultsValue(const char* value) : storage(std::string(value)) { }
    DefaultsValue(std::string value) : storage(std::move(value)) { }
    DefaultsValue(DefaultsData value) : storage(std::move(value)) { }
    DefaultsValue(DefaultsDate value) : storage(value) { }
    DefaultsValue(DefaultsArray value) : storage(std::move(value)) { }
    DefaultsValue(DefaultsDictionary value) : storage(std::move(value)) { }

    template<typename T> const T* as() const { return std::get_if<T>(&storage); }

    bool operator==(const DefaultsValue&) const;

    Storage storage;
};

}
