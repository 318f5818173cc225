#include "app/shell/menus/KestrovaneRuntimeCommands.h"

#include "app/shell/menus/AppCommandMenuCoordinating.h"
#include "app/shell/menus/AppCommandMenuTree.h"
#include "app/shell/menus/QtMenuRenderer.h"
#include "app/state/menu/AppCommandMenuModel.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

KestrovaneRuntimeCommands::KestrovaneRuntimeCommands(Services services)
    : m_services(std::move(services))
{
    const auto changed = [this] { scheduleRebuild(); };
    m_observations.push_back(m_services.registry.objectWillChange().connect(changed));
    m_observations.push_back(m_services.model.objectWillChange().connect(changed));
    m_observations.push_back(m_services.model.areaScreenshotHotkey().changes().connect([this](const auto&) { scheduleRebuild(); }));
    m_observations.push_back(m_services.model.showToolbarHotkey().changes().connect([this](const auto&) { scheduleRebuild(); }));
    rebuild();
}

KestrovaneRuntimeCommands::~KestrovaneRuntimeCommands() = default;

KestrovaneAppCommands KestrovaneRuntimeCommands::snapshot() const
{
    const auto& registry = m_services.registry;
    auto& model = m_services.model;
    return KestrovaneAppCommands {
        .builder = m_services.builder,
        .canSave = registry.canSave().get(),
        .canSaveAs = registry.canSaveAs().get(),
        .canUndo = registry.canUndo().get(),
        .canRedo = registry.canRedo().get(),
        .undoActionName = registry.undoActionName().get(),
        .redoActionName = registry.redoActionName().get(),
        .recentProjectURLs = model.recentProjectURLs().get(),
        .pendingRecoveryCount = model.pendingRecoveryCount().get(),
        .hasRecoveryReadError = model.hasRecoveryReadError().get(),
        .areaScreenshotHotkey = model.areaScreenshotHotkey().get(),
        .showToolbarHotkey = model.showToolbarHotkey().get(),
        .displayName = m_services.displayName,
        .channel = m_services.channel,
        .hasProductionFeedURL = m_services.hasProductionFeedURL,
        .offersFeedback = true,
        .offersWelcome = true,
    };
}

void KestrovaneRuntimeCommands::scheduleRebuild()
{
    // A publish announces its value before it is stored, and several come together: one rebuild on the
    // next turn reads them all.
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    m_services.executor.post([weak = std::weak_ptr(m_self)] {
        if (auto self = weak.lock()) {
            (*self)->m_rebuildScheduled = false;
            (*self)->rebuild();
        }
    });
}

void KestrovaneRuntimeCommands::rebuild()
{
    m_services.renderer.render(AppCommandMenuTree::build(snapshot()));
    m_services.coordinator.refreshEditorCommandItems();
}

}
