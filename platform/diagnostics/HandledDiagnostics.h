#pragma once

#include "platform/error/Error.h"
#include "platform/error/ErrorIdentity.h"
#include "platform/json/EnumRawValues.h"
#include "platform/log/DiagnosticData.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace kestrovane::HandledDiagnostics {

// A failure found by the application itself rather than thrown by a component, reported for its name.
class LocalError : public Error, public IdentifiedError {
public:
    enum class Kind { missingPreviewImage, pasteboardWriteFailed };
    static constexpr std::string_view domain = "HandledDiagnostics.LocalError";

    // The preview card had no full image to work on.
    static LocalError missingPreviewImage();
    // The clipboard refused what was written to it.
    static LocalError pasteboardWriteFailed();

    Kind kind() const noexcept { return m_kind; }
    ErrorIdentity identity() const override { return { std::string(domain), static_cast<std::int64_t>(m_kind) }; }

private:
    LocalError(Kind, std::string code);

    Kind m_kind;
};

enum class ProjectOperation { open, save };

enum class ScreenshotOperation {
    displayCapture,
    windowCapture,
    areaCapture,
    directCapture,
    deviceCapture,
    historyPersistence,
    clipboardCopy,
    previewImageSave,
    previewVideoSave,
};

enum class UpdaterOperation { abort, finish };

// The identities the error kinds are told by. The errors of higher layers keep their domains equal to
// these (their tests check every case), so this layer needs none of their types.
inline constexpr std::string_view screenshotErrorDomain = "ScreenshotError";
inline constexpr std::string_view projectBundleErrorDomain = "projectBundle";
// The updater's domain, and the number of its "no update found" error: a check that merely found
// nothing is no failure worth a message.
inline constexpr std::string_view updaterErrorDomain = "KestrovaneUpdaterErrorDomain";
inline constexpr std::int64_t updaterNoUpdateFoundCode = 1001;

// Every scalar of the text mapped as FailureDiagnostics maps domains, then the first 80 user-perceived
// characters of the result.
std::string normalizedToken(std::string_view text);

// What kind of failure the error is: "screenshot.save_failed", "cancelled", "project.missing_media", ...,
// or "ns." and the normalised token of its domain. A payload never enters the kind.
std::string errorKind(const std::exception&);

// "operation", "error_kind" and "error_code" of one handled failure.
DiagnosticData diagnosticData(std::string_view operation, const std::exception&);

// A project operation failed in a way the user has been told about: an info breadcrumb "operation.failed"
// in the category "project" and a warning message "Project operation failed: <operation>". None of these
// throws; a null or foreign exception is reported as an error of the domain "unknown".
void projectFailure(ProjectOperation, const std::exception_ptr&);
// The same in the category "screenshot"; a cancellation leaves the breadcrumb and no message.
void screenshotFailure(ScreenshotOperation, const std::exception_ptr&);
// The same in the category "updater", with the normalised "check_type"; a message only when asked for and
// the error is not the updater's "no update found".
void updaterFailure(UpdaterOperation, std::string_view checkType, const std::exception_ptr&, bool captureMessage);

}

namespace kestrovane {

template<>
struct EnumRawValues<HandledDiagnostics::ProjectOperation> {
    using Operation = HandledDiagnostics::ProjectOperation;
    static constexpr std::string_view typeName = "ProjectOperation";
    static constexpr RawValueCase<Operation> cases[] = { { Operation::open, "open" }, { Operation::save, "save" } };
};

template<>
struct EnumRawValues<HandledDiagnostics::ScreenshotOperation> {
    using Operation = HandledDiagnostics::ScreenshotOperation;
    static constexpr std::string_view typeName = "ScreenshotOperation";
    static constexpr RawValueCase<Operation> cases[] = {
        { Operation::displayCapture, "display_capture" },
        { Operation::windowCapture, "window_capture" },
        { Operation::areaCapture, "area_capture" },
        { Operation::directCapture, "direct_capture" },
        { Operation::deviceCapture, "device_capture" },
        { Operation::historyPersistence, "history_persistence" },
        { Operation::clipboardCopy, "clipboard_copy" },
        { Operation::previewImageSave, "preview_image_save" },
        { Operation::previewVideoSave, "preview_video_save" },
    };
};

template<>
struct EnumRawValues<HandledDiagnostics::UpdaterOperation> {
    using Operation = HandledDiagnostics::UpdaterOperation;
    static constexpr std::string_view typeName = "UpdaterOperation";
    static constexpr RawValueCase<Operation> cases[] = { { Operation::abort, "abort" }, { Operation::finish, "finish" } };
};

}
