#pragma once

#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/look/appearance/BackgroundSuggestions.h"
#include "app/editor/look/appearance/BorderPreset.h"
#include "app/editor/look/appearance/CanvasBackgroundFill.h"
#include "app/editor/look/appearance/PolishRecipe.h"
#include "app/editor/look/appearance/PolishSnapshot.h"
#include "app/editor/look/appearance/WindowCornerRadiusEstimation.h"
#include "app/model/coding/RGBAColor.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/look/CanvasMeshGradient.h"
#include "app/model/look/CursorStyle.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFrameStyle.h"
#include "app/model/look/ProjectLook.h"
#include "app/model/recording/ClickEvent.h"
#include "app/model/presets/StylePresetSnapshot.h"
#include "app/model/presets/UserStylePreset.h"
#include "platform/fs/Url.h"
#include "platform/geometry/Size.h"
#include "platform/signal/PublishedProperty.h"

#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrovane {

class EditorCore;
enum class EditorSnapshotUndoKey;
struct Project;
struct WindowCornerAnalysisRequest;

// How an editor's content is dressed: the canvas aspect, background, padding, shadow, corners and
// border, the device frame, the cursor and keystroke overlays and the volume, the built-in looks and
// saved styles. Every setter writes the project through the editor's core and files its change in the
// coalesced undo group it belongs to; looks and styles are steps of their own. Main thread only, owned by
// its editor.
class EditorLook {
public:
    // What the look needs of the rest of its editor.
    class Host {
    public:
        virtual ~Host() = default;
        // The source's size in pixels; none while unknown.
        virtual std::optional<Size> sourcePixelSize() const = 0;
        // A video source's size seen through the crop in effect.
        virtual Size videoPixelSizeThroughCrop(Size source) const = 0;
        // The media is still on its way to the preview.
        virtual bool isPreviewMediaLoading() const = 0;
        // The project's volume or muting changed; the player follows.
        virtual void volumeDidChange() = 0;
        // The look changed wholesale; the preview renders afresh.
        virtual void invalidatePreviewRender() = 0;
        // A drag moves the look live while set.
        virtual void setLookPreviewInteraction(bool active) = 0;
        // Protects a picture as an input of the editor's session; false, with the user told, when refused.
        virtual bool protectAdditionalInput(const Url&) = 0;
        // How the recorded window's corner radius is measured; empty when the editor has no way to.
        virtual WindowCornerRadiusEstimation windowCornerRadiusEstimation() const = 0;
        // Runs the change without making the project dirty.
        virtual void withoutDirtyTracking(const std::function<void()>& change) = 0;
    };

    EditorLook(EditorCore&, Host&);
    EditorLook(const EditorLook&) = delete;
    EditorLook& operator=(const EditorLook&) = delete;

