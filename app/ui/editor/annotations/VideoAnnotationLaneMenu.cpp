#include "app/ui/editor/annotations/VideoAnnotationLaneView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/kit/DesignSystem/Components/DestructiveMenuItemStyle.h"
#include "app/ui/kit/Utilities/LocalizedText.h"

#include <QMenu>

#include <set>

namespace kestrovane {

namespace {


using Entrance = VideoAnnotationTiming::Entrance;

// The entrances of the chip's members that exist and have a timing.
std::set<Entrance> memberEntrances(const VideoAnnotationChip& chip, const AnnotationsByID& annotations)
{
    std::set<Entrance> found;
    for (const auto& id : chip.memberIDs)
        if (const auto it = annotations.find(id); it != annotations.end() && it->second->videoTiming)
            found.insert(it->second->videoTiming->entrance);
    return found;
}

}

// Built from what the pointer is over when the menu opens; every entry acts on all the chip's members,
// also when only one of them is selected on the canvas.
std::unique_ptr<QMenu> VideoAnnotationLaneView::makeContextMenu()
{
    const auto& hover = m_interactor->hover().get();
    const auto* hovered = hover ? hover->chip() : nullptr;
    if (!hovered)
        return nullptr;
    const auto& chips = m_inputs.layout.chips;
    const auto found = std::ranges::find_if(chips, [&](const VideoAnnotationChip& chip) { return chip.id() == hovered->chip.id(); });
    if (found == chips.end())
        return nullptr;
    const VideoAnnotationChip chip = *found;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("videoAnnotationLane_menu");
    EditorAnnotations& annotations = m_viewModel.annotations();

    if (!chip.key.isPrivacy) {
        QMenu* motion = menu->addMenu(localizedText("Motion"));
        motion->setObjectName("videoAnnotationLane_menu_motion");
        const auto shown = memberEntrances(chip, annotationsByIDNow());
        for (const Entrance entrance : motionEntrances) {
            QAction* toggle = motion->addAction(QString::fromStdString(motionTitle(entrance)));
            toggle->setCheckable(true);
            toggle->setChecked(shown.size() == 1 && *shown.begin() == entrance);
            connect(toggle, &QAction::triggered, this, [&annotations, entrance, ids = chip.memberIDs] { annotations.applyVideoAnnotationEntrance(entrance, ids); });
        }
    }
    QAction* duplicate = menu->addAction(localizedText("Duplicate"));
    connect(duplicate, &QAction::triggered, this, [&annotations, ids = chip.memberIDs] { annotations.duplicateVideoAnnotations(ids); });
    menu->addSeparator();
    const QString deleteText = localizedText("Delete");
    QAction* remove = menu->addAction(deleteText);
    connect(remove, &QAction::triggered, this, [&annotations, ids = chip.memberIDs] { annotations.deleteVideoAnnotations(ids); });
    auto* style = new DestructiveMenuItemStyle({ deleteText });
    style->setParent(menu.get());
    menu->setStyle(style);
    return menu;
}

}
