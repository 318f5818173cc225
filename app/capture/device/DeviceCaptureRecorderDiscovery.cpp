#include "app/capture/device/DeviceCaptureRecorder.h"

#include "app/capture/device/backend/DeviceDiscovery.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <optional>

namespace kestrovane {

// One discovery: its answer, its deadline on the continuous clock, the list in hand and the sleep
// between two attempts, which a stop of the caller cuts short.
struct DeviceCaptureRecorder::DiscoveryRun {
    Promise<std::vector<DeviceInfo>> promise;
    std::stop_token stop;
    double deadline = 0;
    std::vector<DeviceInfo> devices;
    bool answered = false;
    std::optional<MainExecutor::Scheduled> sleep;
    std::optional<std::stop_callback<std::function<void()>>> wakeOnStop;
};

Future<std::vector<DeviceInfo>> DeviceCaptureRecorder::discoverDevicesWithRetry(std::stop_token stop)
{
    assertOnMainThread();
    auto run = std::make_shared<DiscoveryRun>();
    run->stop = std::move(stop);
    auto future = run->promise.future();
    // Each step is a task of its own on the main thread, so other main-thread work runs in between.
    m_mainExecutor.post([weakRecorder = weak_from_this(), run] {
        auto recorder = weakRecorder.lock();
        if (!recorder)
            return;
        recorder->m_discovery.prepare();
        run->deadline = recorder->m_mainExecutor.clock().continuousNow() + discoveryDeadlineSeconds;
        recorder->m_mainExecutor.post([weakRecorder, run] {
            if (auto recorder = weakRecorder.lock())
                recorder->attemptDiscovery(run);
        });
    });
    return future;
}

void DeviceCaptureRecorder::attemptDiscovery(const std::shared_ptr<DiscoveryRun>& run)
{
    if (run->answered)
        return;
    run->wakeOnStop.reset();
    run->sleep.reset();
    // The device nodes have no live list: every attempt enumerates them afresh.
    m_discovery.prepare();
    run->devices = m_discovery.devices();
    if (!run->devices.empty() || !(m_mainExecutor.clock().continuousNow() < run->deadline) || run->stop.stop_requested())
        return answerDiscovery(*run);
    run->sleep = m_mainExecutor.postAfter(discoveryRetrySeconds, [weakRecorder = weak_from_this(), run] {
        if (auto recorder = weakRecorder.lock())
            recorder->attemptDiscovery(run);
    });
    // A stop during the sleep ends it at once, with the (empty) list in hand.
    run->wakeOnStop.emplace(run->stop, [weakRecorder = weak_from_this(), weakRun = std::weak_ptr(run), executor = &m_mainExecutor] {
        executor->post([weakRecorder, weakRun] {
            auto recorder = weakRecorder.lock();
            auto run = weakRun.lock();
            if (!recorder || !run || run->answered)
                return;
            if (run->sleep)
                run->sleep->cancel();
            recorder->answerDiscovery(*run);
        });
    });
}

void DeviceCaptureRecorder::answerDiscovery(DiscoveryRun& run)
{
    run.answered = true;
    availableDevices.set(run.devices);
    run.promise.setValue(run.devices);
}

}
