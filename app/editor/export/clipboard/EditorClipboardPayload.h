#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane {

// What a copy of an edited screenshot puts on the clipboard: the written PNG file's bytes, the same
// picture as TIFF where it could be encoded, and the file itself.
struct EditorClipboardPayload {
    std::filesystem::path fileURL;
    std::string pngData;
    std::optional<std::string> tiffData;

    bool operator==(const EditorClipboardPayload&) const = default;
};

// Builds the payload from a written PNG file. Reads and encodes, so it runs off the main thread.
namespace EditorClipboardPayloadBuilder {

// Throws FileError when the file cannot be read (missing, a link, not a regular file, too large); the
// TIFF data is absent when the bytes decode to no picture or TIFF cannot be written here.
EditorClipboardPayload makePayload(const std::filesystem::path& pngFile);

}

}
