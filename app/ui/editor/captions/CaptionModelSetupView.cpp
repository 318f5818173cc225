#include "app/ui/editor/captions/CaptionModelSetupView.h"

namespace kestrovane {

CaptionModelSetupView::CaptionModelSetupView(std::shared_ptr<TranscriptionModelStore> models, QWidget* parent)
    : QWidget(parent)
    , m_models(std::move(models))
{
    setObjectName("inspectorCaptions_modelSetup");
}

}
