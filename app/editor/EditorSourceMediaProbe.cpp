#include "app/editor/EditorSourceMediaProbe.h"

#include "platform/media/SourceMediaFile.h"

#include <cmath>
#include <utility>

namespace kestrovane {

namespace {

std::optional<SourceMediaFile> readSource(const Url& url, std::stop_token stop)
{
    const auto path = url.localFilePath();
    if (!path)
        return std::nullopt;
    return SourceMediaFile::read(*path, std::move(stop));
}

std::optional<EditorSourceMediaProbe::Metrics> metricsOf(const EditorSourceMediaProbe& probe, Size natural, const AffineTransform& transform)
{
    // Turning can make a side negative; its length is what counts.
    const Point turned = transform.applyToVector(natural.width, natural.height);
    if (!std::isfinite(turned.x) || !std::isfinite(turned.y) || turned.x == 0 || turned.y == 0)
        return std::nullopt;
    const double width = std::fabs(turned.x);
    const double height = std::fabs(turned.y);
    return EditorSourceMediaProbe::Metrics { { width, height }, width / height, !probe.audioTracks.empty(), probe.usableDurationSeconds() };
}

}

EditorSourceMediaProbe EditorSourceMediaProbe::load(const Url& from, bool includeRenderMetadata, std::stop_token stop)
{
    EditorSourceMediaProbe probe { .url = from };
    auto source = readSource(from, std::move(stop));
    if (!source)
        return probe;
    probe.audioTracks = std::move(source->audioTracks);
    if (source->duration.isValid())
        probe.duration = source->duration;
    if (!source->videoTrack)
        return probe;
    probe.videoTrack = std::move(source->videoTrack);
    probe.preferredTransform = source->preferredTransform;
    if (includeRenderMetadata)
        probe.naturalSize = source->naturalSize;
    return probe;
}

std::optional<double> EditorSourceMediaProbe::usableDurationSeconds() const
{
    if (!duration || !duration->isNumeric())
        return std::nullopt;
    const double seconds = duration->seconds();
    if (!std::isfinite(seconds) || !(seconds > 0))
        return std::nullopt;
    return seconds;
}

std::optional<EditorSourceMediaProbe::Metrics> EditorSourceMediaProbe::metrics() const
{
    if (!naturalSize || !preferredTransform)
        return std::nullopt;
    return metricsOf(*this, *naturalSize, *preferredTransform);
}

std::optional<EditorSourceMediaProbe::Metrics> EditorSourceMediaProbe::loadMetrics(std::stop_token stop) const
{
    if (auto known = metrics())
        return known;
    const auto geometry = loadRenderMetadata(std::move(stop));
    if (!geometry)
        return std::nullopt;
    return metricsOf(*this, geometry->first, geometry->second);
}

std::optional<std::pair<Size, AffineTransform>> EditorSourceMediaProbe::loadRenderMetadata(std::stop_token stop) const
{
    if (naturalSize && preferredTransform)
        return std::pair { *naturalSize, *preferredTransform };
    if (!videoTrack)
        return std::nullopt;
    // Both are read afresh, as one consistent pair, even when one of them is stored.
    const auto source = readSource(url, std::move(stop));
    if (!source || !source->naturalSize || !source->preferredTransform)
        return std::nullopt;
    return std::pair { *source->naturalSize, *source->preferredTransform };
}

std::optional<QImage> EditorSourceMediaProbe::loadFirstFrame(Size maximumSize, std::stop_token stop) const
{
    const auto path = url.localFilePath();
    if (!videoTrack || !path)
        return std::nullopt;
    return SourceMediaFile::readFirstFrame(*path, maximumSize, std::move(stop));
}

}
