#pragma once

#include "app/capture/ScreenRecorderServices.h"
#include "platform/capture/CaptureStream.h"
#include "platform/capture/CaptureStreamError.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane::test {

// A capture stream at the machine's edge, scripted by the test: it refuses the outputs it is told to,
// answers its start and its stop with the error it is given (or holds the answer back until the test
// releases it), and can report a stop of its own. Everything happens on the caller's thread.
class ScriptedCaptureStream final : public CaptureStream {
public:
    ScriptedCaptureStream(CaptureContentFilter filter, CaptureStreamConfiguration configuration, StopHandler stopHandler)
        : filter(std::move(filter))
        , configuration(std::move(configuration))
        , stopHandler(std::move(stopHandler))
    {
    }

    void addStreamOutput(CaptureOutputType type, Output, SerialQueue&) override
    {
        if (refusedOutput == type)
            throw refusal;
        outputs.push_back(type);
    }
    void startCapture(Completion completion) override
    {
        ++startCount;
        if (holdStart) {
            heldStart = std::move(completion);
            return;
        }
        completion(startError);
    }
    void stopCapture(Completion completion) override
    {
        ++stopCount;
        if (holdStop) {
            heldStop = std::move(completion);
            return;
        }
        completion(stopError);
    }

    // Answers a start held back.
    void releaseStart(std::exception_ptr error = nullptr)
    {
        auto completion = std::move(heldStart);
        heldStart = nullptr;
        completion(error);
    }

    CaptureContentFilter filter;
    CaptureStreamConfiguration configuration;
    StopHandler stopHandler;
    std::vector<CaptureOutputType> outputs;
    std::optional<CaptureOutputType> refusedOutput;
    CaptureStreamError refusal { CaptureStreamError::captureDomain, CaptureStreamError::invalidParameter, "refused" };
    std::exception_ptr startError;
    bool holdStart = false;
    Completion heldStart;
    // What a stop answers; a held stop never answers unless the test does.
    std::exception_ptr stopError;
    bool holdStop = false;
    Completion heldStop;
    int startCount = 0;
    int stopCount = 0;
};

// Makes scripted streams for a recorder and keeps them, each set up by `script` before it is returned.
struct ScriptedCaptureStreams {
    std::vector<std::shared_ptr<ScriptedCaptureStream>> made;
    std::function<void(ScriptedCaptureStream&)> script;

    ScreenRecorderServices::CaptureStreamFactory factory()
    {
        return [this](const CaptureContentFilter& filter, const CaptureStreamConfiguration& configuration, CaptureStream::StopHandler handler) {
            auto stream = std::make_shared<ScriptedCaptureStream>(filter, configuration, std::move(handler));
            if (script)
                script(*stream);
            made.push_back(stream);
            return stream;
        };
    }
};

}
