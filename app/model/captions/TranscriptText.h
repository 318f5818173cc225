#pragma once

#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

namespace kestrovane {

class KeyedReader;

// Text rules shared by the transcript records: sizes count UTF-8 bytes, and two texts are equal when
// they are canonically equivalent.
namespace TranscriptText {

inline constexpr std::size_t maximumTextBytes = 65536;
inline constexpr std::size_t maximumStoredTextBytes = 8388608;

bool equal(std::string_view, std::string_view);

// A required string member that must be well-formed UTF-8; ill-formed bytes fail with dataCorrupted
// and are never kept.
std::string read(const KeyedReader&, std::string_view key);
std::string read(const nlohmann::json&, const CodingPath&);

}

}
