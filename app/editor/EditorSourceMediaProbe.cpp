#include "app/editor/EditorSourceMediaProbe.h"

#include "platform/media/VideoSourceAsset.h"

#include <cmath>
#include <exception>
#include <utility>

namespace kestrovane {

namespace {

// None for a source that is no local file or cannot be read as a movie; a stop reads as the same.
std::optional<VideoSourceAsset> readSource(const Url& url, std::stop_token stop)
{
    const auto path = url.localFilePath();
    if (!path)
        return std::nullopt;
    try {
        return VideoSourceAsset::load(*path, stop);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<EditorSourceMediaProbe::Metrics> metricsOf(const EditorSourceMediaProbe& probe, Size natural, int clockwiseQuarterTurns)
{
    // A quarter turn lays the stored picture on its side.
    const Size upright = clockwiseQuarterTurns % 2 == 0 ? natural : Size { natural.height, natural.width };
    const double width = std::fabs(upright.width);
    const double height = std::fabs(upright.height);
    if (!(width > 0) || !(height > 0))
        return std::nullopt;
    std::optional<double> durationSeconds;
    if (probe.duration && probe.duration->isNumeric()) {
        const double seconds = probe.duration->seconds();
        if (std::isfinite(seconds) && seconds > 0)
            durationSeconds = seconds;
    }
    return EditorSourceMediaProbe::Metrics { { width, height }, width / height, !probe.audioTracks.empty(), durationSeconds };
}

}

EditorSourceMediaProbe EditorSourceMediaProbe::load(const Url& from, bool includeRenderMetadata, std::stop_token stop)
{
    EditorSourceMediaProbe probe { .url = from };
    auto source = readSource(from, stop);
    if (!source)
        return probe;
    probe.audioTracks = std::move(source->audioTracks);
    if (source->duration.isValid())
        probe.duration = source->duration;
    if (source->videoTracks.empty())
        return probe;
    probe.videoTrack = source->videoTracks.front();
    probe.clockwiseQuarterTurns = source->clockwiseQuarterTurns;
    if (includeRenderMetadata)
        probe.naturalSize = Size { static_cast<double>(source->naturalWidth), static_cast<double>(source->naturalHeight) };
    return probe;
}

std::optional<EditorSourceMediaProbe::Metrics> EditorSourceMediaProbe::metrics() const
{
    if (!naturalSize || !clockwiseQuarterTurns)
        return std::nullopt;
    return metricsOf(*this, *naturalSize, *clockwiseQuarterTurns);
}

std::optional<EditorSourceMediaProbe::Metrics> EditorSourceMediaProbe::loadMetrics(std::stop_token stop) const
{
    if (auto known = metrics())
        return known;
    if (!videoTrack)
        return std::nullopt;
    // The geometry is read afresh, size and turn together, as one consistent pair.
    const auto source = readSource(url, stop);
    if (!source || source->videoTracks.empty())
        return std::nullopt;
    return metricsOf(*this, { static_cast<double>(source->naturalWidth), static_cast<double>(source->naturalHeight) },
        source->clockwiseQuarterTurns);
}

}
