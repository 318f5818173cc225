#pragma once

#include "app/model/export/ExportSettings.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/ui/export/ExportSheetState.h"
#include "platform/geometry/Size.h"
#include "platform/signal/Connection.h"
#include "platform/signal/Signal.h"

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace kestrovane {

class DefaultsReading;
class EditorViewModel;
class MainExecutor;
class VideoExporting;

// The export sheet's behaviour, apart from its widgets: what showing and removing it does to the
// editor's settings session, its reactions to the format and the aspect preset, its preview requests,
// and the cancel of its run. The sheet's run and preview fill in the hooks and the run's part of the
// state. Main thread only; tasks it posts do nothing once it is gone.
class ExportSheetController {
public:
    struct Environment {
        MainExecutor* mainExecutor = nullptr;
        // Where the remembered video export defaults are read.
        std::shared_ptr<const DefaultsReading> userDefaults;
        // The sheet's own video exporter.
        std::shared_ptr<VideoExporting> exporter;
        // The scale of the screen the sheet is on; none without a screen.
        std::function<std::optional<double>()> screenScale;
        // Asks for a preview picture of the screenshot no larger than this many pixels.
        std::function<void(Size maximumPixelSize)> generateScreenshotThumbnail;
        // Starts an export run from the settings.
        std::function<void()> startExport;
    };

    // The cancelled notice shows this long.
    static constexpr double cancelledNoticeSeconds = 2.5;

    ExportSheetController(std::shared_ptr<EditorViewModel>, Environment);
    ~ExportSheetController();
    ExportSheetController(const ExportSheetController&) = delete;
    ExportSheetController& operator=(const ExportSheetController&) = delete;

    const ExportSheetState& state() const { return m_state; }
    // The run's part of the state, for the run to set; it calls runStateChanged() after a change.
    ExportSheetState& runState() { return m_state; }
    void runStateChanged() { m_changed.emit(); }
    // After each change of the state made here.
    const Signal<>& changed() const { return m_changed; }

    // The run task while it prepares: asked to stop on cancel and removal.
    std::optional<std::stop_source> exportPreparationTask;
    // The run's own claim on the output path; the only one the sheet ever gives back.
    std::optional<ExportOutputPathRegistry::Lease> runOutputPathLease;
    // The running preview task.
    std::optional<std::stop_source> thumbnailTask;

    // Showing: the format made to fit the media kind, a screenshot's image width synced, a video's
    // settings session begun once per showing with the remembered defaults applied, then a preview.
    void handleAppear();
    // Removal: tasks stopped, the session ended, a run cancelled and its leases given back.
    void handleDisappear();
    void regeneratePreview();
    // The progress card's Cancel.
    void cancelExport();
    void primaryAction();
    // Closes the sheet unless a run is in progress; the close button's dismissal is the sheet's own.
    bool canDismissByEscapeOrScrim() const { return !m_state.isExporting; }
    // The height the panel's content measured.
    void notePanelHeight(double height);

private:
    void exportPresetChanged();
    void exportFormatChanged(ExportFormat);
    void startVideoDefaultsPreparation(const Uuid& sessionID);
    // Gives back the run's claims on its exports and output path, and shows the settings with the
    // cancelled notice for a while.
    void endCancelledRun();
    void releaseRunOutputPath();
    // Asks the task to stop and forgets it; whether there was one.
    static bool stopTask(std::optional<std::stop_source>&);
    // Runs `step` on a later turn while this controller lives.
    void later(double seconds, std::function<void(ExportSheetController&)> step);

    std::shared_ptr<EditorViewModel> m_viewModel;
    Environment m_environment;
    ExportSheetState m_state;
    std::optional<std::stop_source> m_videoDefaultsPreparationTask;
    ExportFormat m_shownFormat;
    Signal<> m_changed;
    Connection m_presetObservation;
    Connection m_formatObservation;
    std::shared_ptr<ExportSheetController*> m_lifetime;
};

}
