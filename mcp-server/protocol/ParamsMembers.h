#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane::mcpserver::protocol {

// The members of a request's "params" object as raw JSON text; no params is an empty object. Params that
// are no object throw the invalid-params error.
class ParamsMembers {
public:
    explicit ParamsMembers(const std::optional<std::string>& params);

    std::optional<std::string_view> raw(const std::string& name) const;
    // A string member; absent gives nothing, another type throws the invalid-params error.
    std::optional<std::string> string(const std::string& name) const;
    // Throws the invalid-params error when the member is present and no object.
    std::optional<std::string_view> object(const std::string& name) const;

private:
    std::map<std::string, std::string_view, std::less<>> m_members;
};

}
