#include "app/render/export/audio/ExportAudioPipeline.h"

#include "app/render/export/audio/AudioNoiseReducer.h"
#include "app/render/export/audio/StereoDeinterleave.h"
#include "app/render/export/core/ExportCompositionBuilder.h"
#include "app/render/export/core/ExportFailurePolicy.h"
#include "app/storage/durable/ExportError.h"
#include "platform/log/Log.h"
#include "platform/log/Signposter.h"
#include "platform/media/readers/DetachedAudioTimeline.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/writers/MediaWriter.h"

#include <cmath>

namespace kestrovane::ExportAudioPipeline {

namespace {

const Log& pipelineLog()
{
    static const Log log("ExportAudioPipeline");
    return log;
}

bool isPositive(const MediaTime& time)
{
    return time.isNumeric() && MediaTime::compare(time, MediaTime::zero()) > 0;
}

// Inserts, for one clip, the part of each source track that its source range reaches. Answers whether
// anything was inserted.
bool insertClipAudio(MediaComposition& composition, const std::vector<SourceMediaTrack>& sources, const MediaTimeRange& sourceRange,
    MediaTime cursor, const std::optional<MediaTimeRange>& sourceVideoTrackRange)
{
    bool inserted = false;
    for (std::size_t index = 0; index < sources.size(); ++index) {
        const auto& trackRange = sources[index].timeRange;
        if (!trackRange.isNumeric() || !isPositive(trackRange.duration))
            continue;
        MediaTime lookupStart = sourceRange.start;
        if (auto base = sourceVideoTrackRange ? detachedAudioTimelineBase(trackRange, *sourceVideoTrackRange) : std::nullopt)
            lookupStart = *base + sourceRange.start;
        const MediaTimeRange insertRange = MediaTimeRange { lookupStart, sourceRange.duration }.intersection(trackRange);
        if (!insertRange.isNumeric() || !isPositive(insertRange.duration))
            continue;
        composition.tracks[index].insertTimeRange(insertRange, cursor + (insertRange.start - lookupStart));
        inserted = true;
    }
    return inserted;
}

}

AudioOutputSettings writerInputSettings()
{
    return { AudioStreamDescription::mpeg4AAC, 48000.0, 2, 128000 };
}

std::optional<ReaderContext> makeReaderContext(const std::vector<SourceMediaTrack>& sourceAudioTracks, const std::vector<Clip>& clips, double,
    double assetDurationSeconds, const std::optional<MediaTimeRange>& sourceVideoTrackRange)
{
    if (sourceAudioTracks.empty())
        return std::nullopt;
    ReaderContext context;
    for (const auto& source : sourceAudioTracks)
        context.composition.tracks.push_back({ source.path, source.streamIndex, {} });
    bool inserted = false;
    ExportCompositionBuilder::layOutClips(context.composition, clips, assetDurationSeconds, [&](const MediaTimeRange& sourceRange, MediaTime cursor) {
        inserted = insertClipAudio(context.composition, sourceAudioTracks, sourceRange, cursor, sourceVideoTrackRange) || inserted;
    });
    if (!inserted) {
        pipelineLog().error("No audio source ranges intersected the export clips. Skipping audio writer input.");
        return std::nullopt;
    }
    try {
        context.reader = CompositionAudioMixReader::open(context.composition);
    } catch (const MediaError& error) {
        if (error.mediaCode() == MediaError::Code::openFailed || error.mediaCode() == MediaError::Code::damaged)
            throw;
        pipelineLog().error("Audio reader output cannot be added.");
        throw ExportError::audioUnavailable();
    }
    return context;
}

AudioWriterInput* makeWriterInputIfNeeded(MediaWriter& writer, bool hasAudioOutput, float effectiveVolume)
{
    if (!hasAudioOutput || !(effectiveVolume > 0))
        return nullptr;
    auto* input = writer.addAudioInput(writerInputSettings());
    if (!input) {
        pipelineLog().error("Audio writer input cannot be added.");
        throw ExportError::audioUnavailable();
    }
    return input;
}

void appendSample(PcmAudioBuffer& buffer, AudioWriterInput& input, const MediaWriter& writer, const AppendContext& context, double& lastAudioSeconds,
    std::int64_t& audioSampleCount)
{
    // Ends when the append is done, also when it throws.
    auto interval = PerformanceSignposts::signposter().beginInterval("ExportAudioAppend");
    if (MediaTime::compare(context.offset, MediaTime::zero()) != 0) {
        if (auto retimed = adjustSampleBufferTiming(buffer, context.offset))
            buffer = std::move(*retimed);
    }
    if (context.noiseReducer)
        context.noiseReducer->process(buffer.description, buffer.data());
    if (context.gain < 1)
        applyGain(buffer, context.gain);
    if (!input.append(buffer.sampleBuffer())) {
        pipelineLog().error("Failed to append audio sample. writerStatus=" + std::to_string(static_cast<int>(writer.status())));
        std::rethrow_exception(ExportFailurePolicy::writerFailure(writer.error()));
    }
    const double seconds = buffer.presentationTimeStamp.seconds();
    if (std::isfinite(seconds) && seconds >= 0)
        lastAudioSeconds = std::max(lastAudioSeconds, seconds);
    ++audioSampleCount;
}

std::optional<PcmAudioBuffer> adjustSampleBufferTiming(const PcmAudioBuffer& buffer, MediaTime offset)
{
    if (!buffer.presentationTimeStamp.isValid())
        return std::nullopt;
    PcmAudioBuffer retimed = buffer;
    retimed.presentationTimeStamp = buffer.presentationTimeStamp - offset;
    return retimed;
}

void applyGain(PcmAudioBuffer& buffer, float gain)
{
    if (gain == 1 || !buffer.bytes || !isInterleavedFloat32(buffer.description))
        return;
    auto data = buffer.data();
    auto* samples = reinterpret_cast<float*>(data.data());
    const std::size_t count = data.size() / sizeof(float);
    for (std::size_t index = 0; index < count; ++index)
        samples[index] *= gain;
}

}
