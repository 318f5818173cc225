#pragma once

#include "platform/error/Error.h"

#include <filesystem>

class QImage;

namespace kestrovane {

// Why a screenshot could not be saved to its rescue file.
class PreviewRescueError : public Error {
public:
    explicit PreviewRescueError(std::string message);
};

// The file a captured screenshot is saved to when writing it to the history failed. The temporary
// folder is shared with other users, who could make the rescue folder, or a link in its place, to read
// or redirect the picture: the folder must be this user's own private folder reached without a link,
// and the file is always a new one, made without following a link and readable by this user alone.
namespace PreviewRescueFile {

// Where a capture whose file could not be written is saved instead, in the temporary folder.
inline constexpr const char* folderName = "KestrovanePreviewRescue";

// Writes the picture as PNG, with its pixels per point, to "kestrovane-preview-" and a new UUID with the
// extension "png" in the folder "KestrovanePreviewRescue" of the temporary folder, and answers the
// file. Throws PreviewRescueError; leaves no partial file behind.
std::filesystem::path write(const std::filesystem::path& temporaryFolder, const QImage&, double sourcePixelScale);

}

}
