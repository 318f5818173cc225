#pragma once

#include "app/ui/home/HomeToolbarPillsInputs.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"

#include <QWidget>

namespace kestrovane {

class ScreenRectReporter;
class ToolbarTileButton;

// The row of the home toolbar's controls, drawn from the inputs the home view hands it on every
// update: the main pill with the Shot and Record segments, the Screen, Window and Area tiles and the
// device tile the view gives it, on the floating plate. The Screen tile reports where it lies on the
// screen. A tile is busy (a spinner, no click) while the displays load or a recording start is
// pending; Screen shows selected while the displays load. Main thread only.
//
// The close and update buttons, the segments' sliding thumb and the second pill (the screenshot timer,
// or the audio toggles with the recording countdown) are not drawn yet; their inputs are kept.
class HomeToolbarPills final : public QWidget {
public:
    static constexpr int mainPillHorizontalPadding = 12;
    static constexpr int pillVerticalPadding = 8;
    static constexpr int tileSpacing = 4;
    static constexpr qreal pillRadius = 14;

    HomeToolbarPills(HomeToolbarPillsInputs, QWidget* deviceTile, LiquidControlServices = {}, QWidget* parent = nullptr);

    const HomeToolbarPillsInputs& inputs() const { return m_inputs; }
    void setInputs(HomeToolbarPillsInputs);

    ToolbarTileButton* shotTile() const { return m_shot; }
    ToolbarTileButton* recordTile() const { return m_record; }
    ToolbarTileButton* screenTile() const { return m_screen; }
    ToolbarTileButton* windowTile() const { return m_window; }
    ToolbarTileButton* areaTile() const { return m_area; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ToolbarTileButton* makeTile(const char* title, const char* systemImage, const char* identifier, std::function<void()> HomeToolbarPillsInputs::*action,
        const LiquidControlServices&);
    void follow();

    HomeToolbarPillsInputs m_inputs;
    ToolbarTileButton* m_shot = nullptr;
    ToolbarTileButton* m_record = nullptr;
    ToolbarTileButton* m_screen = nullptr;
    ToolbarTileButton* m_window = nullptr;
    ToolbarTileButton* m_area = nullptr;
    ScreenRectReporter* m_screenReporter = nullptr;
};

}
