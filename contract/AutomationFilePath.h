#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kestrovane {

enum class AutomationFilePathPurpose {
    general, // only named; no file-system check
    existingInput, // must already exist and is read
    projectSave, // the destination of a project package being saved
};

// Turns a path argument into the absolute, canonical path both ends of the socket agree on.
namespace AutomationFilePath {

struct FirmlinkAlias {
    std::string_view realPrefix;
    std::string_view aliasPrefix;
};

// Tried in order; the first whose real prefix is the whole path or is followed by "/" applies.
// The table never matches a path on this system's own folders; it is kept so that both ends
// normalise a path named in this form identically.
std::span<const FirmlinkAlias> firmlinkAliases();

inline constexpr std::string_view projectPackageExtension = "kestrovane";

// Never fails and never writes: a path that names nothing stays a plain path. Only existingInput
// (for anything but a project package) and projectSave (for the parent folder) read the file
// system to resolve symbolic links; a path holding a NUL byte is never handed to it.
std::string normalized(std::string_view path, std::string_view currentDirectory, std::string_view homeDirectory,
    AutomationFilePathPurpose purpose);

}

}
