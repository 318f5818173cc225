#include "app/capture/device/DeviceCaptureRecorder.h"

#include "app/capture/device/backend/DeviceDiscovery.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"
#include "platform/fs/VolumeCapacity.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <cassert>

namespace kestrovane {

namespace {

using Phase = ScreenRecordingLifecycle::Phase;

void assignWhenChanged(PublishedProperty<bool>& property, bool value)
{
    if (property.get() != value)
        property.set(value);
}

}

DeviceCaptureRecorderServices DeviceCaptureRecorderServices::live()
{
    return DeviceCaptureRecorderServices {
        .rescueStore = RecordingRescueStore(),
        .sessionJournal = RecordingSessionJournal(),
        .temporaryRecordingStore = TemporaryRecordingStore(),
        .mainExecutor = &MainExecutor::shared(),
        .workerPool = &WorkerPool::shared(),
        .localizer = &Localizer::shared(),
        .discovery = &DeviceDiscovery::shared(),
        .sharedRecoveryProcessLease = &SharedRecoveryProcessLease::shared(),
        .freeSpaceProbe = availableCapacityForImportantUsage,
        .makeSegmentWriter = {},
        .openEditorTemporaryRecordingURLs = {},
        .fileSystem = &FileSystem::real(),
    };
}

std::shared_ptr<DeviceCaptureRecorder> DeviceCaptureRecorder::make(Services services)
{
    return std::shared_ptr<DeviceCaptureRecorder>(new DeviceCaptureRecorder(std::move(services)));
}

DeviceCaptureRecorder::DeviceCaptureRecorder(Services services)
    : m_mainExecutor(services.mainExecutor ? *services.mainExecutor : MainExecutor::shared())
    , m_workerPool(services.workerPool ? *services.workerPool : WorkerPool::shared())
    , m_localizer(services.localizer ? *services.localizer : Localizer::shared())
    , m_discovery(services.discovery ? *services.discovery : DeviceDiscovery::shared())
    , m_freeSpaceProbe(services.freeSpaceProbe ? std::move(services.freeSpaceProbe) : Services::FreeSpaceProbe(availableCapacityForImportantUsage))
    , m_makeSegmentWriter(std::move(services.makeSegmentWriter))
    , m_openEditorTemporaryRecordingURLs(std::move(services.openEditorTemporaryRecordingURLs))
    , m_fileSystem(services.fileSystem ? *services.fileSystem : FileSystem::real())
    , m_mergeService(m_mainExecutor, m_workerPool, services.sharedRecoveryProcessLease)
    , m_segmentOperations(m_mergeService, m_workerPool, m_mainExecutor)
    , m_rescueStore(std::move(services.rescueStore))
    , m_sessionJournal(std::move(services.sessionJournal))
    , m_temporaryRecordingStore(std::move(services.temporaryRecordingStore))
    , m_lastFrameProgressAt(m_mainExecutor.clock().wallNow())
{
    if (!m_makeSegmentWriter) {
        m_makeSegmentWriter = [executor = &m_mainExecutor](const std::filesystem::path& url) {
            return SampleBufferWriter::create(url, nullptr, Clock::system(), SampleBufferWriter::defaultMediaWriterFactory(), *executor);
        };
    }
    onRecordingCompletion = [](const RecordingCompletionOutcome&) { };
    onCriticalDiskSpaceAutoStop = [] { };
    onWriterFailureAutoStop = [] { };
    onRecordedTimelineCut = [](const RecordingTimelineCut&) { };
    mergeCapacityProbe = m_freeSpaceProbe;
}

DeviceCaptureRecorder::~DeviceCaptureRecorder()
{
    if (m_mainExecutor.isCurrent())
        return;
    // The session and the writer belong to the main thread, and so does their release; nothing is
    // stopped or cancelled here.
    struct Holders {
        std::shared_ptr<Controller> controller;
        std::shared_ptr<SampleBufferWriter> writer;
        std::shared_ptr<DurationTask> durationTask;
    };
    auto holders = std::make_shared<Holders>(Holders { std::move(m_controller), std::move(m_writer), std::move(m_durationTask) });
    m_mainExecutor.post([holders = std::move(holders)]() mutable { holders.reset(); });
}

bool DeviceCaptureRecorder::transitionLifecycle(const ScreenRecordingLifecycle::Event& event)
{
    assertOnMainThread();
    auto next = ScreenRecordingLifecycle::phase(m_lifecycle.current, event);
    if (!next) {
        log().error("Refused device lifecycle event %{public}s in %{public}s",
            { publicField("event", description(event)), publicField("phase", description(m_lifecycle.current)) });
        return false;
    }
    m_lifecycle.current = std::move(*next);
    const Phase::Kind kind = m_lifecycle.current.kind;
    assignWhenChanged(isPreparingRecording, kind == Phase::Kind::preparing);
    assignWhenChanged(isRecording, kind == Phase::Kind::live || kind == Phase::Kind::stopping);
    assignWhenChanged(isFinalizingStop, kind == Phase::Kind::stopping || kind == Phase::Kind::finalizing);
    return true;
}

std::filesystem::path DeviceCaptureRecorder::standardizedPath(const std::filesystem::path& url)
{
    return standardizedFilePath(url.string());
}

Iso8601::Instant DeviceCaptureRecorder::now() const
{
    return m_mainExecutor.clock().wallNow();
}

std::string DeviceCaptureRecorder::localized(const char* text) const
{
    return m_localizer.localizedString(text);
}

void DeviceCaptureRecorder::assertOnMainThread() const
{
    assert(m_mainExecutor.isCurrent() && "DeviceCaptureRecorder is confined to the main thread");
}

const Log& DeviceCaptureRecorder::log()
{
    static const Log log("DeviceCaptureRecorder");
    return log;
}

}
