#pragma once

#include "app/editor/tools/DrawTool.h"
#include "app/model/look/CanvasPolishPreset.h"
#include "app/model/presets/StylePresetSelection.h"
#include "app/model/presets/UserStylePreset.h"
#include "app/ui/editor/captions/InspectorCaptionsTab.h"
#include "app/ui/editor/inspector/InspectorTab.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBinding.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidControlServices.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"
#include "platform/signal/Signal.h"
#include "platform/uuid/Uuid.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

class QScrollArea;

namespace kestrovane {

class DSMovementAnimator;
class EditorViewModel;
class LiquidPanel;
class LiquidSegmentedControlView;
class WorkerPool;
class ZoomPanel;

// What the editor's style controls share with the window that hosts them: the active preset and the
// style menu's presentation, the saved presets and the actions that choose or save a style. The layout
// passes them to the inspector unchanged.
struct InspectorStyleInputs {
    LiquidBinding<std::optional<StylePresetSelection>> activeStyleSelection;
    LiquidBinding<bool> styleMenuPresented;
    std::function<std::vector<UserStylePreset>()> savedStylePresets;
    // Sent when the active preset, the saved presets or the menu's presentation changed.
    const Signal<>* styleChanged = nullptr;
    // Told of the style picker when it comes on screen (true) and when it leaves it (false).
    std::function<void(QWidget*, bool)> publishStylePickerAnchor;
    std::function<void(CanvasPolishPreset)> onSelectBuiltInStyle;
    std::function<void(const UserStylePreset&)> onSelectSavedStyle;
    std::function<void()> onSaveCurrentStyle;
    std::function<void()> onStyleMutation = [] {};
};

// The editor's inspector column: one glass card (radius 24) holding the tab bar (video projects only:
// Design, Interaction, Captions) over the chosen tab, or, while a zoom span is selected, that span's zoom
// panel in their place; the tab picked comes back when the span is deselected. Screenshots always show
// the design tab. The tabs but Captions scroll, without scroll bars, to a 4-point marker at their end,
// which the design tab asks to bring into view when its frame section grows. Caption editing is on
// exactly while the captions tab shows, no zoom span is selected and no annotation is being edited.
class InspectorPane final : public QWidget {
public:
    static constexpr double screenshotCardHeightLimit = 680;
    static constexpr double bottomInset = 24;
    static constexpr int contentInset = 22;

    // The swatch pool is the design tab's (the application's when none).
    InspectorPane(std::shared_ptr<EditorViewModel>, InspectorStyleInputs, double topContentInset, double trailingContentInset,
        QWidget* parent = nullptr, LiquidControlServices = {}, WorkerPool* swatchPool = nullptr);
    ~InspectorPane() override;

    const InspectorStyleInputs& styleInputs() const { return m_styleInputs; }
    double topContentInset() const { return m_topContentInset; }
    double trailingContentInset() const { return m_trailingContentInset; }

    InspectorTab selectedTab() const { return m_selectedTab; }
    // The tab shown: the design tab for a screenshot, else the one picked.
    InspectorTab effectiveTab() const;
    // Picks a tab as the tab bar does; the captions tab ends an annotation edit under way.
    void selectTab(InspectorTab);
    // The card's height for the pane's height: what is left below the top inset and above 24 points,
    // at most 680 for a screenshot.
    double cardHeight(double paneHeight) const;
    // Scrolls the tab content until its end marker touches the visible area's bottom edge.
    void revealFrameBottom();
    // Reads the editor again now; published changes do it on the next turn of the event loop.
    void sync();

    LiquidPanel& card() const { return *m_card; }
    ZoomPanel& zoomPanel() const { return *m_zoomPanel; }
    QWidget& tabBranch() const { return *m_tabBranch; }
    LiquidSegmentedControlView& tabBar() const { return *m_tabBar; }
    QScrollArea& scrollArea() const { return *m_scroll; }
    QWidget& scrollMarker() const { return *m_marker; }
    // The content of the tab shown in the scrolling area; none on the captions tab.
    QWidget* tabContent() const { return m_tabContent; }
    InspectorCaptionsTab* captionsTab() const { return m_captions; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    // What the caption mode follows, as last seen.
    using CaptionInputs = std::tuple<InspectorTab, std::optional<Uuid>, std::optional<Uuid>, bool, std::optional<DrawTool>>;

    void layoutCard();
    void showTab(InspectorTab);
    void updateCaptionMode();
    CaptionInputs captionInputs() const;
    bool reduceMotion() const;

    std::shared_ptr<EditorViewModel> m_viewModel;
    InspectorStyleInputs m_styleInputs;
    double m_topContentInset;
    double m_trailingContentInset;
    LiquidControlServices m_services;
    WorkerPool* m_swatchPool;
    InspectorTab m_selectedTab = InspectorTab::design;
    std::optional<InspectorTab> m_shownTab;
    std::optional<bool> m_showsZoom;
    std::optional<CaptionInputs> m_captionInputs;
    LiquidPanel* m_card;
    ZoomPanel* m_zoomPanel;
    QWidget* m_tabBranch;
    LiquidSegmentedControlView* m_tabBar;
    QScrollArea* m_scroll;
    QWidget* m_scrollColumn;
    QWidget* m_marker;
    QPointer<QWidget> m_tabContent;
    QPointer<InspectorCaptionsTab> m_captions;
    DSMovementAnimator* m_revealScroll;
    NextTurnRefresh m_laterSync;
    Connection m_changes;
};

}
