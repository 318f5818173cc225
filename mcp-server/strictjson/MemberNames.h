#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kestrovane::mcpserver::strictjson {

// The decoded member names of one open object. Names without escapes are kept as views into the text;
// only escaped names are decoded into storage of their own.
class MemberNames {
public:
    // Adds the name of a string token; returns the decoded name when the object already had it.
    std::optional<std::string> insert(std::string_view rawString);

private:
    std::unordered_set<std::string_view> m_names;
    std::deque<std::string> m_decoded;
};

}
