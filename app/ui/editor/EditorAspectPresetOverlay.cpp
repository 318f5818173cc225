#include "app/ui/editor/EditorAspectPresetOverlay.h"

#include "app/ui/editor/EditorHeaderAspectMenu.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"

namespace kestrovane {

EditorAspectPresetOverlay::EditorAspectPresetOverlay(
    QWidget& root, QWidget& anchor, ExportPreset selection, std::function<void(ExportPreset)> onSelect, std::function<void()> onDismiss)
    : EditorMenuOverlay(root, anchor, "editorAspectPresetOverlay", DS::Motion::quickFade, std::move(onDismiss))
{
    m_menu = new EditorHeaderAspectMenu(selection, std::move(onSelect), this);
    present();
}

QPoint EditorAspectPresetOverlay::menuPosition(const QRect& anchor) const
{
    const QPointF plateTopLeft(anchor.left() + anchor.width() - EditorHeaderAspectMenu::menuWidth, anchor.top() + anchor.height() + gap);
    return (plateTopLeft - m_menu->surfaceRect().topLeft()).toPoint();
}

QWidget& EditorAspectPresetOverlay::menuWidget() const
{
    return *m_menu;
}

}
