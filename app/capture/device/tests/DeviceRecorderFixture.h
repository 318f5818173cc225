#pragma once

#include "app/capture/device/session/DeviceCapturePreviewLayer.h"
#include "app/capture/device/DeviceCaptureRecorder.h"
#include "app/capture/device/DeviceCaptureStallEvaluator.h"
#include "app/capture/device/backend/DeviceDiscovery.h"
#include "app/capture/errors/RecordingError.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "app/recovery/recordings/TemporaryRecordingOwnershipRegistry.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PosixError.h"
#include "platform/log/Log.h"
#include "platform/media/core/MediaAsset.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/text/Localizer.h"
#include "tests/support/ClipDeviceBackend.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrovane::deviceRecorderFixture {

using test::ClipDeviceBackend;
using test::DeviceStyleClip;
using test::TemporaryDirectory;

// A recorder over real stores in a temporary folder, clip-backed devices, real segment writers on a
// manual clock that keeps up with the real host time, and an injected free-space probe.
class DeviceRecorder : public ::testing::Test {
protected:
    DeviceRecorder()
        : main(clock)
        , logCapture([this](const LogRecord& record) {
            std::scoped_lock lock(logLock);
            if (record.category == "DeviceCaptureRecorder")
                logRecords.push_back(record);
        })
    {
        auto backend = std::make_unique<ClipDeviceBackend>(clock);
        clips = backend.get();
        discovery = std::make_unique<DeviceDiscovery>(std::move(backend));
    }
    ~DeviceRecorder() override
    {
        if (recorder && recorder->controller())
            await(recorder->controller()->stopRunning());
        if (recorder && recorder->writer())
            recorder->writer()->cancelWriting();
        recorder.reset();
        // A stop the recorder began on its own (a device lost) may still be closing the device.
        waitFor([&] { return clips->openInputCount() == 0; });
        main.runUntilIdle();
    }

    std::filesystem::path supportFolder() const { return folder / "data" / "Kestrovane"; }
    std::filesystem::path recordingsFolder() const { return folder / "cache" / "TemporaryRecordings"; }
    std::filesystem::path journalURL() const { return supportFolder() / "ActiveRecordingSession.json"; }

    // The fixture's own stores, the clip devices and an injected free-space probe.
    DeviceCaptureRecorder::Services services(SharedRecoveryProcessLease* lease = nullptr)
    {
        RecordingRescueStore rescueStore({ .directoryURL = supportFolder() / "Rescued" }, userDefaults, nullptr, FileSystem::real());
        RecordingSessionJournal sessionJournal(journalURL(), nullptr);
        return DeviceCaptureRecorder::Services {
            .rescueStore = rescueStore,
            .sessionJournal = sessionJournal,
            .temporaryRecordingStore = TemporaryRecordingStore(recordingsFolder(), TemporaryRecordingStore::defaultRetentionDays,
                TemporaryRecordingStore::defaultMaxTotalBytes, rescueStore, sessionJournal, nullptr, lease),
            .mainExecutor = &main,
            .workerPool = &pool,
            .localizer = &localizer,
            .discovery = discovery.get(),
            .sharedRecoveryProcessLease = nullptr,
            .freeSpaceProbe = [this](const std::filesystem::path&) { return freeBytes; },
            .makeSegmentWriter = [this](const std::filesystem::path& url) { return makeWriter(url); },
            .openEditorTemporaryRecordingURLs = [this] { return openEditorURLs; },
            .fileSystem = fileSystem,
        };
    }

    std::shared_ptr<SampleBufferWriter> makeWriter(const std::filesystem::path& url)
    {
        if (mediaWriterFactory)
            return SampleBufferWriter::create(url, nullptr, clock, mediaWriterFactory, main);
        return SampleBufferWriter::create(url, nullptr, clock, SampleBufferWriter::defaultMediaWriterFactory(), main);
    }

    void makeRecorder(SharedRecoveryProcessLease* lease = nullptr) { recorder = DeviceCaptureRecorder::make(services(lease)); }

    // A 64 × 36 motion JPEG device at 10 frames a second.
    void addClip(const std::string& id, DeviceStyleClip clip = { .rate = 10, .seconds = 3 }, bool withholdsSize = false)
    {
        auto path = folder / (id + ".nut");
        test::writeDeviceStyleClip(path, clip);
        clips->addClip({ { id, "Clip " + id }, path, withholdsSize });
    }

