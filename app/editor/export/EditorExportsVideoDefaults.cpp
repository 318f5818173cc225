#include "app/editor/export/EditorExports.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/core/EditorLogs.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/Log.h"

#include <utility>

namespace kestrovane {

namespace {

// A value is missing when neither the project's last export nor the stored defaults give it.
template<typename Value>
bool isMissing(const std::optional<Value>& projectValue, const std::optional<StoredVideoExportDefaults>& stored,
    std::optional<Value> StoredVideoExportDefaults::*storedValue)
{
    return !projectValue && !(stored && (*stored.*storedValue));
}

bool isResolutionMissing(const Project& project, const std::optional<StoredVideoExportDefaults>& stored)
{
    return isMissing(project.lastExportResolution, stored, &StoredVideoExportDefaults::resolution);
}

// The resolution first, then the quality, as a profile is applied.
void fillMissingValues(PublishedProperty<ExportResolution>& resolution, bool resolutionMissing, bool qualityMissing,
    PublishedProperty<double>& quality, const ExportQualitySettings& recommended)
{
    if (resolutionMissing)
        resolution.set(recommended.resolution);
    if (qualityMissing)
        quality.set(recommended.qualityPercent);
}

StoredVideoExportDefaults editedDefaults(const VideoExportDefaultsBaseline& settings, const std::set<VideoExportDefaultField>& editedFields,
    const StoredVideoExportDefaults& stored)
{
    const auto edited = [&](VideoExportDefaultField field) { return editedFields.contains(field); };
    return {
        .resolution = edited(VideoExportDefaultField::resolution) ? settings.resolution : stored.resolution,
        .videoQualityPercent = edited(VideoExportDefaultField::videoQuality) ? settings.videoQualityPercent : stored.videoQualityPercent,
        .gifQualityPercent = edited(VideoExportDefaultField::gifQuality) ? settings.gifQualityPercent : stored.gifQualityPercent,
    };
}

}

bool EditorExports::needsRecommendedVideoExportDefaults(ExportFormat format, const std::optional<StoredVideoExportDefaults>& stored) const
{
    const Project& current = *m_core.project;
    switch (format) {
    case ExportFormat::png:
    case ExportFormat::jpeg:
        return false;
    case ExportFormat::mp4:
        return isResolutionMissing(current, stored)
            || isMissing(current.lastExportVideoQualityPercent, stored, &StoredVideoExportDefaults::videoQualityPercent);
    case ExportFormat::gif:
        break;
    }
    // A project last exported as a GIF keeps its own GIF values.
    if (current.lastExportFormat == ExportFormat::gif)
        return false;
    return isResolutionMissing(current, stored) || isMissing(current.lastGifQualityPercent, stored, &StoredVideoExportDefaults::gifQualityPercent);
}

// Whoever changed a value since the baseline, the user or anything else, the recommended values stay out.
bool EditorExports::canApplyVideoExportDefaults(const Uuid& sessionID, const VideoExportDefaultsBaseline& baseline) const
{
    return sessionID == m_exportSheetSessionID && m_exportSheetManuallyEditedSessionID != sessionID
        && currentVideoExportDefaultsBaseline() == baseline;
}

bool EditorExports::canApplyVideoExportDefaultsAfterFormatSwitchToGIF(const Uuid& sessionID, const VideoExportDefaultsBaseline& baseline) const
{
    const VideoExportDefaultsBaseline current = currentVideoExportDefaultsBaseline();
    const double recommendedGIFQuality = settings(GIFExportProfile::recommended, m_host.sourcePixelSize()).qualityPercent;
    return sessionID == m_exportSheetSessionID && m_exportSheetManuallyEditedSessionID != sessionID && baseline.format != ExportFormat::gif
        && current.format == ExportFormat::gif && current.preset == baseline.preset && current.resolution == baseline.resolution
        && current.videoQualityPercent == baseline.videoQualityPercent
        && (current.gifQualityPercent == baseline.gifQualityPercent || current.gifQualityPercent == recommendedGIFQuality);
}

void EditorExports::applyVideoExportDefaultsIfNeeded(const Uuid& sessionID, const VideoExportDefaultsBaseline& baseline,
    const std::optional<StoredVideoExportDefaults>& stored)
{
    // The recommended resolution depends on the source, so it waits until the source's size is known.
    const bool resolutionMissing = isResolutionMissing(*m_core.project, stored) && m_host.sourcePixelSize().has_value();
    const bool qualityMissing = isMissing(m_core.project->lastExportVideoQualityPercent, stored, &StoredVideoExportDefaults::videoQualityPercent);
    if (m_core.project->mediaKind != MediaKind::video || *m_exportFormat != ExportFormat::mp4 || !(resolutionMissing || qualityMissing)
        || !canApplyVideoExportDefaults(sessionID, baseline))
        return;
    fillMissingValues(m_exportResolution, resolutionMissing, qualityMissing, m_exportVideoQualityPercent,
        settings(VideoExportProfile::recommended, m_host.sourcePixelSize()));
}

void EditorExports::applyGIFExportDefaultsIfNeeded(std::optional<Uuid> sessionID, const VideoExportDefaultsBaseline& baseline,
    const std::optional<StoredVideoExportDefaults>& stored)
{
    const Uuid session = sessionID.value_or(m_exportSheetSessionID);
    const bool resolutionMissing = isResolutionMissing(*m_core.project, stored) && m_host.sourcePixelSize().has_value();
    const bool qualityMissing = isMissing(m_core.project->lastGifQualityPercent, stored, &StoredVideoExportDefaults::gifQualityPercent);
    if (m_core.project->mediaKind != MediaKind::video || *m_exportFormat != ExportFormat::gif || m_core.project->lastExportFormat == ExportFormat::gif
        || !(resolutionMissing || qualityMissing) || !canApplyVideoExportDefaults(session, baseline))
        return;
    fillMissingValues(m_exportResolution, resolutionMissing, qualityMissing, m_exportGifQualityPercent,
        settings(GIFExportProfile::recommended, m_host.sourcePixelSize()));
}

void EditorExports::prepareVideoExportDefaultsIfNeeded(const Uuid& sessionID, const VideoExportDefaultsBaseline& baseline,
    std::optional<StoredVideoExportDefaults> stored, std::stop_token cancellation)
{
    if (m_core.project->mediaKind == MediaKind::screenshot || !needsRecommendedVideoExportDefaults(*m_exportFormat, stored))
        return;
    if (!isResolutionMissing(*m_core.project, stored) || m_host.sourcePixelSize().has_value()) {
        finishVideoExportDefaultsPreparation(sessionID, baseline, stored, cancellation);
        return;
    }
    // The recommended resolution depends on the source's size, which is read off the main thread. The
    // editor may close meanwhile: the continuation runs only while it lives.
    m_host.probeSourceMedia(cancellation, [this, sessionID, baseline, stored = std::move(stored), cancellation] {
        finishVideoExportDefaultsPreparation(sessionID, baseline, stored, cancellation);
    });
}

// Both checks compare against the baseline taken when the sheet opened, so a change made while the
// source was probed keeps the recommended values out; only a switch to GIF with nothing else changed
// lets the GIF values in.
void EditorExports::finishVideoExportDefaultsPreparation(const Uuid& sessionID, const VideoExportDefaultsBaseline& baseline,
    const std::optional<StoredVideoExportDefaults>& stored, const std::stop_token& cancellation)
{
    if (cancellation.stop_requested())
        return;
    if (canApplyVideoExportDefaults(sessionID, baseline)) {
        if (*m_exportFormat == ExportFormat::gif)
            applyGIFExportDefaultsIfNeeded(sessionID, baseline, stored);
        else
            applyVideoExportDefaultsIfNeeded(sessionID, baseline, stored);
    } else if (canApplyVideoExportDefaultsAfterFormatSwitchToGIF(sessionID, baseline)) {
        applyGIFExportDefaultsIfNeeded(sessionID, currentVideoExportDefaultsBaseline(), stored);
    }
}

bool EditorExports::persistVideoExportDefaults(const VideoExportDefaultsBaseline& settings, const std::set<VideoExportDefaultField>& editedFields,
    std::optional<Uuid> sessionID, std::optional<VideoExportLease> completingExportLease, UserDefaults& userDefaults)
{
    if (m_core.project->mediaKind == MediaKind::screenshot || !sessionID)
        return false;
    if (completingExportLease) {
        // The lease ends before anything is stored, so a superseded run can store nothing.
        if (completingExportLease->owner != VideoExportOwner::exportSheet(*sessionID) || !m_videoExportOwnership.release(*completingExportLease))
            return false;
    } else if (*sessionID != m_exportSheetSessionID || m_exportSheetManuallyEditedSessionID != sessionID) {
        return false;
    }
    if (editedFields.empty())
        return true;
    const auto stored = VideoExportDefaultsStore::load(userDefaults).value_or(StoredVideoExportDefaults {});
    if (!VideoExportDefaultsStore::save(editedDefaults(settings, editedFields, stored), userDefaults))
        EditorLogs::editor().error("Could not store the video export defaults");
    return true;
}

}
