#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/core/EditorTaskResumption.h"
#include "app/model/project/Project.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

EditorZoom::EditorZoom(EditorCore& core, Host& host, Services services)
    : m_core(core)
    , m_host(host)
    , m_services(std::move(services))
    , m_selectedZoomSpanId(core.objectWillChange())
{
}

void EditorZoom::installChangeObservers()
{
    m_selectedZoomSpanId.observe([this](const auto&) { m_host.zoomSpanSelectionDidChange(*m_selectedZoomSpanId); });
}

void EditorZoom::resetChangeCoalescing()
{
    m_zoomLevelUndoTimestamp = 0;
    m_zoomManualCenterUndoTimestamp = 0;
}

std::optional<ZoomSpan> EditorZoom::selectedZoomSpan() const
{
    if (!*m_selectedZoomSpanId)
        return std::nullopt;
    const auto index = zoomSpanIndex(**m_selectedZoomSpanId);
    if (!index)
        return std::nullopt;
    return m_core.project->zoomSpans[*index];
}

void EditorZoom::writeAutoZoomSpans(std::vector<ZoomSpan> spans, bool autoZoomEnabled)
{
    m_core.updateProject([&](Project& changed) { changed.zoomSpans = std::move(spans); });
    m_core.updateProject([&](Project& changed) { changed.autoZoomEnabled = autoZoomEnabled; });
}

std::shared_ptr<EditorZoom> EditorZoom::resumeTask(const std::weak_ptr<EditorZoom>& weakZoom, const EditorTaskStore::Started& task)
{
    auto zoom = weakZoom.lock();
    if (!zoom || !resumeEditorTask(zoom->m_core.weakReference(zoom->m_core), task))
        return nullptr;
    return zoom;
}

// A video's preview plans its cameras from the spans; a screenshot has no preview to plan.
void EditorZoom::replanPreview()
{
    if (m_core.project->mediaKind == MediaKind::video)
        m_host.invalidatePreviewRender();
}

double EditorZoom::hostNow() const
{
    return m_core.mainExecutor().clock().continuousNow();
}

}
