#include "app/ui/home/HomeToolbarPills.h"

#include "app/ui/home/ScreenRectReporter.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidFloatingBarBackground.h"
#include "app/ui/kit/DesignSystem/Components/ToolbarTileButton.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kestrovane {

HomeToolbarPills::HomeToolbarPills(HomeToolbarPillsInputs inputs, QWidget* deviceTile, LiquidControlServices controls, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName("home_toolbar_pills");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(mainPillHorizontalPadding, pillVerticalPadding, mainPillHorizontalPadding, pillVerticalPadding);
    row->setSpacing(tileSpacing);
    m_shot = makeTile("Shot", "camera.viewfinder", "home_mode_shot", &HomeToolbarPillsInputs::onSelectScreenshotMode, controls);
    m_record = makeTile("Record", "record.circle", "home_mode_record", &HomeToolbarPillsInputs::onSelectVideoMode, controls);
    m_screen = makeTile("Screen", "display", "home_capture_display", &HomeToolbarPillsInputs::onSelectDisplay, controls);
    m_window = makeTile("Window", "macwindow", "home_capture_window", &HomeToolbarPillsInputs::onSelectWindow, controls);
    m_area = makeTile("Area", "rectangle.dashed", "home_capture_area", &HomeToolbarPillsInputs::onSelectArea, controls);
    for (QWidget* tile : { static_cast<QWidget*>(m_shot), static_cast<QWidget*>(m_record), static_cast<QWidget*>(m_screen),
             static_cast<QWidget*>(m_window), static_cast<QWidget*>(m_area) })
        row->addWidget(tile);
    if (deviceTile)
        row->addWidget(deviceTile);
    m_screenReporter = new ScreenRectReporter(*m_screen, [this](const Rect& frame) {
        if (m_inputs.onDisplayButtonFrameChange)
            m_inputs.onDisplayButtonFrameChange(frame);
    });
    follow();
}

ToolbarTileButton* HomeToolbarPills::makeTile(const char* title, const char* systemImage, const char* identifier,
    std::function<void()> HomeToolbarPillsInputs::*action, const LiquidControlServices& controls)
{
    ToolbarTileButton::Content content {
        .title = title,
        .systemImage = systemImage,
        .testID = identifier,
        .unselectedForeground = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label),
        .selectedForeground = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label),
        .unselectedFill = DS::Glass::Floating::controlRestFill,
        .hoverFill = DS::Glass::Floating::controlFillHover,
        .selectedFill = DS::Glass::Floating::controlFill,
        .focusCornerRadius = 6,
    };
    // The action of the inputs as they are when the tile is clicked.
    return new ToolbarTileButton(std::move(content), [this, action] {
        if (const auto& act = m_inputs.*action)
            act();
    }, controls, this);
}

void HomeToolbarPills::setInputs(HomeToolbarPillsInputs inputs)
{
    m_inputs = std::move(inputs);
    follow();
}

void HomeToolbarPills::follow()
{
    const bool busy = m_inputs.isLoadingContent || m_inputs.isCaptureStartPending;
    m_shot->setSelected(m_inputs.isScreenshotMode);
    m_record->setSelected(!m_inputs.isScreenshotMode);
    m_screen->setSelected(m_inputs.isLoadingContent);
    for (ToolbarTileButton* tile : { m_screen, m_window, m_area })
        tile->setBusy(busy);
}

void HomeToolbarPills::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    LiquidFloatingBarBackground { pillRadius }.paint(painter, QRectF(rect()));
}

}
