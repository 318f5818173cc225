#pragma once

#include "platform/error/Error.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileStatus.h"
#include "platform/fs/Url.h"
#include "platform/time/Iso8601.h"
#include "platform/uuid/Uuid.h"

#include <QImage>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// Turns a rendered editor frame into the preview an agent gets back: a downscaled opaque JPEG, written
// to a private folder per project in the support folder and returned inline as Base64. Also keeps
// those folders small and sweeps the stale ones. No state of its own; persisting and sweeping do
// file work and run on the worker pool, never on the main thread.
namespace AutomationPreviewRenderer {

struct PersistedPreview {
    Url url;
    // The file's canonical path.
    std::string path;
    int width = 0;
    int height = 0;
    // The JPEG bytes in standard Base64 without line breaks.
    std::string base64;

    bool operator==(const PersistedPreview&) const = default;
};

// The code and message an agent gets; the text description is the message.
class Failure : public Error {
public:
    Failure(std::string code, std::string message);
};

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

inline constexpr int defaultMaxWidth = 512;
inline constexpr int minimumMaxWidth = 64;
inline constexpr int maximumMaxWidth = 1024;
// Inline Base64 text must stay shorter than this.
inline constexpr std::size_t inlineBase64Limit = 4'194'304;
inline constexpr int keptPreviewsPerProject = 20;
inline constexpr double staleFolderAgeSeconds = 604'800;
inline constexpr const char* previewsFolderName = "AutomationPreviews";

using JpegEncoder = std::function<std::optional<std::string>(const QImage&)>;

// Sizes a width asked for: 512 when absent or not finite, else rounded (halves away from zero) into
// 64 to 1,024.
int sanitizedMaxWidth(std::optional<double> requested);
// An earlier time to render at when the requested one failed: within a positive finite timeline, the
// requested time or 0.05 s before the end, whichever is earlier, when that is earlier still.
std::optional<double> fallbackTimelineTime(double after, double timelineDuration);
// The size with its longer side at most longestEdge, keeping the aspect; every input counts as at
// least 1.
PixelSize fittedPixelSize(int width, int height, int longestEdge);
// The image opaque over white at its fitted size; nothing when no picture could be made.
std::optional<QImage> flattenedPreviewImage(const QImage&, int longestEdge);
// JPEG at quality 0.75 and 72 dpi; nothing when the encoder fails.
std::optional<std::string> jpegData(const QImage&);
// The normalized absolute path by which agents know the file.
std::string canonicalPath(const std::filesystem::path&);

// Flattens, encodes and writes a preview, then prunes its folder to the newest 20. Throws Failure
// with "preview_render_failed", "preview_encode_failed", "preview_too_large" (nothing written) or
// "preview_write_failed" (no file left behind).
PersistedPreview persistPreview(const QImage&, const Uuid& projectID, int maxWidth, const std::filesystem::path& applicationSupportRoot,
    const JpegEncoder& encode = jpegData);

// The folder of a project's previews.
std::filesystem::path previewFolder(const std::filesystem::path& applicationSupportRoot, const Uuid& projectID);

// Opens the root (made with its missing parents) and then each component below it (made when
// missing), never through a symbolic link, each required to be the user's own and set to 0700
// whatever mode it had. Throws the file system's error.
FileDescriptor createPrivateDirectory(const std::filesystem::path& root, const std::vector<std::string>& components);

// A preview file as pruning orders it: its creation time, else its modification time.
struct PreviewFile {
    std::string name;
    FileTime orderingDate;
    bool operator==(const PreviewFile&) const = default;
};
// Newest first; equal dates by the greater name first.
void sortNewestFirst(std::vector<PreviewFile>&);

// Deletes all but the newest `keeping` previews: regular, non-hidden files whose extension is "jpg"
// in any letter case. Anything else is neither counted nor touched; failures are ignored.
void prunePreviews(int directoryDescriptor, int keeping);
void prunePreviews(const std::filesystem::path& folder, int keeping);

// Deletes a project's preview folder with what it holds, when its name is a UUID and it is a real
// folder; a symbolic link or anything else stays. Never follows a link, never reports.
void removePreviewFolder(const std::filesystem::path& folder);
// Removes every UUID-named real folder of "AutomationPreviews" not modified for more than
// `olderThan` seconds before `now`. Never reports.
void sweepStalePreviewFolders(double olderThan, Iso8601::Instant now, const std::filesystem::path& applicationSupportRoot);

}

}
