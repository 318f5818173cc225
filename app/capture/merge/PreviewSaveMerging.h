#pragma once

#include "app/capture/merge/ExportContinuationBox.h"
#include "platform/fs/Url.h"

#include <functional>
#include <optional>
#include <stop_token>

namespace kestrovane {

// The two movie writes of a capture preview's save, which copy tracks without coding them again.
class PreviewSaveMerging {
public:
    // Exactly one of the written movie's URL and the error, on the main thread.
    using SaveCompletion = std::function<void(std::optional<Url>, ExportOutcome error)>;

    virtual ~PreviewSaveMerging() = default;

    // The recording as it is, at the first free name derived from `outputURL`.
    virtual void passthroughPreviewSaveVideo(const Url& sourceURL, const Url& outputURL, std::stop_token, SaveCompletion) const = 0;
    // A rendered video with the recording's sound beside it, at the first free name derived from
    // `outputURL`.
    virtual void muxPreviewSaveVideo(const Url& renderedVideoURL, const Url& audioSourceURL, const Url& outputURL, std::stop_token,
        SaveCompletion) const = 0;
};

}