    // The canvas aspect the content is shown and exported at.
    PublishedProperty<ExportPreset>& exportPreset() { return m_exportPreset; }
    const PublishedProperty<ExportPreset>& exportPreset() const { return m_exportPreset; }
    // The border preset the project's border matches.
    PublishedProperty<BorderPreset>& borderPreset() { return m_borderPreset; }
    const PublishedProperty<BorderPreset>& borderPreset() const { return m_borderPreset; }
    // Backgrounds suggested for the picture, which the tinted looks follow.
    PublishedProperty<std::vector<RGBAColor>>& recommendedBackgrounds() { return m_recommendedBackgrounds; }
    const PublishedProperty<std::vector<RGBAColor>>& recommendedBackgrounds() const { return m_recommendedBackgrounds; }
    PublishedProperty<std::vector<std::vector<RGBAColor>>>& recommendedGradients() { return m_recommendedGradients; }
    const PublishedProperty<std::vector<std::vector<RGBAColor>>>& recommendedGradients() const { return m_recommendedGradients; }
    PublishedProperty<std::vector<CanvasMeshGradient>>& recommendedMeshGradients() { return m_recommendedMeshGradients; }
    const PublishedProperty<std::vector<CanvasMeshGradient>>& recommendedMeshGradients() const { return m_recommendedMeshGradients; }
    // The backgrounds proposed from the source's colours become the recommended ones, in this order.
    void applyRecommendedBackgrounds(BackgroundSuggestions);
    // Decoded once from the project's custom background file.
    const std::optional<QImage>& cachedCustomBackgroundImage() const { return m_cachedCustomBackgroundImage; }
    // Whether the one automatic padding of this editor is spent.
    bool hasHandledBackgroundReveal() const { return m_hasHandledBackgroundReveal; }
    // The device frame offered when a frame is switched on again.
    DeviceFrameStyle lastDeviceFrameStyle() const { return m_lastDeviceFrameStyle; }
    DeviceFrameColorway lastDeviceFrameColorway() const { return m_lastDeviceFrameColorway; }
    DeviceFrameOrientation lastDeviceFrameOrientation() const { return m_lastDeviceFrameOrientation; }
    // The content offset when the running offset drag began.
    const std::optional<std::pair<double, double>>& deviceFrameOffsetDragStart() const { return m_deviceFrameOffsetDragStart; }

    // Look setters. Each writes its fields, stamps the change and records it in its group's coalesced
    // undo; a number or colour component that is not finite changes nothing and records nothing.
    // Numbers out of range are clamped. Cursor and keystroke overlay:
    void setCursorEnabled(bool);
    void setCursorScale(double);
    // Also switches the cursor off for the `none` style, on for any other.
    void applyCursorStyleSelection(CursorStyle);
    void setCursorMotionSmoothingEnabled(bool);
    void setClickHighlightEnabled(bool);
    void setKeystrokeOverlayEnabled(bool);
    // A scale that is not finite reads as 1; the same scale again records nothing.
    void setKeystrokeOverlayScale(double);
    void removeKeystrokeRecording();
    // The player follows at once, silent while the project is muted.
    void setVolume(double);
    // Background.
    void setCanvasBackgroundMode(CanvasBackgroundMode);
    void setCanvasBackground(const RGBAColor&);
    void setCanvasGradientColors(const std::vector<RGBAColor>&);
    void setCanvasGradientAngle(double degrees);
    void applyLinearGradientBackground(const std::vector<RGBAColor>&);
    void applyMeshGradientBackground(const CanvasMeshGradient&);
    // Choosing a picture deselects the custom picture, also when it is the current picture.
    void setCanvasBackgroundPreset(CanvasBackgroundPreset);
    void setCanvasBackgroundBlurRadius(double);
    // Custom background pictures. A picture becomes the selection only once it is protected as an input
    // of this editor's session; when that is refused the user is told and nothing changes. A file that
    // cannot be read is selected all the same, with no picture.
    void setCanvasCustomBackgroundURL(const std::optional<Url>&);
    void addCustomBackground(const Url&);
    void selectCustomBackground(const Url&);
    // Removing the selected picture selects the last one left, or none when that cannot be protected.
    void removeCustomBackground(const Url&);
    // Padding: at most the largest scale the project's frame or border leaves room for. A scale chosen by
    // hand is never raised automatically afterwards.
    void setCanvasScale(double);
    // The one automatic padding of this editor, for the first background chosen for an unpadded project;
    // answers whether it padded.
    bool revealBackgroundPaddingIfNeeded();
    // Shadow, corner and border. Making a shadow or border visible on an unpadded canvas pads it.
    void setContentShadowEnabled(bool);
    // Opacity 0 switches the shadow off; anything above switches it on.
    void setContentShadowOpacity(double);
    void setContentShadowRadius(double);
    void setContentShadowOffsetY(double);
    void setContentCornerRadius(double);
    void setContentBorderEnabled(bool);
    void setContentBorderStyle(ContentBorderStyle);
    // A width that is not finite keeps the current one.
    void setContentBorderWidth(double);
    void setContentBorderColor(const RGBAColor&);
    // The border's blend is its colour's alpha; one that is not finite keeps the current alpha.
    double contentBorderBlend() const;
    void setContentBorderBlend(double);
    void applyBorderPreset(BorderPreset);

