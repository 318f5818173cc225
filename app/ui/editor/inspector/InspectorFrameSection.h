#pragma once

#include "app/model/look/DeviceFrameColorway.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFrameStyle.h"
#include "app/ui/editor/inspector/InspectorDeviceMockup.h"
#include "app/ui/editor/inspector/InspectorFrameChoicePopoverButton.h"
#include "app/ui/editor/inspector/InspectorFrameType.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/DesignSystem/DSAnimation.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"
#include "platform/uuid/Uuid.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace kestrovane {

class DeviceFrameSwatch;
class EditorViewModel;
class InspectorBorderAdvancedControls;
class InspectorBorderControls;
class InspectorColorPopoverButton;
class InspectorFramePillRow;
class LiquidCursorTile;
class LiquidGroup;
class LiquidPillSlider;
class LiquidSegmentedControlView;

// The design tab's "Frame" group: the frame type (none, border, mockup), the device mockup controls or
// the border controls, "Radius" (only without a device frame and for a recording that is no window
// capture), "Shadow", and the border's "Advanced" controls. The type it shows follows the project when
// something else changes it (undo, a style, automation, another project), and holds the user's last
// choice in between. Mirrored state is worked out once per turn of the event loop from what changed
// since the last look, so an action that writes several fields never shows a state between them. Every
// look change it makes is preceded by the host's onStyleMutation; choosing what is in effect calls
// neither. It writes only through the editor's look.
class InspectorFrameSection final : public QWidget {
public:
    InspectorFrameSection(EditorViewModel&, std::function<void()> onFrameContentExpanded, std::function<void()> onStyleMutation,
        LiquidControlServices = {}, QWidget* parent = nullptr);
    ~InspectorFrameSection() override;

    // Reads the editor again now; published changes do it on the next turn of the event loop.
    void sync();

    InspectorFrameType selectedFrameType() const { return m_selectedFrameType; }
    void selectFrameType(InspectorFrameType);
    bool isBorderAdvancedExpanded() const { return m_isBorderAdvancedExpanded; }
    const SessionLegacyColorways& sessionLegacyColorways() const { return m_sessionLegacyColorways; }

    // The device mockup controls' choices.
    void selectDeviceStyleTile(InspectorDeviceStyleTile);
    void selectLook(DeviceFrameLook);
    void selectColorway(DeviceFrameColorway);
    void selectLightDarkVariant(InspectorLightDarkVariant);
    void selectFillFit(DeviceFrameContentFit);
    void selectOrientation(DeviceFrameOrientation);
    void rememberLegacyColorwayIfNeeded();

    LiquidGroup& group() const { return *m_group; }
    LiquidSegmentedControlView& typeSegment() const { return *m_typeSegment; }
    QWidget& mockupControls() const { return *m_mockup; }
    QWidget& deviceTiles() const { return *m_deviceTiles; }
    LiquidCursorTile& deviceTile(InspectorDeviceStyleTile) const;
    InspectorFramePillRow& lookRow() const { return *m_lookRow; }
    InspectorFrameLookPopoverButton& lookButton() const { return *m_lookButton; }
    InspectorFramePillRow& colorRow() const { return *m_colorRow; }
    InspectorColorPopoverButton& colorWell() const { return *m_colorWell; }
    // The open colour popover's swatch grid and its swatches, in order; none while it is closed.
    QWidget* colorSwatchGrid() const { return m_colorGrid; }
    std::vector<DeviceFrameSwatch*> colorSwatches() const;
    InspectorFramePillRow& displayRow() const { return *m_displayRow; }
    InspectorFrameFitPopoverButton& fitButton() const { return *m_fitButton; }
    InspectorFramePillRow& orientationRow() const { return *m_orientationRow; }
    InspectorFrameOrientationPopoverButton& orientationButton() const { return *m_orientationButton; }
    InspectorBorderControls& borderControls() const { return *m_border; }
    InspectorBorderAdvancedControls& borderAdvancedControls() const { return *m_advanced; }
    LiquidPillSlider& radiusSlider() const { return *m_radius; }
    LiquidPillSlider& shadowSlider() const { return *m_shadow; }

private:
    // What the section last saw of the project, to tell what changed.
    struct Seen {
        Uuid projectID;
        DeviceFrameStyle style = DeviceFrameStyle::none;
        DeviceFrameColorway colorway = DeviceFrameColorway::standard;
        bool borderEnabled = false;
        bool rotatable = false;
    };

    void setSelectedFrameType(InspectorFrameType);
    void react();
    void styleMutation();
    // How rows come in: with the panel transition, or the quick fade under reduced motion.
    DSAnimation rowFade() const;
    // In InspectorFrameSectionDeviceMockup.cpp.
    QWidget* makeMockupControls();
    QWidget* makeColorPopoverContent();
    void syncMockupControls();
    // The colourways (or, for window frames, the two appearances) the colour popover shows now.
    std::vector<DeviceFrameColorway> shownColorways() const;

    EditorViewModel& m_editor;
    std::function<void()> m_onFrameContentExpanded;
    std::function<void()> m_onStyleMutation;
    LiquidControlServices m_services;
    InspectorFrameType m_selectedFrameType;
    bool m_isBorderAdvancedExpanded = false;
    SessionLegacyColorways m_sessionLegacyColorways;
    Seen m_seen;

    LiquidGroup* m_group;
    LiquidSegmentedControlView* m_typeSegment;
    QWidget* m_mockup = nullptr;
    QWidget* m_deviceTiles = nullptr;
    std::array<LiquidCursorTile*, 4> m_tiles {};
    InspectorFramePillRow* m_lookRow = nullptr;
    InspectorFrameLookPopoverButton* m_lookButton = nullptr;
    InspectorFramePillRow* m_colorRow = nullptr;
    InspectorColorPopoverButton* m_colorWell = nullptr;
    QPointer<QWidget> m_colorGrid;
    std::vector<QPointer<DeviceFrameSwatch>> m_colorSwatches;
    // What the open popover was made for: the style's kind of swatches and the colourways shown.
    bool m_colorGridShowsVariants = false;
    std::vector<DeviceFrameColorway> m_colorGridColorways;
    InspectorFramePillRow* m_displayRow = nullptr;
    InspectorFrameFitPopoverButton* m_fitButton = nullptr;
    InspectorFramePillRow* m_orientationRow = nullptr;
    InspectorFrameOrientationPopoverButton* m_orientationButton = nullptr;
    InspectorBorderControls* m_border;
    InspectorBorderAdvancedControls* m_advanced;
    LiquidPillSlider* m_radius;
    LiquidPillSlider* m_shadow;
    NextTurnRefresh m_laterSync;
    Connection m_projectChanges;
};

}
