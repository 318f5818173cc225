#include "app/editor/EditorViewModel.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/preview/PreviewItemMaking.h"

#include "app/editor/look/EditorLook.h"

namespace kestrovane {

// A live cursor edit ends as a look edit does.
void EditorViewModel::commitCursorPreviewMutation()
{
    m_look->commitLookPreviewMutation();
}

// The preview draws its background again.
void EditorViewModel::commitBackgroundPreviewMutation()
{
    m_look->commitLookPreviewMutation();
    ++previewRenderRevision;
}

PreviewItemServices EditorViewModel::previewItemServices() const
{
    return { .mainExecutor = m_services->mainExecutor, .makeAudioMix = m_services->makePreviewAudioMix, .runInBackground = m_services->runInBackground };
}

}
