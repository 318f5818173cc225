#pragma once

// The per-run pieces of the video exporter, for its own files only.

#include "app/model/project/Project.h"
#include "app/render/export/VideoExporter.h"

#include <atomic>
#include <optional>
#include <stop_token>

namespace kestrovane {

// What one run was asked for, frozen when it starts.
struct VideoExporter::Request {
    Project project;
    ExportPreset preset = ExportPreset::automatic;
    ExportFormat format = ExportFormat::mp4;
    double resolutionScale = 1;
    double videoQualityPercent = 100;
    double gifQualityPercent = 100;
    long long gifLoopCount = 0;
    Url outputURL;
};

// The exporter's own state, which only the exporter owns: runs reach it weakly, so an exporter let go
// mid-run stops the run's progress but not the run.
struct VideoExporter::State {
    Services services;
    std::mutex lock;
    std::shared_ptr<ExportRunToken> activeRunToken;
    // Stops the active run's job.
    std::optional<std::stop_source> exportTask;
};

// What the run's job carries.
struct VideoExporter::Run {
    Request request;
    Services services;
    std::shared_ptr<ExportRunToken> token;
    std::stop_source stop;
    ExportOutputPathRegistry::Lease lease;
    ProgressHandler forwarder;
    FallbackRetry onFallbackRetry;
    Completion completion;
};

// Releases what a run holds, exactly once: after its completion has returned, on a silent end, or
// at the latest when the last owner lets go (a job that never ran included).
class VideoExporter::RunCleanup {
public:
    RunCleanup(ExportOutputPathRegistry::BoundLease, std::optional<std::filesystem::path> heldSourceRecording, std::weak_ptr<State>,
        std::shared_ptr<ExportRunToken>);
    ~RunCleanup();
    RunCleanup(const RunCleanup&) = delete;
    RunCleanup& operator=(const RunCleanup&) = delete;

    void finish();

private:
    std::atomic<bool> m_finished = false;
    ExportOutputPathRegistry::BoundLease m_bound;
    std::optional<std::filesystem::path> m_heldSourceRecording;
    std::weak_ptr<State> m_state;
    std::shared_ptr<ExportRunToken> m_token;
};

}
