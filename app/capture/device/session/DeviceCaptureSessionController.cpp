#include "app/capture/device/session/DeviceCaptureSessionController.h"

#include "app/capture/session/DiagnosticDataJson.h"
#include "app/capture/device/session/DeviceCaptureLogs.h"
#include "app/capture/device/session/DeviceCapturePreviewLayer.h"
#include "app/capture/device/backend/DeviceDiscovery.h"
#include "app/capture/device/session/DeviceSamplePump.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/fs/PosixError.h"
#include "platform/log/FailureDiagnostics.h"
#include "platform/text/Localizer.h"

#include <utility>
#include <nlohmann/json.hpp>

namespace kestrovane {

DeviceCaptureSessionController::Collaborators DeviceCaptureSessionController::defaultCollaborators()
{
    return { DeviceDiscovery::shared(), MainExecutor::shared(), Localizer::shared(), WorkerPool::shared() };
}

std::shared_ptr<DeviceCaptureSessionController> DeviceCaptureSessionController::create(Collaborators collaborators)
{
    return std::shared_ptr<DeviceCaptureSessionController>(new DeviceCaptureSessionController(collaborators));
}

DeviceCaptureSessionController::DeviceCaptureSessionController(Collaborators collaborators)
    : m_discovery(collaborators.discovery)
    , m_main(collaborators.mainExecutor)
    , m_localizer(collaborators.localizer)
    , m_sessionQueue("com.kestrovane.device-capture.session", collaborators.pool)
{
}

DeviceCaptureSessionController::~DeviceCaptureSessionController()
{
    // Queued jobs hold the controller weakly and find it gone; what runs is torn down here.
    teardownLocked();
}

void DeviceCaptureSessionController::prepareDeviceDiscovery()
{
    DeviceDiscovery::shared().prepare();
}

std::vector<DeviceInfo> DeviceCaptureSessionController::discoverDevices()
{
    return DeviceDiscovery::shared().devices();
}

std::string DeviceCaptureSessionController::localized(const char* text) const
{
    return m_localizer.localizedString(text);
}

template<typename T>
Future<T> DeviceCaptureSessionController::onSessionQueue(std::function<T(DeviceCaptureSessionController&)> work)
{
    auto promise = std::make_shared<Promise<T>>();
    auto future = promise->future();
    m_sessionQueue.async([weak = weak_from_this(), work = std::move(work), promise, &main = m_main] {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            auto self = weak.lock();
            if (!self)
                throw CancellationError();
            value = work(*self);
        } catch (...) {
            error = std::current_exception();
        }
        main.post([promise, value = std::move(value), error] {
            if (error)
                promise->setError(error);
            else
                promise->setValue(*value);
        });
    });
    return future;
}

bool DeviceCaptureSessionController::hasAudioOutput()
{
    bool hasAudio = false;
    m_sessionQueue.sync([&] { hasAudio = m_hasAudioOutput; });
    return hasAudio;
}

std::optional<std::string> DeviceCaptureSessionController::localizedDeviceName()
{
    std::optional<std::string> name;
    m_sessionQueue.sync([&] { name = m_resolvedDeviceName; });
    return name;
}

void DeviceCaptureSessionController::setSink(std::shared_ptr<DeviceSampleBufferSink> sink)
{
    std::scoped_lock lock(m_sinkLock);
    m_sink = std::move(sink);
}

std::shared_ptr<DeviceCapturePreviewLayer> DeviceCaptureSessionController::makePreviewLayerBeforeStart()
{
    bool hasSession = false;
    bool isRunning = false;
    std::shared_ptr<DeviceCapturePreviewLayer> layer;
    m_sessionQueue.sync([&] {
        hasSession = m_input != nullptr;
        isRunning = m_pump != nullptr;
        if (hasSession && !isRunning && !m_previewLayer)
            m_previewLayer = std::make_shared<DeviceCapturePreviewLayer>();
        layer = m_previewLayer;
    });
    if (!hasSession) {
        DeviceCaptureLogs::session().error("device preview preparation skipped: capture session unavailable");
        return nullptr;
    }
    if (isRunning) {
        DeviceCaptureLogs::session().error("device preview preparation skipped: capture session already running");
        return nullptr;
    }
    DeviceCaptureLogs::session().info("device preview connection prepared before capture start");
    return layer;
}

