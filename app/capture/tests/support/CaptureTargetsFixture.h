#pragma once

#include "app/capture/tests/support/RecorderStartFixture.h"
#include "app/capture/tests/support/ReportingPicker.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

// The window the listings offer, and a process that is not ours.
constexpr std::uint32_t listedWindow = 0x600010;
constexpr std::int64_t otherProcess = 4242;

// A window-list entry as the window server lists it; without a process when `pid` is none.
inline nlohmann::json windowEntry(std::uint32_t number, std::optional<std::int64_t> pid, Rect bounds, std::string owner = "Editor")
{
    nlohmann::json entry { { "number", number }, { "owner", owner }, { "title", "Notes" },
        { "bounds", { { "X", bounds.x }, { "Y", bounds.y }, { "Width", bounds.width }, { "Height", bounds.height } } }, { "layer", 0 },
        { "onScreen", true } };
    if (pid)
        entry["pid"] = *pid;
    return entry;
}

// The small display alone.
inline X11ShareableContent smallContent()
{
    X11ShareableContent content;
    content.displays = { X11Monitor { smallDisplay, { 0, 0, 320, 240 }, true } };
    return content;
}

// A recorder whose shareable content, live window owners and stream starts are the test's.
struct TargetsFixture : RecorderStartFixture {
    X11ShareableContent content = smallContent();
    std::exception_ptr contentError;
    std::function<std::optional<std::int64_t>(std::uint32_t)> liveOwner = [](std::uint32_t) { return std::optional<std::int64_t>(otherProcess); };
    int contentRequests = 0;
    std::shared_ptr<ReportingPicker> picker = std::make_shared<ReportingPicker>();

    TargetsFixture()
    {
        makeRecorder([this](ScreenRecorder::Services& services) {
            services.contentSharingPicker = picker;
            services.shareableContentRequest = [this](bool, bool) {
                ++contentRequests;
                if (contentError)
                    std::rethrow_exception(contentError);
                return content;
            };
            services.liveWindowOwner = [this](std::uint32_t windowID) { return liveOwner(windowID); };
        });
    }

    std::exception_ptr run(const std::function<void(ScreenRecorder::TargetCompletion)>& start)
    {
        bool done = false;
        std::exception_ptr error;
        // The capture toolbar begins preparing before it asks for a start.
        recorder->transitionLifecycle(ScreenRecordingLifecycle::Event::beginPreparing());
        start([&](std::exception_ptr result) {
            done = true;
            error = result;
        });
        waitFor(done);
        return error;
    }

    std::exception_ptr startWindow(std::optional<WindowCaptureCrop> crop = std::nullopt)
    {
        return run([&](auto completion) { recorder->startRecordingWindowByID(listedWindow, crop, std::nullopt, std::move(completion)); });
    }

    std::exception_ptr startArea(const Rect& rect)
    {
        return run([&](auto completion) { recorder->startAreaRecording(rect, std::nullopt, false, std::nullopt, std::move(completion)); });
    }

    std::vector<std::string> errors() const { return lines(LogLevel::error); }

    void stopAndClean()
    {
        recorder->recordingOutputSession().stream.reset();
        recorder->cleanupRecordingFiles();
    }
};

}
