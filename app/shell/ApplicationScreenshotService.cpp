#include "app/shell/ApplicationScreenshotService.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"

namespace kestrovane {

ScreenshotService applicationScreenshotService()
{
    return ScreenshotService({
        .fileSystem = FileSystem::real(),
        .clock = Clock::system(),
        .mainExecutor = MainExecutor::shared(),
        .workers = WorkerPool::shared(),
        .defaults = UserDefaults::standard(),
        .storageDirectory = SharedRecoveryProcessLease::shared().storageRootURL(),
        .trash = {},
    });
}

}
