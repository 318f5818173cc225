#pragma once

#include "app/ui/editor/inspector/InspectorPane.h"
#include "app/ui/editor/timeline/TimelineBindings.h"
#include "app/ui/editor/timeline/TimelineZoomMath.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class AnnotationCanvasKeyMonitor;
class EditDraftRestoredBannerOverlay;
struct EditorKeyEvent;
class EditorTimeline;
class EditorViewModel;
class ScreenshotDrawToolbar;
class TimelineZoomGlide;

// The body of an editor window under its header: a main column (the preview with the restored-edits
// banner over it, then for a video the timeline block, for a screenshot the drawing toolbar) beside the
// inspector, 360 wide. The main column is padded by 24 on every side, takes every change of the
// window's size, and a click on it that no inner control takes clears the selected zoom span.
//
// The timeline block stacks the playback bar (or, while the user draws on the video, the drawing toolbar
// centred in its place) over the timeline, with the editor's key monitor behind it: the editor shortcuts
// live only while a video shows its timeline. The playback bar shows the edited length, the transport
// buttons in the middle and the tools (crop, split, annotations, the volume with its slider popover
// when the video has sound, and the timeline zoom strip) at the trailing edge.
//
// The layout owns the timeline's zoom and offset, which start at 1 and 0 and are never saved, and the
// three operations below are the only ones of the window that write them. Main thread only.
class ModernEditorLayout final : public QWidget {
public:
    static constexpr int inspectorWidth = 360;
    static constexpr int mainColumnPadding = 24;

    ModernEditorLayout(std::shared_ptr<EditorViewModel>, InspectorStyleInputs, QWidget* parent = nullptr);
    ~ModernEditorLayout() override;

    double timelineZoomScale() const { return m_bindings.zoomScale(); }
    double timelineContentOffsetX() const { return m_bindings.contentOffsetX(); }
    double timelineViewportWidth() const { return m_timelineViewportWidth; }
    bool showVolumePopover() const { return m_showVolumePopover; }
    // Opens or closes the volume popover; only a video with sound has one.
    void setShowVolumePopover(bool);
    TimelineBindings& timelineBindings() { return m_bindings; }
    TimelineZoomGlide& zoomGlide() { return *m_zoomGlide; }

    // Zooms to the scale (limited to 1…4) with the playhead, read from the editor's clock now, in the
    // middle of the visible part where the content allows.
    void updateTimelineZoom(double scale);
    // One step in (+1, × 1.25) or out (−1, × 0.8) about the playhead, along the glide.
    void stepTimelineZoom(int direction);
    // The selected zoom span or clip padded by a quarter and centred, along the glide; the whole
    // timeline without a usable selection.
    void fitTimelineToSelectionOrViewport();
    // What the timeline reported as its visible width; never below 1.
    void onViewportWidthChange(double width);

    // The editor's own keys (in ModernEditorLayoutShortcuts.cpp): what a press of the window does.
    enum class Shortcut {
        // The press goes no further, and nothing happens: a held key's repeats, Shift-Space.
        swallow,
        fitTimeline,
        zoomTimelineOut,
        zoomTimelineIn,
        togglePlayPause,
        // Escape's levels, outermost first.
        endSplitMode,
        deselectZoomSpan,
        stepBackAnnotationEditing,
        deselectClip,
        clearCaptionSelection,
        addZoomSpanAtPlayhead,
        toggleSplitMode,
    };
    // The decisions read the press and the editor and change nothing; none lets the press go on to the
    // focused control and the menus. The steps, first deciding first: the export sheet shown, a key an
    // annotation style control takes, text input, the timeline's zoom keys, Ctrl, Alt or Super held,
    // Space, Escape, Shift-Z, then S with or without Shift.
    std::optional<Shortcut> editorKeyboardShortcut(const EditorKeyEvent&) const;
    // Whether the focus of the press's window is a text field or an editable text view.
    bool isEditorTextInputActive(const EditorKeyEvent&) const;
    // Ctrl-0 fits, Ctrl-minus and Ctrl-= step; Shift does not matter, Alt or Super turn them off.
    std::optional<Shortcut> handleEditorTimelineZoomKeyDown(const EditorKeyEvent&) const;
    // Every Space of a video is taken; only a first press without Shift toggles playback.
    std::optional<Shortcut> handleEditorPlaybackSpaceKeyDown(const EditorKeyEvent&) const;
    // One level backed out of, outermost first; the levels of annotation editing and of a caption
    // selection wait while a mouse button is held.
    std::optional<Shortcut> handleEditorEscapeKey(Qt::MouseButtons held) const;
    // Decides and acts: whether the press was consumed.
    bool handleEditorKeyboardShortcut(const EditorKeyEvent&);
    // Now on the editor's monotonic clock, the time given to a key press as it arrives.
    double keyTime() const;
    void performEditorShortcut(Shortcut);

    QWidget* previewArea() const { return m_previewArea; }
    EditDraftRestoredBannerOverlay* restoredDraftBanner() const { return m_banner; }
    InspectorPane* inspector() const { return m_inspector; }
    // Only for a video.
    EditorTimeline* timeline() const { return m_timeline; }
    AnnotationCanvasKeyMonitor* keyMonitor() const { return m_keyMonitor; }
    QWidget* playbackBarRow() const { return m_playbackRow; }
    // The volume button's symbol and value text for a volume, clamped to 0…1 first (not a number reads
    // as 0).
    static std::string volumeSymbol(double volume);
    static std::string volumeValueText(double volume);
    QWidget* videoDrawToolbarRow() const { return m_drawRow; }
    // The screenshot's toolbar, or the video's drawing toolbar.
    ScreenshotDrawToolbar* drawToolbar() const { return m_drawToolbar; }

private:
    struct PlaybackControls;

    QWidget* makeTimelineBlock();
    // In ModernEditorLayoutPlaybackControls.cpp.
    void makePlaybackControls(QWidget& bar);
    void refreshPlaybackControls();
    void refreshVolumeControls();
    LiquidControlServices playbackServices() const;
    void scheduleFollow();
    void follow();
    double playheadDisplayTime() const;
    std::optional<TimelineZoomState> zoomedAboutPlayhead(double scale) const;

    std::shared_ptr<EditorViewModel> m_viewModel;
    TimelineBindings m_bindings;
    std::unique_ptr<TimelineZoomGlide> m_zoomGlide;
    double m_timelineViewportWidth = 1;
    bool m_showVolumePopover = false;
    QWidget* m_previewArea = nullptr;
    EditDraftRestoredBannerOverlay* m_banner = nullptr;
    InspectorPane* m_inspector = nullptr;
    EditorTimeline* m_timeline = nullptr;
    AnnotationCanvasKeyMonitor* m_keyMonitor = nullptr;
    QWidget* m_playbackRow = nullptr;
    std::unique_ptr<PlaybackControls> m_playback;
    QWidget* m_drawRow = nullptr;
    ScreenshotDrawToolbar* m_drawToolbar = nullptr;
    bool m_isFollowScheduled = false;
    Connection m_observation;
    Connection m_zoomObservation;
};

}
