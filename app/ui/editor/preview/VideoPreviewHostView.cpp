#include "app/ui/editor/preview/VideoPreviewHostView.h"

#include "app/editor/EditorViewModelServices.h"

namespace kestrovane {

VideoPreviewHostView::VideoPreviewHostView(std::shared_ptr<EditorViewModel> viewModel, QWidget* parent,
    std::optional<VideoPreviewHostContainerView::Environment> environment)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
{
    setObjectName("editorPreview_videoHost");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    MainExecutor* executor = m_viewModel->services().mainExecutor;
    m_container = new VideoPreviewHostContainerView(
        environment ? std::move(*environment) : VideoPreviewHostContainerView::Environment::live(executor ? *executor : MainExecutor::shared()), this);
    m_changes = m_viewModel->objectWillChange().connect([this] { scheduleRefresh(); });
}

VideoPreviewHostView::~VideoPreviewHostView()
{
    m_changes = {};
}

void VideoPreviewHostView::apply(const VideoPreviewHostConfiguration& configuration)
{
    if (configuration == m_configuration)
        return;
    m_configuration = configuration;
    ++m_applied;
    scheduleRefresh();
}

// The editor announces a change before making it, so the change is read at the next turn.
void VideoPreviewHostView::scheduleRefresh()
{
    if (std::exchange(m_isRefreshScheduled, true))
        return;
    QMetaObject::invokeMethod(this, [this] {
        if (m_isRefreshScheduled)
            refresh();
    }, Qt::QueuedConnection);
}

void VideoPreviewHostView::refresh()
{
    m_isRefreshScheduled = false;
    m_container->update(m_viewModel, m_configuration);
}

void VideoPreviewHostView::resizeEvent(QResizeEvent*)
{
    m_container->setGeometry(rect());
}

}