Future<DeviceCaptureSessionController::Done> DeviceCaptureSessionController::startRunning()
{
    return onSessionQueue<Done>([](DeviceCaptureSessionController& self) {
        self.startOnSessionQueue();
        return Done {};
    });
}

void DeviceCaptureSessionController::startOnSessionQueue()
{
    if (!m_input || m_pump)
        return;
    // The pump lives inside the controller and is joined by its teardown, so its handlers may use the
    // controller directly.
    m_pump = std::make_unique<DeviceSamplePump>(*m_input, m_main.clock(),
        DeviceSamplePump::Handlers {
            .video = [this](const CaptureSample& sample) { captureVideo(sample); },
            .audio = [this](const AudioSampleBuffer& buffer) { captureAudio(buffer); },
            .lost = [this](const DeviceLostReason& reason, int errorNumber) { reportReadLoss(reason, errorNumber); },
        });
    m_runningPump = m_pump.get();
}

Future<DeviceCaptureSessionController::Done> DeviceCaptureSessionController::stopRunning()
{
    return onSessionQueue<Done>([](DeviceCaptureSessionController& self) {
        self.teardownLocked();
        return Done {};
    });
}

void DeviceCaptureSessionController::teardownLocked()
{
    if (m_removalObserver)
        m_discovery.removeRemovalObserver(*std::exchange(m_removalObserver, std::nullopt));
    // Sound first, so nothing is pushed into a pump that is going; then the pump's threads.
    m_runningPump = nullptr;
    m_audio.reset();
    m_pump.reset();
    m_input.reset();
    m_hasAudioOutput = false;
    {
        std::scoped_lock lock(m_sinkLock);
        m_sink.reset();
    }
    std::scoped_lock lock(m_stillFrameLock);
    m_isCapturingStillFrame = false;
    m_firstValidStillFrameInstant.reset();
}

void DeviceCaptureSessionController::captureVideo(const CaptureSample& sample)
{
    if (sample.frame) {
        probeVideoDimensionsIfNeeded(*sample.frame);
        collectStillFrameIfNeeded(sample.frame);
        if (m_previewLayer)
            m_previewLayer->setFrame(sample.frame);
    }
    std::shared_ptr<DeviceSampleBufferSink> sink;
    {
        std::scoped_lock lock(m_sinkLock);
        sink = m_sink;
    }
    if (sink)
        sink->ingestDeviceVideoSampleBuffer(sample);
}

void DeviceCaptureSessionController::captureAudio(const AudioSampleBuffer& buffer)
{
    std::shared_ptr<DeviceSampleBufferSink> sink;
    {
        std::scoped_lock lock(m_sinkLock);
        sink = m_sink;
    }
    if (sink)
        sink->ingestDeviceAudioSampleBuffer(buffer);
}

void DeviceCaptureSessionController::probeVideoDimensionsIfNeeded(const BgraFrame& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return;
    std::scoped_lock lock(m_probeLock);
    if (!m_probedVideoDimensions)
        m_probedVideoDimensions = VideoDimensions { frame.width, frame.height };
}

void DeviceCaptureSessionController::reportReadLoss(const DeviceLostReason& reason, int errorNumber)
{
    if (reason.kind == DeviceLostReason::Kind::runtimeError) {
        nlohmann::json data = nlohmann::json::object();
        if (errorNumber != 0)
            data = diagnosticDataJson(FailureDiagnostics::data(PosixError(errorNumber, "read")));
        DeviceCaptureLogs::breadcrumb("session runtime error", data);
    }
    reportLost(reason);
}

void DeviceCaptureSessionController::reportLost(const DeviceLostReason& reason)
{
    {
        std::scoped_lock lock(m_lostLock);
        if (std::exchange(m_didReportLost, true))
            return;
    }
    DeviceCaptureLogs::session().error("device capture lost: %{public}s", { publicField("reason", reason.description()) });
    if (onDeviceLost)
        onDeviceLost(reason);
}

}
