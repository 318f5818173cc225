#pragma once

#include "app/automation/ledgers/AutomationPreviewRenderer.h"

#include <QImage>
#include <filesystem>
#include <functional>
#include <variant>

namespace kestrovane {

class Clock;
class MainExecutor;
class WorkerPool;

// The preview file work off the main thread: writing a preview and sweeping stale folders touch the
// disk and must never hold up the main executor.
namespace AutomationPreviewTasks {

using PersistResult = std::variant<AutomationPreviewRenderer::PersistedPreview, AutomationPreviewRenderer::Failure>;

// Persists the preview on the pool and hands the preview or its failure to the completion on the
// main executor.
void persistPreview(WorkerPool&, MainExecutor&, QImage, const Uuid& projectID, int maxWidth, std::filesystem::path applicationSupportRoot,
    std::function<void(PersistResult)> completion);

// Sweeps the preview folders not modified for a week before the clock's time now, on the pool.
void sweepStalePreviewFolders(WorkerPool&, const Clock&, std::filesystem::path applicationSupportRoot);

}

}
