#include "app/ui/editor/InspectorPane.h"

#include "app/ui/editor/inspector/ZoomPanel.h"

#include <QVBoxLayout>

#include <cmath>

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
    auto* column = new QVBoxLayout(this);
    const auto points = [](double value) { return std::isfinite(value) ? static_cast<int>(std::lround(std::max(0.0, value))) : 0; };
    column->setContentsMargins(16, points(topContentInset), points(trailingContentInset), 16);
    m_zoomPanel = new ZoomPanel(*m_viewModel, {}, this);
    column->addWidget(m_zoomPanel);
    column->addStretch(1);
}

}
