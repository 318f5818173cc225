#pragma once

#include "app/capture/ExportContinuationBox.h"
#include "platform/fs/Url.h"

#include <filesystem>
#include <memory>
#include <stop_token>
#include <vector>

namespace kestrovane {

class Log;
class MainExecutor;
class PassthroughExportSession;

// Turns the segment files of a recording into one movie, and tells whether a movie file is playable.
class RecordingMergeService {
public:
    // Exports wait, and their outcomes arrive, on this executor's thread.
    explicit RecordingMergeService(MainExecutor&);

    // Throws the system error when the file's status cannot be read, or RecordingError "Recording file
    // is empty" when it holds no byte. A final symbolic link is not followed.
    void validateNonEmptyFile(const Url&) const;
    // The file is not empty, has a video track and a positive length. Throws as above, the probe's
    // MediaError for a file that is no movie, or RecordingError "No recording was created" (no video)
    // and "Couldn’t combine the recording" (no usable length).
    void validatePlayableVideoFile(const Url&) const;
    // Removes each file in turn; a failure is ignored and the next one is tried.
    static void removeFiles(const std::vector<Url>&);

    // Runs the prepared export into the new movie at `to` and calls `completion` on the main thread
    // with the first of: the export's own outcome, "Couldn’t combine the recording" once `timeoutSeconds`
    // have passed on the executor's clock (the export is cancelled), or a cancellation error when
    // `stop` is requested (the export is cancelled; a caller already stopped starts nothing).
    void exportMOV(const std::shared_ptr<PassthroughExportSession>&, const std::filesystem::path& to, double timeoutSeconds,
        std::stop_token stop, ExportCompletion completion) const;

private:
    static const Log& logger();

    MainExecutor& m_mainExecutor;
};

}