    // Runs the main executor until the condition holds; the session's threads work in real time.
    bool waitFor(const std::function<bool()>& condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            main.runUntilIdle();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    template<typename T>
    void await(const Future<T>& future)
    {
        EXPECT_TRUE(waitFor([&] { return future.isSettled(); }));
    }
    // Moves the clock in steps until the future settles.
    template<typename T>
    void stepUntilSettled(const Future<T>& future, double step)
    {
        for (int index = 0; index < 400 && !future.isSettled(); ++index) {
            clock.advance(step);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            main.runUntilIdle();
        }
        await(future);
    }
    template<typename T>
    std::string failureText(const Future<T>& future)
    {
        await(future);
        try {
            future.get();
        } catch (const std::exception& error) {
            return errorDescription(error);
        }
        return "succeeded";
    }

    std::vector<std::string> lines(LogLevel level)
    {
        std::scoped_lock lock(logLock);
        std::vector<std::string> found;
        for (const auto& record : logRecords) {
            if (record.level == level)
                found.push_back(record.message);
        }
        return found;
    }
    int count(LogLevel level, const std::string& line)
    {
        auto all = lines(level);
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }

    std::vector<std::string> journaled() const
    {
        auto outcome = recorder->sessionJournal().loadOutcome();
        const auto* valid = std::get_if<RecordingSessionJournal::Valid>(&outcome);
        return valid ? valid->payload.segmentPaths : std::vector<std::string> {};
    }
    std::vector<std::filesystem::path> recordings() const
    {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(recordingsFolder(), error))
            files.push_back(entry.path());
        return files;
    }
    // The session journal holds a session it never writes: every later read or update of it fails.
    void corruptJournal() const
    {
        const nlohmann::json session { { "launchToken", Uuid::random().string() }, { "startedAt", 1 }, { "updatedAt", 2 },
            { "segmentPaths", nlohmann::json::array() }, { "appVersion", "1.0" }, { "buildNumber", "100" } };
        test::writeFile(journalURL(), nlohmann::json { { "version", 1 }, { "records", nlohmann::json::array() }, { "activeRecordingSession", session } }.dump());
    }

    // Moves the clock up to the real host time, never backwards.
    void keepUpWithRealHostTime()
    {
        const double behind = Clock::system().hostNow() - clock.hostNow();
        if (behind > 0)
            clock.advance(behind);
    }

    // Plays the device into the segment for at least `seconds` (1.5 s unless a test needs no length),
    // until it holds a few frames and its file has grown. The clock keeps up with the real host time, on
    // which the sound server stamps the device's sound.
    void recordForAWhile(const std::filesystem::path& url, double seconds = 1.5)
    {
        const auto sizeAtStart = std::filesystem::file_size(url);
        const auto played = [&] { return recorder->writer()->metricsSnapshot().appendedFrames >= 5 && std::filesystem::file_size(url) > sizeAtStart; };
        const int leastSteps = static_cast<int>(std::ceil(seconds * 10));
        for (int step = 0; step < leastSteps || (step < 200 && !played()); ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            clock.advance(std::clamp(Clock::system().hostNow() - clock.hostNow(), 0.1, 0.3));
            main.runUntilIdle();
        }
        EXPECT_TRUE(waitFor([&] { return recorder->writer()->metricsSnapshot().appendedFrames >= 5; }))
            << recorder->writer()->metricsSnapshot().description();
        EXPECT_TRUE(waitFor([&] { return std::filesystem::file_size(url) > sizeAtStart; }));
    }

