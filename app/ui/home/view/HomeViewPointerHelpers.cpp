#include "app/ui/home/view/HomeView.h"

#include "app/ui/home/selection/AreaSelectionPanels.h"

#include <QCursor>

namespace kestrovane {

OverlayPanel* HomeView::areaSelectionPanelUnderMouse(const std::vector<OverlayPanel*>& panels)
{
    return AreaSelectionPanels::panelUnderMouse(panels, QCursor::pos());
}

void HomeView::applyAreaSelectionCursor(const std::vector<OverlayPanel*>& panels)
{
    AreaSelectionPanels::applyCursor(panels, AreaSelectionPanels::showArrowCursor);
}

void HomeView::postSyntheticMouseMovedForCursorRefresh(const std::vector<OverlayPanel*>& panels)
{
    AreaSelectionPanels::sendSyntheticMouseMoveForCursorRefresh(panels, QCursor::pos());
}

}
