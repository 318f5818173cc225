#pragma once

#include <string>
#include <string_view>

namespace kestrovane::mcpserver::strictjson {

// Valid JSON text without the white space between its tokens. Nothing else changes: member order,
// number spellings and string escapes reach the reader as they were written.
std::string compacted(std::string_view validText);

}
