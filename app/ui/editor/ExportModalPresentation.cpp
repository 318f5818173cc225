#include "app/ui/editor/ExportModalPresentation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/ui/export/ExportView.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <QEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kestrovane {

ExportModalPresentation::ExportModalPresentation(QWidget& root, std::shared_ptr<EditorViewModel> viewModel, FolderRevealer* revealer)
    : QWidget(&root)
    , m_viewModel(std::move(viewModel))
    , m_revealer(revealer)
{
    setObjectName("exportModalPresentation");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_effect = new DSPresentationEffect(*this);
    setGraphicsEffect(m_effect);
    m_presence = new DSMovementAnimator(0, [this](double opacity) {
        m_effect->setPresentation({ .opacity = opacity });
        if (!m_presented && opacity <= 0) {
            hide();
            if (m_exportView)
                m_exportView->deleteLater();
        }
    }, this);
    setGeometry(root.rect());
    root.installEventFilter(this);
    hide();
    m_observation = m_viewModel->exports().showExportSheet().changes().connect([this](bool shows) { follow(shows); });
    follow(*m_viewModel->exports().showExportSheet());
}

ExportModalPresentation::~ExportModalPresentation() = default;

ExportView* ExportModalPresentation::exportView() const
{
    return m_exportView;
}

double ExportModalPresentation::shownOpacity() const
{
    return m_presence->value();
}

// Setting the flag again while shown changes nothing.
void ExportModalPresentation::follow(bool presented)
{
    if (presented == m_presented)
        return;
    m_presented = presented;
    if (presented) {
        if (m_exportView)
            m_exportView->deleteLater();
        const std::weak_ptr<EditorViewModel> model = m_viewModel;
        m_exportView = new ExportView(m_viewModel, [model] {
            if (auto live = model.lock())
                live->exports().showExportSheet().set(false);
        }, this, { .screenScale = {}, .exporter = {}, .motion = nullptr, .revealer = m_revealer });
        layout()->addWidget(m_exportView);
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        show();
        raise();
        m_exportView->setFocus(Qt::OtherFocusReason);
    } else {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        m_viewModel->exports().stopExportSizeTrials();
        if (m_exportView) {
            m_exportView->setEnabled(false);
            m_exportView->beginRemoval();
        }
    }
    m_presence->animateTo(presented ? 1 : 0, DS::Motion::sheet);
}

bool ExportModalPresentation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

// Presses beside the sheet reach nothing below it.
void ExportModalPresentation::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

}
