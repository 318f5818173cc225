#pragma once

#include "app/editor/export/ExportRecoveryReviewSink.h"
#include "app/editor/export/runs/VideoExportLease.h"
#include "app/storage/durable/ExportError.h"
#include "platform/fs/Url.h"

#include <exception>
#include <optional>
#include <string>

namespace kestrovane {

class EditorViewModel;
class UserDefaults;
struct ExportSheetRun;

// What a finished run leaves for the sheet to show: a message, or the file written with its warning;
// neither for a cancelled run.
struct ExportSheetRunOutcome {
    std::optional<std::string> exportError;
    std::optional<Url> exportedURL;
    std::optional<ExportRecoveryWarning> exportRecoveryWarning;

    bool operator==(const ExportSheetRunOutcome&) const = default;
};

// The editor's side of a run's result, done whether or not the sheet is still there. A failure hands
// the files it kept to the recovery review and gives its message (none for a cancellation). A written
// file that cannot be seen gives the "can’t see the file" message. Otherwise the run's settings go
// into the project (a video's edited defaults are stored too, which also ends the video lease), the
// file's folder is remembered as the next save panel's, and the file is the outcome.
ExportSheetRunOutcome finishExportSheetRun(EditorViewModel&, const ExportSheetRun&, const std::optional<ExportedFile>&, const std::exception_ptr&,
    UserDefaults&, const ExportRecoveryReviewSink&);

}
