#pragma once

#include <string_view>

namespace kestrovane {

// A file name split at the dot before its path extension: "a.b.mov" is ("a.b", "mov"). Names without
// an extension ("notes", ".hidden", "Demo.") keep the whole name as stem and an empty extension.
struct PathExtensionSplit {
    std::string_view stem;
    std::string_view extension;
};

PathExtensionSplit splitPathExtension(std::string_view component);

}
