#pragma once

#include <cstddef>
#include <string_view>

namespace kestrovane {

namespace TranscriptLimits {

inline constexpr std::size_t maximumIdentifierBytes = 256;

// Whether text may name an engine, a model or a language: 1 to 256 UTF-8 bytes, not starting with "/"
// or "~", without ":" or a backslash, and without control or format characters. Such a name never
// reads as a path or a URL and never hides characters from a person reading it.
bool validIdentifier(std::string_view);

}

}
