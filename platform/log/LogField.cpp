#include "platform/log/LogField.h"

#include <sstream>

namespace kestrovane {

LogField publicField(std::string name, std::string_view value)
{
    return { std::move(name), std::string(value), false };
}

LogField publicField(std::string name, const char* value)
{
    return publicField(std::move(name), std::string_view(value ? value : ""));
}

LogField publicField(std::string name, std::int64_t value)
{
    return { std::move(name), std::to_string(value), false };
}

LogField publicField(std::string name, int value)
{
    return publicField(std::move(name), static_cast<std::int64_t>(value));
}

LogField publicField(std::string name, std::uint64_t value)
{
    return { std::move(name), std::to_string(value), false };
}

LogField publicField(std::string name, double value)
{
    std::ostringstream text;
    text.precision(6);
    text << value;
    return { std::move(name), text.str(), false };
}

LogField publicField(std::string name, bool value)
{
    return { std::move(name), value ? "true" : "false", false };
}

LogField privateField(std::string name, std::string_view value)
{
    return { std::move(name), std::string(value), true };
}

}
