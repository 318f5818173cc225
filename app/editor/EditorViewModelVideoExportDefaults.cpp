#include "app/editor/EditorViewModel.h"

#include "app/editor/EditorLogs.h"
#include "app/editor/EditorSourceMediaProbe.h"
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
void fillMissingValues(EditorViewModel& editor, bool resolutionMissing, bool qualityMissing, PublishedProperty<double>& quality,
    const ExportQualitySettings& recommended)
{
    if (resolutionMissing)
        editor.exportResolution.set(recommended.resolution);
    if (qualityMissing)
        quality.set(recommended.qualityPercent);
}

void publishSourceMediaMetrics(EditorViewModel& editor, const EditorSourceMediaProbe::Metrics& metrics)
{
    editor.sourceAspectRatio.set(metrics.aspectRatio);
    editor.sourcePixelSize.set(metrics.size);
    editor.hasAudioTrack.set(metrics.hasAudio);
    editor.sourceMediaDurationSeconds = metrics.durationSeconds;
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

bool EditorViewModel::needsRecommendedVideoExportDefaults(ExportFormat format, const std::optional<StoredVideoExportDefaults>& stored) const
{
    const Project& current = *project;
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
bool EditorViewModel::canApplyVideoExportDefaults(const Uuid& sessionID, const VideoExportDefaultsBaseline& baseline) const
{
    return sessionID == exportSheetSessionID && exportSheetManuallyEditedSessionID != sessionID
        && currentVideoExportDefaultsBaseline() == baseline;
}

bool EditorViewModel::canApplyVideoExportDefaultsAfterFormatSwitchToGIF(const Uuid& sessionID, const VideoExportDefaultsBaseline& baseline) const
{
    const VideoExportDefaultsBaseline current = currentVideoExportDefaultsBaseline();
    const double recommendedGIFQuality = settings(GIFExportProfile::recommended, *sourcePixelSize).qualityPercent;
    return sessionID == exportSheetSessionID && exportSheetManuallyEditedSessionID != sessionID && baseline.format != ExportFormat::gif
        && current.format == ExportFormat::gif && current.preset == baseline.preset && current.resolution == baseline.resolution
        && current.videoQualityPercent == baseline.videoQualityPercent
        && (current.gifQualityPercent == baseline.gifQualityPercent || current.gifQualityPercent == recommendedGIFQuality);
}

void EditorViewModel::applyVideoExportDefaultsIfNeeded(const Uuid& sessionID, const VideoExportDefaultsBaseline& baseline,
    const std::optional<StoredVideoExportDefaults>& stored)
{
    // The recommended resolution depends on the source, so it waits until the source's size is known.
    const bool resolutionMissing = isResolutionMissing(*project, stored) && sourcePixelSize->has_value();
    const bool qualityMissing = isMissing(project->lastExportVideoQualityPercent, stored, &StoredVideoExportDefaults::videoQualityPercent);
    if (project->mediaKind != MediaKind::video || *exportFormat != ExportFormat::mp4 || !(resolutionMissing || qualityMissing)
        || !canApplyVideoExportDefaults(sessionID, baseline))
        return;
    fillMissingValues(*this, resolutionMissing, qualityMissing, exportVideoQualityPercent,
        settings(VideoExportProfile::recommended, *sourcePixelSize));
}

void EditorViewModel::applyGIFExportDefaultsIfNeeded(std::optional<Uuid> sessionID, const VideoExportDefaultsBaseline& baseline,
    const std::optional<StoredVideoExportDefaults>& stored)
{
    const Uuid session = sessionID.value_or(exportSheetSessionID);
    const bool resolutionMissing = isResolutionMissing(*project, stored) && sourcePixelSize->has_value();
    const bool qualityMissing = isMissing(project->lastGifQualityPercent, stored, &StoredVideoExportDefaults::gifQualityPercent);
    if (project->mediaKind != MediaKind::video || *exportFormat != ExportFormat::gif || project->lastExportFormat == ExportFormat::gif
        || !(resolutionMissing || qualityMissing) || !canApplyVideoExportDefaults(session, baseline))
        return;
    fillMissingValues(*this, resolutionMissing, qualityMissing, exportGifQualityPercent,
        settings(GIFExportProfile::recommended, *sourcePixelSize));
}

void EditorViewModel::prepareVideoExportDefaultsIfNeeded(const Uuid& sessionID, const VideoExportDefaultsBaseline& baseline,
    std::optional<StoredVideoExportDefaults> stored, std::stop_token cancellation)
{
    if (project->mediaKind == MediaKind::screenshot || !needsRecommendedVideoExportDefaults(*exportFormat, stored))
        return;
    if (!isResolutionMissing(*project, stored) || sourcePixelSize->has_value()) {
        finishVideoExportDefaultsPreparation(sessionID, baseline, stored, cancellation);
        return;
    }
    // The recommended resolution depends on the source's size, which is read off the main thread. The
    // editor may close meanwhile: the continuation holds it weakly.
    m_services.runInBackground([weakEditor = weak_from_this(), executor = m_services.mainExecutor, source = project->sourceVideoURL,
                                   sessionID, baseline, stored = std::move(stored), cancellation]() mutable {
        const auto metrics = EditorSourceMediaProbe::load(source, false, cancellation).loadMetrics(cancellation);
        executor->post([weakEditor, metrics, sessionID, baseline, stored = std::move(stored), cancellation] {
            const auto editor = weakEditor.lock();
            if (!editor)
                return;
            if (metrics)
                publishSourceMediaMetrics(*editor, *metrics);
            editor->finishVideoExportDefaultsPreparation(sessionID, baseline, stored, cancellation);
        });
    });
}

// Both checks compare against the baseline taken when the sheet opened, so a change made while the
// source was probed keeps the recommended values out; only a switch to GIF with nothing else changed
// lets the GIF values in.
void EditorViewModel::finishVideoExportDefaultsPreparation(const Uuid& sessionID, const VideoExportDefaultsBaseline& baseline,
    const std::optional<StoredVideoExportDefaults>& stored, const std::stop_token& cancellation)
{
    if (cancellation.stop_requested())
        return;
    if (canApplyVideoExportDefaults(sessionID, baseline)) {
        if (*exportFormat == ExportFormat::gif)
            applyGIFExportDefaultsIfNeeded(sessionID, baseline, stored);
        else
            applyVideoExportDefaultsIfNeeded(sessionID, baseline, stored);
    } else if (canApplyVideoExportDefaultsAfterFormatSwitchToGIF(sessionID, baseline)) {
        applyGIFExportDefaultsIfNeeded(sessionID, currentVideoExportDefaultsBaseline(), stored);
    }
}

bool EditorViewModel::persistVideoExportDefaults(const VideoExportDefaultsBaseline& settings, const std::set<VideoExportDefaultField>& editedFields,
    std::optional<Uuid> sessionID, std::optional<VideoExportLease> completingExportLease, UserDefaults& userDefaults)
{
    if (project->mediaKind == MediaKind::screenshot || !sessionID)
        return false;
    if (completingExportLease) {
        // The lease ends before anything is stored, so a superseded run can store nothing.
        if (completingExportLease->owner != VideoExportOwner::exportSheet(*sessionID) || !videoExportOwnership.release(*completingExportLease))
            return false;
    } else if (*sessionID != exportSheetSessionID || exportSheetManuallyEditedSessionID != sessionID) {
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
