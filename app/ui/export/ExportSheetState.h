#pragma once

#include "app/editor/export/runs/ImageExportLease.h"
#include "app/editor/export/runs/VideoExportLease.h"
#include "app/storage/durable/ExportError.h"
#include "app/ui/export/ExportSheetGeometry.h"
#include "app/ui/export/ExportSheetPanel.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QImage;

namespace kestrovane {

// What one showing of the export sheet knows of its own run, panel and settings session; the export
// settings themselves live in the editor. Every showing starts from these values.
struct ExportSheetState {
    // A run is in progress.
    bool isExporting = false;
    // The current run's progress, 0...1.
    double exportProgress = 0;
    // The video exporter announced that it retries with its fallback encoder.
    bool isRetryingWithFallbackEncoder = false;
    // The message of the last refused or failed attempt, shown as the error notice.
    std::optional<std::string> exportError;
    // The file the last successful run wrote; shows the completed panel.
    std::optional<Url> exportedURL;
    std::optional<ExportRecoveryWarning> exportRecoveryWarning;
    // The cancelled notice is shown.
    bool exportCancelled = false;
    // The claims of the sheet's own run on the editor's exports.
    std::optional<ImageExportLease> imageExportLease;
    std::optional<VideoExportLease> videoExportLease;
    // Counts preview requests; only the latest one's picture is applied.
    std::uint64_t thumbnailGeneration = 0;
    // The latest preview picture of a screenshot; its size is its pixel size.
    std::shared_ptr<const QImage> thumbnailImage;
    // This showing's settings session of a video project, from its first appearance on.
    std::optional<Uuid> videoDefaultsSessionID;
    // When writing began, in seconds on the sheet's clock, and the time it is estimated still to take.
    std::optional<double> exportStartedAt;
    std::optional<double> estimatedRemaining;
    ExportPanelMeasurement panelMeasurement;

    ExportSheetPanel panel() const { return chosenExportSheetPanel(isExporting, exportedURL.has_value()); }
};

}
