#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrovane {

// One named parameter of a log line. Private values (paths, names, user text) never leave the
// process: they are replaced by "<private>" before a line is written anywhere.
struct LogField {
    std::string name;
    std::string value;
    bool isPrivate = false;
};

LogField publicField(std::string name, std::string_view value);
LogField publicField(std::string name, const char* value);
LogField publicField(std::string name, std::int64_t value);
LogField publicField(std::string name, int value);
LogField publicField(std::string name, std::uint64_t value);
LogField publicField(std::string name, double value);
LogField publicField(std::string name, bool value);

LogField privateField(std::string name, std::string_view value);

inline constexpr std::string_view redactedLogValue = "<private>";

}
