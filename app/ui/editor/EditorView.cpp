#include "app/ui/editor/EditorView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/EditorWindowStore.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrovane {

EditorView::EditorView(std::shared_ptr<EditorViewModel> viewModel, EditorWindowStore& store, AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_store(store)
    , m_appState(appState)
{
    setObjectName("editorView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    m_title = new QLabel(QString::fromStdString(m_viewModel->project->name), this);
    m_title->setObjectName("editorProjectName");
    m_title->setAlignment(Qt::AlignCenter);
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    // The label's text never widens the window.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addStretch();
    layout->addWidget(m_title);
    layout->addStretch();
}

EditorView::~EditorView() = default;

void EditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_registered)
        return;
    m_registered = true;
    m_store.registerEditorViewModel(m_viewModel, m_viewModel->editorSessionID);
}

}
