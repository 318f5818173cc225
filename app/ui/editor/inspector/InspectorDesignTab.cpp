#include "app/ui/editor/inspector/InspectorDesignTab.h"

#include "app/ui/editor/inspector/InspectorFrameSection.h"
#include "app/ui/kit/DesignSystem/Components/DSText.h"

#include <QVBoxLayout>

namespace kestrovane {

InspectorDesignTab::InspectorDesignTab(EditorViewModel& editor, std::function<void()> onFrameContentExpanded, std::function<void()> onStyleMutation,
    LiquidControlServices services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("inspectorDesign_root");
    auto* stack = DS::column(22, this);
    stack->setAlignment(Qt::AlignTop);
    m_frame = new InspectorFrameSection(editor, std::move(onFrameContentExpanded), std::move(onStyleMutation), services);
    stack->addWidget(m_frame);
}

}
