#pragma once

#include <cstddef>
#include <string_view>

namespace kestrovane {

// The number of user-perceived characters (extended grapheme clusters) in UTF-8 text. Ill-formed
// bytes count as replacement characters, so hostile input still gives a definite answer.
std::size_t graphemeCount(std::string_view utf8);

}
