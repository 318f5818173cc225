#pragma once

#include "app/capture/input/RecordingInputSidecars.h"
#include "app/capture/tests/support/ScreenRecorderFixture.h"
#include "app/capture/tests/support/ScriptedCaptureStream.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/error/ErrorDescription.h"
#include "platform/log/Breadcrumb.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {

inline constexpr ScreenCoordinateHelpers::DisplayID smallDisplay = 0x51;

// One small screen, so that every segment writer encodes little.
inline std::vector<ScreenCoordinateHelpers::Screen> smallScreens()
{
    return ScreenCoordinateHelpers::screens({ { smallDisplay, { 0, 0, 320, 240 }, true } }, 1);
}

inline CaptureContentFilter smallDisplayFilter()
{
    return CaptureContentFilter { .style = CaptureContentFilter::Style::display, .displayID = smallDisplay, .contentRect = { 0, 0, 320, 240 },
        .includedDisplayIDs = { smallDisplay } };
}

inline CaptureContentFilter smallWindowFilter()
{
    return CaptureContentFilter { .style = CaptureContentFilter::Style::window, .windowID = 0x700001, .contentRect = { 20, 30, 200, 120 } };
}

// A recorder with scripted capture streams and real segment writers in the fixture's folder, and the
// breadcrumbs and handled messages it leaves.
struct RecorderStartFixture : ScreenRecorderFixture {
    struct Outcome {
        bool done = false;
        std::optional<std::filesystem::path> url;
        std::exception_ptr error;

        std::string errorText() const { return error ? errorDescription(error) : std::string(); }
    };

    ScriptedCaptureStreams streams;
    std::shared_ptr<ScreenRecorder> recorder;
    std::vector<std::pair<std::string, nlohmann::json>> breadcrumbs;
    std::vector<std::pair<std::string, CrashReportLevel>> handledMessages;
    ScopedBreadcrumbSink breadcrumbSink {
        [this](std::string_view category, std::string_view message, const nlohmann::json& data) {
            breadcrumbs.emplace_back(std::string(category) + ": " + std::string(message), data);
        },
        [this](std::string_view message, CrashReportLevel level) { handledMessages.emplace_back(std::string(message), level); }
    };

    void makeRecorder(const std::function<void(ScreenRecorder::Services&)>& adjust = {})
    {
        auto recorderServices = services();
        recorderServices.screens = [] { return smallScreens(); };
        recorderServices.makeCaptureStream = streams.factory();
        if (adjust)
            adjust(recorderServices);
        recorder = ScreenRecorder::make(std::move(recorderServices));
    }

    void waitFor(const bool& done) { ASSERT_TRUE(mainExecutor.runUntil([&] { return done; }, 30)); }

    Outcome start(bool refresh = false, std::optional<bool> recordsKeystrokesOverride = std::nullopt)
    {
        Outcome outcome;
        recorder->startRecording(refresh, recordsKeystrokesOverride, [&](std::optional<std::filesystem::path> url, std::exception_ptr error) {
            outcome = { true, std::move(url), error };
        });
        waitFor(outcome.done);
        return outcome;
    }

    Outcome startSegment(const CaptureContentFilter& filter)
    {
        Outcome outcome;
        recorder->startNewSegmentCapture(filter, false, [&](std::optional<ScreenRecorder::SegmentCaptureStart> started, std::exception_ptr error) {
            outcome = { true, started ? std::optional(started->url) : std::nullopt, error };
        });
        waitFor(outcome.done);
        return outcome;
    }

    // Until the sidecar writes queued so far are done: closing a segment's sidecar hands it its last
    // records on the worker pool, and a removal queued behind them runs after.
    void waitForSidecarWrites()
    {
        bool written = false;
        recorder->inputSidecars().whenWritesComplete([&] { written = true; });
        waitFor(written);
    }

    // The files in the recordings folder, sidecars included.
    std::vector<std::filesystem::path> recordingFiles() const
    {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(recordingsFolder(), error))
            files.push_back(entry.path());
        return files;
    }

    bool hasBreadcrumb(const std::string& name) const
    {
        return std::any_of(breadcrumbs.begin(), breadcrumbs.end(), [&](const auto& breadcrumb) { return breadcrumb.first == name; });
    }

    // Nothing of a failed start is left: no file, hold, journal entry, suppression, stream or writer.
    void expectNothingLeft() const
    {
        EXPECT_TRUE(recordingFiles().empty());
        EXPECT_TRUE(recorder->recordingOutputSession().segmentURLs.empty());
        EXPECT_TRUE(journaledURLs(*recorder).empty());
        EXPECT_FALSE(recorder->holdsRecordingCaptureSuppression());
        EXPECT_TRUE(suppression->activeTokens().empty());
        EXPECT_FALSE(recorder->recordingOutputSession().stream);
        EXPECT_FALSE(recorder->recordingOutputSession().sampleBufferWriter);
        EXPECT_FALSE(recorder->isRecording.get());
        EXPECT_EQ(recorder->lifecycle().current.kind, ScreenRecordingLifecycle::Phase::Kind::idle);
    }
};

}
