#pragma once

#include "app/capture/writer/DeviceSampleBufferSink.h"
#include "app/capture/device/backend/DeviceCaptureBackend.h"
#include "app/capture/device/backend/DeviceInfo.h"
#include "app/capture/device/session/DeviceLostReason.h"
#include "platform/exec/Future.h"
#include "platform/exec/SerialQueue.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

namespace kestrovane {

class DeviceCapturePreviewLayer;
class DeviceDiscovery;
class DeviceSamplePump;
class Localizer;
class MainExecutor;

// One capture session of one attached device, for one recording or one still, then dropped. Public
// operations are called on the main thread; the asynchronous ones settle their future there. The
// session queue runs configuration, start and teardown; the session's delivery thread is the samples
// queue, where the sink and the still-frame collector see every frame.
class DeviceCaptureSessionController : public std::enable_shared_from_this<DeviceCaptureSessionController> {
public:
    using DeviceInfo = kestrovane::DeviceInfo;
    using DeviceLostReason = kestrovane::DeviceLostReason;
    // What start and stop settle with.
    struct Done {};

    struct Collaborators {
        DeviceDiscovery& discovery;
        MainExecutor& mainExecutor;
        const Localizer& localizer;
        WorkerPool& pool;
    };
    static Collaborators defaultCollaborators();

    static std::shared_ptr<DeviceCaptureSessionController> create(Collaborators = defaultCollaborators());
    // Tears a session down that was never stopped, and waits for its threads.
    ~DeviceCaptureSessionController();
    DeviceCaptureSessionController(const DeviceCaptureSessionController&) = delete;
    DeviceCaptureSessionController& operator=(const DeviceCaptureSessionController&) = delete;

    // Refreshes the process-wide device list (and starts its removal monitor the first time).
    static void prepareDeviceDiscovery();
    static std::vector<DeviceInfo> discoverDevices();

    // Set right after creation, before configure(); called once, on the thread that noticed the loss.
    std::function<void(const DeviceLostReason&)> onDeviceLost;

    // Answers the size of the device's active format, which may be 0 × 0 before a frame arrived.
    Future<VideoDimensions> configure(const std::string& deviceUniqueID);
    std::shared_ptr<DeviceCapturePreviewLayer> makePreviewLayerBeforeStart();
    bool hasAudioOutput();
    std::optional<std::string> localizedDeviceName();
    void setSink(std::shared_ptr<DeviceSampleBufferSink>);
    Future<VideoDimensions> resolveVideoDimensionsAfterEarlyStart(double timeoutSeconds, std::stop_token = {});
    Future<Done> startRunning();
    Future<Done> stopRunning();
    Future<QImage> captureStillFrame(const std::string& deviceUniqueID, double settleSeconds, double timeoutSeconds, std::stop_token = {});

    // The steps of the waits on the main thread's clock.
    static constexpr double dimensionPollSeconds = 0.1;
    static constexpr double stillPollSeconds = 0.05;

private:
    explicit DeviceCaptureSessionController(Collaborators);

    template<typename T>
    Future<T> onSessionQueue(std::function<T(DeviceCaptureSessionController&)>);

    VideoDimensions configureOnSessionQueue(const std::string& deviceUniqueID);
    void startOnSessionQueue();
    void teardownLocked();
    std::string localized(const char* text) const;

    void pollDimensions(std::shared_ptr<Promise<VideoDimensions>>, double deadline, std::stop_token);
    void pollStillFrame(std::shared_ptr<Promise<QImage>>, double deadline, std::stop_token);
    template<typename T>
    void stopThenSettle(std::shared_ptr<Promise<T>>, std::function<void(Promise<T>&)>);

    void captureVideo(const CaptureSample&);
    void captureAudio(const AudioSampleBuffer&);
    void probeVideoDimensionsIfNeeded(const BgraFrame&);
    void collectStillFrameIfNeeded(const std::shared_ptr<const BgraFrame>&);
    // A failed read or sound stream: the breadcrumb of a runtime error, then the report.
    void reportReadLoss(const DeviceLostReason&, int errorNumber);
    void reportLost(const DeviceLostReason&);

    DeviceDiscovery& m_discovery;
    MainExecutor& m_main;
    const Localizer& m_localizer;
    SerialQueue m_sessionQueue;

    // Session queue.
    std::unique_ptr<DeviceCaptureInput> m_input;
    std::unique_ptr<DeviceAudioStream> m_audio;
    std::unique_ptr<DeviceSamplePump> m_pump;
    // The pump while it runs, for the sound stream's thread; cleared before the sound stream stops.
    std::atomic<DeviceSamplePump*> m_runningPump { nullptr };
    std::shared_ptr<DeviceCapturePreviewLayer> m_previewLayer;
    std::optional<std::uint64_t> m_removalObserver;
    std::optional<std::string> m_resolvedDeviceName;
    bool m_hasAudioOutput = false;

    std::mutex m_probeLock;
    std::optional<VideoDimensions> m_probedVideoDimensions;

    std::mutex m_sinkLock;
    std::shared_ptr<DeviceSampleBufferSink> m_sink;

    std::mutex m_stillFrameLock;
    bool m_isCapturingStillFrame = false;
    double m_stillSettleSeconds = 0.3;
    std::optional<double> m_firstValidStillFrameInstant;
    std::optional<QImage> m_capturedStillFrame;

    std::mutex m_lostLock;
    bool m_didReportLost = false;
};

}
