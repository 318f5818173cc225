#pragma once

#include "app/model/look/CanvasBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSwatch.h"

#include <string>

namespace kestrovane {

class MainExecutor;
class WorkerPool;

// A preset background picture as a swatch, labelled and tipped "Background image". Its unselected edge
// brightens while hovered.
class LiquidThemeSwatch final : public LiquidSwatch {
public:
    // The pool makes the preset's picture at the swatches' size, handed back through the executor.
    LiquidThemeSwatch(CanvasBackgroundPreset, std::function<void()> onTap, WorkerPool&, MainExecutor&, QWidget* parent = nullptr);

    CanvasBackgroundPreset preset() const { return m_preset; }
    // "preset_bg_" and the preset's raw value.
    const std::string& imageName() const { return m_imageName; }
    std::pair<RGBAColor, qreal> border() const override;

protected:
    void paintContent(QPainter&, const QRectF& tile) override;

private:
    WorkerPool& m_pool;
    MainExecutor& m_executor;
    CanvasBackgroundPreset m_preset;
    std::string m_imageName;
};

}
