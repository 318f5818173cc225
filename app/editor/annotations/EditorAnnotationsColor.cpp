#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/editor/tools/DrawTool.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <unordered_set>
#include <variant>

namespace kestrovane {

namespace {

constexpr std::string_view changeColorActionName = "Change Annotation Color";
// Colour changes closer together than this belong to one step.
constexpr double colorStepMergeSeconds = 0.8;

// Spotlights, loupes and mosaics are drawn without a colour of their own.
bool hasColor(const Annotation& annotation)
{
    return !std::holds_alternative<Annotation::Highlight>(annotation.kind)
        && !std::holds_alternative<Annotation::Loupe>(annotation.kind)
        && !std::holds_alternative<Annotation::Mosaic>(annotation.kind);
}

}

std::vector<Uuid> EditorAnnotations::selectedVideoAnnotationChipMembers() const
{
    std::vector<Uuid> members;
    const auto& selected = *m_selectedVideoAnnotationChipMemberIDs;
    if (selected.empty())
        return members;
    for (const auto& annotation : m_core.project->annotations) {
        if (selected.contains(annotation.id))
            members.push_back(annotation.id);
    }
    return members;
}

// Members of different colours are not reported as mixed: the first one in project order decides.
std::optional<RGBAColor> EditorAnnotations::selectedVideoAnnotationChipColor() const
{
    const auto& selected = *m_selectedVideoAnnotationChipMemberIDs;
    if (selected.empty())
        return std::nullopt;
    const auto found = std::ranges::find_if(m_core.project->annotations,
        [&](const Annotation& annotation) { return selected.contains(annotation.id) && hasColor(annotation); });
    return found == m_core.project->annotations.end() ? std::nullopt : std::optional(found->color);
}

// The timing plays no part: an annotation without one is recoloured too. A colour drag is one step:
// changes of the same annotations less than 0.8 s apart extend the newest step while it is still the
// one Undo would undo and nothing waits to be redone.
void EditorAnnotations::setVideoAnnotationColor(const RGBAColor& color, const std::vector<Uuid>& ids)
{
    if (m_core.project->mediaKind == MediaKind::screenshot)
        return;
    settleVideoAnnotationEditing();

    auto changed = changeListedVideoAnnotations(ids, hasColor, [&](Annotation& annotation) { annotation.color = color; });
    if (!changed)
        return;
    auto& [before, after] = *changed;
    std::vector<DrawTool> tools;
    for (const auto& annotation : after) {
        if (const DrawTool tool = drawToolFor(annotation.kind); std::ranges::find(tools, tool) == tools.end())
            tools.push_back(tool);
    }
    for (const DrawTool tool : tools)
        m_host.toolDefaults().setDefaultAnnotationColor(color, tool);

    const double now = m_core.mainExecutor().clock().continuousNow();
    std::unordered_set<Uuid> recoloured;
    for (const auto& annotation : after)
        recoloured.insert(annotation.id);
    const std::string actionName = Localizer::shared().localizedString(changeColorActionName);
    const auto& open = m_videoAnnotationColorEdit;
    if (open && open->ids == recoloured && now - open->lastChange < colorStepMergeSeconds && m_core.undoManager().canUndo()
        && !m_core.undoManager().canRedo() && m_core.undoManager().undoActionName() == actionName) {
        open->latest = std::move(after);
        open->lastChange = now;
    } else {
        auto edit = std::make_shared<VideoAnnotationColorEdit>(
            VideoAnnotationColorEdit { std::move(recoloured), std::move(before), std::move(after), now });
        m_videoAnnotationColorEdit = edit;
        registerVideoAnnotationEdit(
            std::string(changeColorActionName), [edit] { return edit->originals; }, [edit] { return edit->latest; });
    }
    m_core.stampUpdatedAt();
    syncEditSnapshotToSelection();
}

}
