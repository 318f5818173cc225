#include "app/editor/export/EditorExports.h"

#include "app/editor/core/EditorCore.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

bool EditorExports::measuresExportSizes() const
{
    return m_services.makeExportSizeMeasurer && m_core.project->mediaKind == MediaKind::video && m_host.sourcePixelSize();
}

EditorExports::SizeTrialKey EditorExports::sizeTrialKey(ExportFormat format, ExportResolution resolution, double qualityPercent) const
{
    return { format, resolution, qualityPercent, m_host.exportPreset() };
}

std::vector<EditorExports::SizeTrialKey> EditorExports::wantedSizeTrials() const
{
    const ExportFormat format = *m_exportFormat;
    if (format != ExportFormat::mp4 && format != ExportFormat::gif)
        return {};
    const bool isGif = format == ExportFormat::gif;
    std::vector<SizeTrialKey> wanted { sizeTrialKey(format, *m_exportResolution, isGif ? *m_exportGifQualityPercent : *m_exportVideoQualityPercent) };
    const auto source = m_host.sourcePixelSize();
    const auto add = [&](ExportResolution resolution, double qualityPercent) {
        const SizeTrialKey key = sizeTrialKey(format, resolution, qualityPercent);
        if (std::ranges::find(wanted, key) == wanted.end())
            wanted.push_back(key);
    };
    if (isGif) {
        for (const auto profile : { GIFExportProfile::smallerFile, GIFExportProfile::recommended, GIFExportProfile::highQuality }) {
            const auto chosen = settings(profile, source);
            add(chosen.resolution, chosen.qualityPercent);
        }
    } else {
        for (const auto profile : { VideoExportProfile::smallerFile, VideoExportProfile::recommended, VideoExportProfile::highQuality }) {
            const auto chosen = settings(profile, source);
            add(chosen.resolution, chosen.qualityPercent);
        }
    }
    return wanted;
}

void EditorExports::refreshExportSizeTrials()
{
    if (!measuresExportSizes())
        return;
    // The export itself leaves the workers to the export alone.
    const auto wanted = isVideoExportBusy() ? std::vector<SizeTrialKey> {} : wantedSizeTrials();
    if (m_sizeTrialInFlight && std::ranges::find(wanted, *m_sizeTrialInFlight) == wanted.end()) {
        m_sizeMeasurer->cancel();
        m_sizeTrialInFlight.reset();
    }
    if (m_sizeTrialInFlight)
        return;
    for (const SizeTrialKey& key : wanted) {
        if (m_measuredSizes.contains(key))
            continue;
        startSizeTrial(key);
        if (m_sizeTrialInFlight)
            return;
    }
}

void EditorExports::startSizeTrial(const SizeTrialKey& key)
{
    if (!m_sizeMeasurer)
        m_sizeMeasurer = m_services.makeExportSizeMeasurer();
    if (!m_sizeMeasurer) {
        // Nothing can measure: the formula's figure stands rather than "Estimating…" for good.
        m_measuredSizes[key] = std::nullopt;
        m_measuredSizesRevision.set(*m_measuredSizesRevision + 1);
        return;
    }
    m_sizeTrialInFlight = key;
    m_sizeMeasurer->measure(*m_core.project, m_host.exportPreset(), key.format, scaleFactor(key.resolution), key.qualityPercent,
        estimatedExportDuration(), [this, key](std::optional<std::int64_t> bytes) {
            m_measuredSizes[key] = bytes;
            m_sizeTrialInFlight.reset();
            m_measuredSizesRevision.set(*m_measuredSizesRevision + 1);
            refreshExportSizeTrials();
        });
}

void EditorExports::stopExportSizeTrials()
{
    if (m_sizeMeasurer)
        m_sizeMeasurer->cancel();
    m_sizeTrialInFlight.reset();
    m_measuredSizes.clear();
}

std::optional<ExportEncoding::IntegerRange> EditorExports::refinedFileSizeRange(ExportFormat format, ExportResolution resolution, double qualityPercent) const
{
    const bool isGif = format == ExportFormat::gif;
    auto formula = isGif ? estimatedGifFileSizeRange(resolution, qualityPercent) : estimatedVideoFileSizeRange(resolution, qualityPercent);
    const auto measured = m_measuredSizes.find(sizeTrialKey(format, resolution, qualityPercent));
    if (!formula || measured == m_measuredSizes.end() || !measured->second)
        return formula;
    return ExportEncoding::IntegerRange { *measured->second, *measured->second };
}

bool EditorExports::isEstimatingFileSize(ExportFormat format, ExportResolution resolution, double qualityPercent) const
{
    return measuresExportSizes() && (format == ExportFormat::mp4 || format == ExportFormat::gif)
        && !m_measuredSizes.contains(sizeTrialKey(format, resolution, qualityPercent));
}

bool EditorExports::isEstimatingFileSize() const
{
    const ExportFormat format = *m_exportFormat;
    return isEstimatingFileSize(format, *m_exportResolution, format == ExportFormat::gif ? *m_exportGifQualityPercent : *m_exportVideoQualityPercent);
}

std::optional<std::string> EditorExports::estimatedFileSizeText(ExportFormat format, ExportResolution resolution, double qualityPercent) const
{
    const auto range = refinedFileSizeRange(format, resolution, qualityPercent);
    if (!range)
        return std::nullopt;
    if (isEstimatingFileSize(format, resolution, qualityPercent))
        return Localizer::shared().localizedString(estimatingText);
    return formatEstimatedFileSize(range);
}

}
