#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include <QWidget>

#include <functional>

namespace kestrovane {

class EditorViewModel;
class InspectorFrameSection;

// The inspector's design tab: how the recording sits on the canvas. For now its "Frame" group, the frame
// section; the style presets and the background groups come above it.
class InspectorDesignTab final : public QWidget {
public:
    // onFrameContentExpanded runs when the frame section grew at its end (the pane scrolls there);
    // onStyleMutation before each look change made by hand.
    InspectorDesignTab(EditorViewModel&, std::function<void()> onFrameContentExpanded, std::function<void()> onStyleMutation,
        LiquidControlServices = {}, QWidget* parent = nullptr);

    InspectorFrameSection& frameSection() const { return *m_frame; }

private:
    InspectorFrameSection* m_frame;
};

}
