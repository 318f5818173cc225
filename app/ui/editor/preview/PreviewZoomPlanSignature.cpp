#include "app/ui/editor/preview/PreviewZoomPlanSignature.h"

#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/EditorViewModel.h"

namespace kestrovane {

PreviewZoomPlanSignature PreviewZoomPlanSignature::of(const EditorViewModel& viewModel)
{
    const Project& project = *viewModel.project;
    return { project.id, project.updatedAt, viewModel.previewCoordinator().previewRenderRevision(),
        static_cast<std::int64_t>(project.zoomSpans.size()), project.zoomSpans };
}

bool PreviewZoomPlanSignature::matches(const EditorViewModel& viewModel) const
{
    const Project& project = *viewModel.project;
    return projectID == project.id && updatedAt == project.updatedAt
        && previewRenderRevision == viewModel.previewCoordinator().previewRenderRevision()
        && spanCount == static_cast<std::int64_t>(project.zoomSpans.size()) && spans == project.zoomSpans;
}

}
