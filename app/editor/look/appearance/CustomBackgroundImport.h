#pragma once

#include <filesystem>
#include <optional>

namespace kestrovane {

class FileSystem;

// A picture the user picks as a background is kept as a copy of the application's own, so that the
// project does not depend on where the original lies: in "CustomBackgrounds" of the application's
// support folder, under a new upper-case UUID with the picked file's extension (a bare UUID when it has
// none). The copy is written under a temporary name created exclusively, flushed, and only then given
// its name, never replacing a file; neither folder is followed through a symbolic link.
struct CustomBackgroundImport {
    static constexpr const char* folderName = "CustomBackgrounds";

    // The copy's path, or none when it could not be made (an unreadable or irregular source, a folder
    // that is a link or cannot be made or written); nothing is left behind then, and the failure is
    // logged without the user's paths.
    static std::optional<std::filesystem::path> copy(const std::filesystem::path& source, const std::filesystem::path& supportDirectory,
        FileSystem&);
    // The name a copy of the source gets.
    static std::filesystem::path copyName(const std::filesystem::path& source);
};

}
