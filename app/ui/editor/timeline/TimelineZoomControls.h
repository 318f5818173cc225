#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include <QWidget>

#include <functional>

namespace kestrovane {

class LiquidCompactSlider;
class PlaybackBarIconButton;

// The zoom strip of the editor's playback bar: a zoom-out button, a compact slider 72 × 22 over the
// limits and a zoom-in button, 4 apart. It only reports: every change asks the host through
// onZoomScaleChange, and Space on a focused button runs onSpace. The buttons step by a twentieth of
// the range (at least 0.1) and stop at the limits, and each is enabled only while it can move the
// zoom. The host guarantees minimum ≤ maximum; the limits are fixed when the strip is made.
class TimelineZoomControls final : public QWidget {
public:
    static constexpr double spacing = 4;
    static constexpr int sliderWidth = 72;
    static constexpr int sliderHeight = 22;

    TimelineZoomControls(double zoomScale, double minimumZoomScale, double maximumZoomScale, std::function<void(double)> onZoomScaleChange,
        std::function<void()> onSpace, LiquidControlServices = {}, QWidget* parent = nullptr);

    double zoomScale() const { return m_zoomScale; }
    // The host's zoom after any change, from whatever source.
    void setZoomScale(double);
    // The step of the buttons: max((maximum − minimum) / 20, 0.1).
    double step() const;

    PlaybackBarIconButton* zoomOutButton() const { return m_zoomOut; }
    PlaybackBarIconButton* zoomInButton() const { return m_zoomIn; }
    LiquidCompactSlider* slider() const { return m_slider; }

private:
    void zoomOut();
    void zoomIn();
    void refresh();

    double m_zoomScale;
    double m_minimumZoomScale;
    double m_maximumZoomScale;
    std::function<void(double)> m_onZoomScaleChange;
    PlaybackBarIconButton* m_zoomOut;
    LiquidCompactSlider* m_slider;
    PlaybackBarIconButton* m_zoomIn;
};

}
