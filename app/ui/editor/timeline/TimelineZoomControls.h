#pragma once

#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "platform/exec/MainExecutor.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrovane {

class LiquidCompactSlider;
class PlaybackBarIconButton;
class TimelineZoomValueBubble;

// The zoom strip of the editor's playback bar: a zoom-out button, a compact slider 72 × 22 over the
// limits and a zoom-in button, 4 apart. It only reports: every change asks the host through
// onZoomScaleChange, and Space on a focused button runs onSpace. The buttons step by a twentieth of
// the range (at least 0.1) and stop at the limits, and each is enabled only while it can move the
// zoom. The host guarantees minimum ≤ maximum; the limits are fixed when the strip is made. Every change
// of the zoom, from any source, shows "Timeline 2.5x" above the slider until 0.85 s after the last one,
// and for as long as the slider is dragged or adjusted from the keyboard.
class TimelineZoomControls final : public QWidget {
public:
    static constexpr double spacing = 4;
    static constexpr int sliderWidth = 72;
    static constexpr int sliderHeight = 22;
    static constexpr double bubbleHideDelay = 0.85;
    // How far the bubble's top lies above the slider's.
    static constexpr double bubbleLift = 28;

    TimelineZoomControls(double zoomScale, double minimumZoomScale, double maximumZoomScale, std::function<void(double)> onZoomScaleChange,
        std::function<void()> onSpace, LiquidControlServices = {}, QWidget* parent = nullptr);
    ~TimelineZoomControls() override;

    double zoomScale() const { return m_zoomScale; }
    // The host's zoom after any change, from whatever source.
    void setZoomScale(double);
    // The step of the buttons: max((maximum − minimum) / 20, 0.1).
    double step() const;

    PlaybackBarIconButton* zoomOutButton() const { return m_zoomOut; }
    PlaybackBarIconButton* zoomInButton() const { return m_zoomIn; }
    LiquidCompactSlider* slider() const { return m_slider; }
    // Made at the first reveal, in the strip's window so that it can show above the bar.
    TimelineZoomValueBubble* valueBubble() const;
    bool isEditing() const { return m_isEditing; }
    bool showsZoomValue() const { return m_showsZoomValue; }
    // Shows the value now and, with autoHide, hides it 0.85 s later unless revealed again meanwhile.
    void revealZoomValue(bool autoHide);
    // "Timeline 2.5x".
    QString zoomValueText() const;

protected:
    void hideEvent(QHideEvent*) override;

private:
    void zoomOut();
    void zoomIn();
    void refresh();
    void presentZoomValue(bool shown);
    void placeBubble();

    double m_zoomScale;
    double m_minimumZoomScale;
    double m_maximumZoomScale;
    std::function<void(double)> m_onZoomScaleChange;
    PlaybackBarIconButton* m_zoomOut;
    LiquidCompactSlider* m_slider;
    PlaybackBarIconButton* m_zoomIn;
    LiquidControlServices m_services;
    bool m_isEditing = false;
    bool m_showsZoomValue = false;
    MainExecutor::Scheduled m_hideZoomValueWorkItem;
    QPointer<TimelineZoomValueBubble> m_bubble;
};

}