    // What the preview reads of the look.
    // The project's gradient colours when it has two or more, else its gradient preset's.
    std::vector<RGBAColor> canvasGradientColors() const;
    CanvasBackgroundFill canvasBackgroundFill() const;
    // The picture behind the content in the picture modes: the selected custom picture (none when it
    // cannot be read), else the background preset's picture.
    std::optional<QImage> presetBackgroundNSImage() const;
    bool hasCursorData() const;
    // The recording's clicks for the click highlights and markers, worked out once as the editor opens:
    // placed on the smoothed cursor track, and raw.
    const std::vector<ClickEvent>& clickEvents(bool smoothed) const { return smoothed ? m_smoothedClickEvents : m_rawClickEvents; }
    void setRecordedClickEvents(std::vector<ClickEvent> smoothed, std::vector<ClickEvent> raw);
    bool shouldHideImageBasedCanvasBackgroundWhileLoading() const;

    // Device frame. Each change is a coalesced style step; offsets position overflowing content, −1…1.
    void setDeviceFrameStyle(DeviceFrameStyle);
    // Switches a mockup between its realistic and flat drawing; window styles and no frame have no look.
    void setDeviceFrameLook(DeviceFrameLook);
    void setDeviceFrameColorway(DeviceFrameColorway);
    void setDeviceFrameOrientation(DeviceFrameOrientation);
    void setDeviceFrameContentFit(DeviceFrameContentFit);
    // Brings back the frame last shown, only while there is no frame.
    void restoreLastDeviceFrameSelection();
    DeviceFrameOrientation resolvedDeviceFrameOrientation() const;
    DeviceFrameOffsetAvailability deviceFrameOffsetAvailability() const;
    void beginDeviceFrameOffsetDrag();
    void updateDeviceFrameContentOffset(double x, double y);
    void endDeviceFrameOffsetDrag();
    void nudgeDeviceFrameContentOffset(double deltaX, double deltaY);
    void resetDeviceFrameContentOffset();
    // Closes a live look edit at once as its own undo step.
    void commitLookPreviewMutation();
    // A live cursor edit ends as a look edit does; a live background edit also has the preview draw its
    // background again.
    void commitCursorPreviewMutation();
    void commitBackgroundPreviewMutation();

    // Aspect, built-in looks and saved styles, each one undo step.
    // Sets the export aspect in a coalesced "Aspect Ratio" step; nothing when already in place.
    void applyAspectPreset(ExportPreset);
    // The published export aspect, in a coalesced "Aspect Ratio" step; nothing when unchanged.
    void setExportPreset(ExportPreset);
    // Applies a built-in look as one "Polish" step; nothing is recorded when the look stays as it was.
    void applyPolishPreset(CanvasPolishPreset);
    // Applies a saved style as one "Style" step. Its custom picture must be protected as an input of this
    // editor first; when that is refused the user is told and nothing changes.
    void applyUserStylePreset(const UserStylePreset&);
    // The first built-in look that applying now would leave exactly as the current look.
    std::optional<CanvasPolishPreset> matchingBuiltInPolishPreset() const;
    StylePresetSnapshot currentStylePresetSnapshot() const;
    // The colour the looks are tinted from, taken from the suggestions for the picture.
    RGBAColor polishBaseColor() const;
    CanvasPolishBackgroundValue originalPolishBackground() const;
    PolishRecipe polishRecipe(CanvasPolishPreset) const;
    // Writes a recipe into the project; a window capture keeps its corner radius.
    static void applyPolishRecipe(const PolishRecipe&, Project&);
    // Writes a border preset's values into the look: for `none` only switches the border off.
    static void applyBorderValues(BorderPreset, ProjectLook&);

