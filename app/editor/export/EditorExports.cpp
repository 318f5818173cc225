#include "app/editor/export/EditorExports.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/export/runs/ExportOutputPathSlot.h"
#include "platform/defaults/UserDefaults.h"

#include <utility>

namespace kestrovane {

namespace {

constexpr double copyFeedbackSeconds = 2;

}

// Every setting starts at its declared value; the editor then takes the project's last export.
EditorExports::EditorExports(EditorCore& core, Host& host, Services services)
    : m_core(core)
    , m_host(host)
    , m_services(std::move(services))
    , m_showExportSheet(core.objectWillChange(), false)
    , m_exportFormat(core.objectWillChange(), ExportFormat::mp4)
    , m_jpegQuality(core.objectWillChange(), 0.85)
    , m_gifLoopMode(core.objectWillChange(), GIFLoopMode::infinite)
    , m_exportVideoQualityPercent(core.objectWillChange(), 70)
    , m_exportGifQualityPercent(core.objectWillChange(), 55)
    , m_exportResolution(core.objectWillChange(), ExportResolution::one)
    , m_imageExportScalePreset(core.objectWillChange(), ImageExportScalePreset::one)
    , m_imageExportWidthPx(core.objectWillChange(), 1920)
    , m_exportFilename(core.objectWillChange())
    , m_isCopyingToClipboard(core.objectWillChange(), false)
    , m_copyFeedback(core.objectWillChange())
    , m_outputPath(std::make_unique<ExportOutputPathSlot>())
    , m_measuredSizesRevision(core.objectWillChange(), 0)
{
}

EditorExports::~EditorExports()
{
    // A trial's result refers to this object; a cancelled trial delivers none.
    if (m_sizeMeasurer)
        m_sizeMeasurer->cancel();
}

// The project's own last choices come first; then, for a video, the defaults the user last chose by
// hand; then the built-in values.
void EditorExports::takeExportSettings()
{
    const Project& current = *m_core.project;
    std::optional<StoredVideoExportDefaults> saved;
    if (m_core.usesSavedPreferences && current.mediaKind == MediaKind::video)
        saved = VideoExportDefaultsStore::load(*m_services.userDefaults);

    m_exportFormat.set(current.lastExportFormat.value_or(ExportFormat::mp4));
    m_exportVideoQualityPercent.set(current.lastExportVideoQualityPercent
            .value_or(saved && saved->videoQualityPercent ? *saved->videoQualityPercent : 70));
    m_exportGifQualityPercent.set(current.lastGifQualityPercent
            .value_or(saved && saved->gifQualityPercent ? *saved->gifQualityPercent : 55));
    // Half resolution is offered only as a saved default, never carried over from a project.
    if (current.lastExportResolution)
        m_exportResolution.set(*current.lastExportResolution == ExportResolution::half ? ExportResolution::one : *current.lastExportResolution);
    else
        m_exportResolution.set(saved && saved->resolution ? *saved->resolution : ExportResolution::one);
    if (current.lastImageExportScalePreset)
        m_imageExportScalePreset.set(*current.lastImageExportScalePreset);
    if (current.lastImageExportWidthPx)
        m_imageExportWidthPx.set(*current.lastImageExportWidthPx);
    if (current.lastExportJpegQuality)
        m_jpegQuality.set(*current.lastExportJpegQuality);
}

bool EditorExports::isVideoExportBusy() const
{
    return m_videoExportOwnership.activeLease().has_value();
}

bool EditorExports::isExportBusy() const
{
    return m_core.project->mediaKind == MediaKind::screenshot ? m_imageExportOwnership.activeLease.has_value() : isVideoExportBusy();
}

void EditorExports::showCopyFeedback(const std::string& text)
{
    m_copyFeedback.set(text);
    m_host.replaceFeedbackExpiry(copyFeedbackSeconds, [this] { m_copyFeedback.set(std::nullopt); });
}

}
