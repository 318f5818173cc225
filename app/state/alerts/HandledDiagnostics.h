#pragma once

#include "platform/error/Error.h"

#include <exception>
#include <string_view>

namespace kestrovane::HandledDiagnostics {

// The screenshot operations a handled failure names.
inline constexpr std::string_view clipboardCopyOperation = "clipboard_copy";
inline constexpr std::string_view previewImageSaveOperation = "preview_image_save";
inline constexpr std::string_view previewVideoSaveOperation = "preview_video_save";

// A failure found by the application itself rather than thrown by a component, reported for its name.
class LocalError : public Error {
public:
    enum class Kind { missingPreviewImage, pasteboardWriteFailed };

    // The preview card had no full image to work on.
    static LocalError missingPreviewImage();
    // The clipboard refused what was written to it.
    static LocalError pasteboardWriteFailed();

    Kind kind() const noexcept { return m_kind; }

private:
    LocalError(Kind, std::string code);

    Kind m_kind;
};

// A project operation ("open", "save") failed in a way the user has been told about. Until the
// diagnostics keep handled failures of their own, it is one error line of the log naming the operation.
void projectFailure(std::string_view operation, const std::exception_ptr&);

// A screenshot operation (such as "history_persistence") failed; the screenshot was kept or the user
// was told.
void screenshotFailure(std::string_view operation, const std::exception_ptr&);

}
