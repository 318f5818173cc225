#include "app/ui/editor/InspectorPane.h"

namespace kestrovane {

InspectorPane::InspectorPane(std::shared_ptr<EditorViewModel> viewModel, InspectorStyleInputs styleInputs, double topContentInset,
    double trailingContentInset, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_styleInputs(std::move(styleInputs))
    , m_topContentInset(topContentInset)
    , m_trailingContentInset(trailingContentInset)
{
    setObjectName("editor_inspectorPane");
}

}