    // Following the project. The border preset the project's border matches.
    void synchronizeBorderPresetFromProject();
    // The remembered frame follows the frame on screen.
    void rememberActiveDeviceFrameSelection();
    void synchronizeLastDeviceFrameSelectionFromProject();
    // Decodes the project's custom background picture again.
    void reloadCustomBackgroundImage();
    // A document replaced the project: the padding reveal counts as handled as given, and the picture,
    // the remembered frame and the border preset follow the new project.
    void adoptDocumentLook(bool hasHandledBackgroundReveal);
    // Puts back a look with its border preset, making room for a frame or outward border it brings.
    void restoreLookState(const ProjectLook&, BorderPreset, bool hasHandledBackgroundReveal);

    // A window recording that kept its transparency has its corner radius measured from the video 0.1 s
    // later; a measurement within 2 pt of the stored radius replaces it as no edit (nothing to save or
    // undo). A second call replaces the first.
    void scheduleDeferredWindowCornerAnalysisIfNeeded();

private:
    static std::optional<QImage> customBackgroundImage(const ProjectLook&);
    // The look-setter pattern: the writes, then the stamp, inside the group's burst under the name.
    void recordLookChange(EditorSnapshotUndoKey, std::string_view actionName, const std::function<void()>& writes);
    void recordDeviceFrameChange(const std::function<void(ProjectLook&)>& writes, bool revealsPadding = false);
    // The size of what the frame shows; none while the source size is unknown.
    std::optional<Size> deviceFrameContentSize() const;
    // Pads an unpadded canvas for a visible shadow, border or frame.
    void revealPaddingForDecoration();
    void applyShadowDefaults();
    // Selects the picture and decodes it; none clears both.
    void writeCustomBackgroundSelection(const std::optional<Url>&);
    static ProjectLook polishedLook(const PolishRecipe&, ProjectLook, bool isWindowCapture);
    void applyPolishRecipe(const PolishRecipe&);
    PolishSnapshot polishSnapshot() const;
    void applyPolishSnapshot(const PolishSnapshot&);
    void applyStylePresetSnapshot(const StylePresetSnapshot&);
    static void finishWindowCornerAnalysis(const std::weak_ptr<EditorLook>&, const EditorTaskStore::Started&,
        const WindowCornerAnalysisRequest&, std::optional<double> radius);
    void applyWindowCornerMeasurement(const WindowCornerAnalysisRequest&, std::optional<double> radius);

    EditorCore& m_core;
    Host& m_host;
    PublishedProperty<ExportPreset> m_exportPreset;
    PublishedProperty<BorderPreset> m_borderPreset;
    PublishedProperty<std::vector<RGBAColor>> m_recommendedBackgrounds;
    PublishedProperty<std::vector<std::vector<RGBAColor>>> m_recommendedGradients;
    PublishedProperty<std::vector<CanvasMeshGradient>> m_recommendedMeshGradients;
    std::optional<QImage> m_cachedCustomBackgroundImage;
    bool m_hasHandledBackgroundReveal = false;
    DeviceFrameStyle m_lastDeviceFrameStyle = DeviceFrameStyle::macBook;
    DeviceFrameColorway m_lastDeviceFrameColorway = DeviceFrameColorway::standard;
    DeviceFrameOrientation m_lastDeviceFrameOrientation = DeviceFrameOrientation::portrait;
    std::optional<std::pair<double, double>> m_deviceFrameOffsetDragStart;
    // The background preset's picture, decoded once per preset rather than on every redraw.
    mutable std::optional<std::pair<CanvasBackgroundPreset, std::optional<QImage>>> m_presetBackgroundPicture;
    std::vector<ClickEvent> m_smoothedClickEvents;
    std::vector<ClickEvent> m_rawClickEvents;
};

}
