#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QAbstractButton>

#include <functional>

namespace kestrovane {

class EditorViewModel;
class LiquidPillSlider;

// The content border's "Advanced" disclosure and, while it is open, 8 points below it, the "Weight"
// (1 to 20 px) and "Blend" (12 to 100 %) sliders, 12 points apart. The open state belongs to the host.
// Each time the sliders appear, onExpanded runs on the next turn of the main loop, so the host can
// bring them into view. A drag or run of keys on a slider is one "Frame" undo step.
class InspectorBorderAdvancedControls final : public QWidget {
public:
    InspectorBorderAdvancedControls(EditorViewModel&, LiquidBinding<bool> isExpanded, std::function<void()> onExpanded,
        std::function<void()> onStyleMutation, LiquidControlServices = {}, QWidget* parent = nullptr);
    ~InspectorBorderAdvancedControls() override;

    // Reads the editor and the open state again now; published changes do it on the next turn.
    void sync();
    void toggle();

    QAbstractButton& disclosure() const;
    LiquidPillSlider& weightSlider() const { return *m_weight; }
    LiquidPillSlider& blendSlider() const { return *m_blend; }
    bool showsSliders() const { return m_slidersShown; }

private:
    class Disclosure;

    EditorViewModel& m_editor;
    LiquidBinding<bool> m_isExpanded;
    std::function<void()> m_onExpanded;
    std::function<void()> m_onStyleMutation;
    LiquidControlServices m_services;
    Disclosure* m_disclosure;
    QWidget* m_sliders;
    LiquidPillSlider* m_weight;
    LiquidPillSlider* m_blend;
    bool m_slidersShown = false;
    NextTurnRefresh m_laterSync;
    Connection m_projectChanges;
};

}