    // Ends the capture, finishes the segment through the recorder's own step, checks that it plays and
    // answers what it holds.
    MediaAsset finishSegment(const std::filesystem::path& url)
    {
        await(recorder->controller()->stopRunning());
        auto writer = recorder->writer();
        writer->notifyCaptureEnded();
        bool finished = false;
        recorder->segmentOperations().finish(writer, 120, [&](SampleBufferWriter::FinishOutcome outcome) {
            const auto* error = std::get_if<std::shared_ptr<const Error>>(&outcome);
            EXPECT_FALSE(error) << (error && *error ? (*error)->what() : "");
            finished = true;
        });
        // The finishing drain pauses 50 ms on the recorder's clock between its passes; the encoders
        // work in real time meanwhile.
        for (int step = 0; step < 2000 && !finished; ++step) {
            clock.advance(SampleBufferWriter::drainPollIntervalSeconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            main.runUntilIdle();
        }
        EXPECT_TRUE(finished);
        ExportOutcome validation = std::make_shared<const Error>("test", "not validated");
        bool validated = false;
        recorder->segmentOperations().validate(url, [&](ExportOutcome outcome) {
            validation = outcome;
            validated = true;
        });
        EXPECT_TRUE(waitFor([&] { return validated; }));
        EXPECT_FALSE(validation) << (validation ? validation->what() : "");
        return loadMediaAsset(url);
    }

    // The running segment finished by the recorder's own step, stepping the clock through the drain.
    std::exception_ptr finalize(const std::string& context)
    {
        std::optional<std::exception_ptr> outcome;
        recorder->finalizeCurrentWriter(context, [&](std::exception_ptr error) { outcome = error; });
        for (int step = 0; step < 2000 && !outcome; ++step) {
            clock.advance(SampleBufferWriter::drainPollIntervalSeconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            main.runUntilIdle();
        }
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(nullptr);
    }

    // A live recording of `count` segments made as pauses and resumes make them: each played for a
    // while and finished by the recorder, the next opened and attached to the session. The session is
    // stopped at the end; the last writer stays, finished.
    std::vector<std::filesystem::path> recordSegments(int count)
    {
        addClip("card", { .rate = 10, .seconds = 60 });
        makeRecorder();
        keepUpWithRealHostTime();
        auto started = recorder->startRecording("card");
        await(started);
        for (int index = 0; index < count; ++index) {
            if (index > 0) {
                recorder->startNewSegmentWriter();
                recorder->controller()->setSink(recorder->writer());
            }
            recordForAWhile(recorder->segmentURLs().back());
            recorder->controller()->setSink(nullptr);
            EXPECT_FALSE(finalize("Pause"));
        }
        await(recorder->controller()->stopRunning());
        return recorder->segmentURLs();
    }

    // Nothing of a failed start is left: the recordings folder and the journal are as they were.
    void expectIdleWithNothingCreated(const std::vector<std::filesystem::path>& recordingsBefore = {}, const std::vector<std::string>& journaledBefore = {})
    {
        EXPECT_EQ(recorder->lifecycle().current, ScreenRecordingLifecycle::Phase::idle());
        EXPECT_FALSE(recorder->isPreparingRecording.get());
        EXPECT_FALSE(recorder->isRecording.get());
        EXPECT_EQ(recorder->controller(), nullptr);
        EXPECT_EQ(recorder->writer(), nullptr);
        EXPECT_TRUE(recorder->segmentURLs().empty());
        EXPECT_TRUE(recorder->recordedSegmentOrder().empty());
        EXPECT_EQ(recordings(), recordingsBefore);
        EXPECT_EQ(journaled(), journaledBefore);
        EXPECT_EQ(clips->openInputCount(), 0);
    }

    TemporaryDirectory folder { test::privateFixtureBase() };
    // At the real host time, as the frames of a real capture would be stamped.
    ManualClock clock { Iso8601::instantFromReferenceDateSeconds(800'000'000), Clock::system().hostNow() };
    // The devices outlive the main executor and the pool: a session's teardown may still be running on
    // the pool when a test ends, and a main task not yet run may hold a session's last reference, whose
    // teardown takes its observer off the discovery as the executor lets the task go.
    ClipDeviceBackend* clips = nullptr;
    std::unique_ptr<DeviceDiscovery> discovery;
    MainExecutor main;
    WorkerPool pool { 3 };
    Localizer localizer;
    std::shared_ptr<UserDefaults> userDefaults = std::make_shared<UserDefaults>(folder / "config" / "standard.json", main);
    std::optional<std::int64_t> freeBytes = std::int64_t { 50'000'000'000 };
    SampleBufferWriter::MediaWriterFactory mediaWriterFactory;
    std::mutex logLock;
    std::vector<LogRecord> logRecords;
    ScopedLogCapture logCapture;
    std::vector<std::filesystem::path> openEditorURLs;
    FileSystem* fileSystem = nullptr;
    std::shared_ptr<DeviceCaptureRecorder> recorder;
};

}
