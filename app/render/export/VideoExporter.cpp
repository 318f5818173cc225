#include "app/render/export/VideoExporter.h"

#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "app/render/export/VideoExporterRun.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <sys/stat.h>

namespace kestrovane {

VideoExporter::VideoExporter()
    : VideoExporter(Services {})
{
}

VideoExporter::VideoExporter(Services services)
    : m_state(std::make_shared<State>())
{
    if (!services.main)
        services.main = &MainExecutor::shared();
    if (!services.pool)
        services.pool = &WorkerPool::shared();
    if (!services.clock)
        services.clock = &Clock::system();
    if (!services.write) {
        services.write = [environment = services.pipeline](const VideoWriterPipeline::Configuration& configuration, ExportProgressCoordinator& progress,
                             const ExportCancellationCoordinator& cancellation, std::stop_token stop) {
            return VideoWriterPipeline::write(configuration, progress, cancellation, std::move(stop), environment);
        };
    }
    if (!services.isTemporaryRecording) {
        services.isTemporaryRecording = [](const std::filesystem::path& path) { return TemporaryRecordingStore::isDefaultTemporaryRecordingURL(path); };
    }
    if (!services.gif.pool)
        services.gif.pool = services.pool;
    if (!services.gif.clock)
        services.gif.clock = services.clock;
    m_state->services = std::move(services);
}

VideoExporter::~VideoExporter() = default;

std::vector<Url> VideoExporter::protectedInputURLs(const Project& project)
{
    std::vector<Url> inputs { project.sourceVideoURL };
    for (const auto& reference : project.customBackgroundReferences())
        inputs.push_back(reference.url);
    return inputs;
}

std::optional<std::int64_t> VideoExporter::outputFileSize(const Url& url)
{
    struct stat attributes {};
    if (::stat(url.path().c_str(), &attributes) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(attributes.st_size);
}

const char* VideoExporter::codecName(ExportEncoding::VideoCodec codec)
{
    switch (codec) {
    case ExportEncoding::VideoCodec::h264:
        return "avc1";
    case ExportEncoding::VideoCodec::hevc:
        return "hvc1";
    case ExportEncoding::VideoCodec::other:
        break;
    }
    return "other";
}

const char* VideoExporter::rateControlName(ExportEncoding::MP4RateControl rateControl)
{
    return rateControl == ExportEncoding::MP4RateControl::constantQuality ? "constantQuality" : "averageBitrate";
}

}
