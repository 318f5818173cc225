#include "app/automation/ledgers/AutomationPreviewTasks.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

namespace kestrovane::AutomationPreviewTasks {

void persistPreview(WorkerPool& workers, MainExecutor& main, QImage image, const Uuid& projectID, int maxWidth,
    std::filesystem::path applicationSupportRoot, std::function<void(PersistResult)> completion)
{
    workers.submit([&main, image = std::move(image), projectID, maxWidth, root = std::move(applicationSupportRoot),
                       completion = std::move(completion)]() mutable {
        auto result = [&]() -> PersistResult {
            try {
                return AutomationPreviewRenderer::persistPreview(image, projectID, maxWidth, root);
            } catch (const AutomationPreviewRenderer::Failure& failure) {
                return failure;
            }
        }();
        main.post([completion = std::move(completion), result = std::move(result)]() mutable { completion(std::move(result)); });
    });
}

void sweepStalePreviewFolders(WorkerPool& workers, const Clock& clock, std::filesystem::path applicationSupportRoot)
{
    workers.submit([now = clock.wallNow(), root = std::move(applicationSupportRoot)] {
        AutomationPreviewRenderer::sweepStalePreviewFolders(AutomationPreviewRenderer::staleFolderAgeSeconds, now, root);
    });
}

}
