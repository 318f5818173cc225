#include "app/ui/editor/inspector/InspectorCaptionsTab.h"

namespace kestrovane {

InspectorCaptionsTab::InspectorCaptionsTab(EditorViewModel&, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName("inspectorCaptions_root");
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    setWidget(content);
    // Set by the scroll area; the card shows through.
    content->setAutoFillBackground(false);
}

}
